"""pip's build of the Python package: setuptools runs this checkout's own CMake build of the extension and takes the
built files, so that `pip install --no-build-isolation .` needs nothing beyond Debian's packages (setuptools, wheel,
pybind11, numpy, the compilers, CMake and yaml-cpp). `make python` does it in a virtual environment; the checks of
python/discon_build_backend.py run first, also when this file is run by hand."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT / "python"))
import discon_build_backend  # noqa: E402,F401  (its checks run on import, before any build starts)

VERSION = re.search(r"project\(discon VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    """Builds the extension with CMake (the tools' libraries, the extension and the controller library it loads by
    default) and copies the package's compiled files into the wheel."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}", "-DDISCON_BUILD_PYTHON=ON", "-DDISCON_BUILD_TESTS=OFF",
            "-DDISCON_BUILD_BENCH=OFF", "-DDISCON_BUILD_CI_PROGRAMS=OFF"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "discon_python", "-j",
                               os.environ.get("DISCON_BUILD_JOBS", str(os.cpu_count() or 2))])
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        for built in (build / "python/discon").iterdir():
            if built.suffix == ".so":
                shutil.copy2(built, package / built.name)
        self._built_package = package

    def copy_extensions_to_source(self):
        """An editable install's copy into the checkout's package: the extension, and the controller library that
        simulate() loads from beside it (both ignored by git)."""
        super().copy_extensions_to_source()
        source = ROOT / "python/discon"
        for built in self._built_package.iterdir():
            if built.name.startswith("libdiscon"):
                shutil.copy2(built, source / built.name)


setup(
    name="discon",
    version=VERSION,
    description="The discon controller's tools from Python: turbine descriptions, tuning, closed-loop simulation, "
                "parameter-file checks",
    packages=["discon"],
    package_dir={"": "python"},
    ext_modules=[Extension("discon._discon", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["numpy"],
    python_requires=">=3.9",
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
    zip_safe=False,
)
