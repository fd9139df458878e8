"""pip's build backend for the package: setuptools' own (setup.py drives this checkout's CMake build), after a check
that takes well under a second and that names what to run where the build cannot work here. pip's build isolation
would fetch setuptools from the network (an offline machine retries for seconds, then fails without saying why);
another Python than Debian's lacks the Debian packages the build and the package need."""

import importlib.util
import os
import sys

NEEDED = {"setuptools": "python3-setuptools", "wheel": "python3-wheel", "pybind11": "python3-pybind11",
          "numpy": "python3-numpy"}
DEBIAN_PYTHON = "/usr/bin/python3"


def _isolated():
    return any("pip-build-env" in entry for entry in sys.path) or "PIP_BUILD_TRACKER" in os.environ and any(
        "overlay" in entry and "pip-" in entry for entry in sys.path)


def _refuse(reason):
    sys.stderr.write(
        f"\ndiscon: cannot build the package here: {reason}.\n"
        "It builds offline from Debian's packages (python3-dev, python3-setuptools, python3-wheel,\n"
        f"python3-pybind11, pybind11-dev, python3-numpy, python3-venv), which are installed for {DEBIAN_PYTHON}.\n"
        "From the checkout, run:\n\n"
        "    make python\n\n"
        f"which installs them where missing, makes the virtual environment .venv from {DEBIAN_PYTHON} and installs\n"
        "the package into it (then use .venv/bin/python; `make python EDITABLE=1` for an editable install).\n"
        f"In a virtual environment of your own, made with `{DEBIAN_PYTHON} -m venv --system-site-packages ENV`, run\n\n"
        "    ENV/bin/pip install --no-build-isolation .\n\n")
    raise SystemExit(1)


def _check():
    missing = [name for name in NEEDED if importlib.util.find_spec(name) is None]
    if not missing:
        return
    if _isolated():
        _refuse("pip's build isolation hides the packages the build needs (and cannot fetch them offline): add "
                "--no-build-isolation")
    packages = ", ".join(f"{name} ({NEEDED[name]})" for name in missing)
    _refuse(f"this Python ({sys.executable}) has no {packages}")


_check()

from setuptools import build_meta as _meta  # noqa: E402

build_wheel = _meta.build_wheel
build_sdist = _meta.build_sdist
get_requires_for_build_wheel = _meta.get_requires_for_build_wheel
get_requires_for_build_sdist = _meta.get_requires_for_build_sdist
prepare_metadata_for_build_wheel = _meta.prepare_metadata_for_build_wheel
build_editable = _meta.build_editable
get_requires_for_build_editable = _meta.get_requires_for_build_editable
prepare_metadata_for_build_editable = _meta.prepare_metadata_for_build_editable
