#!/usr/bin/env bash
# release_test.sh archives|x86 <source> <build> <version> <price-file> <x86-64-libraries> <x86-libraries>
# "archives" packages the built tree with scripts/package.sh (building
# nothing) and checks both archives with check_release.py; then, for the
# x86-64 archive ("archives") or for the x86 one ("x86", after "archives"),
# unpacks it and runs its hostsim.exe under the Wine of its width: it must
# list exactly the archive's libraries (comma-separated in the arguments,
# from the build's list) and load and run each of them from beside it. On a
# machine that cannot run 32-bit programs "x86" reports itself skipped.
set -uo pipefail
mode=$1 source=$2 build=$3 version=$4 prices=$5
declare -A libraries=([x86-64]=$6 [x86]=$7)
work=$build/release-test
here=$(dirname "$0")

. "$here/../support/wine.sh"
declare -A wine=([x86-64]=$wine64 [x86]=$wine32)

case "$mode" in
  archives)
    arch=x86-64
    rm -rf "$work/dist" && mkdir -p "$work"
    "$source/scripts/package.sh" --build-dir "$build" --out "$work/dist" >"$work/package.log" 2>&1 ||
      { echo "FAIL: scripts/package.sh --build-dir $build"; cat "$work/package.log"; exit 1; }
    /usr/bin/python3 "$here/check_release.py" archives --dist "$work/dist" --version "$version" --source "$source" \
      --build "$build" "x86-64=${libraries[x86-64]}" "x86=${libraries[x86]}" || exit 1 ;;
  x86)
    arch=x86
    require_x86_programs ;;
  *) echo "release_test.sh: the first argument is archives or x86, not $mode"; exit 1 ;;
esac

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$wine64" wineboot --init >/dev/null 2>&1
rm -rf "$work/unpacked-$arch" && mkdir -p "$work/unpacked-$arch"
cp "$prices" "$work/unpacked-$arch/prices.csv"
cd "$work/unpacked-$arch" || exit 1
failed=0
name=indicator-suite-$version-windows-$arch
unzip -q "$work/dist/$name.zip" || { echo "FAIL: unzip $name.zip"; exit 1; }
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
exit $failed
