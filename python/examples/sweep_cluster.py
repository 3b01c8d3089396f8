#!/usr/bin/python3
"""Sweeps gavri's parameters over price files on a Dask cluster and writes
one row per (symbol, parameter set): how many swing events each gave.

    python3 python/examples/sweep_cluster.py \\
        [--scheduler tcp://HOST:8786] [--out signals.csv] [PRICES.csv ...]

with the package installed (pip install ./python; or the test command's
build/python/venv/bin/python). Each price file is one symbol (named by the
file, up to its first "-"); without files the bundled sample. Without
--scheduler the example starts a local cluster of two worker processes. A
sweep below two million bar-computations (the sample alone) is one task and
runs in this process, as the sweep says on stderr.
"""

import argparse
from pathlib import Path

import dask
import numpy as np
import pandas as pd
from distributed import Client, LocalCluster

import indicators_suite as suite
from indicators_suite._sweep import WORKER_ENVIRONMENT


def read_symbols(paths):
    frames = []
    for path in paths:
        frame = pd.read_csv(path, float_precision="round_trip")
        frame.insert(0, "symbol", Path(path).name.split("-")[0])
        frames.append(frame)
    return pd.concat(frames, ignore_index=True)


def main():
    sample = Path(__file__).resolve().parents[2] / "data" / "sample-daily.csv"
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="the address of a running Dask scheduler")
    parser.add_argument("--out", default="signals.csv", help="the CSV to write")
    parser.add_argument("prices", nargs="*", default=[str(sample)], help="price files, one per symbol")
    args = parser.parse_args()

    bars = read_symbols(args.prices)
    swing_bars = np.arange(1, 11)
    grid = pd.DataFrame({"swingBars": np.repeat(swing_bars, 2), "useInsideBars": np.tile([True, False], 10)})

    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        with dask.config.set({"distributed.nanny.pre-spawn-environ": WORKER_ENVIRONMENT}):
            cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0")
        client = Client(cluster)
    try:
        signals = suite.sweep(bars, "gavri", grid, client=client, summary="signals")
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    table = signals[["symbol", "set", "PeakCode"]].join(grid, on="set")
    table.to_csv(args.out, index=False)
    best = table.loc[table.groupby("symbol")["PeakCode"].idxmax()]
    for row in best.itertuples():
        print(f"{row.symbol}: most swing events ({row.PeakCode}) with swingBars={row.swingBars}, "
              f"useInsideBars={row.useInsideBars}")
    print(f"{len(table)} rows written to {args.out}")


if __name__ == "__main__":
    main()
