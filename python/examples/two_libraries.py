#!/usr/bin/python3
"""Runs gavri's swings and dunra's stop lines over the bundled sample and
writes both, bar by bar, into one CSV.

    V/bin/python python/examples/two_libraries.py [OUT.csv]

(V: a virtual environment with the package installed, README "Python".)
"""

import sys
from pathlib import Path

import pandas as pd

import indicators_suite as suite

sample = Path(__file__).resolve().parents[2] / "data" / "sample-daily.csv"
out = sys.argv[1] if len(sys.argv) > 1 else "two_libraries.csv"

prices = pd.read_csv(sample, parse_dates=["Date"], index_col="Date", float_precision="round_trip")
swings = suite.gavri(prices, swingBars=3, keep="Close")
stops = suite.dunra(prices, rangeLength=20, multipliers=[1.5, 3])

table = swings.drop(columns="bar").join(stops.drop(columns=["bar", "calc"]), rsuffix="_dunra")
table.to_csv(out)
events = table[table.PeakCode != 0]
print(f"{len(table)} bars, {len(events)} swing events, last stop {table.Dev1_1_5.iloc[-1]:.2f}; written to {out}")
