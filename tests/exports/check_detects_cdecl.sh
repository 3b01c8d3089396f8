#!/usr/bin/env bash
# check_detects_cdecl.sh <check_exports.sh> <work-dir>
# The 32-bit calling-convention check must tell the conventions apart on
# stripped DLLs: a DLL whose export is __stdcall passes, the same DLL built
# with the export __cdecl (the caller pops the arguments) fails.
set -euo pipefail
check=$1 work=$2
cxx=$(command -v i686-w64-mingw32-g++-win32 || true)
[ -n "$cxx" ] || { echo "i686-w64-mingw32-g++-win32 not found: install g++-mingw-w64-i686"; exit 1; }
mkdir -p "$work"
cd "$work"
printf 'Probe_CALC\n' >exports.txt
printf 'LIBRARY probe.dll\nEXPORTS\n  Probe_CALC\n' >probe.def
for convention in __stdcall __cdecl; do
  printf 'extern "C" int %s Probe_CALC(int bar, int id) { return bar > id ? bar - id : id * 3 + bar; }\n' \
    "$convention" >probe.cpp
  "$cxx" -O2 -shared -s -static-libgcc -Wl,--enable-stdcall-fixup -o "probe$convention.dll" probe.cpp probe.def
done
"$check" exports.txt probe__stdcall.dll
if "$check" exports.txt probe__cdecl.dll; then
  echo "a __cdecl export passed the __stdcall check"
  exit 1
fi
echo "the check tells __stdcall from __cdecl"
