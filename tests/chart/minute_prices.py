#!/usr/bin/python3
"""minute_prices.py BARS FILE

Writes a currency pair's minute bars (date, time and prices of five
decimals, a seeded random walk, the same file every time) to FILE, unless
FILE already holds them. Written to a side file and renamed, so a file of
that name is always whole."""

import os
import random
import sys


def write(bars, path):
    if os.path.exists(path):
        return
    rng = random.Random(bars)
    lengths = lambda y, m: (31, 29 if y % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)[m - 1]
    price = 110000  # in units of 0.00001
    y, m, d = 2024, 1, 1
    minutes = ["%02d:%02d" % (t // 60, t % 60) for t in range(1440)]
    text = lambda p: "%d.%05d" % (p // 100000, p % 100000)
    lines = ["Date,Time,Open,High,Low,Close\n"]
    for bar in range(bars):
        if bar and bar % 1440 == 0:
            d += 1
            if d > lengths(y, m):
                d, m = 1, m + 1
                if m > 12:
                    m, y = 1, y + 1
        if bar % 1440 == 0:
            date = "%d.%02d.%02d," % (y, m, d)
        bits = rng.getrandbits(16)
        open_ = price
        close = open_ + bits % 25 - 12
        high = max(open_, close) + (bits >> 5) % 7
        low = min(open_, close) - (bits >> 8) % 7
        price = close
        lines.append(date + minutes[bar % 1440] + "," + text(open_) + "," + text(high) + "," + text(low) + "," +
                     text(close) + "\n")
    partial = "%s.%d.partial" % (path, os.getpid())
    with open(partial, "w") as f:
        f.writelines(lines)
    os.replace(partial, path)


write(int(sys.argv[1]), sys.argv[2])
