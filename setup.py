"""The build of the Python package vqr (pyproject.toml): its compiled part, vqr._vqr, is
built by the tree's own CMake build (python/CMakeLists.txt lists its sources, the one
list there is), for the interpreter that runs this, and copied into the package."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def version():
    """The CMake project's version, the one place it is written."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(vqr2sec VERSION (\S+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = subprocess.run(
            ["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
             "-DVQR_BUILD_TESTS=OFF", "-DVQR_INSTALL=OFF", "-DVQR_PYTHON=ON",
             f"-DPython3_EXECUTABLE={sys.executable}"],
            check=True, stdout=subprocess.PIPE, text=True)
        print(configure.stdout, end="")
        off = re.search(r"Python module vqr: off, (.*)", configure.stdout)
        if off:
            sys.exit(f"vqr: the compiled module cannot be built: {off.group(1)}")
        jobs = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
        subprocess.run(["cmake", "--build", str(build), "--target", "vqr_python",
                        f"-j{jobs or 1}"], check=True)
        built = build / "python" / "vqr" / Path(self.get_ext_filename(ext.name)).name
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    ext_modules=[CMakeExtension("vqr._vqr")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the tree's CMake build directories, not in build/, which a developer's
    # CMake build holds.
    options={"build": {"build_base": "build-python"}},
)
