#!/usr/bin/env bash
# identity.sh <native-bin> <win64-bin> <win32-bin> <runs-file> <price-file> <work-dir> <library>=<builds>...
# Runs the host simulator over the price file natively, as the Windows x86-64
# build under 64-bit Wine and (where the library has one) as the Windows x86
# build under 32-bit Wine, and the outputs, the CSV and the chart page, must
# be byte-identical: once for every library given (builds all or x64) with
# its default parameters, then for every line of the runs file. A run whose
# arguments begin with --prices FILE reads that file (a path from the tests/
# folder) instead of the price file. Last, both Windows builds must write
# through a symbolic link to its target and through NUL, as the Linux build
# does through a link and a device.
set -uo pipefail
native=$1 win64=$2 win32=$3 runs=$4 prices=$5 work=$6
shift 6

wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
wine32=$( { [ -x /usr/lib/wine/wine ] && echo /usr/lib/wine/wine; } || true)
[ -n "$wine64" ] || { echo "64-bit Wine not found: install the Debian packages wine and wine64"; exit 1; }
[ -n "$wine32" ] || { echo "32-bit Wine not found: run dpkg --add-architecture i386, apt-get update, then install wine32:i386"; exit 1; }

tests=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
cp "$prices" "$work/prices.csv"
cd "$work" || exit 1
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$wine64" wineboot --init >/dev/null 2>&1

failed=0 count=0
# same TAG BUILD NAME: the build's CSV and chart page equal the Linux ones.
same() {
  local kind
  for kind in csv html; do
    cmp -s "$1.linux.$kind" "$1.$2.$kind" || { echo "FAIL $1 ($args): the $3 $kind output differs from Linux"; failed=1; }
  done
}
while read -r lib builds args; do
  case "$lib" in ''|'#'*) continue ;; esac
  count=$((count + 1))
  tag="run$count-$lib"
  # Every output path holds a stale file first: no output of an earlier
  # test run is compared, and every build replaces an existing file (the
  # Windows builds through their own rename).
  for f in "$tag".{linux,win64,win32}.{csv,html}; do echo stale >"$f"; done
  input=prices.csv
  if [ "${args%% *}" = --prices ]; then
    read -r _ file args <<< "$args"
    input="$tag.prices.csv"
    cp "$tests/$file" "$input" || { echo "FAIL $tag: no price file $tests/$file"; failed=1; continue; }
  fi
  # shellcheck disable=SC2086
  "$native/hostsim" "$lib" --prices "$input" --out "$tag.linux.csv" --chart "$tag.linux.html" $args ||
    { echo "FAIL $tag: native run"; failed=1; continue; }
  # shellcheck disable=SC2086
  "$wine64" "$win64/hostsim.exe" "$lib" --prices "$input" --out "$tag.win64.csv" --chart "$tag.win64.html" $args </dev/null
  same "$tag" win64 "Windows x86-64"
  if [ "$builds" = all ]; then
    # shellcheck disable=SC2086
    "$wine32" "$win32/hostsim.exe" "$lib" --prices "$input" --out "$tag.win32.csv" --chart "$tag.win32.html" $args </dev/null
    same "$tag" win32 "Windows x86"
  fi
  echo "$tag ($builds builds, ${args:-defaults}): $(($(wc -l < "$tag.linux.csv") - 1)) bars"
done < <(for entry in "$@"; do echo "${entry%%=*} ${entry#*=}"; done; cat "$runs")
[ "$count" -gt 0 ] || { echo "no runs in $runs"; exit 1; }

# The Windows builds' outputs follow a symbolic link to the file it names
# (the link stays) and write through a device (NUL) without making a file.
"$native/hostsim" fenco --prices prices.csv --out links.linux.csv || { echo "FAIL: native run for the links"; failed=1; }
for build in win64 win32; do
  exe=$win64/hostsim.exe runner=$wine64
  [ $build = win32 ] && exe=$win32/hostsim.exe runner=$wine32
  rm -rf "links-$build" && mkdir -p "links-$build/real" && echo stale >"links-$build/real/target.csv"
  ln -s real/target.csv "links-$build/link.csv"
  (cd "links-$build" && "$runner" "$exe" fenco --prices ../prices.csv --out link.csv </dev/null &&
    "$runner" "$exe" fenco --prices ../prices.csv --out NUL </dev/null) ||
    { echo "FAIL $build: a run into a link or NUL"; failed=1; }
  { [ -L "links-$build/link.csv" ] && cmp -s "links-$build/real/target.csv" links.linux.csv; } ||
    { echo "FAIL $build: the link was not followed to its target"; failed=1; }
  [ "$(ls -A "links-$build")" = "$(printf 'link.csv\nreal')" ] ||
    { echo "FAIL $build: files beside the link: $(ls -A "links-$build")"; failed=1; }
done
exit $failed
