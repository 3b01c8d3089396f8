#!/usr/bin/python3
"""big_chart_test.py HOSTSIM WORK-DIR

dunra's chart of 2,000,000 minute bars (the file written under WORK-DIR the
first time, then reused): hostsim draws the most recent 200,000 bars and
says on standard error and on the page what it left out, the page stays
under 60 MB, and headless Chromium draws it (the candlesticks on its
screenshot)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chart_test import CANDLE_COLOURS, chromium, fail, load, near, pixels, rect, screenshot  # noqa: E402

BARS = 2000000
LIMIT = 60 * 1000 * 1000


def main():
    hostsim, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    prices = os.path.join(work, "minutes-%d.csv" % BARS)
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "minute_prices.py"),
                    str(BARS), prices], check=True)
    page = os.path.join(work, "dunra-big.html")
    if os.path.exists(page):
        os.remove(page)
    run = subprocess.run([hostsim, "dunra", "--prices", prices, "--chart", page], capture_output=True, text=True)
    if run.returncode != 0:
        fail("hostsim failed (%d): %s" % (run.returncode, run.stderr))
    notice = "the chart draws the last 200000 of 2000000 bars (from bar 1800001)"
    if notice not in run.stderr:
        fail("no notice of the bars left out on standard error: %r" % run.stderr)
    size = os.path.getsize(page)
    if size >= LIMIT:
        fail("the page takes %d bytes, over %d" % (size, LIMIT))

    driver = chromium()
    try:
        drawn = load(driver, page)
        shot = screenshot(driver, os.path.join(work, "dunra-big.png"))
        chart = pixels(shot, rect(driver, "#chart"))
        shown = driver.find_element("id", "notice").text
    finally:
        driver.quit()
    candles = sum(1 for p in chart if near(p, CANDLE_COLOURS[0], 30) or near(p, CANDLE_COLOURS[1], 30))
    if candles < 200:
        fail("no candlesticks to be seen on the page of 2,000,000 bars")
    if notice not in shown:
        fail("the page does not say what it left out: %r" % shown)
    print("dunra over %d bars: a page of %.1f MB drawing %d series; %s" % (BARS, size / 1e6, drawn["series"], shown))


main()
