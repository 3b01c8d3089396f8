#!/usr/bin/python3
"""The README's speed tables, from one run of the benchmark.

    bench/speed_table.py build/bin/suite_bench [--out run.json]

runs suite_bench once over the benchmarks the tables read (every library
against its floor, streaming against the whole-series entry, the simple
libraries on the stress and real series) and prints the tables in Markdown,
ns per bar. With --from run.json it formats an earlier run's output instead.
"""
import argparse
import json
import re
import subprocess
import sys
import tempfile

SIMPLE = ["Dunra", "Fenco", "Gavri", "Yolta_3x5", "Yolta_8x10", "Ebrin_3x5", "Ebrin_8x10"]
SHAPES = ["walk/300000", "flatStretches/300000", "alternating/300000", "aapl/753"]
FILTER = ("Floor/set:./series:.|WholeSeries_(zorvi|merta|talvo)/|"
          "^(FencoPlain|" + "|".join(SIMPLE) + ")/(" + "|".join(SHAPES) + ")$")
SERIES = ["walk", "aapl", "coke", "googl", "tsla", "yhoo"]
SETS = {"zorvi": ["5-30", "10-100"], "merta": ["5-30", "10-100"], "talvo": ["2x5x3", "3x10x8"]}


def run(bench, out):
    subprocess.run([bench, "--benchmark_filter=" + FILTER, "--benchmark_out=" + out,
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        return json.load(f)


def floor_table(rows):
    found = {}
    for b in rows:
        m = re.match(r"BM_(\w+)Floor/set:(\d)/series:(\d)", b["name"])
        if m:
            found[(m[1].lower(), int(m[2]), int(m[3]))] = b
    lines = ["| library | set | walk: library | floor | ratio | real series: ratio (lowest to highest) |",
             "|---|---|---:|---:|---:|---:|"]
    for lib, sets in SETS.items():
        for s, name in enumerate(sets):
            walk = found.get((lib, s, 0))
            real = [found[(lib, s, k)]["ratio"] for k in range(1, len(SERIES)) if (lib, s, k) in found]
            if walk is None or not real:
                sys.exit(f"speed_table: the run has no floor figures of {lib} {name}")
            lines.append(f"| `{lib}` | {name} | {walk['library_ns']:.1f} | {walk['floor_ns']:.1f} | "
                         f"{walk['ratio']:.2f} | {min(real):.2f} to {max(real):.2f} |")
    return lines


def whole_table(rows):
    found = {}
    for b in rows:
        m = re.match(r"WholeSeries_(\w+)/set:(\d)/real:(\d)/threads:(\d+)", b["name"])
        if m:
            found[(m[1], int(m[2]), int(m[3]), int(m[4]))] = b
    lines = ["| library | set | series | streaming | whole series, 1 thread | speed-up | "
             "whole series, threads it chooses | speed-up |", "|---|---|---|---:|---:|---:|---:|---:|"]
    for lib, sets in SETS.items():
        for s, name in enumerate(sets):
            for real, series in enumerate(["walk", "real"]):
                one, chosen = found.get((lib, s, real, 1)), found.get((lib, s, real, 0))
                if one is None or chosen is None:
                    sys.exit(f"speed_table: the run has no whole-series figures of {lib} {name} {series}")
                lines.append(f"| `{lib}` | {name} | {series} | {one['streaming_ns']:.1f} | {one['whole_ns']:.1f} | "
                             f"{one['speedup']:.2f} | {chosen['whole_ns']:.1f} | {chosen['speedup']:.2f} |")
    return lines


def simple_table(rows):
    unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    ns = {b["name"]: b["real_time"] * unit[b["time_unit"]] / int(b["name"].rsplit("/", 1)[1])
          for b in rows if re.match(r"^[A-Z]\w*/\w+/\d+$", b["name"])}
    size = {b["name"]: b.get("bytes_per_bar", 0.0) for b in rows}
    lines = ["| library | walk | floor | x floor | worst shape against walk | aapl x floor | bytes per bar |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    for lib in SIMPLE:
        need = [f"{lib}/{s}" for s in SHAPES] + [f"FencoPlain/{s}" for s in SHAPES]
        missing = [n for n in need if n not in ns]
        if missing:
            sys.exit(f"speed_table: the run has no figures of {', '.join(missing)}")
        walk, flat, alternating, aapl = (ns[f"{lib}/{s}"] for s in SHAPES)
        floor_walk, floor_aapl = ns["FencoPlain/" + SHAPES[0]], ns["FencoPlain/" + SHAPES[3]]
        base, _, lengths = lib.partition("_")
        name = f"`{base.lower()}`" + (" " + lengths.replace("x", " x ") if lengths else "")
        lines.append(f"| {name} | {walk:.1f} | {floor_walk:.1f} | "
                     f"{walk / floor_walk:.2f} | {max(flat, alternating) / walk:.2f} | {aapl / floor_aapl:.2f} | "
                     f"{size[f'{lib}/{SHAPES[0]}']:.1f} |")
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("bench", nargs="?", help="the suite_bench program")
    ap.add_argument("--out", help="where to keep the run's JSON output")
    ap.add_argument("--from", dest="source", help="format this earlier run's JSON output instead of running")
    args = ap.parse_args()
    if args.source:
        with open(args.source) as f:
            data = json.load(f)
    elif args.bench:
        data = run(args.bench, args.out or tempfile.mkstemp(suffix=".json")[1])
    else:
        ap.error("give the suite_bench program or --from")
    rows = data["benchmarks"]
    for title, table in [("Against the floor kernels (ns per bar)", floor_table),
                         ("Streaming against the whole-series entry (ns per bar)", whole_table),
                         ("The simple libraries against the floor loop (ns per bar)", simple_table)]:
        print(f"{title}:\n")
        print("\n".join(table(rows)))
        print()


if __name__ == "__main__":
    main()
