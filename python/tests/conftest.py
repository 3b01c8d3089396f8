"""Shared helpers: the host simulator's runs, exact float32 parsing and the
price files the tests run over."""

import os
import subprocess
from decimal import Decimal
from io import StringIO
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import indicators_suite as suite

PRICES = ("open", "high", "low", "close")


def required_path(variable):
    """A path the test command gives; its absence fails the test."""
    value = os.environ.get(variable)
    if not value or not Path(value).exists():
        raise RuntimeError(f"{variable} must name an existing path (the CTest test python.package sets it)")
    return Path(value)


HOSTSIM = required_path("SUITE_HOSTSIM")
SAMPLE = required_path("SUITE_SAMPLE")


def parse_float32(texts):
    """Decimal texts to the nearest float32, each rounded once as the host
    simulator rounds: through the correctly rounded double, which can differ
    from direct rounding only when that double is a float32 midpoint; those
    are decided exactly."""
    doubles = np.array([float(t) for t in texts], dtype=np.float64)
    with np.errstate(invalid="ignore", over="ignore"):
        singles = doubles.astype(np.float32)
        neighbour = np.where(doubles > singles, np.nextafter(singles, np.float32(np.inf)),
                             np.nextafter(singles, np.float32(-np.inf)))
        midpoint = (singles.astype(np.float64) + neighbour.astype(np.float64)) / 2
    for k in np.flatnonzero(np.isfinite(doubles) & (doubles == midpoint)):
        exact = Decimal(texts[k])
        a, b = singles[k], neighbour[k]
        da, db = abs(Decimal(float(a)) - exact), abs(Decimal(float(b)) - exact)
        if db < da or (db == da and int(b.view(np.uint32)) % 2 == 0):
            singles[k] = b
    return singles


def read_prices(path):
    """A price file as the host simulator reads it: every price the float32
    nearest its text, the other columns as text."""
    text = pd.read_csv(path, dtype=str, keep_default_na=False)
    frame = text.copy()
    for label in text.columns:
        if label.lower() in PRICES:
            frame[label] = parse_float32(list(text[label]))
    return frame


def hostsim(library, prices, params="", forming=1, multipliers=None):
    """The host simulator's CSV for one instance, every cell as text."""
    command = [str(HOSTSIM), library, "--prices", str(prices), "--forming", str(forming)]
    if params:
        command += ["--params", params]
    if multipliers is not None:
        command += ["--multipliers", multipliers]
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    return pd.read_csv(StringIO(done.stdout), dtype=str, keep_default_na=False)


def description(name):
    return next(d for d in suite.descriptions() if d["name"] == name)


def keyword_params(name, text):
    """hostsim's positional --params text as keyword arguments."""
    params = description(name)["init"]["params"]
    values = text.split(",") if text else []
    convert = {"int32": int, "bool": int, "float32": float, "float64": float}
    return {p["name"]: convert[p["type"]](v) for p, v in zip(params, values)}


def column_kind(name, label):
    """The type the description gives the column's export: "Dunra_Warn(1.5)"
    is Dunra_Warn's, CALC's is int32."""
    export = label.split("(")[0]
    getters = {g["export"]: g["result"] for g in description(name)["getters"]}
    return getters.get(export, "int32")


def assert_same_column(expected, actual, kind, label):
    """`expected` hostsim text, `actual` a numpy column: int32 equal, float32
    bit for bit (every NaN alike)."""
    if kind == "int32":
        want = np.array([int(t) for t in expected], dtype=np.int32)
        assert actual.dtype == np.int32, label
        mismatch = np.flatnonzero(want != actual)
    else:
        want = parse_float32(list(expected))
        assert actual.dtype == np.float32, label
        both_nan = np.isnan(want) & np.isnan(actual)
        mismatch = np.flatnonzero((want.view(np.uint32) != actual.view(np.uint32)) & ~both_nan)
    assert mismatch.size == 0, (f"{label}: first difference at row {mismatch[0]}: "
                                f"hostsim {expected[mismatch[0]]}, package {actual[mismatch[0]]!r}")


def write_random_walk(path, bars, seed):
    """A random walk with the shapes a chart shows: inside and outside bars,
    repeated highs and lows, gaps and flat stretches; prices written as the
    shortest text of their float32."""
    rng = np.random.default_rng(seed)
    close = 50.0 * np.exp(np.cumsum(rng.normal(0, 0.015, bars)))
    close[bars // 3: bars // 3 + 40] = close[bars // 3]  # a flat run
    opens = np.roll(close, 1) * (1 + rng.normal(0, 0.004, bars))
    opens[0] = close[0]
    span = np.abs(rng.normal(0, 0.01, bars)) * close
    high = np.maximum(opens, close) + span * rng.random(bars)
    low = np.minimum(opens, close) - span * rng.random(bars)
    repeat = rng.random(bars) < 0.08
    high[1:][repeat[1:]] = high[:-1][repeat[1:]]
    low[1:][repeat[:-1]] = low[:-1][repeat[:-1]]
    low = np.minimum(low, np.minimum(opens, close))
    high = np.maximum(high, np.maximum(opens, close))
    dates = pd.bdate_range("2001-01-01", periods=bars).strftime("%Y-%m-%d")
    with open(path, "w") as f:
        f.write("date,open,high,low,close\n")
        for row in zip(dates, *(np.float32(c) for c in (opens, high, low, close))):
            f.write(row[0] + "," + ",".join(np.format_float_positional(v, unique=True, trim="-") for v in row[1:])
                    + "\n")


@pytest.fixture(scope="session")
def walk_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("prices") / "walk.csv"
    write_random_walk(path, 3000, seed=15)
    return path


@pytest.fixture(scope="session", params=["sample", "walk"])
def price_file(request, walk_file):
    return SAMPLE if request.param == "sample" else walk_file
