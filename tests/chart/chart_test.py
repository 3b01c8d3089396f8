#!/usr/bin/python3
"""chart_test.py HOSTSIM WORK-DIR LIBRARY SAMPLE

Writes LIBRARY's chart and CSV with hostsim for the bundled sample (daily
prices in cents) and for a currency pair's minute bars (written at test
time), opens each page in headless Chromium and checks, on the page and its
screenshots:

- it loads with no console error and draws the candlesticks;
- it holds as many series, markers and divergence lines as the CSV calls for
  under the drawings `hostsim LIBRARY --describe` lists, none in the warm-up;
- every kind of marker has a key entry in its colour, every pane a title
  over it, and the lines of one pane distinct colours, each seen unless a
  later line of the same values covers it;
- a line's gap (no value for a few bars), and the bars between two
  divergence lines, are left empty;
- the legend follows the crosshair;
- the price axis shows as many decimals as the file's prices (2, then 5);
- the minute chart's date and time labels stand apart, also with its dates
  written month/day/year (not read as dates), and in the warm-up nothing is
  drawn.
"""

import csv
import io
import json
import math
import os
import re
import shutil
import subprocess
import sys
import time

PACKAGES = "chromium chromium-driver python3-selenium python3-pil"
HERE = os.path.dirname(os.path.abspath(__file__))
CANDLE_COLOURS = ((38, 166, 154), (239, 83, 80))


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


def chromium():
    browser = shutil.which("chromium")
    driver = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    if not browser or not driver:
        fail("headless Chromium not found: install the Debian packages %s (scripts/install-deps.sh all)" % PACKAGES)
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1400,900",
              "--hide-scrollbars", "--force-device-scale-factor=1"):
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


def description(hostsim, library):
    """(getter -> drawing text from --describe, CALC's entry of --describe --json)."""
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
    described = json.loads(subprocess.run([hostsim, library, "--describe", "--json"], check=True, capture_output=True,
                                          text=True).stdout)
    return found, described["libraries"][0]["calc"]


def number(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


class Run:
    """A run's CSV read as the chart draws it: the rows whose readings each drawn bar shows."""

    def __init__(self, path, drawing_of, calc):
        with open(path, newline="") as f:
            table = list(csv.reader(f))
        self.header, self.rows = table[0], table[1:]
        self.drawing_of, self.calc = drawing_of, calc
        # Column -> (getter, instance suffix): "Dunra_Warn(1.5)[2]" -> ("Dunra_Warn", "[2]").
        self.columns = []
        for name in self.header:
            m = re.match(r"^(\w+?)(?:\([^)]*\))?(\[\d+\])?$", name)
            self.columns.append((m.group(1), m.group(2) or "") if m else (name, ""))
        # Readings that describe the bar before are drawn there: the first row's describe no bar.
        self.shift = 1 if "(readings are drawn at the bar before" in drawing_of.get("", "") else 0

    def column(self, getter, suffix):
        return self.columns.index((getter, suffix))

    def ready_rows(self, c):
        """Per row: whether its readings of column c are past their instance's warm-up."""
        calc = self.column(self.calc["export"], self.columns[c][1])
        values = [number(r[calc]) for r in self.rows]
        if self.calc["reports"] == "readiness":
            return [v == 1 for v in values]
        first = next((r for r, v in enumerate(values) if v != self.calc["nothingComputed"]), len(values))
        return [r >= first for r in range(len(values))]

    def expected(self):
        """Series (beside the divergence lines), markers and divergence lines the chart must hold."""
        series, markers, lines_total = 1, 0, 0  # the candlesticks
        for c, (getter, suffix) in enumerate(self.columns):
            d = self.drawing_of.get(getter, "")
            values = [row[c] for row in self.rows]
            ready = self.ready_rows(c) if d else []
            if re.match(r"line |histogram |band |zigzag", d):
                series += 1
            if d.startswith("markers"):
                none = [number(n) for n in d.rsplit("none ", 1)[1].split(",")]
                markers += sum(1 for r in range(self.shift, len(values))
                               if ready[r] and not math.isnan(number(values[r])) and number(values[r]) not in none)
            elif d.startswith("zigzag"):
                # A marker for every withdrawal after the first swing.
                withdraw = self.column(d.rsplit(",", 1)[1], suffix)
                first = next((r for r, v in enumerate(values) if number(v) != 0), len(values))
                markers += sum(1 for r in range(first + 1, len(values)) if number(self.rows[r][withdraw]) != 0)
            elif d.startswith("divergence"):
                # One line per divergence; one whose trend line is replaced removes the line before it.
                remove = self.column(d.rsplit(",", 1)[1], suffix)
                lines = 0
                for r, v in enumerate(values):
                    if number(self.rows[r][remove]) != 0 and lines > 0:
                        lines -= 1
                    if number(v) != 0:
                        lines += 1
                lines_total += lines
        return series, markers, lines_total

    def first_drawn(self, c):
        """The first bar (index from 0) at which column c's readings are drawn: the first ready row, shifted."""
        ready = self.ready_rows(c)
        return next((r for r in range(self.shift, len(ready)) if ready[r]), len(ready)) - self.shift


def price_decimals(path):
    """The most decimals of any price of a file (its Open, High, Low, Close)."""
    with open(path, newline="") as f:
        rows = csv.DictReader(f)
        most = 0
        for row in rows:
            for k in ("Open", "High", "Low", "Close"):
                v = row[k]
                most = max(most, len(v) - v.index(".") - 1 if "." in v else 0)
    return most


def frames(driver):
    # The canvas paints on the next animation frames.
    driver.execute_async_script("const done = arguments[0];"
                                "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")


def load(driver, page):
    driver.get("file://" + os.path.abspath(page))
    drawn = None
    deadline = time.monotonic() + 240  # a busy two-core machine draws the largest pages slowly
    while drawn is None and time.monotonic() < deadline:
        drawn = driver.execute_script("return window.chartDrawn ? Object.assign({}, window.chartDrawn, "
                                      "{ ticks: window.chartDrawn.ticks() }) : null;")
        if drawn is None:
            time.sleep(0.2)
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    if errors:
        fail("%s: console errors:\n  %s" % (page, "\n  ".join(errors)))
    if drawn is None:
        fail("%s never finished drawing" % page)
    frames(driver)
    return drawn


def screenshot(driver, path):
    shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
    shot.save(path)
    return shot


def rect(driver, selector):
    return driver.execute_script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                 "return [r.left, r.top, r.right, r.bottom];", selector)


def near(p, colour, tolerance=40):
    return abs(p[0] - colour[0]) + abs(p[1] - colour[1]) + abs(p[2] - colour[2]) < tolerance


def rgb(hex_colour):
    return tuple(int(hex_colour[k:k + 2], 16) for k in (1, 3, 5))


def pixels(shot, box):
    return list(shot.crop(tuple(int(v) for v in box)).getdata())


def pane_boxes(driver):
    """Per pane: its plot area (left, top, right, bottom) in page pixels."""
    left = rect(driver, "#chart")[0]
    width = driver.execute_script("return window.chartView.plotWidth();")
    tops = driver.execute_script("return window.chartView.paneTops();")
    heights = driver.execute_script("return window.chartView.paneHeights();")
    return [(left, t, left + width, t + h) for t, h in zip(tops, heights)]


def check_pane_titles(driver, shot, drawn, problems):
    """A title over every pane, in it, seen."""
    boxes = pane_boxes(driver)
    titles = driver.execute_script("return Array.from(document.querySelectorAll('.pane-title')).map((e) => {"
                                   "const r = e.getBoundingClientRect(); return [e.textContent, r.left, r.top, r.right, r.bottom]; });")
    if len(titles) != drawn["panes"]:
        problems.append("%d pane titles for %d panes" % (len(titles), drawn["panes"]))
    for (text, *box), pane in zip(titles, boxes):
        inside = pane[0] <= box[0] and pane[1] <= box[1] and box[3] <= pane[3]
        if not text or not inside or sum(1 for p in pixels(shot, box) if max(p) < 120) < 20:
            problems.append("pane title %r is not seen in its pane" % text)


def check_gaps(driver, run, drawn, path, problems):
    """Where a line has no value for a few bars after it started (the page's
    model holds null there), nothing of it is drawn between the bars around
    them; nor of the divergence lines between two of them. Returns the gaps
    looked at."""
    looked = 0
    for k, line in enumerate(drawn["seriesColours"]):
        if line["type"] != "line":
            continue
        has = [v is not None for v in driver.execute_script("return window.chartView.values(arguments[0]);", k)]
        gap = None
        for b in range(1, len(has) - 6):
            if has[b - 1] and not any(has[b:b + 4]):
                end = next((e for e in range(b + 4, len(has)) if has[e]), None)
                if end is not None and all(has[end:end + 3]):
                    gap = (b, end - 1)
                    break
        if gap is None:
            continue
        looked += 1
        driver.execute_script("window.chartView.show(arguments[0], arguments[1]);", gap[0] - 12, gap[1] + 12)
        frames(driver)
        shot = screenshot(driver, path)
        box = pane_boxes(driver)[line["pane"]]
        x0 = driver.execute_script("return window.chartView.x(arguments[0]);", gap[0] - 1)
        x1 = driver.execute_script("return window.chartView.x(arguments[0]);", gap[1] + 1)
        inside = [p for p in pixels(shot, (x0 + 3, box[1] + 24, x1 - 3, box[3])) if near(p, rgb(line["colour"]), 24)]
        if inside:
            problems.append("%s is drawn over its gap at bars %d to %d (%d pixels)" % (
                line["title"], drawn["first"] + gap[0], drawn["first"] + gap[1], len(inside)))
    # The divergence lines: between two of them, where no line passes over
    # the bars, nothing of their colour is drawn.
    segments = driver.execute_script("return window.chartView.segments();")
    for pane in sorted(set(s[0] for s in segments)):
        spans = sorted((s[2], s[4], s[1]) for s in segments if s[0] == pane)
        covered_to = spans[0][1]
        for start, end, colour in spans[1:]:
            if start - covered_to >= 5:
                looked += 1
                driver.execute_script("window.chartView.show(arguments[0], arguments[1]);", covered_to - 8, start + 8)
                frames(driver)
                shot = screenshot(driver, path)
                box = pane_boxes(driver)[pane]
                x0 = driver.execute_script("return window.chartView.x(arguments[0]);", covered_to)
                x1 = driver.execute_script("return window.chartView.x(arguments[0]);", start)
                inside = [p for p in pixels(shot, (x0 + 3, box[1] + 24, x1 - 3, box[3])) if near(p, rgb(colour), 24)]
                if inside:
                    problems.append("a divergence line is drawn between bars %d and %d, where none passes (%d pixels)"
                                    % (drawn["first"] + covered_to, drawn["first"] + start, len(inside)))
                break
            covered_to = max(covered_to, end)
    driver.execute_script("window.chartView.show(arguments[0] - 150, arguments[0]);", drawn["bars"])
    frames(driver)
    return looked


def check_sample(driver, hostsim, work, library, sample, problems):
    page = os.path.join(work, library + ".html")
    out = os.path.join(work, library + ".csv")
    for f in (page, out):
        if os.path.exists(f):
            os.remove(f)
    subprocess.run([hostsim, library, "--chart", page, "--out", out], check=True)
    drawing_of, calc = description(hostsim, library)
    run = Run(out, drawing_of, calc)
    want_series, want_markers, want_lines = run.expected()

    drawn = load(driver, page)
    shot = screenshot(driver, os.path.join(work, library + ".png"))
    chart_box = rect(driver, "#chart")
    chart = pixels(shot, chart_box)
    if sum(1 for p in chart if p != (255, 255, 255)) < len(chart) // 50:
        problems.append("the chart is nearly all background")
    if sum(1 for p in chart if near(p, CANDLE_COLOURS[0], 30) or near(p, CANDLE_COLOURS[1], 30)) < 200:
        problems.append("no candlesticks to be seen")
    if drawn["series"] - drawn["divergenceSeries"] != want_series:
        problems.append("%d series drawn, the output calls for %d" % (drawn["series"] - drawn["divergenceSeries"], want_series))
    if drawn["markers"] != want_markers:
        problems.append("%d markers drawn, the output calls for %d" % (drawn["markers"], want_markers))
    if drawn["divergences"] != want_lines:
        problems.append("%d divergence lines drawn, the output calls for %d" % (drawn["divergences"], want_lines))

    # A key entry for every kind of marker drawn, its symbol in the marker's colour.
    keys = driver.execute_script("return Array.from(document.querySelectorAll('.marker-key')).map((e) => {"
                                 "const r = e.getBoundingClientRect(); return [Number(e.dataset.kind), r.left, r.top, r.right, r.bottom]; });")
    kinds_drawn = set(drawn["markerKinds"])
    if set(k[0] for k in keys) != kinds_drawn:
        problems.append("markers of kinds %s drawn, the key shows %s" % (sorted(kinds_drawn), sorted(k[0] for k in keys)))
    for kind, *box in keys:
        colour = rgb(drawn["kinds"][kind]["colour"])
        if sum(1 for p in pixels(shot, box) if near(p, colour)) < 10:
            problems.append("the key of %s does not show its colour" % drawn["kinds"][kind]["source"])

    check_pane_titles(driver, shot, drawn, problems)
    boxes = pane_boxes(driver)

    # The lines of one pane in distinct colours, each seen in the last bars
    # shown unless a later line of the same values there lies over it.
    lines = drawn["lines"]
    for a in range(len(lines)):
        for b in range(a + 1, len(lines)):
            if lines[a]["pane"] == lines[b]["pane"] and \
                    sum(abs(x - y) for x, y in zip(rgb(lines[a]["colour"]), rgb(lines[b]["colour"]))) < 60:
                problems.append("%s and %s have colours too alike (%s, %s)" % (lines[a]["title"], lines[b]["title"],
                                                                              lines[a]["colour"], lines[b]["colour"]))
    shown = run.rows[-150:]
    for a, line in enumerate(lines):
        if line["title"] not in run.header:
            continue
        c = run.header.index(line["title"])
        mine = [r[c] for r in shown]
        covered = any(l["pane"] == line["pane"] and l["title"] in run.header and
                      [r[run.header.index(l["title"])] for r in shown] == mine for l in lines[a + 1:])
        none = drawing_of.get(run.columns[c][0], "").rsplit(" ", 1)[-1]
        if covered or all(number(v) in (0, -42, number(none)) for v in mine):
            continue
        pane = boxes[line["pane"]]
        colour = rgb(line["colour"])
        if sum(1 for p in pixels(shot, pane) if near(p, colour, 24)) < 30:
            problems.append("the line %s (%s) is not to be seen" % (line["title"], line["colour"]))

    if not re.fullmatch(r"-?\d+\.\d{%d}" % price_decimals(sample), drawn["priceText"]):
        problems.append("the price axis shows %s for prices of %d decimals" % (drawn["priceText"], price_decimals(sample)))

    gaps = check_gaps(driver, run, drawn, os.path.join(work, library + "-gap.png"), problems)

    # The crosshair over the middle of the price pane: the legend gives that bar's prices.
    before = driver.find_element(By.ID, "legend").text
    ActionChains(driver).move_to_element_with_offset(driver.find_element(By.ID, "chart"), 0, -100).perform()
    frames(driver)
    after = driver.find_element(By.ID, "legend").text
    if after == before or not re.search(r"price O [-0-9.e+]+ H [-0-9.e+]+ L [-0-9.e+]+ C [-0-9.e+]+", after):
        problems.append("the legend does not follow the crosshair (%r, then %r)" % (before, after))
    return "%d series in %d panes, %d markers, %d divergence lines, %d bars, %d gaps seen left empty" % (
        drawn["series"], drawn["panes"], drawn["markers"], drawn["divergences"], len(run.rows), gaps)


def check_time_axis(driver, shot, what, problems):
    """The time axis: runs of text pixels apart by a few pixels are labels;
    two labels over each other make a run wider than the widest label.
    Returns the labels seen and the widest label's width."""
    chart_box = rect(driver, "#chart")
    axis_height = driver.execute_script("return window.chartView.timeAxisHeight();")
    width = driver.execute_script("return window.chartView.plotWidth();")
    ticks = driver.execute_script("return window.chartDrawn.ticks();")
    widest = driver.execute_script(
        "const c = document.createElement('canvas').getContext('2d');"
        "c.font = 'bold 12px -apple-system, BlinkMacSystemFont, \"Trebuchet MS\", Roboto, Ubuntu, sans-serif';"
        "return Math.max(...arguments[0].map((t) => c.measureText(t).width));", ticks)
    axis = shot.crop((int(chart_box[0]), int(chart_box[3] - axis_height + 4), int(chart_box[0] + width), int(chart_box[3])))
    dark = [any(max(axis.getpixel((x, y))) < 150 for y in range(axis.height)) for x in range(axis.width)]
    runs, start, gap = [], None, 0
    for x, d in enumerate(dark + [False] * 6):
        if d:
            start = x if start is None else start
            gap = 0
        elif start is not None:
            gap += 1
            if gap >= 6:
                runs.append((start, x - gap + 1))
                start = None
    if len(runs) < 4:
        problems.append("%s's time axis shows %d labels" % (what, len(runs)))
    for a, b in runs:
        if b - a > widest + 3:
            problems.append("time labels overlap on %s: text %d pixels wide at x %d, the widest label %d"
                            % (what, b - a, a, widest))
            break
    return len(runs), widest


def check_minutes(driver, hostsim, work, library, problems):
    prices = os.path.join(work, "minutes-3000.csv")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "minute_prices.py"), "3000", prices], check=True)
    page = os.path.join(work, library + "-minutes.html")
    out = os.path.join(work, library + "-minutes.csv")
    subprocess.run([hostsim, library, "--prices", prices, "--chart", page, "--out", out], check=True)
    drawing_of, calc = description(hostsim, library)
    run = Run(out, drawing_of, calc)

    drawn = load(driver, page)
    if not re.fullmatch(r"-?\d+\.\d{5}", drawn["priceText"]):
        problems.append("the price axis shows %s for a currency pair's prices of 5 decimals" % drawn["priceText"])

    shot = screenshot(driver, os.path.join(work, library + "-minutes.png"))
    check_pane_titles(driver, shot, drawn, problems)
    labels, widest = check_time_axis(driver, shot, "the minute chart", problems)

    # The same bars with dates the chart does not read as dates: the axis
    # shows each bar's fields, spaced for the longest.
    other = os.path.join(work, "minutes-3000-us-dates.csv")
    with open(prices) as f, open(other + ".partial%d" % os.getpid(), "w") as g:
        g.write(f.readline())
        for line in f:
            g.write("%s/%s/%s%s" % (line[5:7], line[8:10], line[0:4], line[10:]))
    os.replace(other + ".partial%d" % os.getpid(), other)
    other_page = os.path.join(work, library + "-minutes-us-dates.html")
    subprocess.run([hostsim, library, "--prices", other, "--chart", other_page], check=True)
    load(driver, other_page)
    check_time_axis(driver, screenshot(driver, os.path.join(work, library + "-minutes-us-dates.png")),
                    "the minute chart with dates as month/day/year", problems)
    load(driver, page)

    # The warm-up: the first bars in view, nothing of a series left of the
    # first bar it is drawn at, something right of it.
    driver.execute_script("window.chartView.show(-2, 120);")
    frames(driver)
    shot = screenshot(driver, os.path.join(work, library + "-warm-up.png"))
    boxes = pane_boxes(driver)
    series = drawn["seriesColours"]
    warm_ups = 0
    for k, line in enumerate(series):
        title, pane, colour = line["title"], line["pane"], rgb(line["colour"])
        if title not in run.header or line["type"] == "path":
            continue
        c = run.header.index(title)
        start = run.first_drawn(c)
        mine = [r[c] for r in run.rows[:start + 120]]
        if start >= 120 or start < 3 or any(l["pane"] == pane and l["title"] in run.header and
                                            [r[run.header.index(l["title"])] for r in run.rows[:start + 120]] == mine
                                            for l in series[k + 1:]):
            continue
        # A band's columns take their colours from the codes: anything but background counts.
        seen = (lambda p: max(p) < 225 or min(p) < 200) if line["type"] == "band" else (lambda p: near(p, colour, 24))
        x = driver.execute_script("return window.chartView.x(arguments[0]);", start)
        box = boxes[pane]
        warm_ups += 1
        # Left out: the pane's title at its top, the charting library's logo
        # at the bottom left of the last pane.
        left = [p for p in pixels(shot, (box[0] + 45, box[1] + 24, x - 4, box[3])) if seen(p)]
        left += [p for p in pixels(shot, (box[0], box[1] + 24, min(box[0] + 45, x - 4), box[3] - 40)) if seen(p)]
        right = [p for p in pixels(shot, (x + 4, box[1], box[2], box[3])) if seen(p)]
        if len(left) > 3:
            problems.append("%s is drawn in the warm-up (%d pixels of its colour before bar %d)" % (title, len(left), start + 1))
        if not right and any(number(r[c]) not in (0, -42) for r in run.rows[start:start + 100]):
            problems.append("%s is not drawn after its warm-up" % title)
    return "minute chart of %d bars: prices %s, %d time labels (widest %.0f px), %d series seen to start after their warm-up" % (
        len(run.rows), drawn["priceText"], labels, widest, warm_ups)


def main():
    hostsim, work, library, sample = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    driver = chromium()
    problems = []
    try:
        daily = check_sample(driver, hostsim, work, library, sample, problems)
        minutes = check_minutes(driver, hostsim, work, library, problems)
    finally:
        driver.quit()
    if problems:
        fail("%s: %s" % (library, "; ".join(problems)))
    print("%s: %s; %s" % (library, daily, minutes))


if __name__ == "__main__":
    main()
