# The commands: `make demo` (the closed-loop demo), `make test` (every test) and `make python` (the Python package).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# `make python`: the Python package in a virtual environment, whatever python3 comes first on PATH. The environment
# is made from the Python that Debian's packages (pybind11, numpy, setuptools, wheel) are installed for, with its
# system site packages, and the package built offline from this checkout; EDITABLE=1 installs it editable.
PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || command -v python3)
VENV ?= .venv

.PHONY: deps build demo test format lint clean python

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	tools/run-demo.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

python: deps
	$(PYTHON) -m venv --system-site-packages $(VENV)
	$(VENV)/bin/python -m pip install --no-build-isolation --no-index --disable-pip-version-check $(if $(EDITABLE),-e) .
	@echo "discon installed into $(VENV): $(VENV)/bin/python -c 'import discon'"

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

lint:
	tools/ci/lint.sh

clean:
	rm -rf $(BUILD_DIR)
