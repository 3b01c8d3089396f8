#!/usr/bin/env bash
# host_memory.sh [BUILD_DIR [BARS]]
# The host simulator's resident memory as a price file grows: a minute file
# of BARS bars (default 2000000) and one of half as many are generated under
# BUILD_DIR/bench-data (default build), every library is run over both with
# its defaults writing its CSV rows into a pipe, and the peak resident set
# size of each run (/usr/bin/time -v) is printed with the growth per 10^6
# bars, which is what the library keeps for its records: hostsim streams the
# rows, so its own share does not grow with the file. The first line runs no
# library: hostsim checking the file (reading every row).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build} bars=${2:-2000000}
hostsim=$build/bin/hostsim
[ -x "$hostsim" ] || { echo "no $hostsim: build first (cmake --build $build)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: install the Debian package time"; exit 1; }
data=$build/bench-data
mkdir -p "$data"

# A random walk of minute bars, the same every time.
minute_file() {
  local n=$1 file=$data/minute-$1.csv
  [ -s "$file" ] && { echo "$file"; return; }
  awk -v n="$n" 'BEGIN {
    srand(7); print "Date,Time,Open,High,Low,Close,Volume"; p = 1.1; t = 0; y = 2000; m = 1; d = 1
    split("31 28 31 30 31 30 31 31 30 31 30 31", days, " ")
    for (i = 0; i < n; i++) {
      o = p; c = o * (1 + (rand() - 0.5) * 0.002); h = (o > c ? o : c) * (1 + rand() * 0.0005)
      l = (o < c ? o : c) * (1 - rand() * 0.0005); p = c
      printf "%d-%02d-%02d,%02d:%02d,%.5f,%.5f,%.5f,%.5f,%d\n", y, m, d, int(t / 60), t % 60, o, h, l, c, 1 + int(rand() * 100)
      if (++t == 1440) {
        t = 0
        leap = m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))
        if (++d > days[m] + leap) { d = 1; if (++m > 12) { m = 1; y++ } }
      }
    }
  }' >"$file.partial" && mv "$file.partial" "$file"
  echo "$file"
}

# Peak resident set size in MB of hostsim with these arguments.
peak() {
  local log
  log=$(mktemp)
  /usr/bin/time -v "$hostsim" "$@" 2>"$log" | cat >/dev/null || { cat "$log"; rm -f "$log"; exit 1; }
  awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$log"
  rm -f "$log"
}

half=$(minute_file $((bars / 2)))
full=$(minute_file "$bars")
printf '%-10s %14s %14s %18s\n' library "MB at $((bars / 2))" "MB at $bars" "MB per 10^6 bars"
row() {
  local name=$1; shift
  local a b
  a=$(peak "$@" --prices "$half") b=$(peak "$@" --prices "$full")
  printf '%-10s %14s %14s %18s\n' "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" -v n="$bars" 'BEGIN { printf "%.1f", (b - a) / (n / 2) * 1e6 }')"
}
row "(check)"
for lib in $("$hostsim" --describe --json | /usr/bin/python3 -c 'import json, sys; print(" ".join(l["name"] for l in json.load(sys.stdin)["libraries"]))'); do
  row "$lib" "$lib" --out -
done
