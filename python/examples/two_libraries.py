#!/usr/bin/python3
"""Runs gavri's swings and dunra's stop lines over the bundled sample and
writes both, bar by bar, into one CSV.

    PYTHONPATH=build/python /usr/bin/python3 python/examples/two_libraries.py [OUT.csv]
"""

import sys
from pathlib import Path

import pandas as pd

import indicators_suite as suite

sample = Path(__file__).resolve().parents[2] / "data" / "sample-daily.csv"
out = sys.argv[1] if len(sys.argv) > 1 else "two_libraries.csv"

prices = pd.read_csv(sample, parse_dates=["Date"], index_col="Date", float_precision="round_trip")
swings = suite.gavri(prices, swingBars=3)
stops = suite.dunra(prices, rangeLength=20, multipliers=[1.5, 3])

table = prices[["Close"]].join(swings.drop(columns="bar")).join(stops.drop(columns="bar"))
table.to_csv(out)
events = table[table["Gavri_PeakCode"] != 0]
print(f"{len(table)} bars, {len(events)} swing events, last stop {table['Dunra_Dev1(1.5)'].iloc[-1]:.2f}; "
      f"written to {out}")
