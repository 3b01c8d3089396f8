"""Streaming instances: the same readings as a batch run, side by side with
other instances and with batch runs of the same library."""

import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np
import pandas as pd
import pytest

import indicators_suite as suite
from conftest import SAMPLE, description, keyword_params, read_prices

LIBRARIES = [d["name"] for d in suite.descriptions()]


def forming_bar(o, h, l, c, step, steps):
    """The prices of a bar after `step` of `steps` updates, as the host
    simulator forms a bar: high, low and close move out from the open."""
    if step >= steps:
        return o, h, l, c
    f = step / steps
    return (o, float(np.float32(o + (h - o) * f)), float(np.float32(o - (o - l) * f)),
            float(np.float32(o + (c - o) * f)))


def stream(instances, prices, forming=1, multipliers=()):
    """Feeds every instance bar by bar, in turn, as the platform does, and
    returns per instance the rows of CALC's result and every getter (getters
    that take a bar and a multiplier once per multiplier)."""
    rows = [[] for _ in instances]
    columns = [prices[c].to_numpy(dtype=np.float64) for c in ("open", "high", "low", "close")]
    for b, (o, h, l, c) in enumerate(zip(*columns)):
        bar = b + 1
        steps = 1 if bar == 1 else forming
        for step in range(1, steps + 1):
            formed = forming_bar(o, h, l, c, step, steps)
            results = []
            for inst in instances:
                given = formed if len(inst._price_names) == 4 else formed[1:]
                assert inst.update(bar, *given) == 1
                results.append(inst.calc(bar))
        for k, inst in enumerate(instances):
            row = [results[k]]
            for g in inst._desc["getters"]:
                name = g["export"][len(inst._desc["module"]) + 1:]
                if g["args"] == ["id"]:
                    row.append(getattr(inst, name))
                else:
                    row += [getattr(inst, name)(bar, float(m)) for m in multipliers]
            rows[k].append(row)
    return rows


def batch_rows(name, prices, forming=1, **params):
    result = getattr(suite, name)(prices, forming=forming, raw=True, **params)
    return result.drop(columns=[c for c in result.columns if c.lower() in ("date", "bar")])


def assert_rows_equal(rows, frame):
    assert len(rows) == len(frame)
    for label, values in zip(frame.columns, zip(*rows)):
        got = np.array(values, dtype=frame[label].dtype)
        want = frame[label].to_numpy()
        same = (got == want) | (np.isnan(got) & np.isnan(want) if got.dtype.kind == "f" else False)
        assert same.all(), f"{label}: first difference at row {np.flatnonzero(~same)[0]}"


@pytest.fixture(scope="module")
def sample():
    return read_prices(SAMPLE).rename(columns=str.lower)


@pytest.mark.parametrize("forming", [1, 3])
@pytest.mark.parametrize("name", LIBRARIES)
def test_streaming_equals_batch(name, forming, sample):
    desc = description(name)
    multipliers = desc["defaultMultipliers"].split(",") if desc["defaultMultipliers"] else []
    inst = getattr(suite, desc["module"])()
    assert_rows_equal(stream([inst], sample, forming, multipliers)[0], batch_rows(name, sample, forming))


@pytest.mark.parametrize("name", ["gavri", "zorvi", "dunra", "ebrin"])
def test_interleaved_instances_equal_separate_runs(name, sample):
    desc = description(name)
    cls = getattr(suite, desc["module"])
    alternative = keyword_params(name, desc["alternativeParams"])
    multipliers = desc["defaultMultipliers"].split(",") if desc["defaultMultipliers"] else []
    part = sample.iloc[:1500]
    together = stream([cls(), cls(**alternative)], part, 2, multipliers)
    assert together[0] == stream([cls()], part, 2, multipliers)[0]
    assert together[1] == stream([cls(**alternative)], part, 2, multipliers)[0]
    assert_rows_equal(together[1], batch_rows(name, part, 2, **alternative))


def test_a_batch_run_leaves_a_streaming_instance_of_the_same_library_alone(sample):
    first, rest = sample.iloc[:800], sample.iloc[800:1600]
    live = suite.Gavri(swingBars=2)
    before = stream([live], first)[0]
    suite.gavri(sample, swingBars=5)  # same loaded library, in between
    after = []
    for b, (o, h, l, c) in enumerate(rest[["open", "high", "low", "close"]].to_numpy(dtype=np.float64), 801):
        live.update(b, o, h, l, c)
        after.append([live.calc(b), live.PeakCode, live.StartBar, live.StartP])
    whole = batch_rows("gavri", sample.iloc[:1600], swingBars=2)
    assert_rows_equal(before, whole.iloc[:800])
    np.testing.assert_array_equal(
        np.array(after, dtype=np.float64),
        whole[["Gavri_CALC", "Gavri_PeakCode", "Gavri_StartBar", "Gavri_StartP"]].iloc[800:].to_numpy(np.float64))


def test_a_discarded_instance_gives_its_identifier_to_a_fresh_one_that_starts_from_nothing(sample):
    fresh = stream([suite.Fenco(rangeLength=5)], sample.iloc[:200], multipliers=["2"])[0]
    for _ in range(3):
        old = suite.Fenco(rangeLength=5)
        stream([old], sample.iloc[:150], multipliers=["2"])
        del old
        assert stream([suite.Fenco(rangeLength=5)], sample.iloc[:200], multipliers=["2"])[0] == fresh


def step_rows(inst, prices, forming=1):
    """Feeds the instance with step() (bar 1 once, later bars `forming`
    times: step, then replace as the bar forms) and returns the readings
    after each bar's last update."""
    rows = []
    columns = [prices[c].to_numpy(dtype=np.float64) for c in ("open", "high", "low", "close")]
    for b, (o, h, l, c) in enumerate(zip(*columns)):
        bar = b + 1
        steps = 1 if bar == 1 else forming
        readings = inst.step(bar, *forming_bar(o, h, l, c, 1, steps))
        for step in range(2, steps + 1):
            readings = inst.replace(*forming_bar(o, h, l, c, step, steps))
        rows.append(readings)
    return rows


@pytest.mark.parametrize("forming", [1, 3])
@pytest.mark.parametrize("name", LIBRARIES)
def test_step_gives_every_reading_of_the_batch_run(name, forming, sample):
    desc = description(name)
    part = sample.iloc[:1200]
    rows = step_rows(getattr(suite, desc["module"])(), part, forming)
    expected = batch_rows(name, part, forming)
    assert rows[0]._fields == tuple(getattr(suite, name)(part.iloc[:1]).columns[1:])
    for k, (value, kind) in enumerate(zip(rows[-1], expected.dtypes)):
        assert type(value) is (float if kind.kind == "f" else int), rows[0]._fields[k]
    assert_rows_equal(rows, expected)


def test_step_refuses_unsound_prices_and_feeds_nothing(sample):
    part = sample.iloc[:300]
    inst = suite.Dunra()
    rows = step_rows(inst, part.iloc[:200])
    for bad in [(10, 11, float("nan"), 10), (10, 9, 11, 10), (10, 11, 9, 0), (10, 11, 9, 1e39)]:
        with pytest.raises(ValueError, match="^bar 201: .*not fed"):
            inst.step(201, *bad)
    with pytest.raises(TypeError, match="bar must be an integer"):
        inst.step(201.0, 10, 11, 9, 10)
    with pytest.raises(TypeError, match="close must be a number"):
        inst.step(201, 10, 11, 9, "10")
    rows += step_rows_from(inst, part, 200)
    assert_rows_equal(rows, batch_rows("dunra", part))
    with pytest.raises(ValueError, match="step\\(\\) a bar first"):
        suite.Dunra().replace(10, 11, 9, 10)


def step_rows_from(inst, prices, first):
    columns = [prices[c].to_numpy(dtype=np.float64)[first:] for c in ("open", "high", "low", "close")]
    return [inst.step(first + 1 + k, *bar) for k, bar in enumerate(zip(*columns))]


def _continue(blob, prices, first):
    """In another process: the instance unpickled, fed on from bar first+1."""
    inst = pickle.loads(blob)
    return [tuple(r) for r in step_rows_from(inst, prices, first)]


@pytest.mark.parametrize("name", ["fenco", "zorvi", "gavri"])
def test_a_pickled_instance_goes_on_where_it_was_in_another_process(name, sample):
    desc = description(name)
    part = sample.iloc[:600]
    inst = getattr(suite, desc["module"])(**keyword_params(name, desc["alternativeParams"]))
    step_rows(inst, part.iloc[:300], forming=2)
    inst.update(301, *part[["open", "high", "low", "close"]].iloc[300].to_numpy(np.float64)[4 - len(inst._price_names):])
    inst.calc(301)
    blob = pickle.dumps(inst)
    mine = [tuple(r) for r in step_rows_from(inst, part, 301)]
    with ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as pool:
        theirs = pool.submit(_continue, blob, part, 301).result()
    assert theirs == mine


def test_batch_runs_in_other_threads_leave_a_streaming_instance_alone(sample):
    part = sample.iloc[:1500]
    alone = step_rows(suite.Gavri(swingBars=2), part)
    expected = batch_rows("gavri", part, swingBars=4)
    with ThreadPoolExecutor(4) as pool:
        runs = [pool.submit(batch_rows, "gavri", part, swingBars=4) for _ in range(8)]
        beside = step_rows(suite.Gavri(swingBars=2), part)
        for run in runs:
            pd.testing.assert_frame_equal(run.result(), expected)
    assert beside == alone
