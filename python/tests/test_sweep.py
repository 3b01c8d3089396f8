"""Sweeps: every symbol times every parameter set, serially and on a real
cluster of two worker processes, one of them killed in the middle."""

import functools
import os
import signal
import subprocess
import sys
import warnings

import dask
import numpy as np
import pandas as pd
import pytest
from distributed import Client, LocalCluster, get_worker

import indicators_suite as suite
from indicators_suite import _sweep
from conftest import SAMPLE, description, keyword_params, required_path, write_random_walk

EXAMPLES = required_path("SUITE_EXAMPLES")


@pytest.fixture(scope="module")
def client():
    with dask.config.set({"distributed.nanny.pre-spawn-environ": _sweep.WORKER_ENVIRONMENT}), \
            LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def bars(tmp_path_factory):
    """Three symbols of different lengths in one long table, their rows
    interleaved by date as a table of many symbols comes."""
    folder = tmp_path_factory.mktemp("sweep")
    frames = []
    for symbol, length, seed in (("bbb", 900, 1), ("aaa", 1300, 2), ("ccc", 400, 3)):
        write_random_walk(folder / f"{symbol}.csv", length, seed)
        frame = pd.read_csv(folder / f"{symbol}.csv", float_precision="round_trip")
        frames.append(frame.assign(symbol=symbol))
    table = pd.concat(frames, ignore_index=True).sort_values("date", kind="stable")
    return table.set_index(pd.RangeIndex(100, 100 + len(table)))


def full_sets(name, texts):
    """Grid rows with every INIT parameter: the defaults, or hostsim's
    --params text."""
    desc = description(name)
    return pd.DataFrame([{p["name"]: p["default"] for p in desc["init"]["params"]} | keyword_params(name, text)
                         for text in texts])


def expected_sweep(bars, library, grid, **options):
    """Each (symbol, set) run on its own through the batch function, with
    the date and time columns."""
    passed = [c for c in bars.columns if c.lower() in ("date", "time")]
    frames = []
    for symbol in pd.unique(bars["symbol"]):
        series = bars[bars["symbol"] == symbol]
        for label, row in zip(grid.index, grid.to_dict("records")):
            frame = getattr(suite, library)(series, keep=passed, **row, **options).reset_index(drop=True)
            frames.append(frame.assign(symbol=symbol, set=label))
    frame = pd.concat(frames, ignore_index=True)
    return frame[["symbol", "set"] + [c for c in frame.columns if c not in ("symbol", "set")]]


@pytest.mark.parametrize("library", [d["name"] for d in suite.descriptions()])
def test_a_serial_sweep_is_every_run_on_its_own_in_symbol_and_set_order(bars, library):
    grid = full_sets(library, ["", description(library)["alternativeParams"]]).set_axis(["plain", "other"])
    got = suite.sweep(bars, library, grid)
    assert list(got.columns[:4]) == ["symbol", "set", "date", "bar"]
    assert list(pd.unique(got["symbol"])) == ["bbb", "aaa", "ccc"]
    pd.testing.assert_frame_equal(got, expected_sweep(bars, library, grid), check_exact=True)


def test_date_and_time_columns_come_through_with_every_bar_and_the_last(bars):
    intraday = bars.rename(columns={"date": "Date", "close": "CLOSE"})
    intraday.insert(1, "Time", np.where(intraday.index % 2 == 0, "09:30", "16:00"))
    grid = pd.DataFrame({"swingBars": [2, 5]})
    full = suite.sweep(intraday, "gavri", grid)
    assert list(full.columns[:5]) == ["symbol", "set", "Date", "Time", "bar"]
    pd.testing.assert_frame_equal(full, expected_sweep(intraday, "gavri", grid), check_exact=True)
    last = suite.sweep(intraday, "gavri", grid, summary="last")
    pd.testing.assert_frame_equal(last, full.groupby(["symbol", "set"]).tail(1).reset_index(drop=True),
                                  check_exact=True)


def test_missing_grid_columns_take_the_defaults(bars):
    grid = pd.DataFrame({"swingBars": [1, 3]}, index=[7, 5])
    pd.testing.assert_frame_equal(suite.sweep(bars, "gavri", grid),
                                  expected_sweep(bars, "gavri", grid.assign(useInsideBars=True)), check_exact=True)


def test_built_in_summaries_reduce_each_run(bars):
    grid = pd.DataFrame({"swingBars": [1, 2, 4]})
    full = suite.sweep(bars, "zorvi", grid)
    runs = full.groupby(["symbol", "set"], sort=False)

    # The last rows alone may hold no gap where the whole runs hold one: an
    # integer column is then plain int32 (as the batch function gives it).
    last = suite.sweep(bars, "zorvi", grid, summary="last")
    pd.testing.assert_frame_equal(last.astype(object), runs.tail(1).reset_index(drop=True).astype(object),
                                  check_exact=True)

    signals = suite.sweep(bars, "zorvi", grid, summary="signals")
    assert signals["calc"].tolist() == runs["calc"].agg(lambda c: (c != -1).sum()).tolist()
    for reading in ("HPeak", "PeakOut"):
        assert signals[reading].tolist() == runs[reading].agg(lambda c: (c.astype("Int64").fillna(0) != 0).sum()).tolist()
    assert "PPeak" not in signals and "bar" not in signals  # float32 readings and bar numbers count nothing

    peak = suite.sweep(bars, "zorvi", grid, summary=lambda run: {"peak": run["KXZorvival"].max()})
    assert peak["peak"].tolist() == runs["KXZorvival"].max().tolist()


def refuses():
    """A summary that fails the test if any run was made."""
    def summary(frame):
        raise AssertionError("a run was made before the inputs were checked")
    return summary


@pytest.mark.parametrize("library, grid, error, words", [
    ("gavri", pd.DataFrame({"swingBars": [3, 2 ** 31]}, index=["first", "second"]), ValueError,
     ["'second'", "swingBars", "int32"]),
    ("gavri", pd.DataFrame({"swingBars": [3, 2.5]}, index=["first", "second"]), TypeError,
     ["'first'", "swingBars", "integer"]),
    ("zorvi", pd.DataFrame({"minPeakDepth": [0.0, "0.5"]}, index=["first", "second"]), TypeError,
     ["'second'", "minPeakDepth", "number"]),
    ("zorvi", pd.DataFrame({"minPeakDepth": [0.0, 1e39]}, index=["first", "second"]), ValueError,
     ["'second'", "minPeakDepth", "single precision"]),
    ("zorvi", pd.DataFrame({"swingBars": [2, None]}, index=["first", "second"], dtype=object), TypeError,
     ["'second'", "swingBars", "integer"]),
    ("gavri", pd.DataFrame({"swingbars": [3]}), ValueError, ["'swingbars'", "swingBars"]),
    ("gavri", pd.DataFrame({"swingBars": [3, 4]}, index=["a", "a"]), ValueError, ["'a'", "twice"]),
    ("gavri", pd.DataFrame({"swingBars": []}), ValueError, ["no rows"]),
    ("nosuch", pd.DataFrame({"swingBars": [3]}), ValueError, ["'nosuch'", "gavri"]),
])
def test_a_bad_grid_fails_before_any_run_naming_row_and_parameter(bars, library, grid, error, words):
    with pytest.raises(error) as raised:
        suite.sweep(bars, library, grid, summary=refuses())
    for word in words:
        assert word in str(raised.value)


def row_of(bars, symbol, k):
    """The label of the symbol's row k (its rows lie among the others')."""
    return bars.index[bars["symbol"] == symbol][k]



@pytest.mark.parametrize("change, words", [
    (lambda b: b.drop(columns="symbol"), ["symbol"]),
    (lambda b: b.drop(columns="low"), ["low"]),
    (lambda b: b.assign(symbol=b["symbol"].where(b.index != 105)), ["105", "symbol"]),
    (lambda b: b.assign(close=b["close"].where(b.index != 2000)), ["2000", "close"]),
])
def test_bars_without_symbols_or_prices_fail_before_any_run(bars, change, words):
    with pytest.raises(ValueError) as raised:
        suite.sweep(change(bars), "gavri", pd.DataFrame({"swingBars": [3]}), summary=refuses())
    for word in words:
        assert word in str(raised.value)


@pytest.mark.parametrize("moved, named, how", [
    ({("ccc", 9): ("ccc", 8)}, ("ccc", 9), "repeats the time of"),
    ({("ccc", 9): "1990-01-02"}, ("ccc", 9), "is before"),
    # Two symbols misordered: the first in the symbols' order is named.
    ({("ccc", 9): "1990-01-02", ("aaa", 700): "1990-01-02"}, ("aaa", 700), "is before"),
])
def test_a_symbol_out_of_time_order_fails_before_any_run_naming_its_row(bars, moved, named, how):
    """Each symbol's rows run oldest first, one per date, among the other
    symbols' rows (as the batch functions take a table by symbol)."""
    misordered = bars.copy()
    for (symbol, k), date in moved.items():
        misordered.loc[row_of(bars, symbol, k), "date"] = date if isinstance(date, str) else \
            bars.loc[row_of(bars, *date), "date"]
    with pytest.raises(ValueError) as raised:
        suite.sweep(misordered, "gavri", pd.DataFrame({"swingBars": [3]}), summary=refuses())
    message = str(raised.value)
    assert f"({row_of(bars, *named)!r}): " in message and how in message and "oldest first" in message


def test_unsound_bars_are_left_out_or_fed_as_the_batch_functions_do(bars):
    unsound = bars.assign(low=bars["low"].where(bars.index != row_of(bars, "ccc", 30), bars["high"] * 2))
    grid = pd.DataFrame({"swingBars": [2, 3]})
    rows = {}
    for invalid in ("skip", "feed"):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the bar left out, named
            got = suite.sweep(unsound, "gavri", grid, invalid=invalid)
            want = expected_sweep(unsound, "gavri", grid, invalid=invalid)
        pd.testing.assert_frame_equal(got, want, check_exact=True)
        rows[invalid] = len(got)
    assert rows == {"skip": 2 * len(bars) - 2, "feed": 2 * len(bars)}


def test_tasks_carry_every_run_once_in_tasks_of_at_least_the_minimum():
    for series, sets, threads in (([5000] * 30, 40, 4), ([400_000, 300, 700], 9, 2), ([800], 3, 8),
                                  ([3_000_000], 2, 4)):
        tasks = _sweep.plan(series, sets, threads)
        runs = sorted((symbol, s) for task in tasks for symbol, set_positions in task for s in set_positions)
        assert runs == [(symbol, s) for symbol in range(len(series)) for s in range(sets)]
        loads = [sum(series[symbol] * len(ss) for symbol, ss in task) for task in tasks]
        if len(tasks) > 1:
            assert min(loads) >= _sweep.MIN_TASK, (series, loads)
        assert len(tasks) % threads == 0 or len(tasks) < threads, (series, loads)
        assert len(tasks) <= _sweep.TASKS_PER_THREAD * threads


@pytest.fixture
def small_tasks(monkeypatch):
    """Tasks of a few runs each, so that a small sweep spreads over many."""
    monkeypatch.setattr(_sweep, "MIN_TASK", 1000)


def test_a_cluster_sweep_equals_the_serial_one_cell_for_cell(bars, client, small_tasks):
    grid = full_sets("dunra", ["", "", description("dunra")["alternativeParams"]]).assign(rangeLength=[5, 20, 40])
    serial = suite.sweep(bars, "dunra", grid, threads=1)
    assert len(_sweep.plan([900, 1300, 400], 3, 2)) > 2
    pd.testing.assert_frame_equal(suite.sweep(bars, "dunra", grid, threads=3), serial, check_exact=True)
    pd.testing.assert_frame_equal(suite.sweep(bars, "dunra", grid, client=client), serial, check_exact=True)


def kill_first_worker(marker, frame):
    """The last bar's row; the first call in a worker kills that worker's
    process, in the middle of its task."""
    try:
        get_worker()
    except ValueError:
        pass  # not in a worker
    else:
        try:
            os.close(os.open(marker, os.O_CREAT | os.O_EXCL))
        except FileExistsError:
            pass
        else:
            os.kill(os.getpid(), signal.SIGKILL)
    return frame.iloc[[-1]]


def test_a_worker_killed_in_the_middle_of_a_sweep_loses_no_run(bars, client, small_tasks, tmp_path):
    marker = tmp_path / "killed"
    grid = pd.DataFrame({"swingBars": range(1, 13)})
    summary = functools.partial(kill_first_worker, str(marker))
    serial = suite.sweep(bars, "gavri", grid, summary=summary)
    workers = set(client.nthreads())
    got = suite.sweep(bars, "gavri", grid, client=client, summary=summary)
    assert marker.exists()
    pd.testing.assert_frame_equal(got, serial, check_exact=True)
    client.wait_for_workers(2, timeout=120)
    assert set(client.nthreads()) != workers  # the killed worker was replaced


def test_workers_take_the_library_folder_from_their_environment(bars, client, monkeypatch, capsys, tmp_path):
    """Workers without the libraries fail a sweep before any run; a sweep
    of one task does not need them: it runs in the calling process."""
    def point_at(folder):
        if folder is None:
            os.environ.pop(suite.FOLDER_VARIABLE, None)
        else:
            os.environ[suite.FOLDER_VARIABLE] = folder
    grid = pd.DataFrame({"rangeLength": [5, 9]})
    client.run(point_at, str(tmp_path))
    try:
        one_task = suite.sweep(bars, "fenco", grid, client=client)
        assert "run in this process" in capsys.readouterr().err
        monkeypatch.setattr(_sweep, "MIN_TASK", 1000)
        with pytest.raises(suite.LibraryNotFoundError, match=suite.FOLDER_VARIABLE):
            suite.sweep(bars, "fenco", grid, client=client, summary=refuses())
    finally:
        client.run(point_at, None)
    pd.testing.assert_frame_equal(suite.sweep(bars, "fenco", grid, client=client), one_task, check_exact=True)


def test_the_example_sweeps_on_a_running_scheduler(client, tmp_path):
    out = tmp_path / "signals.csv"
    done = subprocess.run([sys.executable, str(EXAMPLES / "sweep_cluster.py"), "--scheduler",
                           client.scheduler.address, "--out", str(out), str(SAMPLE)],
                          check=True, capture_output=True, text=True)
    table = pd.read_csv(out)
    assert len(table) == 20 and {"symbol", "set", "PeakCode", "swingBars"} <= set(table.columns)
    assert "most swing events" in done.stdout


def test_the_batch_functions_refuse_by_the_same_rules(bars):
    """The checks the sweep shares with the batch functions, seen from those:
    a row without a symbol under by="symbol", a grid cell out of range."""
    with pytest.raises(ValueError, match=r"row 5 \(105\): no symbol"):
        suite.gavri(bars.assign(symbol=bars["symbol"].where(bars.index != 105)), by="symbol")
    with pytest.raises(ValueError, match=r"grid row 'b': swingBars = 2147483648 is outside int32"):
        suite.gavri(bars[bars["symbol"] == "aaa"], grid=pd.DataFrame({"swingBars": [3, 2 ** 31]}, index=["a", "b"]))
