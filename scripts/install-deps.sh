#!/usr/bin/env bash
# install-deps.sh native|release|fuzz|all
# Installs the Debian packages the build needs: "native" for the Linux
# libraries and the host simulator (its CSV, command-line and JSON parsers,
# and nodejs and npm for the charting library when node or npm is missing),
# "release" adds what scripts/package.sh needs (the mingw-w64 cross
# compilers and binutils, zip, the Markdown parser the export reference is
# read from the README with),
# "fuzz" for the fuzz targets (clang 14 and its sanitizer and libFuzzer
# runtimes, llvm-symbolizer for readable reports), "all" adds the tests
# (numpy, pandas and pytest for the Python package's, with the virtual
# environment and build packages it is installed with, Dask and its
# distributed scheduler for the sweeps), the benchmarks,
# headless Chromium with its driver and the Python modules the chart test
# drives it with, the mingw-w64 cross compilers for both Windows targets, 64-
# and 32-bit Wine, what "release" adds with the PE reader the release test
# checks version resources with, and the fuzz build.
# As root it installs what is missing with apt-get; otherwise it names what to
# install and fails.
set -euo pipefail
what=${1:-all}

packages=(cmake make g++ libfccp-dev libcli11-dev nlohmann-json3-dev)
if [ "$what" = native ] || [ "$what" = release ] || [ "$what" = all ]; then
  # A node and npm that came from elsewhere serve as well; only when one is
  # missing are Debian's installed.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
fi
if [ "$what" = release ]; then
  packages+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
             zip python3 python3-markdown-it)
fi
if [ "$what" = fuzz ] || [ "$what" = all ]; then
  packages+=(clang-14 clang libclang-rt-14-dev llvm)
fi
if [ "$what" = all ]; then
  packages+=(libgtest-dev libbenchmark-dev python3-numpy python3-pandas python3-pytest
             python3-venv python3-pip python3-setuptools python3-wheel python3-build
             python3-dask python3-distributed python3-psutil zip time python3-markdown-it python3-pefile
             chromium chromium-driver python3 python3-selenium python3-pil
             g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
             wine wine64 wine32:i386)
fi

# Each tool's output is captured whole before it is compared: an early-exit
# reader in a pipeline would fail the pipeline at random under pipefail.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=0
for p in "${missing[@]}"; do case "$p" in *:i386) needs_i386=1 ;; esac; done

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root:" >&2
  [ $needs_i386 -eq 1 ] && echo "  dpkg --add-architecture i386" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
if [ $needs_i386 -eq 1 ] && [[ " $(dpkg --print-foreign-architectures | tr '\n' ' ') " != *" i386 "* ]]; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
