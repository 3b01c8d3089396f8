"""The batch functions against the host simulator: the same columns and, for
the same prices and parameters, the same values (float32 bit for bit)."""

import numpy as np
import pandas as pd
import pytest

import indicators_suite as suite
from conftest import SAMPLE, assert_same_column, column_kind, description, hostsim, keyword_params, read_prices

LIBRARIES = [d["name"] for d in suite.descriptions()]

# (case, parameters as hostsim takes them or "alternative", forming, multipliers or None for the defaults)
RUNS = [
    ("defaults", "", 1, None),
    ("alternative", "alternative", 1, None),
    ("forming", "", 3, None),
    ("alternative forming", "alternative", 4, None),
]


@pytest.mark.parametrize("name", LIBRARIES)
@pytest.mark.parametrize("case, params, forming, multipliers", RUNS, ids=[r[0] for r in RUNS])
def test_batch_equals_hostsim(name, case, params, forming, multipliers, price_file):
    if params == "alternative":
        params = description(name)["alternativeParams"]
    expected = hostsim(name, price_file, params, forming, multipliers)
    prices = read_prices(price_file)
    kwargs = keyword_params(name, params)
    if multipliers is not None:
        kwargs["multipliers"] = multipliers.split(",")
    result = getattr(suite, name)(prices, forming=forming, raw=True, **kwargs)

    assert list(result.columns) == list(expected.columns)
    assert result.index.equals(prices.index)
    date = expected.columns[0]
    assert list(result[date]) == list(expected[date])
    assert_same_column(expected["bar"], result["bar"].to_numpy(), "int32", "bar")
    for label in expected.columns[2:]:
        assert_same_column(expected[label], result[label].to_numpy(), column_kind(name, label),
                           f"{name} {case} {label}")


@pytest.mark.parametrize("name, multipliers", [("dunra", "0.5,2.25,-1"), ("fenco", "3")])
def test_multipliers_as_hostsim_takes_them(name, multipliers, walk_file):
    expected = hostsim(name, walk_file, multipliers=multipliers)
    as_text = getattr(suite, name)(read_prices(walk_file), multipliers=multipliers.split(","), raw=True)
    as_numbers = getattr(suite, name)(read_prices(walk_file), multipliers=[float(m) for m in multipliers.split(",")],
                                      raw=True)
    assert list(as_text.columns) == list(expected.columns)
    pd.testing.assert_frame_equal(as_text, as_numbers.set_axis(as_text.columns, axis=1))
    for label in expected.columns[2:]:
        assert_same_column(expected[label], as_text[label].to_numpy(), column_kind(name, label), label)


def test_any_case_and_a_datetime_index_give_the_same_readings():
    frame = read_prices(SAMPLE)
    by_date = frame.set_axis([c.upper() for c in frame.columns], axis=1)
    by_date.index = pd.DatetimeIndex(pd.to_datetime(by_date.pop("DATE")), name="when")
    plain = suite.zorvi(frame, swingBars=3, raw=True)
    indexed = suite.zorvi(by_date, swingBars=3, raw=True)
    assert indexed.index.equals(by_date.index)
    assert list(indexed.columns) == list(plain.columns[1:])  # no date column to pass through
    np.testing.assert_array_equal(indexed.to_numpy(), plain.drop(columns=plain.columns[0]).to_numpy())


def test_an_empty_table_gives_the_columns_and_no_rows():
    empty = pd.DataFrame({"open": [], "high": [], "low": [], "close": []}, dtype=np.float32)
    result = suite.talvo(empty, raw=True)
    assert len(result) == 0
    assert list(result.columns) == ["bar", "Talvo_CALC"] + [g["export"] for g in description("talvo")["getters"]]

