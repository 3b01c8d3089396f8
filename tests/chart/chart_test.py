#!/usr/bin/python3
"""chart_test.py HOSTSIM WORK-DIR LIBRARY

Writes LIBRARY's chart and CSV for the bundled sample with hostsim, opens the
chart in headless Chromium and checks that the page loads with no console
error, that the chart's canvas is drawn (a screenshot of it shows the
candlesticks, not only background), and that the chart holds as many series
and markers as the CSV output calls for under the drawings `hostsim LIBRARY
--describe` lists."""

import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import time

PACKAGES = "chromium chromium-driver python3-selenium python3-pil"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError as e:
    fail("%s: install the Debian packages %s (scripts/install-deps.sh all)" % (e, PACKAGES))


def chromium_paths():
    browser = shutil.which("chromium")
    driver = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    if not browser or not driver:
        fail("headless Chromium not found: install the Debian packages %s (scripts/install-deps.sh all)" % PACKAGES)
    return browser, driver


def drawings(hostsim, library):
    """Getter name -> (kind, details) from the chart section of --describe."""
    text = subprocess.run([hostsim, library, "--describe"], check=True, capture_output=True, text=True).stdout
    found = {}
    in_chart = False
    for line in text.splitlines():
        if line == "chart:":
            in_chart = True
            continue
        m = re.match(r"  (\w+): (.*)$", line)
        if in_chart and m:
            found[m.group(1)] = m.group(2)
        elif in_chart and line.startswith("  ("):
            found[""] = line.strip()
    return found


def number(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


def expected_counts(rows, header, drawing_of):
    """Series and markers the chart must hold for this CSV output."""
    # Column -> (getter, instance suffix): "Dunra_Warn(1.5)[2]" -> ("Dunra_Warn", "[2]").
    columns = []
    for name in header:
        m = re.match(r"^(\w+?)(?:\([^)]*\))?(\[\d+\])?$", name)
        columns.append((m.group(1), m.group(2) or "") if m else (name, ""))

    def column(getter, suffix):
        return columns.index((getter, suffix))

    # Readings that describe the bar before are drawn there: the first row's describe no bar.
    first_drawn = 1 if "(readings are drawn at the bar before" in drawing_of.get("", "") else 0
    series, markers = 1, 0  # the candlesticks
    for c, (getter, suffix) in enumerate(columns):
        d = drawing_of.get(getter, "")
        values = [row[c] for row in rows]
        if re.match(r"line |histogram |band ", d):
            series += 1
        elif d.startswith("markers"):
            none = [number(n) for n in d.rsplit("none ", 1)[1].split(",")]
            markers += sum(1 for v in values[first_drawn:] if not math.isnan(number(v)) and number(v) not in none)
        elif d.startswith("zigzag"):
            # One zigzag, and a marker for every withdrawal after the first swing.
            series += 1
            withdraw = column(d.rsplit(",", 1)[1], suffix)
            first = next((r for r, v in enumerate(values) if number(v) != 0), len(rows))
            markers += sum(1 for r in range(first + 1, len(rows)) if number(rows[r][withdraw]) != 0)
        elif d.startswith("divergence"):
            # One line per divergence; one whose trend line is replaced removes the line before it.
            remove = column(d.rsplit(",", 1)[1], suffix)
            lines = 0
            for r, v in enumerate(values):
                if number(rows[r][remove]) != 0 and lines > 0:
                    lines -= 1
                if number(v) != 0:
                    lines += 1
            series += lines
    return series, markers


def main():
    hostsim, work, library = sys.argv[1:4]
    browser, driver_path = chromium_paths()
    os.makedirs(work, exist_ok=True)
    page = os.path.join(work, library + ".html")
    out = os.path.join(work, library + ".csv")
    for f in (page, out):
        if os.path.exists(f):
            os.remove(f)
    subprocess.run([hostsim, library, "--chart", page, "--out", out], check=True)

    with open(out, newline="") as f:
        table = list(csv.reader(f))
    header, rows = table[0], table[1:]
    want_series, want_markers = expected_counts(rows, header, drawings(hostsim, library))

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1400,900",
              "--hide-scrollbars"):
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    try:
        driver.get("file://" + os.path.abspath(page))
        drawn = None
        deadline = time.monotonic() + 240  # a busy two-core machine draws the largest pages slowly
        while drawn is None and time.monotonic() < deadline:
            drawn = driver.execute_script("return window.chartDrawn || null;")
            if drawn is None:
                time.sleep(0.2)
        errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        if errors:
            fail("console errors:\n  " + "\n  ".join(errors))
        if drawn is None:
            fail("the page never finished drawing")
        # The canvas paints on the next animation frames.
        driver.execute_async_script("const done = arguments[0];"
                                    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
        # The crosshair over the middle of the price pane: the legend gives that bar's prices.
        before = driver.find_element(By.ID, "legend").text
        ActionChains(driver).move_to_element_with_offset(driver.find_element(By.ID, "chart"), 0, -100).perform()
        driver.execute_async_script("const done = arguments[0];"
                                    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        after = driver.find_element(By.ID, "legend").text
        rect = driver.execute_script("const r = document.getElementById('chart').getBoundingClientRect();"
                                     "return [r.left, r.top, r.right, r.bottom, window.devicePixelRatio];")
    finally:
        driver.quit()

    shot.save(os.path.join(work, library + ".png"))
    ratio = rect[4]
    chart = shot.crop(tuple(int(v * ratio) for v in rect[:4]))
    pixels = list(chart.getdata())
    drawn_pixels = sum(1 for p in pixels if p != (255, 255, 255))
    # The candlesticks' own colours (rising and falling bodies).
    candles = sum(1 for p in pixels if abs(p[0] - 38) + abs(p[1] - 166) + abs(p[2] - 154) < 30 or
                  abs(p[0] - 239) + abs(p[1] - 83) + abs(p[2] - 80) < 30)
    problems = []
    if drawn_pixels < len(pixels) // 50:
        problems.append("the chart is nearly all background (%d of %d pixels drawn)" % (drawn_pixels, len(pixels)))
    if candles < 200:
        problems.append("no candlesticks to be seen (%d pixels in their colours)" % candles)
    if drawn["series"] != want_series:
        problems.append("%d series drawn, the output calls for %d" % (drawn["series"], want_series))
    if drawn["markers"] != want_markers:
        problems.append("%d markers drawn, the output calls for %d" % (drawn["markers"], want_markers))
    if after == before or not re.search(r"price O [-0-9.e+]+ H [-0-9.e+]+ L [-0-9.e+]+ C [-0-9.e+]+", after):
        problems.append("the legend does not follow the crosshair (%r, then %r)" % (before, after))
    if problems:
        fail("; ".join(problems))
    print("%s: %d series in %d panes, %d markers, %d bars; %d%% of the chart drawn; at the crosshair: %s" %
          (library, drawn["series"], drawn["panes"], drawn["markers"], len(rows), 100 * drawn_pixels // len(pixels),
           " ".join(after.split())))


main()
