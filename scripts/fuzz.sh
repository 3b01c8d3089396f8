#!/usr/bin/env bash
# fuzz.sh [SECONDS-PER-TARGET [LIBRARY...]]
# Builds the libFuzzer targets in build-fuzz/ (clang, coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer), replays every committed seed and regression
# input, then fuzzes each library for SECONDS-PER-TARGET seconds (default 30;
# 0 runs until stopped with Ctrl-C) and reports the executions per target.
# FUZZ_JOBS targets run at a time (default 2); FUZZ_OPTIONS adds libFuzzer
# options (e.g. -max_len=24 for many short inputs a second); BUILD_JOBS
# bounds the parallel build (default: every core). Fails when a target finds an
# input that crashes, trips a sanitizer, leaks, hangs or outgrows its memory
# limit; the input is kept under build-fuzz/findings/<library>/.
#
# The working corpora grow under build-fuzz/corpus/<library>/ and start from
# fuzz/corpus/<library>/; nothing a run writes lands in the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
jobs=${FUZZ_JOBS:-2}

scripts/install-deps.sh fuzz
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSUITE_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j"${BUILD_JOBS:-$(nproc)}" --target fuzzers >/dev/null
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"

# Every library listed in the root CMakeLists.txt has its target.
if [ $# -gt 0 ]; then
  libs=("$@")
else
  libs=()
  for target in build-fuzz/bin/fuzz_*; do libs+=("${target##*/fuzz_}"); done
fi

# Any one input may feed a few hundred thousand bars: a slow one is a hang
# only past a minute.
options=(-detect_leaks=1 -rss_limit_mb=2048 -timeout=60 -print_final_stats=1)
[ "$seconds" -gt 0 ] && options+=(-max_total_time="$seconds")
read -r -a extra <<<"${FUZZ_OPTIONS:-}"
options+=("${extra[@]}")

fuzz_one() {
  local lib=$1
  mkdir -p "build-fuzz/corpus/$lib" "build-fuzz/findings/$lib" build-fuzz/logs
  set +e
  local seeds=()
  [ -d "fuzz/corpus/$lib" ] && seeds+=("fuzz/corpus/$lib")
  [ -d "fuzz/regressions/$lib" ] && seeds+=("fuzz/regressions/$lib")
  "build-fuzz/bin/fuzz_$lib" "${options[@]}" -artifact_prefix="build-fuzz/findings/$lib/" \
    "build-fuzz/corpus/$lib" "${seeds[@]}" >"build-fuzz/logs/$lib.log" 2>&1 &
  echo $! >"build-fuzz/logs/$lib.pid"
  wait $!
  echo $? >"build-fuzz/logs/$lib.status"
}

# Background commands of a script ignore Ctrl-C: it is passed on to the
# running targets as SIGTERM, on which libFuzzer stops and prints its
# statistics.
stop_all() {
  for lib in "${libs[@]}"; do
    if [ -f "build-fuzz/logs/$lib.pid" ] && [ ! -f "build-fuzz/logs/$lib.status" ]; then
      kill -TERM "$(cat "build-fuzz/logs/$lib.pid")" 2>/dev/null || true
    fi
  done
  stopped=1
}
stopped=0
trap stop_all INT TERM

for lib in "${libs[@]}"; do
  [ -x "build-fuzz/bin/fuzz_$lib" ] || { echo "no fuzz target for '$lib'" >&2; exit 2; }
done
[ "$seconds" -gt 0 ] && bound="for ${seconds}s" || bound="until stopped"
for lib in "${libs[@]}"; do rm -f "build-fuzz/logs/$lib.status" "build-fuzz/logs/$lib.pid"; done
for lib in "${libs[@]}"; do
  while [ $stopped = 0 ] && [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  [ $stopped = 0 ] || break
  echo "fuzzing $lib $bound"
  fuzz_one "$lib" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait || true; done

status=0
printf '%-8s %14s %10s  %s\n' library executions exec/s result
for lib in "${libs[@]}"; do
  log="build-fuzz/logs/$lib.log"
  result=ok
  [ -f "build-fuzz/logs/$lib.pid" ] || continue  # not started: stopped before its turn
  code=$(cat "build-fuzz/logs/$lib.status" 2>/dev/null || echo 1)
  # Stopped by Ctrl-C, libFuzzer exits with its interrupt code after its statistics.
  if [ "$code" != 0 ] && ! { [ $stopped = 1 ] && [ "$code" = 72 ]; }; then
    result="FAILED, see $log and build-fuzz/findings/$lib/"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-8s %14s %10s  %s\n' "$lib" "${runs:-?}" "${rate:-?}" "$result"
done
exit $status
