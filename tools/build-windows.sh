#!/usr/bin/env bash
# Cross-builds Orvello for 64-bit Windows with MinGW-w64 into build-windows/:
#   tools/build-windows.sh [NINJA ARGS...]
# Installs the toolchain first (tools/setup.sh windows). The last line printed is the path of
# the program, build-windows/orvello.scr (the folder of the test programs when only some targets
# were asked for). It looks for data.sdd beside itself: the Linux build makes it
# (build/content/data.sdd). Run the tests with tools/test-windows.sh.
# Once the program is built, it also makes the installer and the zip (target packages:
# build-windows/orvello-setup-VERSION.exe, build-windows/orvello-VERSION-windows.zip) from the
# program and the demo scene in ORVELLO_WINDOWS_TEST_DATA (build/content unless configured
# otherwise); without that scene it says so and makes neither.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh windows
started=$(date +%s)
cmake --preset windows
nice ninja -C build-windows "$@"
echo "build-windows: built in $(( $(date +%s) - started )) s" >&2
if [ -f build-windows/orvello.scr ]; then
  data=$(sed -n 's/^ORVELLO_WINDOWS_TEST_DATA:PATH=//p' build-windows/CMakeCache.txt)
  if [ -f "$data/data.sdd" ] && [ -f "$data/preview.png" ] && [ -f "$data/dialog.png" ]; then
    nice ninja -C build-windows packages
  else
    echo "build-windows: no installer or zip made: no data.sdd, preview.png and dialog.png in" \
      "${data:-ORVELLO_WINDOWS_TEST_DATA} (ninja -C build orvello_content, then" \
      "ninja -C build-windows packages)" >&2
  fi
  echo "$root/build-windows/orvello.scr"
else
  echo "build-windows: no orvello.scr built" >&2
  echo "$root/build-windows/tests"
fi
