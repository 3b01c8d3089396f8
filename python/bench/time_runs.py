#!/usr/bin/python3
"""Times gavri and dunra over 10^6 bars: the host simulator (reading the
price file, writing its CSV), the package's batch function (over a
DataFrame already read) and streaming (update, calc and every getter per
bar, as a script does).

    PYTHONPATH=build/python /usr/bin/python3 python/bench/time_runs.py build/bin/hostsim [BARS]

The price file is generated into /tmp (a random walk) and removed after.
Times vary with the machine's load: each figure is the best of three runs
(streaming: of one).
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import indicators_suite as suite

hostsim = sys.argv[1]
bars = int(sys.argv[2]) if len(sys.argv) > 2 else 10 ** 6


def best(runs, fn):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def stream(cls, prices, multipliers):
    inst = cls()
    desc = cls._desc
    ids = [g["export"][len(desc["module"]) + 1:] for g in desc["getters"] if g["args"] == ["id"]]
    bar_getters = [getattr(inst, g["export"][len(desc["module"]) + 1:]) for g in desc["getters"]
                   if g["args"] != ["id"]]
    update, calc = inst.update, inst.calc
    for bar, (o, h, l, c) in enumerate(prices, 1):
        update(bar, o, h, l, c)
        calc(bar)
        for name in ids:
            getattr(inst, name)
        for get in bar_getters:
            for m in multipliers:
                get(bar, m)


rng = np.random.default_rng(1)
close = 100 * np.exp(np.cumsum(rng.normal(0, 0.01, bars)))
opens = np.roll(close, 1)
opens[0] = close[0]
high = np.maximum(opens, close) * (1 + np.abs(rng.normal(0, 0.005, bars)))
low = np.minimum(opens, close) * (1 - np.abs(rng.normal(0, 0.005, bars)))
frame = pd.DataFrame({"open": opens, "high": high, "low": low, "close": close}).astype(np.float32)

with tempfile.TemporaryDirectory(dir="/tmp") as folder:
    path = os.path.join(folder, "prices.csv")
    frame.to_csv(path, index=False)
    frame = pd.read_csv(path, float_precision="round_trip")
    rows = frame.to_numpy(dtype=np.float64).tolist()
    print(f"{bars} bars")
    for name in ("gavri", "dunra"):
        desc = next(d for d in suite.descriptions() if d["name"] == name)
        multipliers = [float(m) for m in desc["defaultMultipliers"].split(",")] if desc["defaultMultipliers"] else []
        host = best(3, lambda: subprocess.run([hostsim, name, "--prices", path, "--out", os.path.join(folder, "out.csv")],
                                              check=True))
        batch = best(3, lambda: getattr(suite, name)(frame))
        streaming = best(1, lambda: stream(getattr(suite, desc["module"]), rows, multipliers))
        print(f"{name}: hostsim {host:.2f} s, batch {batch:.2f} s ({batch / host:.2f} x hostsim), "
              f"streaming {streaming:.2f} s")
