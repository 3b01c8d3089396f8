#!/usr/bin/env bash
# identity.sh <x86-64|x86> <native-bin> <windows-bin> <runs-file> <price-file> <work-dir> <library>...
# Runs the host simulator over the price file natively and as the given
# Windows build under the Wine of its width, and the outputs, the CSV and the
# chart page, must be byte-identical: once for every library given with its
# default parameters (the x86 test is given the libraries with an x86
# build), then for every line of the runs file (the x86 test: those whose
# builds are all). A run
# whose arguments begin with --prices FILE reads that file (a path from the
# tests/ folder) instead of the price file. Last, the Windows build must
# write through a symbolic link to its target and through NUL, as the Linux
# build does through a link and a device. On a machine that cannot run
# 32-bit programs the x86 test reports itself skipped.
set -uo pipefail
width=$1 native=$2 windows=$3 runs=$4 prices=$5 work=$6
shift 6

. "$(dirname "$0")/../support/wine.sh"
case "$width" in
  x86-64) wine=$wine64 build=win64 name="Windows x86-64" ;;
  x86) require_x86_programs; wine=$wine32 build=win32 name="Windows x86" ;;
  *) echo "identity.sh: the first argument is x86-64 or x86, not $width"; exit 1 ;;
esac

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
  [ "$width" = x86-64 ] || [ "$builds" = all ] || continue
  count=$((count + 1))
  tag="run$count-$lib"
  # Every output path holds a stale file first: no output of an earlier
  # test run is compared, and every build replaces an existing file (the
  # Windows build through its own rename).
  for f in "$tag".{linux,$build}.{csv,html}; do echo stale >"$f"; done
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
  "$wine" "$windows/hostsim.exe" "$lib" --prices "$input" --out "$tag.$build.csv" --chart "$tag.$build.html" $args </dev/null
  same "$tag" $build "$name"
  echo "$tag ($name, ${args:-defaults}): $(($(wc -l < "$tag.linux.csv") - 1)) bars"
done < <(for lib in "$@"; do echo "$lib all"; done; cat "$runs")
[ "$count" -gt 0 ] || { echo "no runs in $runs"; exit 1; }

# The Windows build's outputs follow a symbolic link to the file it names
# (the link stays) and write through a device (NUL) without making a file.
"$native/hostsim" fenco --prices prices.csv --out links.linux.csv || { echo "FAIL: native run for the links"; failed=1; }
rm -rf "links-$build" && mkdir -p "links-$build/real" && echo stale >"links-$build/real/target.csv"
ln -s real/target.csv "links-$build/link.csv"
(cd "links-$build" && "$wine" "$windows/hostsim.exe" fenco --prices ../prices.csv --out link.csv </dev/null &&
  "$wine" "$windows/hostsim.exe" fenco --prices ../prices.csv --out NUL </dev/null) ||
  { echo "FAIL $build: a run into a link or NUL"; failed=1; }
{ [ -L "links-$build/link.csv" ] && cmp -s "links-$build/real/target.csv" links.linux.csv; } ||
  { echo "FAIL $build: the link was not followed to its target"; failed=1; }
[ "$(ls -A "links-$build")" = "$(printf 'link.csv\nreal')" ] ||
  { echo "FAIL $build: files beside the link: $(ls -A "links-$build")"; failed=1; }
exit $failed
