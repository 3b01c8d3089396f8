"""What the package refuses, with which exception, before any native call;
and what it lets through to the libraries that define it."""

import math

import numpy as np
import pandas as pd
import pytest

import indicators_suite as suite
from conftest import SAMPLE, read_prices

NAN, INF = math.nan, math.inf


@pytest.fixture(scope="module")
def prices():
    return read_prices(SAMPLE).iloc[:300]


# (call, exception, part of the message)
CREATIONS = [
    (lambda: suite.Gavri(swingBars="3"), TypeError, "swingBars must be an integer"),
    (lambda: suite.Gavri(swingBars=3.0), TypeError, "swingBars must be an integer"),
    (lambda: suite.Gavri(swingBars=True), TypeError, "swingBars must be an integer"),
    (lambda: suite.Gavri(swingBars=2 ** 31), ValueError, "outside int32"),
    (lambda: suite.Gavri(useInsideBars=None), TypeError, "useInsideBars must be an integer"),
    (lambda: suite.Gavri(swingLength=3), TypeError, "swingLength"),
    (lambda: suite.Gavri(3, 1, 4), TypeError, "too many"),
    (lambda: suite.Zorvi(oscillatorScale="10"), TypeError, "oscillatorScale must be a number"),
    (lambda: suite.Zorvi(minPeakHistogram=[0.0]), TypeError, "minPeakHistogram must be a number"),
    (lambda: suite.Zorvi(minPeakDepth=1e39), ValueError, "minPeakDepth = 1e\\+39 is beyond single precision"),
]


@pytest.mark.parametrize("call, error, message", CREATIONS)
def test_creation_refuses(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_creation_takes_numpy_numbers_and_out_of_domain_values_the_libraries_define():
    assert suite.Gavri(swingBars=np.int64(2), useInsideBars=256).params == {"swingBars": 2, "useInsideBars": 256}
    suite.Zorvi(oscillatorScale=NAN, peakOutFloor=-INF, minPeakHistogram=np.float32(0.5))
    suite.Dunra(rangeLength=-2 ** 31)


CALLS = [
    ("update", (1.5, 10, 11, 9, 10), TypeError, "bar must be an integer"),
    ("update", (1, "10", 11, 9, 10), TypeError, "open must be a number"),
    ("update", (1, 10, 11, 9), TypeError, "4 prices"),
    ("update", (2 ** 31, 10, 11, 9, 10), ValueError, "outside int32"),
    ("update", (1, 10, NAN, 9, 10), ValueError, "high = nan is not a finite"),
    ("update", (1, 10, 11, -INF, 10), ValueError, "low = -inf"),
    ("update", (1, 10, 11, 9, 1e39), ValueError, "close = 1e\\+39"),
    ("calc", ("1",), TypeError, "bar must be an integer"),
    ("Warn", (1, "1.5"), TypeError, "multiplier must be a number"),
    ("Dev1", (-2 ** 31 - 1, 1.5), ValueError, "outside int32"),
]


@pytest.mark.parametrize("method, args, error, message", CALLS)
def test_calls_refuse(method, args, error, message):
    inst = suite.Dunra()
    with pytest.raises(error, match=message):
        getattr(inst, method)(*args)
    # The instance is unharmed and goes on.
    assert inst.update(1, 10, 11, 9, 10) == 1


@pytest.mark.parametrize("cls, prices", [(suite.Yolta, (NAN, 9, 10)), (suite.Ebrin, (11, -INF, INF))])
def test_libraries_that_define_non_finite_prices_take_them(cls, prices):
    inst = cls()
    for bar in range(1, 40):
        assert inst.update(bar, *prices) == 1
        assert inst.calc(bar) in (-1, 0, 1, 2, -2)


def _with(prices, label, row, value):
    changed = prices.copy()
    changed.loc[changed.index[row], label] = value
    return changed


BATCHES = [
    (lambda p: suite.gavri(p.to_numpy()), TypeError, "pandas DataFrame"),
    (lambda p: suite.gavri(p.drop(columns=["Close"])), ValueError, "no close given"),
    (lambda p: suite.yolta(high=p["High"], low=p["Low"]), ValueError, "no close given"),
    (lambda p: suite.gavri(p, close=p["Close"].to_numpy()[:-1]), ValueError, "close has 299 values"),
    (lambda p: suite.gavri(p, close=p["Close"].to_numpy().reshape(1, -1)), ValueError, "one-dimensional"),
    (lambda p: suite.gavri(p.assign(close=p["Close"])), ValueError, "both name close"),
    (lambda p: suite.gavri(p.assign(Open=p["Date"])), TypeError, "'Open' must hold numbers"),
    (lambda p: suite.gavri(p, invalid="drop"), ValueError, "invalid='drop'"),
    (lambda p: suite.gavri(p, grid={"swingBars": [2]}), TypeError, "grid must be a DataFrame"),
    (lambda p: suite.gavri(p, grid=pd.DataFrame({"swingbars": [2]})), ValueError, "no parameters of gavri"),
    (lambda p: suite.gavri(p, grid=pd.DataFrame({"swingBars": [2.5]})), TypeError, "swingBars must be an integer"),
    (lambda p: suite.gavri(p, keep="Volumes"), ValueError, "keep='Volumes'"),
    (lambda p: suite.gavri(p, by="Symbol"), ValueError, "by='Symbol' names no column"),
    (lambda p: suite.gavri(p, swingBars=2.5), TypeError, "swingBars must be an integer"),
    (lambda p: suite.gavri(p, forming=0), ValueError, "forming = 0"),
    (lambda p: suite.gavri(p, forming="2"), TypeError, "forming must be an integer"),
    (lambda p: suite.dunra(p, multipliers=["x"]), ValueError, "multiplier 'x'"),
    (lambda p: suite.fenco(p, multipliers=[None]), TypeError, "multiplier must be a number"),
    (lambda p: suite.gavri(p, multipliers=[1]), TypeError, "multipliers"),
]


@pytest.mark.parametrize("call, error, message", BATCHES)
def test_batch_refuses(call, error, message, prices):
    with pytest.raises(error, match=message):
        call(prices)


def test_batch_feeds_non_finite_prices_when_asked(prices):
    result = suite.ebrin(_with(_with(prices, "Close", 50, NAN), "High", 60, INF), invalid="feed", raw=True)
    assert len(result) == len(prices)


@pytest.mark.parametrize("use", [lambda: suite.Merta(), lambda: suite.merta(read_prices(SAMPLE).iloc[:10])])
def test_a_missing_library_file_raises(use, tmp_path):
    suite.use_library_folder(tmp_path)
    try:
        with pytest.raises(suite.LibraryNotFoundError, match=str(tmp_path)):
            use()
    finally:
        suite.use_library_folder(None)
    use()  # the build's folder again
