#!/usr/bin/env bash
# test-all.sh
# Builds every library natively and for Windows x86-64 and x86, the host
# simulator for all three, the tests and the benchmarks, then runs every
# test: unit and contract tests, the export-table checks, and the identity of
# the three builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
cmake -S . -B build -DSUITE_WINDOWS_BUILDS=ON -DSUITE_TESTS=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
