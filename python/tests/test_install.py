"""The package as installed: imported from the installation, not the
sources; carrying its own libraries and naming no build tree; its version
the suite's; INDICATORS_SUITE_LIBRARY_FOLDER honoured by every process."""

import importlib.metadata
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import indicators_suite as suite
from conftest import SAMPLE, read_prices, required_path
from indicators_suite import _native

SOURCE = required_path("SUITE_SOURCE").resolve()
PACKAGE = Path(suite.__file__).resolve().parent
# The build tree's own libraries (beside hostsim's folder).
BUILT = required_path("SUITE_HOSTSIM").resolve().parent.parent / "lib"


def test_the_package_is_the_installed_one_with_its_own_libraries():
    assert SOURCE / "python" not in PACKAGE.parents
    assert Path(sys.prefix) in PACKAGE.parents
    assert _native.library_folder().resolve() == PACKAGE / "lib"
    for desc in suite.descriptions():
        assert _native.library(desc).path.resolve().parent == PACKAGE / "lib"
    names = {p.name for p in (PACKAGE / "lib").iterdir()}
    assert {_native.file_name(d["name"]) for d in suite.descriptions()} | {_native.file_name("suite_batch")} == names
    for path in PACKAGE.rglob("*"):
        if path.is_file():
            for elsewhere in (SOURCE / "python", BUILT):
                assert str(elsewhere).encode() not in path.read_bytes(), path


def test_the_version_is_the_suites():
    assert suite.__version__ == os.environ["SUITE_VERSION"] == importlib.metadata.version("indicators_suite")


def _run(code, **env):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd="/",
                          env={**os.environ, **env})


def test_the_folder_variable_is_honoured_by_a_process_that_never_named_a_folder(tmp_path):
    for name in os.listdir(PACKAGE / "lib"):
        shutil.copy(PACKAGE / "lib" / name, tmp_path / name)
    code = ("import json, indicators_suite as s; from indicators_suite import _native\n"
            f"r = s.gavri(s._batch.pd.read_csv({str(SAMPLE)!r}, float_precision='round_trip'), raw=True)\n"
            "print(json.dumps([str(_native.library(s.descriptions()[0]).path), int(r['Gavri_PeakCode'].abs().sum())]))")
    done = _run(code, INDICATORS_SUITE_LIBRARY_FOLDER=str(tmp_path))
    assert done.returncode == 0, done.stderr
    path, events = json.loads(done.stdout)
    assert Path(path).parent == tmp_path
    assert events == int(suite.gavri(read_prices(SAMPLE), raw=True)["Gavri_PeakCode"].abs().sum())

    empty = tmp_path / "empty"
    empty.mkdir()
    done = _run("import indicators_suite", INDICATORS_SUITE_LIBRARY_FOLDER=str(empty))
    assert done.returncode != 0 and "LibraryNotFoundError" in done.stderr and str(empty) in done.stderr
