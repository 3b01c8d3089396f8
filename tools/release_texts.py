#!/usr/bin/python3
"""The texts a release archive carries, generated from where each fact lives.

  release_texts.py exports --source DIR --description JSON --libraries FILE --title TEXT --out FILE
      The reference of every export of the libraries named in FILE (one per
      line): each export's declaration (names, argument and result types,
      INIT's boolean slots, defaults and parameter meanings from the host
      description JSON of `hostsim --describe --json`, which the library's
      export table gives), what it returns (for INIT, DATA and CALC
      the README's library reference; for a getter the meaning the host
      description gives it, with whether it is a flag reading only 0 or 1)
      and, for a getter, what it returns for an unknown identifier (the host
      description).

  release_texts.py readme --source DIR --section HEADING... --out FILE
      The README's sections of those headings, verbatim.

A library the description does not describe, a getter without a meaning, or a
section or result the README does not give stops with a message naming the
file, and nothing is written.
"""
import argparse
import json
import os
import sys
import tempfile
import textwrap

from markdown_it import MarkdownIt


class Refused(Exception):
    pass


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        raise Refused(f"{path}: {e.strerror}")


def declarations(d):
    """name -> (result type, [(argument type, argument name)]) of every export of
    a library's description, in export order."""
    found = {}
    init = d["init"]
    args = [(p["type"], p["name"]) for p in init["params"]]
    args.insert(init["idArgument"], ("int32", "id"))
    found[init["export"]] = ("int32", args)
    found[d["data"]["export"]] = ("int32", [("float32", p) for p in d["data"]["prices"]] +
                                  [("int32", "bar"), ("int32", "id")])
    found[d["calc"]["export"]] = ("int32", [("int32", "bar"), ("int32", "id")])
    types = {"bar": "int32", "multiplier": "float32", "id": "int32"}
    for g in d["getters"]:
        found[g["export"]] = (g["result"], [(types[a], a) for a in g["args"]])
    return found


def plain(inline):
    """The text of an inline token, code spans without their backticks."""
    out = []
    for child in inline.children or []:
        if child.type in ("softbreak", "hardbreak"):
            out.append(" ")
        elif child.type in ("text", "code_inline"):
            out.append(child.content)
    return "".join(out).strip()


class Readme:
    def __init__(self, path):
        self.path = path
        self.text = read(path)
        self.lines = self.text.splitlines(keepends=True)
        self.tokens = MarkdownIt("commonmark").enable("table").parse(self.text)

    def _headings(self):
        for i, t in enumerate(self.tokens):
            if t.type == "heading_open":
                yield i, int(t.tag[1]), plain(self.tokens[i + 1]), t.map[0]

    def section_lines(self, heading):
        """The lines of the section under that heading, the heading included."""
        heads = list(self._headings())
        for k, (_, level, title, start) in enumerate(heads):
            if title == heading:
                end = next((s for _, lv, _, s in heads[k + 1:] if lv <= level), len(self.lines))
                return "".join(self.lines[start:end]).rstrip("\n") + "\n"
        raise Refused(f"{self.path}: no section '{heading}'")

    def library_tokens(self, library):
        """The tokens of the library's reference section (heading '<library>: ...')."""
        heads = list(self._headings())
        for k, (i, level, title, _) in enumerate(heads):
            if title.startswith(library + ":"):
                end = next((j for j, lv, _, _ in heads[k + 1:] if lv <= level), len(self.tokens))
                return self.tokens[i:end]
        raise Refused(f"{self.path}: no section '### {library}: ...' in the library reference")

    def intro(self, heading):
        """The paragraphs under a heading before its first subsection, as plain text."""
        heads = list(self._headings())
        for k, (i, _, title, _) in enumerate(heads):
            if title == heading:
                end = heads[k + 1][0] if k + 1 < len(heads) else len(self.tokens)
                return [plain(t) for t in self.tokens[i + 2:end] if t.type == "inline"]
        raise Refused(f"{self.path}: no section '{heading}'")


def table_results(tokens):
    """export name -> (the heading of the table's last column, the row's cell under it), for every row of
    the section's tables whose first cell names exports."""
    results = {}
    row = None
    heading = None
    for t in tokens:
        if t.type == "tr_open":
            row = []
        elif t.type == "inline" and row is not None:
            row.append(t)
        elif t.type == "tr_close":
            if heading is None:
                heading = plain(row[-1])
            elif len(row) >= 3:
                cell = plain(row[-1])
                # A row that gives its own unknown-identifier result overrides the column's.
                label = "Result" if "unknown id" in cell else heading
                for name in [c.content for c in row[0].children or [] if c.type == "code_inline"]:
                    results[name] = (label, cell)
            row = None
        elif t.type == "table_close":
            heading = None
    return results


def init_result(tokens, init):
    for t in tokens:
        if t.type == "inline" and t.content.startswith(f"`{init}(") and "→" in t.content:
            return plain(t).split("→", 1)[1].strip()
    return None


def wrap(text, indent):
    return textwrap.fill(text, width=78, initial_indent=indent, subsequent_indent=indent + "  ",
                         break_on_hyphens=False)


def signature(name, result, args):
    return f"{result} {name}(" + ", ".join(f"{t} {n}" for t, n in args) + ")"


def library_reference(readme, d, description_path):
    lib = d["name"]
    declared = declarations(d)
    described = list(declared)
    tokens = readme.library_tokens(lib)
    results = table_results(tokens)
    getters = {g["export"]: g for g in d["getters"]}
    out = [lib, "=" * len(lib), ""]
    for name in described:
        result, args = declared[name]
        if name == d["init"]["export"]:
            label, returns = "Result", init_result(tokens, name)
            if returns is None:
                raise Refused(f"{readme.path}: the {lib} section gives no '`{name}(...)` → result' line")
        elif name in getters:
            returns = getters[name].get("meaning", "").strip()
            if not returns:
                raise Refused(f"{description_path}: {name} of {lib} has no meaning")
            label = "Result (0 or 1)" if getters[name].get("boolean") else "Result"
        else:
            if name not in results:
                raise Refused(f"{readme.path}: the {lib} section's export tables have no row for {name}")
            label, returns = results[name]
        out.append(signature(name, result, args))
        out.append(wrap(f"{label}: {returns}", "    "))
        if name in getters:
            out.append(f"    Unknown id: {getters[name]['noInstance']}")
        if name == d["init"]["export"]:
            for p in d["init"]["params"]:
                out.append(wrap(f"{p['name']} (default {p['defaultText']}): {p['meaning']}", "    "))
        out.append("")
    return out


def exports_text(args):
    readme = Readme(os.path.join(args.source, "README.md"))
    try:
        description = json.loads(read(args.description))
    except json.JSONDecodeError as e:
        raise Refused(f"{args.description}:{e.lineno}:{e.colno}: {e.msg}")
    by_name = {d["name"]: d for d in description["libraries"]}
    libraries = [line.strip() for line in read(args.libraries).splitlines() if line.strip()]
    if not libraries:
        raise Refused(f"{args.libraries}: names no library")
    out = [args.title, "=" * len(args.title), ""]
    out += [textwrap.fill(p, width=78, break_on_hyphens=False) + "\n" for p in readme.intro("Library reference")]
    for lib in libraries:
        if lib not in by_name:
            raise Refused(f"{args.libraries} names {lib}, which {args.description} does not describe")
        out += library_reference(readme, by_name[lib], args.description)
    return "\n".join(out).rstrip("\n") + "\n"


def readme_text(args):
    readme = Readme(os.path.join(args.source, "README.md"))
    return "\n".join(readme.section_lines(h) for h in args.section)


def write(path, text):
    """Written beside the target and renamed into place: a failure leaves no half-written file."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, side = tempfile.mkstemp(dir=folder, prefix=".partial-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\r\n") as f:
            f.write(text)
        os.replace(side, path)
    except BaseException:
        os.unlink(side)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    e = sub.add_parser("exports")
    e.add_argument("--source", required=True)
    e.add_argument("--description", required=True)
    e.add_argument("--libraries", required=True)
    e.add_argument("--title", required=True)
    e.add_argument("--out", required=True)
    r = sub.add_parser("readme")
    r.add_argument("--source", required=True)
    r.add_argument("--section", required=True, action="append")
    r.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        write(args.out, exports_text(args) if args.what == "exports" else readme_text(args))
    except Refused as e:
        print(f"release_texts.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
