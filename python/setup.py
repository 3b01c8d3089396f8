"""The package's build step: the native libraries and the batch runner,
built by the suite's CMake (or taken from the already built tree that
INDICATORS_SUITE_BUILD_TREE names), copied into the package's folder lib,
with build.json giving the version and that folder. The version is the one
of the root CMakeLists.txt's project()."""

import json
import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
TREE_VARIABLE = "INDICATORS_SUITE_BUILD_TREE"


def version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(\s*\w+\s+VERSION\s+([0-9][0-9.]*)", text, re.MULTILINE)
    if not found:
        raise SystemExit(f"{SOURCE / 'CMakeLists.txt'}: no project(... VERSION ...)")
    return found.group(1)


def native_tree(scratch):
    """The build tree holding the native files: the one named by
    INDICATORS_SUITE_BUILD_TREE, or one built here (BUILD_JOBS jobs)."""
    named = os.environ.get(TREE_VARIABLE)
    if named:
        tree = Path(named)
        if not (tree / "python" / "native.json").is_file():
            raise SystemExit(f"{TREE_VARIABLE}={named}: no python/native.json there (configure and build that tree)")
    else:
        tree = Path(scratch) / "native"
        jobs = os.environ.get("BUILD_JOBS") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                        "-DSUITE_WINDOWS_BUILDS=OFF", "-DSUITE_TESTS=OFF"], check=True)
    # Up to date, or built now: the files the package takes, nothing else.
    jobs = os.environ.get("BUILD_JOBS") or str(os.cpu_count() or 1)
    subprocess.run(["cmake", "--build", str(tree), "--target", "python_natives", "-j", jobs], check=True)
    return tree


class BuildWithNatives(build_py):
    """build_py, then the native files and build.json into the package."""

    def run(self):
        super().run()
        tree = native_tree(self.get_finalized_command("build").build_temp)
        with open(tree / "python" / "native.json", encoding="utf-8") as f:
            native = json.load(f)
        if native["version"] != self.distribution.get_version():
            raise SystemExit(f"{tree} holds version {native['version']}, the sources {self.distribution.get_version()}")
        package = Path(self.build_lib) / "indicators_suite"
        lib = package / "lib"
        if lib.exists():
            shutil.rmtree(lib)
        lib.mkdir(parents=True)
        for name in native["files"]:
            shutil.copy2(name, lib / Path(name).name)
        with open(package / "build.json", "w", encoding="utf-8") as f:
            json.dump({"version": native["version"], "libraryFolder": "lib"}, f, indent=2)


class NativeDistribution(Distribution):
    """A wheel for this platform: the package carries native libraries."""

    def has_ext_modules(self):
        return True


options = {}
if os.environ.get(TREE_VARIABLE):
    # setuptools' scratch files beside the named tree, not in the sources.
    scratch = Path(os.environ[TREE_VARIABLE]) / "python" / "setuptools"
    scratch.mkdir(parents=True, exist_ok=True)
    options = {"build": {"build_base": str(scratch)}, "egg_info": {"egg_base": str(scratch)}}

setup(version=version(), cmdclass={"build_py": BuildWithNatives}, distclass=NativeDistribution, options=options)
