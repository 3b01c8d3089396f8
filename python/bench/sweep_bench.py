#!/usr/bin/python3
"""Times parameter sweeps serially and on a local Dask cluster of worker
processes (one thread each).

    build/python/venv/bin/python python/bench/sweep_bench.py [DATA_FOLDER]

(the package installed, e.g. the test command's virtual environment).

DATA_FOLDER holds the real daily series (*-daily.csv; default
../shared/data beside the source tree). Two measurements per library (gavri,
zorvi), each sweep giving the "signals" summary (one row per symbol and set):

- the big sweep: 25 symbols (the real series and synthetic ones of 20,000
  bars) times 43 parameter sets, serially and on 4 workers;
- small runs: 160 runs of one symbol and one set each (the five real series
  times 32 sets, and 20 synthetic series times 8 sets), serially and on 2
  workers.

Serial is the sweep without a client in one thread (threads=1).

Each figure is the best of three timings, serial and cluster alternating.
The load average of the machine is printed before and after: other work on
it slows the cluster's workers and the serial run alike, but not equally.
"""

import contextlib
import glob
import os
import sys
import time
from pathlib import Path

import numpy as np
import dask
import pandas as pd
from distributed import Client, LocalCluster

import indicators_suite as suite
from indicators_suite._sweep import WORKER_ENVIRONMENT

SYNTHETIC_BARS = 20_000
REPEATS = 3


def real_series(folder):
    files = sorted(glob.glob(str(Path(folder) / "*-daily.csv")))
    if not files:
        sys.exit(f"no *-daily.csv in {folder}")
    frames = []
    for path in files:
        frame = pd.read_csv(path, float_precision="round_trip")
        frame.insert(0, "symbol", Path(path).name.split("-")[0])
        frames.append(frame)
    return pd.concat(frames, ignore_index=True)


def synthetic_series(count, bars, seed=23):
    rng = np.random.default_rng(seed)
    dates = pd.bdate_range("1950-01-02", periods=bars).strftime("%Y-%m-%d")
    frames = []
    for k in range(count):
        close = 40.0 * np.exp(np.cumsum(rng.normal(0, 0.015, bars)))
        open_ = np.roll(close, 1) * (1 + rng.normal(0, 0.004, bars))
        open_[0] = close[0]
        span = np.abs(rng.normal(0, 0.01, bars)) * close
        frames.append(pd.DataFrame({"symbol": f"syn{k:02d}", "date": dates, "open": open_,
                                    "high": np.maximum(open_, close) + span * rng.random(bars),
                                    "low": np.minimum(open_, close) - span * rng.random(bars), "close": close}))
    return pd.concat(frames, ignore_index=True)


def grid(library, sets):
    k = np.arange(sets)
    if library == "gavri":
        return pd.DataFrame({"swingBars": 1 + k // 2, "useInsideBars": (k % 2 == 0)})
    return pd.DataFrame({"swingBars": 1 + k % 4, "strengthMinLength": 3 + k % 5,
                         "strengthMaxLength": 20 + 5 * (k % 7), "peakOutDeviations": 1.0 + 0.25 * (k % 3)})


def timed(bars, library, sets, client=None):
    # The progress bars are silenced: the figures are the output.
    with open(os.devnull, "w") as quiet, contextlib.redirect_stdout(quiet), contextlib.redirect_stderr(quiet):
        started = time.perf_counter()
        result = suite.sweep(bars, library, sets, client=client, summary="signals", threads=1)
        return time.perf_counter() - started, result


def compare(label, bars, library, sets, client):
    """The best of REPEATS timings of each, alternating (the machine's load
    changes while they run); every cluster result equal to the serial one."""
    serial, cluster, expected = [], [], None
    for _ in range(REPEATS):
        seconds, result = timed(bars, library, sets)
        serial.append(seconds)
        expected = result if expected is None else expected
        seconds, got = timed(bars, library, sets, client)
        cluster.append(seconds)
        pd.testing.assert_frame_equal(expected, got, check_exact=True)
    serial, cluster = min(serial), min(cluster)
    runs = bars["symbol"].nunique() * len(sets)
    print(f"{library} {label}: {runs} runs, {len(bars) * len(sets):,} bar-computations: serial {serial:.2f} s, "
          f"{len(client.nthreads())} workers {cluster:.2f} s, {serial / cluster:.2f}x", flush=True)


def load():
    return "load average " + ", ".join(f"{x:.1f}" for x in os.getloadavg())


@contextlib.contextmanager
def cluster(workers):
    """A client of a local cluster of `workers` processes, started with the
    sweep's worker environment and warmed up (the package imported, the
    libraries loaded) before anything is timed."""
    with dask.config.set({"distributed.nanny.pre-spawn-environ": WORKER_ENVIRONMENT}), \
            LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0") as local, Client(local) as client:
        client.run(warm_up)
        yield client


def warm_up():
    """In a worker: the package imported, each library run once (a small
    sweep would not reach the workers: it runs in the calling process)."""
    prices = synthetic_series(1, 100).drop(columns="symbol")
    for library in ("gavri", "zorvi"):
        getattr(suite, library)(prices)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[3] / "shared" / "data"
    real = real_series(folder)
    synthetic = synthetic_series(25 - real["symbol"].nunique(), SYNTHETIC_BARS)
    big = pd.concat([real, synthetic], ignore_index=True)
    small = synthetic[synthetic["symbol"].isin(synthetic["symbol"].unique()[:20])]
    print(f"{os.cpu_count()} cores, {load()}", flush=True)
    with cluster(4) as client:
        for library in ("gavri", "zorvi"):
            compare("25 symbols x 43 sets", big, library, grid(library, 43), client)
    with cluster(2) as client:
        for library in ("gavri", "zorvi"):
            compare("5 real series x 32 sets", real, library, grid(library, 32), client)
            compare("20 synthetic series x 8 sets", small, library, grid(library, 8), client)
    print(load())


if __name__ == "__main__":
    main()
