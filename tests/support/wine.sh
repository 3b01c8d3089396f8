# Sourced by the tests that run the Windows builds: finds the Wine of each
# width (wine64 and wine32, failing with what to install when one is
# missing) and tells whether this machine runs 32-bit x86 programs at all
# (a kernel built or booted without them refuses every one, Wine's loader
# included), so that the x86 comparisons report themselves skipped there
# instead of failing on what the build did not do.
wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
wine32=$( { [ -x /usr/lib/wine/wine ] && echo /usr/lib/wine/wine; } || true)
[ -n "$wine64" ] || { echo "64-bit Wine not found: install the Debian packages wine and wine64"; exit 1; }
[ -n "$wine32" ] || { echo "32-bit Wine not found: run dpkg --add-architecture i386, apt-get update, then install wine32:i386"; exit 1; }

# The exit status CTest reads as skipped (SKIP_RETURN_CODE).
skipped=77

# Exits as skipped when this machine cannot start a 32-bit x86 program.
require_x86_programs() {
  "$wine32" --version >/dev/null 2>&1 && return 0
  [ $? -eq 126 ] || return 0  # it started: any other failure is the test's to report
  echo "This machine refuses 32-bit x86 programs (Exec format error starting $wine32):"
  echo "the Windows x86 build is not run here; it is compared on a machine that runs them."
  exit $skipped
}
