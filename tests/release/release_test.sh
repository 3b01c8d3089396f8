#!/usr/bin/env bash
# release_test.sh <source> <build> <version> <price-file> <x86-64-libraries> <x86-libraries>
# Packages the built tree with scripts/package.sh (building nothing), checks
# both archives with check_release.py, then unpacks each and runs its
# hostsim.exe under the Wine of its width: it must list exactly the
# archive's libraries (comma-separated in the arguments, from the build's
# list) and load and run each of them from beside it.
set -uo pipefail
source=$1 build=$2 version=$3 prices=$4
declare -A libraries=([x86-64]=$5 [x86]=$6)
work=$build/release-test
here=$(dirname "$0")

wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
wine32=$( { [ -x /usr/lib/wine/wine ] && echo /usr/lib/wine/wine; } || true)
[ -n "$wine64" ] || { echo "64-bit Wine not found: install the Debian packages wine and wine64"; exit 1; }
[ -n "$wine32" ] || { echo "32-bit Wine not found: run dpkg --add-architecture i386, apt-get update, then install wine32:i386"; exit 1; }
declare -A wine=([x86-64]=$wine64 [x86]=$wine32)

rm -rf "$work/dist" "$work/unpacked"
mkdir -p "$work/unpacked"
"$source/scripts/package.sh" --build-dir "$build" --out "$work/dist" >"$work/package.log" 2>&1 ||
  { echo "FAIL: scripts/package.sh --build-dir $build"; cat "$work/package.log"; exit 1; }
/usr/bin/python3 "$here/check_release.py" archives --dist "$work/dist" --version "$version" --source "$source" --build "$build" \
  "x86-64=${libraries[x86-64]}" "x86=${libraries[x86]}" || exit 1

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$wine64" wineboot --init >/dev/null 2>&1
cp "$prices" "$work/unpacked/prices.csv"
cd "$work/unpacked" || exit 1
failed=0
for arch in x86-64 x86; do
  name=indicator-suite-$version-windows-$arch
  unzip -q "$work/dist/$name.zip" || { echo "FAIL: unzip $name.zip"; failed=1; continue; }
  listed=$("${wine[$arch]}" "$name/hostsim.exe" --describe --json </dev/null |
           /usr/bin/python3 -c 'import json, sys; print(",".join(d["name"] for d in json.load(sys.stdin)["libraries"]))')
  if [ "$listed" != "${libraries[$arch]}" ]; then
    echo "FAIL: the $arch hostsim.exe lists ${listed:-nothing}, the archive holds ${libraries[$arch]}"; failed=1
  fi
  for lib in ${libraries[$arch]//,/ }; do
    if "${wine[$arch]}" "$name/hostsim.exe" "$lib" --prices prices.csv --out "$lib.$arch.csv" </dev/null \
       && [ "$(wc -l <"$lib.$arch.csv")" -gt 1 ]; then
      echo "$arch: hostsim.exe ran $lib.dll from beside it"
    else
      echo "FAIL: the $arch hostsim.exe could not run $lib from the unpacked archive"; failed=1
    fi
  done
done
exit $failed
