#!/usr/bin/env bash
# identity.sh <native-bin> <win64-bin> <win32-bin> <price-file> <work-dir> <library>=<builds>...
# Writes every library's chart page of the price file natively, as the
# Windows x86-64 build under 64-bit Wine and (builds all) as the Windows x86
# build under 32-bit Wine: the pages must be byte-identical, so the chart a
# trader opens is the same whichever build wrote it.
set -uo pipefail
native=$1 win64=$2 win32=$3 prices=$4 work=$5
shift 5

wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
wine32=$( { [ -x /usr/lib/wine/wine ] && echo /usr/lib/wine/wine; } || true)
[ -n "$wine64" ] || { echo "64-bit Wine not found: install the Debian packages wine and wine64"; exit 1; }
[ -n "$wine32" ] || { echo "32-bit Wine not found: run dpkg --add-architecture i386, apt-get update, then install wine32:i386"; exit 1; }

mkdir -p "$work"
cp "$prices" "$work/prices.csv"
cd "$work" || exit 1
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$wine64" wineboot --init >/dev/null 2>&1

failed=0
for entry in "$@"; do
  lib=${entry%%=*} builds=${entry#*=}
  rm -f "$lib".*.html
  "$native/hostsim" "$lib" --prices prices.csv --chart "$lib.linux.html" || { echo "FAIL $lib: native run"; failed=1; continue; }
  "$wine64" "$win64/hostsim.exe" "$lib" --prices prices.csv --chart "$lib.win64.html" </dev/null
  cmp -s "$lib.linux.html" "$lib.win64.html" || { echo "FAIL $lib: the Windows x86-64 chart differs from Linux"; failed=1; }
  if [ "$builds" = all ]; then
    "$wine32" "$win32/hostsim.exe" "$lib" --prices prices.csv --chart "$lib.win32.html" </dev/null
    cmp -s "$lib.linux.html" "$lib.win32.html" || { echo "FAIL $lib: the Windows x86 chart differs from Linux"; failed=1; }
  fi
  echo "$lib ($builds builds): $(wc -c < "$lib.linux.html") bytes"
done
[ $# -gt 0 ] || { echo "no libraries given"; exit 1; }
exit $failed
