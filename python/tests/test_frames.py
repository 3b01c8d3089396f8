"""What a table of prices must be before a library sees it (oldest first,
one row per time, one symbol, sound prices), and the ways the package takes
it: a DataFrame, arrays or Series by keyword, many symbols one at a time,
many parameter sets over the same prices."""

import math
import warnings

import numpy as np
import pandas as pd
import pytest

import indicators_suite as suite
from conftest import SAMPLE, description, keyword_params, read_prices
from indicators_suite import _native

LIBRARIES = [d["name"] for d in suite.descriptions()]
NAN, INF = math.nan, math.inf


@pytest.fixture(scope="module")
def sample():
    return read_prices(SAMPLE).iloc[:400].reset_index(drop=True)


def _dated(frame):
    return frame.set_index(pd.DatetimeIndex(pd.to_datetime(frame["Date"]), name="Date")).drop(columns="Date")


def _swap(frame, a, b):
    order = list(range(len(frame)))
    order[a], order[b] = order[b], order[a]
    return frame.iloc[order]


def _set(frame, row, label, value):
    changed = frame.copy()
    changed.loc[changed.index[row], label] = value
    return changed


# (what is wrong, the table, part of the message naming the first offending row)
DISORDERED = [
    ("newest first", lambda f: _dated(f).iloc[::-1], r"^row 1 \(.*is before row 0"),
    ("two rows swapped", lambda f: _swap(f, 30, 31), r"^row 31 \(.*is before row 30"),
    ("a repeated date", lambda f: _set(f, 12, "Date", f["Date"][11]), r"^row 12 \(.*repeats the time of row 11"),
    ("an earlier time of day", lambda f: f.assign(Time="10:00").pipe(_set, 5, "Time", "09:00")
     .pipe(_set, 5, "Date", f["Date"][4]), r"^row 5 \(.*is before row 4"),
    ("a date that is none", lambda f: _set(f, 7, "Date", "soon"), r"^row 7 \(.*'soon' is not a date"),
    ("two symbols", lambda f: f.assign(Symbol=["A"] * 100 + ["B"] * 300), r"^row 100 \(.*symbol 'B' after 'A'"),
]


@pytest.mark.parametrize("case, make, message", DISORDERED, ids=[c[0] for c in DISORDERED])
def test_a_table_out_of_order_or_of_two_symbols_is_refused(case, make, message, sample):
    with pytest.raises(ValueError, match=message):
        suite.gavri(make(sample))


# (library, column, value, the problem named): a price DATA does not take is not checked.
BAD_PRICES = [
    ("gavri", "Close", NAN, "close is not a number"),
    ("dunra", "Open", -INF, "open is infinite"),
    ("talvo", "Low", 0.0, "low is not above 0"),
    ("ebrin", "High", -3.0, "high is not above 0"),
    ("yolta", "High", 1.0, "high 1 is below low"),
]


@pytest.mark.parametrize("name, column, value, problem", BAD_PRICES)
def test_unsound_prices_stop_the_run_or_are_skipped_or_fed_as_asked(name, column, value, problem, sample):
    bad = _set(_set(sample, 50, column, value), 90, column, value)
    with pytest.raises(ValueError, match=rf"^row 50 \(50\): {problem}"):
        getattr(suite, name)(bad)

    with pytest.warns(UserWarning, match=r"2 bars left out .*row 50 \(50\).*row 90 \(90\)"):
        skipped = getattr(suite, name)(bad, invalid="skip", raw=True)
    without = getattr(suite, name)(bad.drop(index=[50, 90]), raw=True)
    pd.testing.assert_frame_equal(skipped, without)

    fed = getattr(suite, name)(bad, invalid="feed", raw=True)
    assert len(fed) == len(bad) and fed["bar"].iloc[-1] == len(bad)


def test_a_price_the_library_does_not_read_is_not_required_nor_checked(sample):
    full = suite.yolta(sample, raw=True)
    arrays = suite.yolta(high=sample["High"].to_numpy(), low=sample["Low"].to_numpy(),
                         close=sample["Close"].to_numpy(), raw=True)
    pd.testing.assert_frame_equal(arrays, full.drop(columns="Date"))
    pd.testing.assert_frame_equal(suite.yolta(sample.assign(Open=NAN), raw=True), full)


def test_arrays_and_series_by_keyword_give_the_tables_readings(sample):
    dated = _dated(sample)
    table = suite.merta(dated)
    arrays = suite.merta(**{p: dated[p.capitalize()].to_numpy(np.float64) for p in ("open", "high", "low", "close")})
    assert arrays.index.equals(pd.RangeIndex(len(dated)))
    pd.testing.assert_frame_equal(arrays.set_axis(dated.index), table)
    series = suite.merta(open=dated["Open"], high=dated["High"], low=dated["Low"], close=dated["Close"])
    pd.testing.assert_frame_equal(series, table)
    # A keyword stands in for the table's column.
    lower = suite.merta(dated, close=(dated["Close"] * 0.5).to_numpy())
    pd.testing.assert_frame_equal(lower, suite.merta(dated.assign(Close=dated["Close"] * 0.5)))


@pytest.mark.parametrize("name", LIBRARIES)
def test_warm_up_and_no_reading_are_nan_the_rest_the_platforms_values(name, sample):
    desc = description(name)
    raw = getattr(suite, name)(sample, raw=True)
    readings = getattr(suite, name)(sample, keep="Date")
    facts = {g["export"]: g for g in _native.READINGS[name]["getters"]}
    warm = raw[desc["calc"]["export"]].to_numpy() != 1 if _native.READINGS[name]["warmUp"] else np.zeros(len(raw), bool)
    assert list(readings.columns[:3]) == ["Date", "bar", "calc"]
    assert all(c.isidentifier() for c in readings.columns)
    for label, column in zip(raw.columns[3:], readings.columns[3:]):
        platform = raw[label].to_numpy()
        none = np.isin(platform, facts[label.partition("(")[0]]["none"])
        gap = warm | none
        ours = readings[column]
        assert ours.isna().to_numpy().tolist() == gap.tolist(), column
        np.testing.assert_array_equal(ours[~gap].to_numpy(platform.dtype), platform[~gap], err_msg=column)
    if name == "ebrin":
        assert warm.any() and not warm.all()


@pytest.mark.parametrize("params", ["", "alternative"])
@pytest.mark.parametrize("name", LIBRARIES)
def test_the_warm_up_query_counts_the_rows_before_the_first_ready_one(name, params, sample):
    desc = description(name)
    kwargs = keyword_params(name, desc["alternativeParams"] if params else "")
    raw = getattr(suite, name)(sample, raw=True, **kwargs)
    ready = raw[desc["calc"]["export"]].to_numpy() == 1
    bars = suite.warm_up(name, **kwargs)
    if _native.READINGS[name]["warmUp"]:
        # The rows its readings give as NaN for the warm-up are these, and none after.
        assert bars is not None and 0 < bars < len(raw)
        assert not ready[:bars].any() and ready[bars:].all()
    else:
        assert bars is not None and bars < len(raw)


def test_the_warm_up_query_refuses_what_is_no_parameter():
    assert suite.warm_up("merta", strengthMaxLength=90, confirmLookback=100) == 102
    with pytest.raises(TypeError, match="no parameter 'length'"):
        suite.warm_up("fenco", length=3)
    with pytest.raises(ValueError, match="no library 'nine'"):
        suite.warm_up("nine")


@pytest.mark.parametrize("name", [d["name"] for d in suite.descriptions()
                                  if any(g["boolean"] for g in d["getters"])])
def test_flags_are_nullable_booleans_and_the_platforms_int32_when_raw(name, sample):
    desc = description(name)
    raw = getattr(suite, name)(sample, raw=True)
    readings = getattr(suite, name)(sample)
    labels = dict(zip(raw.columns[2:], readings.columns[1:]))
    for g in desc["getters"]:
        platform, ours = raw[g["export"]], readings[labels[g["export"]]]
        if g["boolean"]:
            assert platform.dtype == np.int32 and ours.dtype == "boolean", g["export"]
            known = ours.notna().to_numpy()
            assert (ours[known].to_numpy(bool) == (platform[known] == 1).to_numpy()).all(), g["export"]
        else:
            assert ours.dtype != "boolean", g["export"]
    # A step gives the platform's value: an int.
    step = getattr(suite, desc["module"])().step(1, 10.0, 11.0, 9.0, 10.0)
    flags = [labels[g["export"]] for g in desc["getters"] if g["boolean"]]
    assert all(type(getattr(step, f)) is int for f in flags)


def _two_symbols(sample):
    a = sample.assign(Symbol="A")
    b = sample.iloc[::-1].reset_index(drop=True).assign(Symbol="B", Date=sample["Date"])  # other prices, same dates
    long = pd.concat([a, b]).sort_values(["Date", "Symbol"], kind="stable")
    return long.set_index(pd.DatetimeIndex(pd.to_datetime(long.pop("Date")), name="Date")), a, b


def test_by_symbol_runs_each_symbol_on_its_own_in_one_table(sample):
    long, a, b = _two_symbols(sample)
    together = suite.zorvi(long, by="symbol", keep="Symbol")
    assert together.index.equals(long.index)
    for symbol, alone in (("A", a), ("B", b)):
        mine = together[together["Symbol"] == symbol].drop(columns="Symbol").reset_index(drop=True)
        pd.testing.assert_frame_equal(mine, suite.zorvi(alone.drop(columns="Symbol")).reset_index(drop=True))
    # Each symbol's rows are checked on their own.
    with pytest.raises(ValueError, match="repeats the time of"):
        suite.zorvi(pd.concat([long, long.iloc[[-1]]]).reset_index(), by="symbol")


@pytest.mark.parametrize("name", ["gavri", "zorvi", "dunra"])
def test_a_grid_gives_each_sets_run(name, sample):
    desc = description(name)
    defaults = {p["name"]: p["default"] for p in desc["init"]["params"]}
    alternative = {**defaults, **keyword_params(name, desc["alternativeParams"])}
    first = desc["init"]["params"][0]["name"]
    sets = [defaults, alternative, {**defaults, first: alternative[first]}]
    grid = pd.DataFrame(sets, index=pd.Index([10, 20, 30], name="trial"))
    fn = getattr(suite, name)
    threaded = fn(sample, grid=grid, threads=3)
    assert list(threaded.index.names) == ["trial", None]
    pd.testing.assert_frame_equal(fn(sample, grid=grid, threads=1), threaded)
    for key, params in zip(grid.index, sets):
        pd.testing.assert_frame_equal(threaded.loc[key], fn(sample, **params))
