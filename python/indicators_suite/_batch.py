"""Batch functions, one per library: a whole price table through the batch
runner, which drives the library with the host simulator's own bar loop and
column naming."""

import inspect
import numbers

import numpy as np
import pandas as pd

from . import _native, _values

_PRICES = ("open", "high", "low", "close")
_PASS_THROUGH = ("date", "time")


def _columns_by_name(frame):
    """{lower-case name: column label} of the frame's text-named columns;
    two columns of one name in different cases are ambiguous."""
    found = {}
    for label in frame.columns:
        if isinstance(label, str):
            key = label.lower()
            if key in found:
                raise ValueError(f"columns {found[key]!r} and {label!r} both name {key}")
            found[key] = label
    return found


def _price_array(frame, label, finite):
    column = frame[label]
    if not pd.api.types.is_numeric_dtype(column) or pd.api.types.is_bool_dtype(column):
        raise TypeError(f"column {label!r} must hold numbers, not {column.dtype}")
    # Rounded once to float32 (a float32 column is taken as it is); a missing
    # value is not a number.
    wide = np.float32 if column.dtype == np.float32 else np.float64
    values = np.ascontiguousarray(column.to_numpy(dtype=wide, na_value=np.nan), dtype=np.float32)
    if finite:
        bad = ~np.isfinite(values)
        if bad.any():
            row = int(np.argmax(bad))
            raise ValueError(f"column {label!r} at {frame.index[row]!r} holds {column.iloc[row]!r}, "
                             "not a finite float32 price")
    return values


def _multiplier_text(value):
    if isinstance(value, str):
        try:
            float(value)
        except ValueError:
            raise ValueError(f"multiplier {value!r} is not a number") from None
        return value.strip()
    number = _values.real(value, "multiplier")
    return repr(int(number)) if number.is_integer() else repr(number)


def _forming(value):
    forming = _values.integer(value, "forming")
    if forming < 1:
        raise ValueError(f"forming = {forming} must be at least 1")
    return forming


def run(desc, prices, arguments):
    """The run of one instance of `desc` over the DataFrame `prices`."""
    if not isinstance(prices, pd.DataFrame):
        raise TypeError(f"{desc['name']} takes a pandas DataFrame of prices, not {type(prices).__name__}")
    params = _values.init_values(desc, arguments)
    forming = _forming(arguments["forming"])
    multipliers = arguments.get("multipliers", ())
    if isinstance(multipliers, (str, numbers.Number)):
        multipliers = [multipliers]
    multiplier_text = ",".join(_multiplier_text(m) for m in multipliers)

    names = _columns_by_name(prices)
    missing = [p for p in _PRICES if p not in names]
    if missing:
        raise ValueError(f"the prices lack the column(s) {', '.join(missing)} (any case)")
    finite = not desc["data"]["takesNonFinitePrices"]
    arrays = [_price_array(prices, names[p], finite) for p in _PRICES]

    runner = _native.batch_runner()
    lib = _native.library(desc)
    columns = runner.columns(desc["name"], multiplier_text)
    bars = len(prices)
    results = [np.empty(bars, dtype=np.float32 if kind == "float32" else np.int32) for _, kind in columns]
    runner.run(desc["name"], lib.path, params, multiplier_text, forming, arrays, results)

    out = {}
    for p in _PASS_THROUGH:
        if p in names:
            out[names[p]] = prices[names[p]].to_numpy()
    out["bar"] = np.arange(1, bars + 1, dtype=np.int32)
    for (name, _), values in zip(columns, results):
        out[name] = values
    return pd.DataFrame(out, index=prices.index)


def make_function(desc):
    extra = [inspect.Parameter("forming", inspect.Parameter.KEYWORD_ONLY, default=1)]
    takes_multipliers = any(g["args"] != ["id"] for g in desc["getters"])
    if takes_multipliers:
        defaults = tuple(m.strip() for m in desc["defaultMultipliers"].split(",") if m.strip())
        extra.append(inspect.Parameter("multipliers", inspect.Parameter.KEYWORD_ONLY, default=defaults))
    prices = inspect.Parameter("prices", inspect.Parameter.POSITIONAL_ONLY)
    signature = _values.init_signature(desc, extra)
    signature = signature.replace(parameters=[prices] + list(signature.parameters.values()))

    def batch(*args, **kwargs):
        bound = signature.bind(*args, **kwargs)
        bound.apply_defaults()
        return run(desc, bound.arguments["prices"], bound.arguments)

    batch.__name__ = batch.__qualname__ = desc["name"]
    batch.__module__ = __name__.rsplit(".", 1)[0]
    batch.__signature__ = signature
    lines = [f"{desc['name']}(prices, ...): one instance of {desc['name']} over a DataFrame of prices.", "",
             "prices: open, high, low and close columns in any case (date and time columns are passed",
             "through); the result has the same index, a bar column and the host simulator's columns.",
             "forming=N feeds every bar from bar 2 on N times as it forms, CALC after each."]
    if takes_multipliers:
        lines.append(f"multipliers: for the getters that take one (default {desc['defaultMultipliers']}).")
    lines += ["", "Parameters:"]
    lines += [f"  {p['name']} ({p['type']}, default {p['defaultText']}): {p['meaning']}"
              for p in desc["init"]["params"]]
    batch.__doc__ = "\n".join(lines)
    return batch
