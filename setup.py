"""Builds the Python package nibdec: CMake builds the static library
libnibdec (lib/CMakeLists.txt's libnibdec_static: the sources of codec/,
encoder/ and lib/, with the header nibdec.h that it configures) in a
scratch directory, with the project's own compile options and nothing of
the programs, the tests or the benchmarks; the extension nibdec._nibdec is
compiled against that header and linked with that library, as the CMake
build links it (python/CMakeLists.txt). The metadata is in pyproject.toml;
the version is the project's.

    pip install --no-build-isolation .
    python3 -m build --no-isolation --wheel

Needs CMake 3.25, a C++20 compiler and gzip (which the configure asks for);
Ninja where there is one. Nothing is written in the source tree: setuptools'
build directory and its egg-info go to the scratch directory too, removed
at the end, unless a build directory is named (build --build-base)."""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_DIR = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        match = re.search(r"^project\(nibdec VERSION (\d+\.\d+\.\d+)\b", cmake_lists.read(), re.MULTILINE)
    if match is None:
        sys.exit("setup.py: no project(nibdec VERSION X.Y.Z ...) in CMakeLists.txt")
    return match.group(1)


class BuildExtensionOverLibrary(build_ext):
    """build_ext, after CMake has built the static library in build_temp."""

    def run(self):
        cmake = shutil.which("cmake")
        if cmake is None:
            sys.exit("setup.py: the library is built with CMake 3.25 or later (Debian: cmake), found nowhere on PATH")
        library_build = os.path.abspath(os.path.join(self.build_temp, "libnibdec"))
        configure = [cmake, "-S", SOURCE_DIR, "-B", library_build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DNIBDEC_BUILD_TESTS=OFF", "-DNIBDEC_BUILD_BENCHMARKS=OFF",
                     # The extension is built here, not by CMake.
                     "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"]
        if "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja") and not os.path.exists(
                os.path.join(library_build, "CMakeCache.txt")):
            configure += ["-G", "Ninja"]
        self.spawn(configure)
        build = [cmake, "--build", library_build, "--target", "libnibdec_static"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(os.cpu_count() or 1)]
        self.spawn(build)
        library = os.path.join(library_build, "lib", "libnibdec.a")
        if not os.path.isfile(library):
            sys.exit(f"setup.py: CMake built no {library}")
        for extension in self.extensions:
            extension.include_dirs.append(os.path.join(library_build, "include"))
            extension.extra_objects.append(library)
            extension.depends.append(library)
        super().run()

    def build_extension(self, ext):
        if self.compiler.compiler_type == "unix":
            # As python/CMakeLists.txt builds it: warnings on, only
            # PyInit__nibdec exported, and on Linux full RELRO.
            ext.extra_compile_args += ["-Wall", "-Wextra", "-fvisibility=hidden"]
            if sys.platform.startswith("linux"):
                ext.extra_link_args += ["-Wl,-z,relro,-z,now"]
        super().build_extension(ext)


# The scratch directory for everything built, but where a build directory
# is named: its options come after these.
scratch = tempfile.mkdtemp(prefix="nibdec-python-")
atexit.register(shutil.rmtree, scratch, ignore_errors=True)

setup(
    version=project_version(),
    package_dir={"": "python"},
    packages=["nibdec"],
    # The stubs of the extension, and PEP 561's marker that the package has
    # types.
    package_data={"nibdec": ["py.typed", "_nibdec.pyi"]},
    ext_modules=[Extension(
        "nibdec._nibdec", ["python/nibdec_module.c"],
        # Linked by the C++ compiler, as the library is C++ and needs its
        # runtime.
        language="c++")],
    cmdclass={"build_ext": BuildExtensionOverLibrary},
    options={"build": {"build_base": os.path.join(scratch, "build")}, "egg_info": {"egg_base": scratch}},
)
