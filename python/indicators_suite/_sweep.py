"""Parameter sweeps: every symbol of a long price table times every row of a
parameter grid, in this process (in threads) or on a Dask cluster.

The bars are checked and converted once, as the batch functions check them
with by="symbol" (time order per symbol, the price rule, invalid=), and the
grid as their grid= checks it. The unit of work is a run: one symbol's whole
series with one parameter set, never split. Runs are packed into tasks of at
least MIN_TASK bar-computations (bars times sets); a task runs each of its
series over its sets as the batch functions run a grid (one native pass per
set over the same float32 arrays) and sends back plain arrays. The caller
puts the runs in (symbol, set) order and builds the one result table, so the
result does not depend on how the runs were packed or where they ran.
"""

import heapq
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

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
#: gives the memory of every run back and takes it again: runs that built a
#: frame each on the worker (as a summary function's still do) took about
#: twice as long. These thresholds keep a run's blocks in the worker. (The
#: runs that send back arrays allocate little and gain nothing measurable.)
WORKER_ENVIRONMENT = {"MALLOC_TRIM_THRESHOLD_": "268435456", "MALLOC_MMAP_THRESHOLD_": "67108864"}


def _description(library):
    for desc in _native.DESCRIPTIONS:
        if desc["name"] == library:
            return desc
    names = ", ".join(d["name"] for d in _native.DESCRIPTIONS)
    raise ValueError(f"unknown library {library!r} (the libraries: {names})")


def _run_shape(desc):
    """The multipliers text and the columns of a run, as the batch function
    runs it with its defaults."""
    multipliers = _batch.multiplier_texts(_batch.default_multipliers(desc))
    return multipliers, _native.batch_runner().columns(desc["name"], multipliers)


# ---------------------------------------------------------------------------
# Summaries: a run's readings to one row.

def _last(desc, columns, values):
    """The last bar's raw values (converted with the others by the caller)."""
    return [v[-1:] for v in values]


def _signal_names(desc, columns):
    return [name for (_, kind), name in zip(columns, _batch.attribute_names(desc, [c for c, _ in columns]))
            if kind == "int32"]


def _signals(desc, columns, values):
    """Per int32 column, the bars that carry something: CALC's result other
    than its nothing-computed value, a reading other than 0 (a bar without
    a reading, NaN in the result, carries nothing)."""
    table = _batch.readings(desc, columns, values)
    counts = []
    for name in _signal_names(desc, columns):
        v = table[name]
        empty = desc["calc"]["nothingComputed"] if name == "calc" else 0
        if isinstance(v, pd.api.extensions.ExtensionArray):  # integers or flags with gaps
            v = v.to_numpy(dtype=np.int64, na_value=empty)
        some = v != empty
        counts.append(np.array([np.count_nonzero(some)], dtype=np.int64))
    return counts


SUMMARIES = {"last": _last, "signals": _signals}


def _summary_row(value):
    """What a summary function returned, as a one-row DataFrame."""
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

def run_task(library, summary, entries, series):
    """The runs of one task: entries[i] = (symbol position, [(set position,
    INIT's values), ...]) over series[i] (the symbol's float32 prices as one
    4 x bars array; for a summary function also its rows' index labels and
    date and time columns). Returns (runs, answer): runs an array of (symbol
    position, set position, rows) per run; answer the runs' arrays laid end
    to end, column by column, or for a summary function one frame of its
    rows."""
    desc = _description(library)
    multipliers, columns = _run_shape(desc)
    runs, parts = [], []
    for (symbol, sets), payload in zip(entries, series):
        prices, labels, passed = payload if callable(summary) else (payload, None, None)
        done = _batch.run_sets(desc, list(prices), [params for _, params in sets], multipliers, 1, columns)
        for (set_position, _), values in zip(sets, done):
            if summary is None:
                part = values
            elif callable(summary):
                frame = pd.DataFrame({**passed, **_batch.readings(desc, columns, values)}, index=labels)
                part = _summary_row(summary(frame))
            else:
                part = SUMMARIES[summary](desc, columns, values)
            runs.append((symbol, set_position, len(part) if callable(summary) else len(part[0])))
            parts.append(part)
    runs = np.array(runs, dtype=np.int64).reshape(-1, 3)
    if callable(summary):
        return runs, pd.concat(parts, ignore_index=True)
    return runs, [np.concatenate(c) for c in zip(*parts)]


def _library_path(library):
    """Where this process loads `library` from (the worker check)."""
    return str(_native.library(_description(library)).path)


# ---------------------------------------------------------------------------
# Packing the runs into tasks.

def plan(series_bars, sets, threads):
    """The tasks of a sweep: lists of (symbol position, [set position, ...]),
    every run in exactly one. series_bars[i] is symbol i's bar count, `sets`
    the number of parameter sets, `threads` the threads that run tasks.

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
# Running the tasks.

def _note(text):
    print(text, file=sys.stderr, flush=True)


def _plain_progress(done, total, started):
    width = 30
    filled = width * done // total
    sys.stderr.write(f"\r[{'#' * filled}{' ' * (width - filled)}] {done}/{total} tasks, "
                     f"{time.monotonic() - started:.1f} s")
    if done == total:
        sys.stderr.write("\n")
    sys.stderr.flush()


def _in_process(library, summary, tasks, payloads, threads):
    """The tasks in this process, in `threads` threads (the native runs
    release the interpreter lock), answers in the tasks' order."""
    started, answers = time.monotonic(), [None] * len(tasks)

    def one(k):
        answers[k] = run_task(library, summary, tasks[k], [payloads[s] for s, _ in tasks[k]])

    threads = max(1, min(threads, len(tasks)))
    if threads == 1:
        for k in range(len(tasks)):
            one(k)
            if len(tasks) > 1:
                _plain_progress(k + 1, len(tasks), started)
    else:
        with ThreadPoolExecutor(max_workers=threads) as pool:
            for done, _ in enumerate(pool.map(one, range(len(tasks))), 1):
                _plain_progress(done, len(tasks), started)
    return answers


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


def _on_cluster(client, library, summary, tasks, payloads):
    from distributed import progress

    link = _dashboard(client)
    if link:
        _note(f"Dask dashboard: {link}")
    # Every worker holds every series, so a lost worker loses no prices.
    scattered = client.scatter(payloads, broadcast=True, hash=False, direct=True)
    futures = client.map(run_task, [library] * len(tasks), [summary] * len(tasks), tasks,
                         [[scattered[s] for s, _ in entries] for entries in tasks], pure=False, retries=RETRIES)
    progress(futures, notebook=False, interval="20ms")
    # The futures, and with them the prices on the workers, are released as
    # they go out of scope.
    return client.gather(futures)


# ---------------------------------------------------------------------------
# The sweep.

def sweep(bars, library, grid, *, client=None, summary=None, invalid="stop", threads=None):
    """Runs `library` over every symbol of `bars` with every parameter set
    of `grid`.

    bars: a long DataFrame with a symbol column and the price columns (any
    case, as the batch functions take them); each symbol's rows are its
    series, checked as the batch functions check them with by="symbol":
    oldest first and one row per time within each symbol (a date column,
    with a time column, or a DatetimeIndex), sound prices.
    library: a library's name ("gavri", "zorvi", ...).
    grid: a DataFrame with one column per INIT parameter to set (the others
    take their defaults) and one row per parameter set; its index labels the
    sets. Every cell is checked before any run, as grid= checks it.
    client: a distributed.Client to run on its cluster; without one the
    tasks run in this process in `threads` threads (default one per core).
    A sweep of a single task (below 2 x MIN_TASK bar-computations, or one
    run) runs in this process even with a client: shipping it would only add
    the round trip. The result is the same cell for cell.
    summary: None for every bar of every run; "last" (the last bar's row),
    "signals" (per int32 reading, the bars where it is not 0, or for calc not
    the nothing-computed value), or a function taking a run's frame (the
    batch function's, with the date and time columns) and returning a
    scalar, a dict, a Series or a one-row DataFrame: one row per (symbol,
    set).
    invalid: the price policy of the batch functions ("stop", "skip",
    "feed").

    Returns a DataFrame: symbol, set, then the run's columns (the date and
    time columns, bar, calc and the readings, as the batch function names
    them), symbols in their order of first appearance, sets in the grid's
    order."""
    desc = _description(library)
    if summary is not None and not callable(summary) and summary not in SUMMARIES:
        raise ValueError(f"summary {summary!r} is neither a function nor one of {', '.join(SUMMARIES)}")
    threads = _values.integer((os.cpu_count() or 1) if threads is None else threads, "threads")
    if threads < 1:
        raise ValueError(f"threads = {threads} must be at least 1")
    if not isinstance(bars, pd.DataFrame):
        raise TypeError(f"the bars must be a pandas DataFrame, not {type(bars).__name__}")
    names = _batch._columns_by_name(bars)
    if "symbol" not in names:
        raise ValueError("the bars lack a symbol column (any case)")
    if len(bars) == 0:
        raise ValueError("the bars hold no rows")
    if isinstance(grid, pd.DataFrame) and len(grid) == 0:
        raise ValueError("the grid has no rows: no parameter set to run")
    defaults = {p["name"]: _values.default(p) for p in desc["init"]["params"]}
    sets = _batch.parameter_sets(desc, grid, defaults)
    checked = _batch._Prices(desc, bars, {}, "symbol", invalid)
    multipliers, columns = _run_shape(desc)
    _batch.attribute_names(desc, [c for c, _ in columns])  # every name usable, before any run
    passed = _passed_columns(bars, names)
    payloads = [np.stack(arrays) for _, arrays in checked.segments]
    if callable(summary):
        payloads = [(p, bars.index[positions], {label: values[positions] for label, values in passed.items()})
                    for p, (positions, _) in zip(payloads, checked.segments)]

    lengths = [len(positions) for positions, _ in checked.segments]

    def tasks_for(threads):
        return [[(symbol, [(s, sets[s]) for s in set_positions]) for symbol, set_positions in task]
                for task in plan(lengths, len(sets), threads)]

    if client is None:
        tasks = tasks_for(threads)
    else:
        tasks = tasks_for(1)  # a sweep of one task found without asking the cluster
        if len(tasks) > 1:
            tasks = tasks_for(max(1, sum(client.nthreads().values())))
        if len(tasks) == 1:
            _note(f"the sweep is one task ({sum(lengths) * len(sets):,} bar-computations; a task carries at "
                  f"least {MIN_TASK:,}): run in this process, not on the cluster")
            client = None
    if client is not None:
        _check_workers(client, library)
        answers = _on_cluster(client, library, summary, tasks, payloads)
    else:
        answers = _in_process(library, summary, tasks, payloads, threads)
    return _result(desc, columns, summary, answers, checked, passed, grid.index)


def _passed_columns(bars, names):
    """{label: values} of the date and time columns the result carries; the
    dates of a DatetimeIndex as a date column when there are none."""
    passed = {names[c]: bars[names[c]].to_numpy() for c in _batch._PASS_THROUGH if c in names}
    if not passed and isinstance(bars.index, pd.DatetimeIndex):
        passed["date"] = bars.index.to_numpy()
    return passed


def _result(desc, columns, summary, answers, checked, passed, set_labels):
    """The tasks' answers as one frame in (symbol, set) order, with the
    symbol and set columns in front and, where the rows are bars, the date
    and time columns of each."""
    runs = np.concatenate([r for r, _ in answers])
    lengths = runs[:, 2]
    starts = np.cumsum(lengths) - lengths
    order = np.lexsort((runs[:, 1], runs[:, 0]))
    # Row k of the result is row starts[run] + (k - the run's first row in the result).
    first = np.cumsum(lengths[order]) - lengths[order]
    take = np.repeat(starts[order] - first, lengths[order]) + np.arange(lengths.sum())
    symbol_of_row = np.repeat(runs[order, 0], lengths[order])
    if callable(summary):
        result = pd.concat([a for _, a in answers], ignore_index=True).take(take).reset_index(drop=True)
    else:
        values = [np.concatenate(c)[take] for c in zip(*(a for _, a in answers))]
        if summary == "signals":
            out = dict(zip(_signal_names(desc, columns), values))
        else:
            out = {}
            rows = np.concatenate([positions for positions, _ in checked.segments])
            offsets = np.cumsum([0] + [len(positions) for positions, _ in checked.segments])
            at = rows[offsets[symbol_of_row] + values[0] - 1]
            for label, column in passed.items():
                out[label] = column[at]
            out.update(_batch.readings(desc, columns, values))
        result = pd.DataFrame(out)
    result.insert(0, "set", set_labels.take(np.repeat(runs[order, 1], lengths[order])))
    result.insert(0, "symbol", checked.keys.take(symbol_of_row))
    return result
