"""The example script runs and writes its CSV."""

import subprocess
import sys

import pandas as pd

from conftest import SAMPLE, required_path

EXAMPLES = required_path("SUITE_EXAMPLES")


def test_the_example_writes_both_libraries_per_bar(tmp_path):
    out = tmp_path / "out.csv"
    subprocess.run([sys.executable, str(EXAMPLES / "two_libraries.py"), str(out)], check=True, capture_output=True)
    table = pd.read_csv(out)
    assert len(table) == len(pd.read_csv(SAMPLE))
    assert {"Date", "Close", "PeakCode", "Warn_1_5", "Dev3_3"} <= set(table.columns)
