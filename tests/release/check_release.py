#!/usr/bin/python3
"""Checks the release archives scripts/package.sh wrote, or single Windows files.

  check_release.py archives --dist DIR --version V --source DIR --build DIR TARGET=LIB,LIB... ...
      For each target (x86-64, x86): dist/indicator-suite-V-windows-TARGET.zip
      holds one folder of its name with exactly the DLLs of those libraries,
      hostsim.exe, EXPORTS.txt, README.txt, THIRD-PARTY-LICENSES.txt, SHA256SUMS (and LICENSE when the
      source has one); every DLL and hostsim.exe passes the checks of `pe`;
      SHA256SUMS lists every other file with its sum; EXPORTS.txt declares
      every export the build took from each library's export table
      (BUILD/<library>/exports.txt) and names no library the
      archive lacks. dist/SHA256SUMS lists both archives with their sums.

  check_release.py pe --version V --machine TARGET FILE...
      Each file is a PE image for that target without a symbol table or
      debug sections, with a version resource naming the product, the file
      (its description and original file name) and version V.

Prints every fault found and exits 1 if there was one.
"""
import argparse
import hashlib
import os
import re
import sys
import zipfile

import pefile

MACHINES = {"x86-64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
            "x86": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]}
PRODUCT = "Indicator library suite"


def version_numbers(version):
    parts = [int(p) for p in version.split(".")]
    return (parts + [0, 0, 0, 0])[:4]


def check_pe(name, base, data, version, machine):
    """The faults of one PE image, shipped as the file <base>, as messages naming it <name>."""
    faults = []
    try:
        pe = pefile.PE(data=data)
    except pefile.PEFormatError as e:
        return [f"{name}: not a PE image ({e})"]
    if pe.FILE_HEADER.Machine != MACHINES[machine]:
        faults.append(f"{name}: machine {pe.FILE_HEADER.Machine:#x}, not {machine}")
    if pe.FILE_HEADER.PointerToSymbolTable or pe.FILE_HEADER.NumberOfSymbols:
        faults.append(f"{name}: keeps a symbol table ({pe.FILE_HEADER.NumberOfSymbols} symbols)")
    # A section name of the form /N is an offset into the symbol string table:
    # only the debug sections, whose names are longer than eight bytes, take one.
    for s in pe.sections:
        section = s.Name.rstrip(b"\0").decode("latin-1")
        if section.startswith(".debug") or re.fullmatch(r"/\d+", section):
            faults.append(f"{name}: keeps the section {section}")
    strings = {}
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not strings or not fixed:
        return faults + [f"{name}: has no version resource"]
    expected = {"ProductName": PRODUCT, "FileVersion": version, "ProductVersion": version, "OriginalFilename": base}
    for key, value in expected.items():
        if strings.get(key) != value:
            faults.append(f"{name}: version resource {key} is {strings.get(key)!r}, not {value!r}")
    if not strings.get("FileDescription"):
        faults.append(f"{name}: version resource has no FileDescription")
    a, b, c, d = version_numbers(version)
    f = fixed[0]
    for what, ms, ls in (("file", f.FileVersionMS, f.FileVersionLS), ("product", f.ProductVersionMS, f.ProductVersionLS)):
        if (ms, ls) != ((a << 16) | b, (c << 16) | d):
            faults.append(f"{name}: fixed {what} version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}, "
                          f"not {a}.{b}.{c}.{d}")
    return faults


def sums(text, where):
    """name -> sum of a sha256sum listing."""
    listed = {}
    for number, line in enumerate(text.splitlines(), 1):
        m = re.fullmatch(r"([0-9a-f]{64}) [ *](.+)", line)
        if not m:
            raise ValueError(f"{where}:{number}: not a sha256sum line: {line!r}")
        listed[m.group(2)] = m.group(1)
    return listed


def export_names(build, library):
    with open(os.path.join(build, library, "exports.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if re.search(r"[A-Za-z_]", line)]


def check_archive(path, folder, libraries, all_libraries, args):
    faults = []
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        files = {n[len(folder) + 1:]: n for n in names if n.startswith(folder + "/")}
        for n in names:
            if not n.startswith(folder + "/") or "/" in n[len(folder) + 1:]:
                faults.append(f"{path}: {n} lies outside the folder {folder}/")
        expected = {f"{lib}.dll" for lib in libraries} | {"hostsim.exe", "EXPORTS.txt", "README.txt", "THIRD-PARTY-LICENSES.txt", "SHA256SUMS"}
        if os.path.exists(os.path.join(args.source, "LICENSE")):
            expected.add("LICENSE")
        for missing in sorted(expected - files.keys()):
            faults.append(f"{path}: {folder}/{missing} is missing")
        for extra in sorted(files.keys() - expected):
            faults.append(f"{path}: {folder}/{extra} should not be there")
        data = {f: z.read(n) for f, n in files.items()}
    machine = args.machine
    for f in sorted(data):
        if f.endswith((".dll", ".exe")):
            faults += check_pe(f"{path}: {f}", f, data[f], args.version, machine)
    if "SHA256SUMS" in data:
        try:
            listed = sums(data["SHA256SUMS"].decode(), f"{path}: SHA256SUMS")
        except ValueError as e:
            listed = {}
            faults.append(str(e))
        if set(listed) != set(data) - {"SHA256SUMS"}:
            faults.append(f"{path}: SHA256SUMS lists {sorted(listed)}, the folder holds {sorted(set(data) - {'SHA256SUMS'})}")
        for f, digest in listed.items():
            if f in data and hashlib.sha256(data[f]).hexdigest() != digest:
                faults.append(f"{path}: {f} does not match its line of SHA256SUMS")
    if "EXPORTS.txt" in data:
        reference = data["EXPORTS.txt"].decode("utf-8")
        declared = set(re.findall(r"^\w+ (\w+)\(", reference, re.M))
        for lib in all_libraries:
            for export in export_names(args.build, lib):
                if lib in libraries and export not in declared:
                    faults.append(f"{path}: EXPORTS.txt does not declare {export}")
                if lib not in libraries and export in reference:
                    faults.append(f"{path}: EXPORTS.txt names {export}, whose library the archive lacks")
    return faults


def archives(args):
    faults = []
    targets = {}
    for entry in args.targets:
        target, _, libs = entry.partition("=")
        if target not in MACHINES or not libs:
            sys.exit(f"check_release.py: bad target '{entry}' (TARGET=LIB,LIB... with TARGET one of {', '.join(MACHINES)})")
        targets[target] = libs.split(",")
    all_libraries = sorted({lib for libs in targets.values() for lib in libs})
    zips = {}
    for target, libraries in targets.items():
        folder = f"indicator-suite-{args.version}-windows-{target}"
        path = os.path.join(args.dist, folder + ".zip")
        if not os.path.isfile(path):
            faults.append(f"{path} is missing")
            continue
        with open(path, "rb") as f:
            zips[os.path.basename(path)] = hashlib.sha256(f.read()).hexdigest()
        args.machine = target
        faults += check_archive(path, folder, libraries, all_libraries, args)
        print(f"{path}: {len(libraries)} libraries checked")
    listing = os.path.join(args.dist, "SHA256SUMS")
    try:
        with open(listing, encoding="utf-8") as f:
            listed = sums(f.read(), listing)
        if listed != zips:
            faults.append(f"{listing} lists {listed}, the archives are {zips}")
    except (OSError, ValueError) as e:
        faults.append(str(e))
    return faults


def pe_files(args):
    faults = []
    for path in args.files:
        with open(path, "rb") as f:
            faults += check_pe(path, os.path.basename(path), f.read(), args.version, args.machine)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    a = sub.add_parser("archives")
    a.add_argument("--dist", required=True)
    a.add_argument("--version", required=True)
    a.add_argument("--source", required=True)
    a.add_argument("--build", required=True)
    a.add_argument("targets", nargs="+")
    p = sub.add_parser("pe")
    p.add_argument("--version", required=True)
    p.add_argument("--machine", required=True, choices=sorted(MACHINES))
    p.add_argument("files", nargs="+")
    args = parser.parse_args()
    faults = archives(args) if args.what == "archives" else pe_files(args)
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
