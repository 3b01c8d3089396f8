"""The batch runner's C interface reports every failure as an error code and
a message, never as a crash of the calling interpreter."""

import numpy as np
import pytest

import indicators_suite as suite
from indicators_suite import _native


@pytest.fixture(scope="module")
def runner():
    return _native.batch_runner()


def prices(bars):
    close = np.linspace(10, 20, bars, dtype=np.float32)
    return [close, close + 1, close - 1, close]


def library_file(name):
    known = [d for d in suite.descriptions() if d["name"] == name]
    return _native.library(known[0]).path if known else "/nonexistent/libnosuch.so"


# (library, file, parameters, multipliers, forming, columns given, part of the message)
FAILURES = [
    ("nosuch", None, [], "", 1, 0, "unknown library 'nosuch'"),
    ("gavri", "/nonexistent/libgavri.so", [3, 1], "", 1, 10, "nonexistent"),
    ("gavri", None, [3], "", 1, 10, "takes 2 parameters per instance, 1 given"),
    ("gavri", None, [3.5, 1], "", 1, 10, "swingBars must be an integer within int32"),
    ("gavri", None, [2.0 ** 31, 1], "", 1, 10, "swingBars must be an integer within int32"),
    ("gavri", None, [float("nan"), 1], "", 1, 10, "swingBars must be an integer within int32"),
    ("gavri", None, [3, 1], "", 1, 9, "gives 10 columns, 9 given"),
    ("gavri", None, [3, 1], "", 0, 10, "forming steps must be at least 1"),
    ("dunra", None, [20, 30, 10, 0], "1,x", 1, 9, "multiplier 'x' is not a number"),
]


@pytest.mark.parametrize("library, path, params, multipliers, forming, count, message", FAILURES)
def test_a_failed_run_reports_its_message(runner, library, path, params, multipliers, forming, count, message):
    arrays = [np.zeros(50, dtype=np.int32) for _ in range(count)]
    with pytest.raises(suite.BatchError, match=message):
        runner.run(library, path or library_file(library), params, multipliers, forming, prices(50), arrays)


@pytest.mark.parametrize("library, path, params, multipliers, forming, count, message",
                         [f for f in FAILURES if f[1] is None and f[4] == 1])
def test_a_failed_whole_series_run_reports_its_message(runner, library, path, params, multipliers, forming, count,
                                                       message):
    arrays = [np.full(50, 7, dtype=np.int32) for _ in range(count)]
    with pytest.raises(suite.BatchError, match=message):
        runner.series(library, params, multipliers, prices(50), arrays)
    assert all((a == 7).all() for a in arrays)


def test_columns_report_unknown_libraries(runner):
    with pytest.raises(suite.BatchError, match="unknown library"):
        runner.columns("nosuch", "")


def test_the_price_check_and_the_streamer_report_their_failures(runner):
    with pytest.raises(suite.BatchError, match="unknown library 'nosuch'"):
        runner.check_prices("nosuch", prices(5))
    with pytest.raises(suite.BatchError, match="nonexistent"):
        runner.open("gavri", "/nonexistent/libgavri.so", "", -1)
    with pytest.raises(suite.BatchError, match="multiplier"):
        runner.open("dunra", library_file("dunra"), "1,x", -1)


def test_the_price_check_finds_each_unsound_bar_in_turn(runner):
    o, h, l, c = (p.copy() for p in prices(20))
    h[3], l[7], c[12] = np.nan, -1.0, np.inf
    found = []
    start = 0
    while True:
        bar, problem = runner.check_prices("gavri", [o, h, l, c], start)
        if bar == 20:
            break
        found.append((bar, problem))
        start = bar + 1
    assert found == [(3, "high is not a number"), (7, "low is not above 0"), (12, "close is infinite")]
    # yolta's DATA takes no open: an open of 0 is not its fault.
    assert runner.check_prices("yolta", [np.zeros(20, np.float32), prices(20)[1], prices(20)[2], prices(20)[3]]) == (20, "")
