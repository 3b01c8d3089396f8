#!/usr/bin/env bash
# check_detects_faults.sh <check_release.py> <shipped-x86-64-dll> <version> <work-dir>
# The release check fails on what it is there to catch: a DLL linked with
# its symbols and debug sections and without a version resource, a shipped
# DLL whose version is not the suite's, and a DLL of the other target.
set -euo pipefail
check=$1 shipped=$2 version=$3 work=$4
mkdir -p "$work"
cd "$work"
printf 'extern "C" int probe(int x) { return x + 1; }\n' >probe.cpp
x86_64-w64-mingw32-g++-win32 -shared -g -O0 probe.cpp -o probe.dll

failed=0
# expect FILE MACHINE VERSION MESSAGE...: the check fails on FILE and reports every MESSAGE.
expect() {
  local file=$1 machine=$2 v=$3 out message
  shift 3
  if out=$(/usr/bin/python3 "$check" pe --version "$v" --machine "$machine" "$file"); then
    echo "FAIL: the check passed $file (machine $machine, version $v)"; failed=1; return
  fi
  for message in "$@"; do
    [[ $out == *"$message"* ]] || { echo "FAIL: checking $file did not report '$message':"; echo "$out"; failed=1; }
  done
}
expect probe.dll x86-64 "$version" "keeps a symbol table" "keeps the section /" "has no version resource"
expect "$shipped" x86-64 "$version.1" "FileVersion is '$version', not '$version.1'" "fixed file version"
expect "$shipped" x86 "$version" "not x86"
[ $failed -eq 0 ] && echo "the release check reports debug sections, symbols, a missing or wrong version resource and the wrong target"
exit $failed
