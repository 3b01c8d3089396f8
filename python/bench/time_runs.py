#!/usr/bin/python3
"""Per library over 10^6 bars of a random walk: streaming with step() (one
call per bar: DATA, CALC and every reading) against the library's own cost
called directly from C++ (library_cost, built beside the tests), the batch
function over a DataFrame already in memory, and a grid of parameter sets
in one thread and in several.

    V/bin/python python/bench/time_runs.py build/bin/python_library_cost [BARS] [THREADS]

(V: a virtual environment with the package installed, README "Python"; the
C++ baseline runs the package's own copies of the libraries.) Times vary
with the machine's load: each figure is the best of two runs.
"""

import subprocess
import sys
import time

import numpy as np
import pandas as pd

import indicators_suite as suite
from indicators_suite import _native

cost_program = sys.argv[1]
bars = int(sys.argv[2]) if len(sys.argv) > 2 else 10 ** 6
threads = int(sys.argv[3]) if len(sys.argv) > 3 else 4


def best(runs, fn):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def stream(cls, rows):
    step = cls().step
    for bar, (o, h, l, c) in enumerate(rows, 1):
        step(bar, o, h, l, c)


rng = np.random.default_rng(1)
close = 100 * np.exp(np.cumsum(rng.normal(0, 0.01, bars)))
opens = np.roll(close, 1)
opens[0] = close[0]
high = np.maximum(opens, close) * (1 + np.abs(rng.normal(0, 0.005, bars)))
low = np.minimum(opens, close) * (1 - np.abs(rng.normal(0, 0.005, bars)))
frame = pd.DataFrame({"open": opens, "high": high, "low": low, "close": close}).astype(np.float32)
rows = frame.to_numpy(dtype=np.float64).tolist()

done = subprocess.run([cost_program, str(_native.library_folder()), str(bars)], check=True, capture_output=True,
                      text=True)
library_ns = {line.split()[0]: float(line.split()[1]) for line in done.stdout.splitlines()}

print(f"{bars} bars; per 10^6 bars: C++ (DATA, CALC, every getter), step(), batch; grid of {2 * threads} sets")
print(f"{'library':8} {'C++ s':>7} {'step s':>7} {'over us/bar':>11} {'batch s':>8} {'raw s':>6} "
      f"{'grid 1 thread s':>15} {f'{threads} threads s':>12} {'speed-up':>8}")
scale = 10 ** 6 / bars
for desc in suite.descriptions():
    name = desc["name"]
    cls, fn = getattr(suite, desc["module"]), getattr(suite, name)
    streaming = best(2, lambda: stream(cls, rows))
    own = library_ns[name] * bars * 1e-9
    batch = best(2, lambda: fn(frame))
    raw = best(2, lambda: fn(frame, raw=True))
    first = desc["init"]["params"][0]
    grid = pd.DataFrame({first["name"]: [first["default"]] * (2 * threads)})
    serial = best(1, lambda: fn(frame, grid=grid, threads=1))
    parallel = best(1, lambda: fn(frame, grid=grid, threads=threads))
    print(f"{name:8} {own * scale:7.2f} {streaming * scale:7.2f} {(streaming - own) / bars * 1e6:11.2f} "
          f"{batch * scale:8.2f} {raw * scale:6.2f} {serial * scale:15.2f} {parallel * scale:12.2f} "
          f"{serial / parallel:8.2f}", flush=True)
