#!/usr/bin/env bash
# run-sample.sh [LIBRARY [hostsim options]]
# Builds the Linux libraries and the host simulator, then drives a library
# (dunra by default) over the bundled sample series and prints its results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake -S . -B build-run -DSUITE_WINDOWS_BUILDS=OFF -DSUITE_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null
exec build-run/bin/hostsim "${@:-dunra}"
