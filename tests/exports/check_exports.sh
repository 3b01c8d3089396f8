#!/usr/bin/env bash
# check_exports.sh <names-list> <library-file>
# Fails unless the library exports exactly the names of its list and, for a
# Windows DLL, imports nothing but Windows system DLLs.
set -euo pipefail
list=$1 lib=$2
[ -f "$lib" ] || { echo "missing library file $lib"; exit 1; }
expected=$(grep -E '[A-Za-z_]' "$list" | tr -d ' \r' | sort)

case "$lib" in
  *.dll)
    objdump=$(command -v x86_64-w64-mingw32-objdump || true)
    [ -n "$objdump" ] || { echo "x86_64-w64-mingw32-objdump not found: install binutils-mingw-w64-x86-64"; exit 1; }
    dump=$("$objdump" -p "$lib")
    actual=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' \
             | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
    imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
    allowed='^(KERNEL32|msvcrt|USER32|ADVAPI32|ntdll)\.dll$'
    bad=$(printf '%s\n' "$imports" | grep -viE "$allowed" || true)
    if [ -n "$bad" ]; then
      echo "$lib imports non-system DLLs:"; printf '  %s\n' $bad; exit 1
    fi
    # On 32-bit x86 every export must be a __stdcall function (symbol Name@bytes).
    if printf '%s\n' "$dump" | grep -q 'file format pei-i386'; then
      nm=$(command -v i686-w64-mingw32-nm || true)
      [ -n "$nm" ] || { echo "i686-w64-mingw32-nm not found: install binutils-mingw-w64-i686"; exit 1; }
      symbols=$("$nm" "$lib")
      for name in $expected; do
        printf '%s\n' "$symbols" | grep -qE " T _${name}@[0-9]+$" || { echo "$lib: $name is not __stdcall"; exit 1; }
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
echo "$lib: $(printf '%s\n' "$actual" | wc -l) exports as listed${imports:+, imports: $(echo $imports)}"
