#!/usr/bin/env bash
# run-sample.sh [LIBRARY [hostsim options]]
# Builds the Linux libraries and the host simulator, then drives a library
# (dunra by default) over the bundled sample series (or the --prices file
# given), writes its CSV results and its chart page under build-run/out/, and
# prints where they are with a short summary: the bars read, the warm-up, the
# last bar's readings and what the chart holds. An --out or --chart given is
# used instead. It says what it is doing at each step, the build's progress
# included; BUILD_JOBS bounds the parallel build (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BUILD_JOBS:-$(nproc)}
step() { echo "== $*" >&2; }

step "checking the Debian packages the build needs"
scripts/install-deps.sh native
step "configuring build-run/"
mkdir -p build-run
log=build-run/build.log
cmake -S . -B build-run -DSUITE_WINDOWS_BUILDS=OFF -DSUITE_TESTS=OFF >$log 2>&1 || { cat $log >&2; exit 1; }
step "building the libraries and hostsim ($jobs jobs at a time; the first build takes a few minutes)"
# The build's own percentage, a line at every tenth; the whole log is shown
# when the build fails.
cmake --build build-run -j"$jobs" 2>&1 | tee -a $log |
  awk 'match($0, /^\[ *[0-9]+%\]/) { p = substr($0, RSTART + 1, RLENGTH - 3) + 0
         if (int(p / 10) != last) { printf "   %d%% built\n", p > "/dev/stderr"; last = int(p / 10) } }' ||
  { cat $log >&2; echo "the build failed; its log is $log" >&2; exit 1; }

library=${1:-dunra}
[ $# -gt 0 ] && shift
mkdir -p build-run/out
csv=build-run/out/$library.csv chart=build-run/out/$library.html
given_out=0 given_chart=0 describe=0 prices="the bundled sample" previous=
for a in "$@"; do
  [ "$previous" = --prices ] && prices=$a
  previous=$a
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
step "running $library over $prices"
build-run/bin/hostsim "$library" "${outputs[@]}" --summary "$@"
[ $given_out -eq 1 ] || echo "results: $PWD/$csv"
[ $given_chart -eq 1 ] || echo "chart:   $PWD/$chart (open it in a web browser, e.g. xdg-open $chart; it needs no network)"
