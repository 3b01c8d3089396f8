#!/usr/bin/env python3
"""Writes data/sample-daily.csv, the bundled sample price series.

5,550 daily bars on business days from 1985-01-02: a random walk of the log
close with slowly changing volatility (a GARCH(1,1)-like recursion), a small
overnight gap for the open, and high and low stretched beyond open and close
by half-normal amounts. Prices are rounded to cents. The series is generated,
not observed; it is realistic in shape only. Fixed seed: the file is the same
on every run.
"""
import datetime
import math
import random

BARS = 5550
rng = random.Random(19850102)

day = datetime.date(1985, 1, 2)
close = 45.0
variance = 0.012 ** 2
rows = []
while len(rows) < BARS:
    if day.weekday() < 5:
        shock = rng.gauss(0.0, 1.0)
        ret = 0.0002 + math.sqrt(variance) * shock
        variance = 0.000004 + 0.08 * (ret ** 2) + 0.9 * variance
        open_ = close * math.exp(rng.gauss(0.0, 0.25) * math.sqrt(variance))
        new_close = close * math.exp(ret)
        spread = math.sqrt(variance)
        high = max(open_, new_close) * math.exp(abs(rng.gauss(0.0, 0.6)) * spread)
        low = min(open_, new_close) * math.exp(-abs(rng.gauss(0.0, 0.6)) * spread)
        o, h, l, c = (round(x, 2) for x in (open_, high, low, new_close))
        h = max(h, o, c)
        l = min(l, o, c)
        volume = int(rng.uniform(0.5, 1.5) * 1_000_000)
        rows.append(f"{day.isoformat()},{o:.2f},{h:.2f},{l:.2f},{c:.2f},{volume}")
        close = new_close
    day += datetime.timedelta(days=1)

with open("data/sample-daily.csv", "w", newline="\n") as out:
    out.write("Date,Open,High,Low,Close,Volume\n")
    out.write("\n".join(rows) + "\n")
