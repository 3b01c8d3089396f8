#!/usr/bin/env bash
# check_exports.sh <names-list> <library-file>
# Fails unless the library exports exactly the names of its list and, for a
# Windows DLL, imports nothing but Windows system DLLs and, on 32-bit x86,
# every export returns with `ret $N` (the callee pops its arguments, as
# __stdcall does). The checks read the export table and the code at each
# export's address, never the symbol table, so they hold for the stripped
# DLLs that ship.
#
# Every tool's whole output is captured before it is examined: no reader in
# this script stops early, so its result depends on the library alone.
set -euo pipefail
list=$1 lib=$2
[ -f "$lib" ] || { echo "missing library file $lib"; exit 1; }
expected=$(grep -E '[A-Za-z_]' "$list" | tr -d ' \r' | sort)

case "$lib" in
  *.dll)
    objdump=$(command -v x86_64-w64-mingw32-objdump || true)
    [ -n "$objdump" ] || { echo "x86_64-w64-mingw32-objdump not found: install binutils-mingw-w64-x86-64"; exit 1; }
    dump=$("$objdump" -p "$lib")
    actual=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" \
             | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | sort -u)
    allowed='^(KERNEL32|msvcrt|USER32|ADVAPI32|ntdll)\.dll$'
    bad=$(grep -viE "$allowed" <<<"$imports" || true)
    if [ -n "$bad" ]; then
      echo "$lib imports non-system DLLs:"; printf '  %s\n' $bad; exit 1
    fi
    if [[ $dump == *"file format pei-i386"* ]]; then
      # name -> RVA: the [Ordinal/Name Pointer] table gives each name's index
      # into the Export Address Table, which holds its RVA.
      base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$dump")
      rvas=$(sed 's/\[ */[/g' <<<"$dump" | awk '
        /^Export Address Table -- / { eat = 1; next }
        /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
        /^[[:space:]]*$/ { eat = 0; names = 0 }
        eat && $2 ~ /^\+base/ && $4 == "Export" { rva[$1] = $3 }
        names && NF == 2 { print $2, rva[$1] }')
      for name in $expected; do
        rva=$(awk -v n="$name" '$1 == n { print $2 }' <<<"$rvas")
        [ -n "$rva" ] || { echo "$lib: no address for $name"; exit 1; }
        address=$(printf '%x' $((0x$base + 0x$rva)))
        # The first return instruction from the entry on ends the function's
        # main path: it must pop a nonzero number of argument bytes.
        code=$("$objdump" -d --no-show-raw-insn --start-address=0x"$address" \
               --stop-address=$((0x$address + 4096)) "$lib")
        ret=$(awk '$2 ~ /^ret/ { print $2, $3; exit }' <<<"$code")
        [[ $ret =~ ^ret[lw]?\ \$0x[0-9a-f]*[1-9a-f][0-9a-f]*$ ]] \
          || { echo "$lib: $name is not __stdcall (first return: ${ret:-none})"; exit 1; }
      done
    fi
    ;;
  *)
    actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRW]$/ {print $3}' | sed 's/@.*//' | sort)
    ;;
esac

if [ "$expected" != "$actual" ]; then
  echo "exports of $lib differ from $list"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
  exit 1
fi
echo "$lib: $(wc -l <<<"$actual") exports as listed${imports:+, imports: $(echo $imports)}"
