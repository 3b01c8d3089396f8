"""Batch functions, one per library: a whole price table through the batch
runner, with the host simulator's column naming. Bars fed once go to the
library's whole-series entry (suite_batch_series); forming bars through the
library file with the host simulator's own bar loop (suite_batch_run). Both
give the bits of the host simulator's table.

The prices are checked once (time order, one symbol, the price rule) and
converted once to float32; every parameter set of a grid is then one native
run over the same arrays, in threads of its own (the native run releases
the interpreter lock)."""

import inspect
import numbers
import os
import warnings
from concurrent.futures import ThreadPoolExecutor
from contextlib import contextmanager
from typing import Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import _native, _values

PRICES = ("open", "high", "low", "close")
_PASS_THROUGH = ("date", "time")
_INVALID = ("stop", "skip", "feed")
#: The threads that check the segments of a table of many symbols.
CHECK_THREADS = 4
ArrayLike = Union[np.ndarray, pd.Series, Sequence[float]]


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


def _float32(values, what):
    """A price column as contiguous float32, each value rounded once (a
    float32 column is taken as it is); a missing value is not a number."""
    if isinstance(values, pd.Series):
        if not pd.api.types.is_numeric_dtype(values) or pd.api.types.is_bool_dtype(values):
            raise TypeError(f"{what} must hold numbers, not {values.dtype}")
        wide = np.float32 if values.dtype == np.float32 else np.float64
        values = values.to_numpy(dtype=wide, na_value=np.nan)
    else:
        values = np.asarray(values)
        if values.ndim != 1:
            raise ValueError(f"{what} must be one-dimensional, not of shape {values.shape}")
        if values.dtype.kind not in "iuf" or values.dtype == np.bool_:
            raise TypeError(f"{what} must hold numbers, not {values.dtype}")
    return np.ascontiguousarray(values, dtype=np.float32)


def _row(index, k):
    return f"row {k} ({index[k]!r})"


class _Prices:
    """The prices of a call, checked and converted once: per segment (the
    whole table, or one symbol's rows) the positions of the rows fed and
    their float32 arrays."""

    def __init__(self, desc, prices, given, by, invalid):
        if invalid not in _INVALID:
            raise ValueError(f"invalid={invalid!r}: one of {', '.join(map(repr, _INVALID))}")
        takes = desc["data"]["prices"]
        frame = None
        if prices is not None:
            if not isinstance(prices, pd.DataFrame):
                raise TypeError(f"{desc['name']} takes a pandas DataFrame of prices, or arrays by keyword "
                                f"({', '.join(takes)}=), not {type(prices).__name__}")
            frame = prices
        names = _columns_by_name(frame) if frame is not None else {}
        columns = {}
        for p in PRICES:
            if given.get(p) is not None:
                columns[p] = given[p]
            elif p in names:
                columns[p] = frame[names[p]]
        missing = [p for p in takes if p not in columns]
        if missing:
            raise ValueError(f"{desc['name']} reads {', '.join(takes)}: no {', '.join(missing)} given "
                             "(a column of that name in any case, or a keyword)")
        series = [v for v in columns.values() if isinstance(v, pd.Series)]
        if frame is not None:
            index = frame.index
        elif series:
            index = series[0].index
        else:
            index = None
        arrays = {p: _float32(v, f"{names[p]!r}" if p in names and given.get(p) is None else p)
                  for p, v in columns.items()}
        bars = len(next(iter(arrays.values())))
        for p, a in arrays.items():
            if len(a) != bars:
                raise ValueError(f"{p} has {len(a)} values, {next(iter(arrays))} {bars}")
        for s in series:
            if not s.index.equals(index):
                raise ValueError("the price Series must share one index")
        if index is None:
            index = pd.RangeIndex(bars)
        if len(index) != bars:
            raise ValueError(f"the index has {len(index)} rows, the prices {bars}")
        # A price DATA does not take is never read: zeros stand in for it.
        self.arrays = [arrays.get(p, np.zeros(bars, dtype=np.float32)) for p in PRICES]
        self.frame, self.names, self.index, self.bars = frame, names, index, bars

        if by is not None:
            if frame is None or by.lower() not in names:
                raise ValueError(f"by={by!r} names no column of the prices")
            codes, self.keys = pd.factorize(frame[names[by.lower()]], sort=False)
            if bars and codes.min() < 0:
                k = int(np.argmax(codes < 0))
                raise ValueError(f"{_row(self.index, k)}: no {names[by.lower()]} (by={by!r} runs each value on its own)")
            order = np.argsort(codes, kind="stable")
            groups = np.split(order, np.flatnonzero(np.diff(codes[order])) + 1) if bars else []
        else:
            if "symbol" in names:
                self._one_symbol(frame[names["symbol"]])
            groups = [np.arange(bars)]
            self.keys = None
        # Each segment's prices are checked in threads (the native check
        # releases the interpreter lock) while the times are read; then each
        # segment in turn, its time order first: the first fault in the
        # table's segment order fails the call, as one check after the other.
        def sound(positions):
            positions, skipped = self._sound(desc, positions, invalid)
            return (positions, [np.ascontiguousarray(a[positions]) for a in self.arrays]), skipped

        with ThreadPoolExecutor(max_workers=max(1, min(CHECK_THREADS, len(groups)))) as pool:
            pending = [pool.submit(sound, positions) for positions in groups]
            try:
                stamps = self._timestamps()
                done = []
                for positions, result in zip(groups, pending):
                    if stamps is not None:
                        self._in_time_order(stamps, positions)
                    done.append(result.result())
            finally:
                for result in pending:
                    result.cancel()
        self.segments = [segment for segment, _ in done]
        self.skipped = [problem for _, skipped in done for problem in skipped]
        if self.skipped:
            warnings.warn(f"{len(self.skipped)} bars left out (invalid='skip'): " + "; ".join(self.skipped[:5])
                          + ("; ..." if len(self.skipped) > 5 else ""), stacklevel=4)
        kept = np.concatenate([s[0] for s in self.segments]) if self.segments else np.arange(0)
        self.order = np.argsort(kept, kind="stable")  # segments' rows back in the table's order
        self.kept = kept[self.order]

    def _one_symbol(self, symbols):
        codes = pd.factorize(symbols, sort=False)[0]
        other = np.flatnonzero(codes != codes[0]) if len(codes) else []
        if len(other):
            k = int(other[0])
            raise ValueError(f"{_row(self.index, k)}: symbol {symbols.iloc[k]!r} after {symbols.iloc[0]!r}; "
                             "one run takes one symbol (by='symbol' runs each on its own)")

    def _timestamps(self):
        """The rows' times as datetime64, or None when the prices carry none
        (no DatetimeIndex, no date column)."""
        if isinstance(self.index, pd.DatetimeIndex):
            return self.index.to_numpy()
        if "date" not in self.names:
            return None
        text = self.frame[self.names["date"]]
        if "time" in self.names:
            text = text.astype(str) + " " + self.frame[self.names["time"]].astype(str)
        stamps = pd.to_datetime(text, errors="coerce")
        bad = np.flatnonzero(stamps.isna().to_numpy())
        if len(bad):
            k = int(bad[0])
            raise ValueError(f"{_row(self.index, k)}: {text.iloc[k]!r} is not a date")
        return stamps.to_numpy()

    def _in_time_order(self, stamps, positions):
        t = stamps[positions]
        if np.isnat(t).any():
            k = int(positions[np.flatnonzero(np.isnat(t))[0]])
            raise ValueError(f"{_row(self.index, k)}: no timestamp")
        step = t[1:] - t[:-1]
        wrong = np.flatnonzero(step <= np.timedelta64(0))
        if len(wrong):
            j = int(wrong[0])
            k, before = int(positions[j + 1]), int(positions[j])
            how = "repeats the time of" if t[j + 1] == t[j] else "is before"
            raise ValueError(f"{_row(self.index, k)}: {pd.Timestamp(t[j + 1])} {how} row {before} "
                             f"({pd.Timestamp(t[j])}); the prices must run oldest first, one row per time")

    def _sound(self, desc, positions, invalid):
        """The positions to feed: every one (invalid="feed"), the sound ones
        ("skip", the others listed), or every one after checking that all
        are sound ("stop"); and the bars left out, one text each."""
        if invalid == "feed":
            return positions, []
        runner = _native.batch_runner()
        arrays = [np.ascontiguousarray(a[positions]) for a in self.arrays]
        bad, skipped, start = [], [], 0
        while True:
            found, problem = runner.check_prices(desc["name"], arrays, start)
            if found >= len(positions):
                break
            k = int(positions[found])
            if invalid == "stop":
                raise ValueError(f"{_row(self.index, k)}: {problem} (invalid='skip' leaves such bars out, "
                                 "invalid='feed' feeds them as they are)")
            bad.append(found)
            skipped.append(f"{_row(self.index, k)}: {problem}")
            start = found + 1
        return (np.delete(positions, bad) if bad else positions), skipped


def _multiplier_text(value):
    if isinstance(value, str):
        try:
            float(value)
        except ValueError:
            raise ValueError(f"multiplier {value!r} is not a number") from None
        return value.strip()
    number = _values.real(value, "multiplier")
    return repr(int(number)) if number.is_integer() else repr(number)


def multiplier_texts(multipliers):
    if isinstance(multipliers, (str, numbers.Number)):
        multipliers = [multipliers]
    return ",".join(_multiplier_text(m) for m in multipliers)


def attribute_names(desc, columns):
    """The result's names for the host simulator's columns, each usable as
    an attribute: CALC's result is `calc`, a getter its export without the
    module word (<Module>_<Name>: <Name>), at a multiplier with the
    multiplier after it (<Module>_<Name>(1.5): <Name>_1_5, (-1): <Name>_m1)."""
    prefix = desc["module"] + "_"
    calc = desc["calc"]["export"]
    names = []
    for column in columns:
        export, _, multiplier = column.partition("(")
        if export == calc:
            names.append("calc")
            continue
        name = export[len(prefix):]
        if multiplier:
            name += "_" + multiplier.rstrip(")").replace(".", "_").replace("-", "m").replace("+", "")
        if not name.isidentifier() or name in names:
            raise ValueError(f"the column {column} gives no attribute name of its own ({name})")
        names.append(name)
    return names


def _forming(value):
    forming = _values.integer(value, "forming")
    if forming < 1:
        raise ValueError(f"forming = {forming} must be at least 1")
    return forming


def _native_run(runner, desc, copy, arrays, params, multipliers, forming, columns, threads=0):
    """One run over the float32 arrays of one series: the bar numbers fed,
    then one array per column. Bars fed once are the whole-series entry's,
    which may use `threads` threads (0: as it chooses); forming bars go
    through the library file `copy` (_library_file)."""
    bars = len(arrays[0])
    out = [np.empty(bars, dtype=np.float32 if kind == "float32" else np.int32) for _, kind in columns]
    if forming == 1:
        runner.series(desc["name"], params, multipliers, arrays, out, threads)
    else:
        runner.run(desc["name"], copy, params, multipliers, forming, arrays, out)
    return [np.arange(1, bars + 1, dtype=np.int32)] + out


@contextmanager
def _library_file(desc, forming):
    """The library file the runs of one thread feed forming bars through, a
    private copy (a library's table of instances is not made for two
    threads); None for bars fed once, which need no file."""
    if forming == 1:
        yield None
        return
    original = _native.library_folder() / _native.file_name(desc["name"])
    copy = _native.private_copies.take(original)
    try:
        yield copy
    finally:
        _native.private_copies.give_back(original, copy)


def _one_run(desc, prices, params, multipliers, forming, columns, threads=0):
    """Every segment through the library: per column one array over the
    rows fed, in the table's order; each native run may use `threads`
    threads (_native_run)."""
    runner = _native.batch_runner()
    with _library_file(desc, forming) as copy:
        parts = [_native_run(runner, desc, copy, arrays, params, multipliers, forming, columns, threads)
                 for _, arrays in prices.segments]
    if not parts:
        return [np.empty(0, dtype=np.int32)] + [np.empty(0, dtype=np.float32 if k == "float32" else np.int32)
                                                for _, k in columns]
    return [np.concatenate(c)[prices.order] for c in zip(*parts)]


def run_sets(desc, arrays, sets, multipliers, forming, columns, threads=1):
    """One series (checked float32 arrays: open, high, low, close) through
    every parameter set of `sets` (INIT's values, in order), one native run
    per set in `threads` threads: per set the list of the bar numbers and
    the columns' arrays (the raw values, as readings() takes them). The runs
    of a sweep are many at a time, so each native run keeps to its thread."""
    runner = _native.batch_runner()

    def runs(chunk):
        with _library_file(desc, forming) as copy:
            return [_native_run(runner, desc, copy, arrays, params, multipliers, forming, columns, 1)
                    for params in chunk]

    threads = max(1, min(threads, len(sets)))
    if threads == 1:
        return runs(sets)
    chunks = [sets[k::threads] for k in range(threads)]
    with ThreadPoolExecutor(max_workers=threads) as pool:
        done = list(pool.map(runs, chunks))
    return [done[k % threads][k // threads] for k in range(len(sets))]


def _table(desc, prices, columns, values, raw, keep):
    index = prices.index[prices.kept]
    out = {}
    for label in keep:
        if prices.frame is None or label not in prices.frame.columns:
            raise ValueError(f"keep={label!r} names no column of the prices")
        out[label] = prices.frame[label].to_numpy()[prices.kept]
    if raw:
        for p in _PASS_THROUGH:
            if p in prices.names and prices.names[p] not in out:
                out[prices.names[p]] = prices.frame[prices.names[p]].to_numpy()[prices.kept]
        out["bar"] = values[0]
        out.update(zip((c for c, _ in columns), values[1:]))
        return pd.DataFrame(out, index=index)
    out.update(readings(desc, columns, values))
    return pd.DataFrame(out, index=index)


def readings(desc, columns, values):
    """{result column: values} from a run's raw arrays (bar numbers first,
    then the columns'), or from several runs' arrays laid end to end: bar,
    then every reading under its attribute name, NaN (<NA>) where the
    library gives none or is still warming up."""
    facts = _native.READINGS[desc["name"]]
    getters = {g["export"]: g for g in facts["getters"]}
    flags = {g["export"] for g in desc["getters"] if g["boolean"]}
    bar, values = values[0], values[1:]
    calc = values[0]
    warm = (calc != 1) if facts["warmUp"] else None
    out = {"bar": bar}
    for (column, kind), name, v in zip(columns, attribute_names(desc, [c for c, _ in columns]), values):
        fact = getters.get(column.partition("(")[0])
        if fact is None:  # CALC's result
            out[name] = v
            continue
        gap = warm
        for none in fact["none"]:
            gap = (v == v.dtype.type(none)) if gap is None else gap | (v == v.dtype.type(none))
        if column.partition("(")[0] in flags:
            # A flag reads only 0 or 1 (the contract test holds the libraries
            # to that): a nullable boolean column, whatever the bars.
            v = pd.arrays.BooleanArray(v != 0, np.zeros(len(v), dtype=bool) if gap is None else gap)
        elif gap is not None and gap.any():
            if kind == "float32":
                v = np.where(gap, np.float32(np.nan), v)
            else:
                v = pd.arrays.IntegerArray(v, gap)
        out[name] = v
    return out


def default_multipliers(desc):
    """The multipliers a run takes unless given: the description's, for the
    libraries whose getters take one."""
    if all(g["args"] == ["id"] for g in desc["getters"]):
        return ()
    return tuple(m.strip() for m in desc["defaultMultipliers"].split(",") if m.strip())


def parameter_sets(desc, grid, arguments):
    """INIT's values per row of `grid` (a DataFrame, one column per
    parameter), the parameters it lacks taken from `arguments`; every value
    checked as a single run checks it, a failure naming the row."""
    if not isinstance(grid, pd.DataFrame):
        raise TypeError(f"grid must be a DataFrame of parameter sets, not {type(grid).__name__}")
    names = [p["name"] for p in desc["init"]["params"]]
    unknown = [c for c in grid.columns if c not in names]
    if unknown:
        raise ValueError(f"grid columns {unknown} are no parameters of {desc['name']} ({', '.join(names)})")
    if not grid.index.is_unique:
        raise ValueError(f"the grid's index holds {grid.index[grid.index.duplicated()][0]!r} twice: "
                         "each row's label names its set")
    sets = []
    for label, row in zip(grid.index, grid.to_dict("records")):
        try:
            sets.append(_values.init_values(desc, {**arguments, **row}))
        except (TypeError, ValueError) as e:
            raise type(e)(f"grid row {label!r}: {e}") from None
    return sets


def run(desc, prices, arguments):
    """The run of `desc` over the prices: one set of parameters, or a grid."""
    given = {p: arguments[p] for p in PRICES}
    invalid = arguments["invalid"]
    keep = arguments["keep"]
    keep = [keep] if isinstance(keep, str) else list(keep or ())
    forming = _forming(arguments["forming"])
    multipliers = multiplier_texts(arguments.get("multipliers", ()))
    grid = arguments["grid"]
    if grid is not None:
        sets = parameter_sets(desc, grid, arguments)
    else:
        sets = [_values.init_values(desc, arguments)]

    checked = _Prices(desc, prices, given, arguments["by"], invalid)
    runner = _native.batch_runner()
    columns = runner.columns(desc["name"], multipliers)
    attribute_names(desc, [c for c, _ in columns])  # every name usable, before any run

    def one(params, native_threads=0):
        return _table(desc, checked, columns,
                      _one_run(desc, checked, params, multipliers, forming, columns, native_threads),
                      arguments["raw"], keep)

    if grid is None:
        return one(sets[0])
    threads = arguments["threads"]
    threads = min(len(sets), os.cpu_count() or 1) if threads is None else _values.integer(threads, "threads")
    if threads < 1:
        raise ValueError(f"threads = {threads} must be at least 1")
    if threads == 1 or len(sets) <= 1:
        tables = [one(s) for s in sets]
    else:
        # Sets run side by side: each native run keeps to its thread.
        with ThreadPoolExecutor(max_workers=threads) as pool:
            tables = list(pool.map(lambda s: one(s, 1), sets))
    level = grid.index.name or "set"
    if not tables:
        return pd.DataFrame()
    return pd.concat(tables, keys=grid.index, names=[level] + list(tables[0].index.names))


def _range(p):
    return {"int32": "an integer within int32", "bool": "True or False (an int32 whose lowest byte counts)",
            "float32": "a number, taken as float32", "float64": "a number, taken as float64"}[p["type"]]


def parameter_lines(desc):
    return [f"  {p['name']} ({_range(p)}; default {p['defaultText']}): {p['meaning']}"
            for p in desc["init"]["params"]]


def reading_lines(desc, multipliers_taken, batch=True):
    """The readings, one entry each: name, type and what a reading means,
    and on a second line what the chart makes of it. A flag is bool in a
    batch result (`batch`) and the platform's int32 0 or 1 elsewhere."""
    facts = {g["export"]: g for g in _native.READINGS[desc["name"]]["getters"]}
    prefix = len(desc["module"]) + 1
    results = ", ".join(str(r) for r in desc["calc"]["results"])
    lines = [f"  calc (int32): {desc['calc']['export']}'s result, one of {results}"]
    for g in desc["getters"]:
        fact = facts[g["export"]]
        name = g["export"][prefix:] + ("_<multiplier>" if g["args"] != ["id"] and multipliers_taken else "")
        what = {"overlay": "a line over the prices, in price units", "line": "a line in a pane below the prices",
                "histogram": "a histogram from 0 in a pane below the prices", "band": "a band coded > 0 or < 0",
                "markers": "a marker at each bar where it is not 0", "zigzag": "swing pivots as an event code",
                "divergence": "a divergence line", "partOf": f"read with {fact['note']}",
                "notDrawn": f"not drawn ({fact['note']})" if fact["note"] else "not drawn"}[fact["drawing"]]
        if fact["none"]:
            what += f"; {', '.join(repr(n) for n in fact['none'])} means no reading"
            what += " (NaN unless raw=True)" if batch else ""
        args = "" if g["args"] == ["id"] else ", bar, multiplier"
        kind = ("bool" if batch else "int32 0 or 1") if g["boolean"] else g["result"]
        lines.append(f"  {name} ({kind}{args}): {g['meaning']}.\n    Chart: {what}.")
    return lines


def make_function(desc):
    K = inspect.Parameter.KEYWORD_ONLY
    takes_multipliers = any(g["args"] != ["id"] for g in desc["getters"])
    prices = inspect.Parameter("prices", inspect.Parameter.POSITIONAL_ONLY, default=None,
                               annotation=Optional[pd.DataFrame])
    arrays = [inspect.Parameter(p, K, default=None, annotation=Optional[ArrayLike]) for p in PRICES]
    extra = [inspect.Parameter("forming", K, default=1, annotation=int)]
    if takes_multipliers:
        extra.append(inspect.Parameter("multipliers", K, default=default_multipliers(desc), annotation=Sequence[Union[float, str]]))
    extra += [inspect.Parameter("raw", K, default=False, annotation=bool),
              inspect.Parameter("keep", K, default=(), annotation=Union[str, Sequence[str]]),
              inspect.Parameter("invalid", K, default="stop", annotation=str),
              inspect.Parameter("by", K, default=None, annotation=Optional[str]),
              inspect.Parameter("grid", K, default=None, annotation=Optional[pd.DataFrame]),
              inspect.Parameter("threads", K, default=None, annotation=Optional[int])]
    params = list(_values.init_signature(desc).parameters.values())
    signature = inspect.Signature([prices] + params + arrays + extra, return_annotation=pd.DataFrame)

    def batch(*args, **kwargs):
        bound = signature.bind(*args, **kwargs)
        bound.apply_defaults()
        return run(desc, bound.arguments["prices"], bound.arguments)

    batch.__name__ = batch.__qualname__ = desc["name"]
    batch.__module__ = __name__.rsplit(".", 1)[0]
    batch.__signature__ = signature
    batch.__annotations__ = {p.name: p.annotation for p in signature.parameters.values()}
    batch.__annotations__["return"] = pd.DataFrame
    takes = ", ".join(desc["data"]["prices"])
    lines = [f"{desc['name']}: the library over a table of prices, one row of readings per bar.", "",
             f"Prices: a DataFrame with columns named {takes} (any case), or arrays or Series by keyword",
             f"({', '.join(p + '=' for p in desc['data']['prices'])}); a Series's index is the result's. The rows",
             "must run oldest first, one per time (a DatetimeIndex or a date column, with a time column),",
             "and hold one symbol (a symbol column with one value; by='symbol' runs each symbol on its",
             "own and returns one table in the rows' order).", "",
             "Parameters (INIT's, in order):"]
    lines += parameter_lines(desc)
    lines += ["", "Options:",
              "  forming: each bar from bar 2 on fed this many times as it forms, CALC after each.",
              "  invalid: 'stop' refuses a price that is not a number, infinite or not above 0 and a high",
              "    below the low, naming the row; 'skip' leaves such bars out (listed in a warning);",
              "    'feed' feeds them as they are.",
              "  raw: True gives the host simulator's table (its column names, the platform's values).",
              "  keep: input columns to carry into the result.",
              "  grid: a DataFrame of parameter sets (columns named as the parameters; the others as",
              "    given here): one run per row over the same prices, in `threads` threads, the results",
              "    stacked under the grid's index."]
    if takes_multipliers:
        lines.append(f"  multipliers: for the getters that take one (default {desc['defaultMultipliers']}).")
    lines += ["", "Returns a DataFrame with the prices' index: bar (the bar number fed), then the readings:"]
    lines += reading_lines(desc, takes_multipliers)
    if _native.READINGS[desc["name"]]["warmUp"]:
        lines += ["", "Bars still in warm-up (calc is not 1) read NaN (integer and bool columns <NA>) unless raw=True."]
    if any(g["boolean"] for g in desc["getters"]):
        lines += ["", "A bool reading is a flag the library gives as int32 0 or 1: here a pandas nullable",
                  "'boolean' column; raw=True keeps the platform's int32 0 and 1, as the streaming step() does."]
    batch.__doc__ = "\n".join(lines)
    return batch
