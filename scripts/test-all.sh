#!/usr/bin/env bash
# test-all.sh
# Builds every library natively and for Windows x86-64 and x86, the host
# simulator for all three, the tests and the benchmarks, then runs every
# test: unit and contract tests, the export-table checks, and the identity of
# the three builds under Wine; then the native tests under the sanitizers and
# the fuzz targets (regressions replayed, every library fuzzed for up to 30 s).
# BUILD_JOBS sets the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BUILD_JOBS:-$(nproc)}
scripts/install-deps.sh all
cmake -S . -B build -DSUITE_WINDOWS_BUILDS=ON -DSUITE_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The native tests once more with AddressSanitizer and UndefinedBehaviorSanitizer:
# no call, inside or outside the protocol, may read outside a series. The
# Windows checks (export tables, identity, release) ran above, and the
# bounded-scan tests count work in their own measuring builds, which the
# sanitizers would only slow down.
cmake -S . -B build-sanitize -DSUITE_WINDOWS_BUILDS=OFF -DSUITE_TESTS=ON -DSUITE_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -E '^(exports|identity|release)\.|BoundedScans'

# The fuzz targets: the committed seeds and regressions replayed, then every
# library fuzzed, two at a time, for 30 seconds on 8 cores or more and for
# less on fewer (15 s on 4, never under 10 s), so that the whole command stays
# within its time on a small machine.
fuzz_seconds=$((30 * $(nproc) / 8))
[ "$fuzz_seconds" -le 30 ] || fuzz_seconds=30
[ "$fuzz_seconds" -ge 10 ] || fuzz_seconds=10
scripts/fuzz.sh "$fuzz_seconds"
