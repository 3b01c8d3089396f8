#!/usr/bin/env bash
# hostsim_cli.sh <hostsim> <sample> <fixtures> <work-dir> <case>
# One case of hostsim as its users meet it on the command line: what its
# outputs do to the paths they name, the files it refuses and the ways
# through, the check of a file and the messages of its errors.
set -uo pipefail
hostsim=$1 sample=$2 fixtures=$3 work=$4 case=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL $case: $*"; exit 1; }
# No side file left in the folder.
no_side_files() { local side; side=$(find . -maxdepth 1 -name '*partial*'); [ -z "$side" ] || fail "a side file was left: $side"; }
# hostsim must fail, and say this on standard error.
refused() {
  local expected=$1; shift
  if "$hostsim" "$@" >out.txt 2>err.txt; then fail "hostsim $* exited 0"; fi
  grep -qF -- "$expected" err.txt || fail "hostsim $* said: $(cat err.txt), not: $expected"
}

head -301 "$sample" >prices.csv
"$hostsim" fenco --prices prices.csv --out reference.csv || fail "the reference run"

case $case in
dash)
  # - is standard output, as is no --out.
  "$hostsim" fenco --prices prices.csv --out - >dash.csv || fail "--out -"
  "$hostsim" fenco --prices prices.csv >plain.csv || fail "no --out"
  cmp -s dash.csv reference.csv && cmp -s plain.csv reference.csv || fail "standard output differs from the file"
  refused "cannot both be standard output" fenco --prices prices.csv --out - --chart - ;;
link_and_mode)
  mkdir real && echo old >real/results.csv && chmod 640 real/results.csv
  ln -s real/results.csv link.csv
  "$hostsim" fenco --prices prices.csv --out link.csv || fail "the run through the link"
  [ -L link.csv ] || fail "the link was replaced"
  cmp -s real/results.csv reference.csv || fail "the link's target does not hold the results"
  [ "$(stat -c %a real/results.csv)" = 640 ] || fail "the mode became $(stat -c %a real/results.csv)"
  no_side_files; (cd real && no_side_files) ;;
pipe)
  mkfifo pipe
  cat pipe >received.csv &
  "$hostsim" fenco --prices prices.csv --out pipe || fail "the run into the pipe"
  wait
  [ -p pipe ] || fail "the pipe was replaced"
  cmp -s received.csv reference.csv || fail "the reader of the pipe got other bytes"
  no_side_files ;;
failure)
  # A run that stops half-way (a bad row near the end of the file), an
  # output too large for the file size limit, and a chart that cannot be
  # written: the old files stay as they were, and the exit is not 0.
  echo old >results.csv && chmod 600 results.csv
  cp prices.csv late-error.csv && echo "2020-01-01,1,2,x,1,100" >>late-error.csv
  refused "late-error.csv:302: column 4 (Low): 'x' is not a number" fenco --prices late-error.csv --out results.csv
  [ "$(cat results.csv)" = old ] || fail "the old file was changed by a failed run"
  (trap '' XFSZ; ulimit -f 8; "$hostsim" fenco --prices prices.csv --out results.csv) 2>err.txt &&
    fail "a write beyond the file size limit exited 0"
  grep -q "cannot write results.csv" err.txt || fail "the failed write said: $(cat err.txt)"
  [ "$(cat results.csv)" = old ] || fail "the old file was changed by a failed write"
  mkdir folder
  refused "cannot write folder: it is a folder" fenco --prices prices.csv --out results.csv --chart folder
  [ "$(cat results.csv)" = old ] || fail "the CSV was put in place though the chart failed"
  [ "$(stat -c %a results.csv)" = 600 ] || fail "the mode changed"
  no_side_files ;;
order)
  # Newest first and repeated rows are refused; --sort and --drop-duplicates
  # give the run of the file as it should have been.
  { head -1 prices.csv; tail -n +2 prices.csv | tac; } >newest-first.csv
  refused "newest-first.csv:3: the bar at '1986-02-24' comes after the later bar at '1986-02-25' (line 2)" \
    fenco --prices newest-first.csv
  "$hostsim" fenco --prices newest-first.csv --sort >sorted.csv || fail "--sort"
  cmp -s sorted.csv reference.csv || fail "the sorted run differs"
  { head -101 prices.csv; sed -n 101,301p prices.csv; } >redownloaded.csv
  refused "redownloaded.csv:102: the time '1985-05-21' repeats the bar at '1985-05-21' (line 101)" \
    fenco --prices redownloaded.csv
  "$hostsim" fenco --prices redownloaded.csv --drop-duplicates >dropped.csv 2>err.txt || fail "--drop-duplicates"
  cmp -s dropped.csv reference.csv || fail "the run without the repeat differs"
  grep -q "skipped 1 row identical to the row before them, lines 102" err.txt || fail "the dropped row was not listed" ;;
symbols)
  { echo "Symbol,Date,Open,High,Low,Close"; echo "AAA,2020-01-01,1,2,0.5,1"; echo "BBB,2020-01-01,1,2,0.5,1";
    echo "AAA,2020-01-02,1,2,0.5,1"; } >two.csv
  refused "two.csv:3: column 1 (Symbol): symbol 'BBB' where line 2 has 'AAA'" fenco --prices two.csv
  "$hostsim" fenco --prices two.csv --symbol AAA >aaa.csv || fail "--symbol"
  [ "$(wc -l <aaa.csv)" = 3 ] && grep -q "^AAA,2020-01-02,2," aaa.csv || fail "--symbol AAA gave $(cat aaa.csv)"
  refused "two.csv: no row has the symbol 'CCC' (--symbol)" fenco --prices two.csv --symbol CCC ;;
quoted_fields)
  # Every row of the output has the header's width when CSV rules read it.
  "$hostsim" fenco --prices "$fixtures/quoted-fields.csv" --out quoted.csv || fail "the run"
  /usr/bin/python3 - quoted.csv <<'EOF' || fail "the output does not parse"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))
assert len(rows) == 4 and len({len(r) for r in rows}) == 1, rows
assert rows[1][2] == 'A,"B"\rC\nD', rows[1]
EOF
  ;;
without_open)
  # yolta and ebrin do not take the open, so a file without one runs, as it does with one.
  cut -d, -f1,3- prices.csv >no-open.csv
  for lib in yolta ebrin; do
    "$hostsim" $lib --prices prices.csv >with.csv && "$hostsim" $lib --prices no-open.csv >without.csv ||
      fail "$lib without an open column"
    cmp -s with.csv without.csv || fail "$lib gives other readings without the open column"
  done
  refused "no-open.csv:1: the header has no 'open' column" fenco --prices no-open.csv
  refused "--forming 3 needs an open column" yolta --prices no-open.csv --forming 3
  refused "--chart draws each bar from its open" yolta --prices no-open.csv --chart chart.html
  [ ! -e chart.html ] || fail "a chart page was written" ;;
check)
  # A library left out: the check of the file, exiting 1 when a run would stop.
  "$hostsim" --prices prices.csv >check.txt || fail "the check of a sound file exited non-zero"
  grep -q "prices.csv: 300 bars (lines 2 to 301)" check.txt && grep -q "^problems: none" check.txt ||
    fail "the check said: $(cat check.txt)"
  { cat prices.csv; sed -n 301p prices.csv; echo "2030-01-01,1,0.5,2,1,100"; } >bad.csv
  if "$hostsim" --prices bad.csv >check.txt; then fail "the check of a bad file exited 0"; fi
  grep -q "1 repeated times" check.txt && grep -q "bad.csv:303: column 3 (High): high 0.5 is below low 2" check.txt ||
    fail "the check said: $(cat check.txt)"
  refused "--out needs a LIBRARY to run" --prices prices.csv --out results.csv ;;
errors)
  # Parameter and option errors name what is wrong, the values allowed and the value given.
  refused "parameter rangeLength: '2.5' is not a valid value; it takes a whole number from -2147483648 to 2147483647" \
    fenco --prices prices.csv --params rangeLength=2.5
  refused "fenco has no parameter 'window'; its parameters: " fenco --prices prices.csv --params window=3
  refused "--forming: Value 0 not in range 1 to 2147483647" fenco --prices prices.csv --forming 0
  refused "--multipliers: 'x' is not a number" fenco --prices prices.csv --multipliers 1,x
  refused "excludes --feed-as-is" fenco --prices prices.csv --skip-invalid --feed-as-is ;;
summary)
  "$hostsim" dunra --prices prices.csv --out results.csv --summary >summary.txt || fail "--summary"
  warm=$(awk -F, 'NR > 1 && $3 != 1' results.csv | wc -l)
  grep -q "^warm-up: $warm bars (Dunra_CALC not yet 1)" summary.txt || fail "the summary said: $(cat summary.txt)"
  "$hostsim" gavri --prices prices.csv --summary >summary.txt || fail "--summary"
  grep -q "^warm-up: 1 bar (Gavri_CALC gives a result computed from the prices)" summary.txt || fail "gavri's summary said: $(cat summary.txt)" ;;
*) fail "no such case" ;;
esac
echo "ok $case"
