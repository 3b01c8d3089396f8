#!/usr/bin/env bash
# run-sample.sh [LIBRARY [hostsim options]]
# Builds the Linux libraries and the host simulator, then drives a library
# (dunra by default) over the bundled sample series (or the --prices file
# given), writes its CSV results and its chart page under build-run/out/, and
# prints where they are with a short summary: the bars read, the last bar's
# readings and what the chart holds. An --out or --chart given is used instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake -S . -B build-run -DSUITE_WINDOWS_BUILDS=OFF -DSUITE_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null

library=${1:-dunra}
[ $# -gt 0 ] && shift
mkdir -p build-run/out
csv=build-run/out/$library.csv chart=build-run/out/$library.html
given_out=0 given_chart=0 describe=0
for a in "$@"; do
  case "$a" in
    --out) given_out=1 ;;
    --chart) given_chart=1 ;;
    --describe|--help|-h) describe=1 ;;
  esac
done
if [ $describe -eq 1 ]; then
  exec build-run/bin/hostsim "$library" "$@"
fi
outputs=()
[ $given_out -eq 1 ] || outputs+=(--out "$csv")
[ $given_chart -eq 1 ] || outputs+=(--chart "$chart")
build-run/bin/hostsim "$library" "${outputs[@]}" --summary "$@"
[ $given_out -eq 1 ] || echo "results: $csv"
[ $given_chart -eq 1 ] || echo "chart:   $chart (open it in a web browser, e.g. xdg-open $chart; it needs no network)"
