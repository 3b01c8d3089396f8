"""Parameter sweeps: every symbol of a long price table times every row of a
parameter grid, run serially or on a Dask cluster.

The unit of work is a run: one symbol's whole series with one parameter
set, never split. Runs are packed into tasks of at least MIN_TASK
bar-computations (bars times sets), so that scheduling costs little beside
the native work; each task returns its runs' frames (or their summaries) and
the caller puts them in (symbol, set) order, so the result does not depend on
how the runs were packed or where they ran.
"""

import heapq
import math
import sys
import time

import numpy as np
import pandas as pd

from . import _batch, _native, _values

#: The fewest bar-computations (bars times parameter sets) a task carries,
#: unless the whole sweep is smaller.
MIN_TASK = 1_000_000
#: The most tasks per worker thread: enough to balance the load and to lose
#: little when a worker is lost, few enough to keep the scheduler idle.
TASKS_PER_THREAD = 4
#: How often Dask runs a task again that raised (a task on a worker that
#: died is run again anyway, up to the scheduler's allowed-failures).
RETRIES = 2
#: The environment worker processes are best started with. A Dask nanny
#: starts its workers with a low trim threshold of the C allocator, which then
#: gives the memory of every run back and takes it again: a run takes about
#: twice as long. These thresholds keep a run's blocks in the worker.
WORKER_ENVIRONMENT = {"MALLOC_TRIM_THRESHOLD_": "268435456", "MALLOC_MMAP_THRESHOLD_": "67108864"}


def run_one(library, prices, params):
    """The frame of one run: one series (a DataFrame of prices) with one
    parameter set ({INIT parameter: value}), as the batch function gives it."""
    return getattr(sys.modules[__package__], library)(prices, **params)


# ---------------------------------------------------------------------------
# Summaries: a run's frame to one row.

def _last(frame, desc):
    return frame.iloc[[-1]]


def _signals(frame, desc):
    """Per int32 column, the bars that carry something: CALC's result other
    than its nothing-computed value, a getter other than 0."""
    calc = f"{desc['module']}_CALC"
    counts = {}
    for label in frame.columns:
        if label == "bar" or frame[label].dtype != np.int32:
            continue
        empty = desc["calc"]["nothingComputed"] if label == calc else 0
        counts[label] = [np.int64(np.count_nonzero(frame[label].to_numpy() != empty))]
    return pd.DataFrame(counts)


SUMMARIES = {"last": _last, "signals": _signals}


def _summary_row(summary, frame, desc):
    """The summary of one run as a one-row DataFrame."""
    if isinstance(summary, str):
        return SUMMARIES[summary](frame, desc).reset_index(drop=True)
    value = summary(frame)
    if isinstance(value, pd.DataFrame):
        if len(value) != 1:
            raise ValueError(f"the summary function returned {len(value)} rows, not one")
        return value.reset_index(drop=True)
    if isinstance(value, pd.Series):
        value = value.to_dict()
    if isinstance(value, dict):
        return pd.DataFrame({key: [v] for key, v in value.items()})
    return pd.DataFrame({"value": [value]})


# ---------------------------------------------------------------------------
# The task: runs on a worker (or in the calling process).

def run_task(library, summary, entries, prices):
    """The runs of one task: entries[i] = (symbol position, [(set position,
    params), ...]) over the series prices[i]. Returns (runs, frame): runs an
    array of (symbol position, set position, rows) per run, frame their rows
    one after the other (one object to send back, not one per run)."""
    desc = _description(library)
    runs, frames = [], []
    for (symbol, sets), series in zip(entries, prices):
        for set_position, params in sets:
            frame = run_one(library, series, params)
            if summary is not None:
                frame = _summary_row(summary, frame, desc)
            runs.append((symbol, set_position, len(frame)))
            frames.append(frame)
    return np.array(runs, dtype=np.int64).reshape(-1, 3), pd.concat(frames, ignore_index=True)


def _library_path(library):
    """Where this process loads `library` from (the worker check)."""
    return str(_native.library(_description(library)).path)


def _description(library):
    for desc in _native.DESCRIPTIONS:
        if desc["name"] == library:
            return desc
    names = ", ".join(d["name"] for d in _native.DESCRIPTIONS)
    raise ValueError(f"unknown library {library!r} (the libraries: {names})")


# ---------------------------------------------------------------------------
# Checking the inputs, before any work.

def _parameter_sets(desc, grid):
    """[{parameter: value}, ...] per grid row, every value checked against
    its parameter's type and range; the columns the grid lacks are left to
    the defaults."""
    if not isinstance(grid, pd.DataFrame):
        raise TypeError(f"the grid must be a pandas DataFrame, not {type(grid).__name__}")
    if len(grid) == 0:
        raise ValueError("the grid has no rows: no parameter set to run")
    if not grid.index.is_unique:
        label = grid.index[grid.index.duplicated()][0]
        raise ValueError(f"the grid's index holds {label!r} twice: each row's label names its set")
    params = {p["name"]: p for p in desc["init"]["params"]}
    unknown = [c for c in grid.columns if c not in params]
    if unknown:
        raise ValueError(f"grid column {unknown[0]!r} is no parameter of {desc['name']} "
                         f"(its parameters: {', '.join(params)})")
    sets = [{} for _ in range(len(grid))]
    for name in grid.columns:
        param = params[name]
        for k, (label, value) in enumerate(zip(grid.index, grid[name].tolist())):
            try:
                sets[k][name] = _parameter_value(param, value)
            except (TypeError, ValueError) as e:
                raise type(e)(f"grid row {label!r}, parameter {name}: {e}") from None
    return sets


def _parameter_value(param, value):
    """The value of one grid cell: of the parameter's type and within what
    that type holds (INIT takes every such value)."""
    if isinstance(value, float) and math.isnan(value):
        raise ValueError("the cell is empty (NaN)")
    what = param["name"]
    if param["type"] == "int32":
        return _values.integer(value, what)
    if param["type"] == "bool":
        return _values.flag(value, what)
    number = _values.real(value, what)
    if param["type"] == "float32" and math.isfinite(number) and abs(number) >= _values.FLOAT32_OVERFLOW:
        raise ValueError(f"{what} = {number!r} is beyond the float32 range")
    return number


def _series(desc, bars):
    """The symbols in their order of first appearance and each one's series:
    its rows in their order, with the price and date/time columns."""
    if not isinstance(bars, pd.DataFrame):
        raise TypeError(f"the bars must be a pandas DataFrame, not {type(bars).__name__}")
    names = _batch._columns_by_name(bars)
    if "symbol" not in names:
        raise ValueError("the bars lack a symbol column (any case)")
    missing = [p for p in _batch._PRICES if p not in names]
    if missing:
        raise ValueError(f"the bars lack the column(s) {', '.join(missing)} (any case)")
    if len(bars) == 0:
        raise ValueError("the bars hold no rows")
    symbol = bars[names["symbol"]]
    if symbol.isna().any():
        raise ValueError(f"the bars' symbol at {bars.index[int(np.argmax(symbol.isna().to_numpy()))]!r} is missing")
    keep = [names[c] for c in _batch._PASS_THROUGH + _batch._PRICES if c in names]
    prices = bars[keep]
    # The prices rounded to float32 once here, as every run would round them,
    # and refused here as every run would refuse them.
    finite = not desc["data"]["takesNonFinitePrices"]
    prices = prices.assign(**{names[p]: _batch._price_array(bars, names[p], finite) for p in _batch._PRICES})
    if isinstance(bars.index, pd.DatetimeIndex) and not any(c in names for c in _batch._PASS_THROUGH):
        # The dates of an indexed table become its date column.
        prices = prices.assign(date=bars.index)[["date"] + keep]
    codes, symbols = pd.factorize(symbol, sort=False)
    rows = np.argsort(codes, kind="stable")
    bounds = np.searchsorted(codes[rows], np.arange(len(symbols) + 1))
    return symbols, [prices.take(rows[a:b]) for a, b in zip(bounds[:-1], bounds[1:])]


# ---------------------------------------------------------------------------
# Packing the runs into tasks.

def plan(series_bars, sets, threads):
    """The tasks of a sweep: lists of (symbol position, [set position, ...]),
    every run in exactly one. series_bars[i] is symbol i's bar count, `sets`
    the number of parameter sets, `threads` the worker threads.

    Each task carries at least MIN_TASK bar-computations unless the sweep is
    smaller, and the task count is a multiple of the threads where that
    allows; the runs, largest first, go to the task that carries the least."""
    runs = sorted(((bars, symbol, s) for symbol, bars in enumerate(series_bars) for s in range(sets)),
                  key=lambda run: -run[0])
    count = max(1, min(len(runs), sum(series_bars) * sets // MIN_TASK))
    if count >= threads:
        count = min(count, TASKS_PER_THREAD * threads)
        count -= count % threads
    while True:
        loads = [(0, task) for task in range(count)]
        tasks = [{} for _ in range(count)]
        for bars, symbol, s in runs:
            load, task = heapq.heappop(loads)
            tasks[task].setdefault(symbol, []).append(s)
            heapq.heappush(loads, (load + bars, task))
        # Runs too large to share out evenly leave a task below the minimum:
        # fewer tasks then.
        if count == 1 or min(loads)[0] >= MIN_TASK:
            return [sorted((symbol, sorted(set_positions)) for symbol, set_positions in task.items())
                    for task in tasks]
        count -= threads if count > threads and count % threads == 0 else 1


# ---------------------------------------------------------------------------
# The sweep.

def _plain_progress(done, total, started):
    width = 30
    filled = width * done // total
    sys.stderr.write(f"\r[{'#' * filled}{' ' * (width - filled)}] {done}/{total} tasks, "
                     f"{time.monotonic() - started:.1f} s")
    if done == total:
        sys.stderr.write("\n")
    sys.stderr.flush()


def _check_workers(client, library):
    """Every worker loads the library before the sweep starts."""
    answers = client.run(_library_path, library, on_error="return")
    if not answers:
        raise RuntimeError("the Dask cluster has no workers")
    failed = sorted((w, a) for w, a in answers.items() if isinstance(a, BaseException))
    if failed:
        worker, error = failed[0]
        raise _native.LibraryNotFoundError(
            f"worker {worker} cannot run {library}: {type(error).__name__}: {error} "
            f"({len(failed)} of {len(answers)} workers fail; install the package there or name the "
            f"library folder with {_native.FOLDER_VARIABLE})")


def _dashboard(client):
    """The dashboard's address, where the scheduler serves one."""
    if "dashboard" not in client.scheduler_info().get("services", {}):
        return None
    return client.dashboard_link


def _on_cluster(client, library, summary, symbols_prices, tasks):
    from distributed import progress

    link = _dashboard(client)
    if link:
        print(f"Dask dashboard: {link}", file=sys.stderr)
    # Every worker holds every series, so a lost worker loses no prices.
    scattered = client.scatter(symbols_prices, broadcast=True, hash=False)
    futures = client.map(run_task, [library] * len(tasks), [summary] * len(tasks), tasks,
                         [[scattered[s] for s, _ in entries] for entries in tasks], pure=False, retries=RETRIES)
    if len(futures) > 1:
        progress(futures, notebook=False)
    # The futures, and with them the prices on the workers, are released as
    # they go out of scope.
    return client.gather(futures)


def sweep(bars, library, grid, *, client=None, summary=None):
    """Runs `library` over every symbol of `bars` with every parameter set
    of `grid`.

    bars: a long DataFrame with a symbol column and the open, high, low and
    close columns (any case; date and time columns are passed through); each
    symbol's rows, in their order, are its series.
    library: a library's name ("gavri", "zorvi", ...).
    grid: a DataFrame with one column per INIT parameter to set (the others
    take their defaults) and one row per parameter set; its index labels the
    sets.
    client: a distributed.Client to run on its cluster; without one the runs
    go one after the other in this process. The result is the same.
    summary: None for every bar of every run; "last" (the last bar's row),
    "signals" (per int32 column, the bars with something other than CALC's
    nothing-computed value or 0), or a function taking a run's frame and
    returning a scalar, a dict, a Series or a one-row DataFrame, for one row
    per (symbol, set).

    Returns a DataFrame: symbol, set, then the run's columns (the date and
    time columns, bar, CALC's result and the getters), symbols in their order
    of first appearance, sets in the grid's order."""
    desc = _description(library)
    if summary is not None and not callable(summary) and summary not in SUMMARIES:
        raise ValueError(f"summary {summary!r} is neither a function nor one of {', '.join(SUMMARIES)}")
    sets = _parameter_sets(desc, grid)
    symbols, series = _series(desc, bars)
    # The date and time columns go to the workers only for a summary function
    # (it may read them); otherwise they stay here and join the runs' rows by
    # bar number.
    prices = [frame[[c for c in frame.columns if c.lower() in _batch._PRICES]] for frame in series]
    if callable(summary):
        prices, series = series, None

    threads = 1
    if client is not None:
        _check_workers(client, library)
        threads = max(1, sum(client.nthreads().values()))
    tasks = [[(symbol, [(s, sets[s]) for s in set_positions]) for symbol, set_positions in task]
             for task in plan([len(p) for p in prices], len(sets), threads)]

    if client is not None:
        answers = _on_cluster(client, library, summary, prices, tasks)
    else:
        answers, started = [], time.monotonic()
        for k, entries in enumerate(tasks, 1):
            answers.append(run_task(library, summary, entries, [prices[s] for s, _ in entries]))
            if len(tasks) > 1:
                _plain_progress(k, len(tasks), started)

    return _in_order(answers, symbols, grid.index, series)


def _in_order(answers, symbols, set_labels, series):
    """The tasks' answers as one frame in (symbol, set) order, with the
    symbol and set columns in front and, with `series` (each symbol's frame),
    its date and time columns for every row with a bar number."""
    runs = np.concatenate([r for r, _ in answers])
    rows = pd.concat([f for _, f in answers], ignore_index=True)
    starts = np.cumsum(runs[:, 2]) - runs[:, 2]
    order = np.lexsort((runs[:, 1], runs[:, 0]))
    lengths = runs[order, 2]
    # Row k of the result is row starts[run] + (k - the run's first row in the result).
    first = np.cumsum(lengths) - lengths
    take = np.repeat(starts[order] - first, lengths) + np.arange(lengths.sum())
    result = rows.take(take).reset_index(drop=True)
    symbol_of_row = np.repeat(runs[order, 0], lengths)
    if series is not None and "bar" in result:
        passed = [c for c in series[0].columns if c.lower() in _batch._PASS_THROUGH]
        offsets = np.cumsum([len(f) for f in series]) - [len(f) for f in series]
        at = offsets[symbol_of_row] + result["bar"].to_numpy() - 1
        for label in passed:
            values = pd.concat([f[label] for f in series], ignore_index=True).to_numpy()
            result.insert(result.columns.get_loc("bar"), label, values[at])
    result.insert(0, "set", set_labels.take(np.repeat(runs[order, 1], lengths)))
    result.insert(0, "symbol", symbols.take(symbol_of_row))
    return result
