#!/usr/bin/env bash
# Instructions per bar of suite_bench's series benchmarks, counted by
# callgrind over the bars alone (the benchmark toggles the count around
# them), so the figure does not depend on how busy the machine is.
#   bench/count_instructions.sh BUILD_DIR [REGEX]
# REGEX selects benchmarks as --benchmark_filter does (default: every
# library on the random walk at 10^4 bars).
set -euo pipefail
build=${1:?build directory}
filter=${2:-/walk/10000$}
bench="$build/bin/suite_bench"
names=$("$bench" --benchmark_list_tests --benchmark_filter="$filter")
for name in $names; do
    bars=${name##*/}
    out=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null \
        "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0.000001 --benchmark_color=false 2>&1)
    collected=$(printf '%s\n' "$out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    iterations=$(awk -v n="$name" '$1 == n && !found { print $(NF-2); found = 1 }' <<<"$out")
    printf '%-32s %10.1f instructions per bar\n' "$name" "$(echo "$collected / ($bars * ${iterations:-1})" | bc -l)"
done
