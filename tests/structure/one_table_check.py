#!/usr/bin/python3
"""The one-table check: every getter is named in one hand-written file.

  one_table_check.py --source DIR (--hostsim PATH | --description JSON) [--part getters|oscillator|all]

Takes every export of every library from the host description (`hostsim
--describe --json`, which the export tables give) and lists, for each, the
hand-written files that contain its name: the files of the source tree (those
git tracks or would track, when it is a git work tree), without tests/, fixture folders, build
trees and documents (*.md, reported apart: the README documents the exports).
The `getters` part fails when a getter's name is in more than one of them, or
in none (a name the table does not spell out whole). The `oscillator` part
fails when a file in oscillator/ has more than 400 lines. Prints the counts
and every finding; exits 1 when a part it runs fails.
"""
import argparse
import json
import os
import re
import subprocess
import sys

OSCILLATOR_LINES = 400
SKIPPED_FOLDERS = {"tests", "fixtures", "node_modules"}


def tracked_files(source):
    """The files git tracks or would track (not ignored) when source is the top of a git work tree."""
    try:
        top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True,
                             check=True, text=True).stdout.strip()
        if os.path.realpath(top) != os.path.realpath(source):
            return None
        out = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return sorted(set(p for p in out.decode("utf-8").split("\0") if p))


def walked_files(source):
    found = []
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = [s for s in subfolders if not s.startswith(".") and s not in SKIPPED_FOLDERS
                         and not os.path.exists(os.path.join(folder, s, "CMakeCache.txt"))]
        found += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    return found


def hand_written(source):
    """(source files, documents): relative paths of the text files outside tests and fixtures."""
    paths = tracked_files(source)
    if paths is None:
        paths = walked_files(source)
    code, documents = {}, {}
    for path in sorted(paths):
        parts = path.split("/")
        if any(p in SKIPPED_FOLDERS or p.startswith(".") for p in parts[:-1]):
            continue
        try:
            with open(os.path.join(source, path), encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError):
            continue  # not a text file (or gone from the work tree)
        (documents if path.endswith(".md") else code)[path] = text
    return code, documents


def description(args):
    if args.description:
        where = args.description
        with open(where, encoding="utf-8") as f:
            text = f.read()
    else:
        where = f"{args.hostsim} --describe --json"
        run = subprocess.run([args.hostsim, "--describe", "--json"], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"one_table_check: {where} failed: {run.stderr.strip()}")
        text = run.stdout
    try:
        return json.loads(text)["libraries"]
    except (json.JSONDecodeError, KeyError) as e:
        sys.exit(f"one_table_check: {where}: not a host description: {e}")


def containing(name, files):
    word = re.compile(r"\b" + re.escape(name) + r"\b")
    return [path for path, text in files.items() if word.search(text)]


def check_getters(libraries, code, documents):
    getters = [g["export"] for d in libraries for g in d["getters"]]
    others = [d[k]["export"] for d in libraries for k in ("init", "data", "calc")]
    lines, repeated, missing = [], 0, 0
    for name in getters:
        files = containing(name, code)
        if len(files) > 1:
            repeated += 1
            mark = "  REPEATED"
        elif not files:
            missing += 1
            mark = "  IN NO HAND-WRITTEN FILE"
        else:
            mark = ""
        lines.append(f"  {name}: {', '.join(files) or '-'}{mark}")
    in_documents = sum(1 for name in getters if containing(name, documents))
    protocol = sum(1 for name in others if len(containing(name, code)) > 1)
    print(f"getters: {len(getters)} of {len(libraries)} libraries in {len(code)} hand-written files; "
          f"{repeated} in more than one, {missing} in none")
    print(f"  (INIT, DATA and CALC: {protocol} of {len(others)} in more than one file, allowed; "
          f"documents name {in_documents} getters, not counted)")
    print("\n".join(lines))
    return repeated == 0 and missing == 0


def check_oscillator(source, code):
    files = {p: t for p, t in code.items() if p.startswith("oscillator/")}
    over = {p: t.count("\n") for p, t in files.items() if t.count("\n") > OSCILLATOR_LINES}
    print(f"oscillator/: {len(files)} files, {len(over)} over {OSCILLATOR_LINES} lines")
    for path, count in sorted(over.items()):
        print(f"  {path}: {count} lines  OVER {OSCILLATOR_LINES}")
    return not over


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    where = p.add_mutually_exclusive_group(required=True)
    where.add_argument("--hostsim")
    where.add_argument("--description")
    p.add_argument("--part", choices=("getters", "oscillator", "all"), default="all")
    args = p.parse_args()
    code, documents = hand_written(args.source)
    ok = True
    if args.part in ("getters", "all"):
        ok &= check_getters(description(args), code, documents)
    if args.part in ("oscillator", "all"):
        ok &= check_oscillator(args.source, code)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
