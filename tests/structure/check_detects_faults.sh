#!/bin/sh
# check_detects_faults.sh <one_table_check.py> <work-dir>
# The one-table check over a small tree outside git: a getter named in two
# hand-written files, a getter named in none and an oscillator file of 401
# lines each fail it, naming the file; tests, fixtures and documents do not
# count, and a 400-line file passes.
check=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work/tree/lib" "$work/tree/other" "$work/tree/oscillator" "$work/tree/tests/fixtures" || exit 1
cd "$work" || exit 1
cat >description.json <<'JSON'
{"libraries": [{"name": "lib", "init": {"export": "Lib_INIT"}, "data": {"export": "Lib_DATA"},
  "calc": {"export": "Lib_CALC"}, "getters": [{"export": "Lib_Get"}, {"export": "Lib_Other"}]}]}
JSON
echo 'GETTER(Lib_Get, ...) GETTER(Lib_GetMore, ...)' >tree/lib/export_table.h
echo 'Lib_Get(1);' >tree/other/use.cpp
echo 'Lib_Other Lib_Get' >tree/tests/t.cpp
echo 'Lib_Other' >tree/tests/fixtures/f.txt
echo '`Lib_Other`' >tree/README.md
seq 401 >tree/oscillator/big.h
seq 400 >tree/oscillator/fits.h
fail() { echo "FAIL: $*"; cat out.txt; exit 1; }
run() { "$check" --source tree --description description.json --part "$1" >out.txt 2>&1; }

run getters && fail "a getter in two files and one in none passed"
grep -qx '  Lib_Get: lib/export_table.h, other/use.cpp  REPEATED' out.txt || fail "the repeated getter is not reported with its files"
grep -qx '  Lib_Other: -  IN NO HAND-WRITTEN FILE' out.txt || fail "the getter in no hand-written file is not reported"
grep -q '1 in more than one, 1 in none' out.txt || fail "the counts are wrong"

rm tree/other/use.cpp && echo 'GETTER(Lib_Other, ...)' >>tree/lib/export_table.h
run getters || fail "one table naming each getter once failed"

run oscillator && fail "an oscillator file of 401 lines passed"
grep -qx '  oscillator/big.h: 401 lines  OVER 400' out.txt || fail "the long oscillator file is not named"
grep -q 'fits.h' out.txt && fail "a 400-line oscillator file is reported"
rm tree/oscillator/big.h
run oscillator || fail "oscillator files of at most 400 lines failed"
echo "the one-table check detects each fault"
