#!/usr/bin/env bash
# Cross-builds Orvello for 64-bit Windows with MinGW-w64 into build-windows/:
#   tools/build-windows.sh [NINJA ARGS...]
# Installs the toolchain first (tools/setup.sh windows). The last line printed is the path of
# what was built: today the folder of the test programs (the program itself, orvello.scr,
# follows with the Win32 backends). Run the tests with tools/test-windows.sh.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh windows
started=$(date +%s)
cmake --preset windows
nice ninja -C build-windows "$@"
echo "build-windows: built in $(( $(date +%s) - started )) s" >&2
if [ -f build-windows/orvello.scr ]; then
  echo "$root/build-windows/orvello.scr"
else
  echo "build-windows: no orvello.scr yet (the Windows build has the engine and its tests)" >&2
  echo "$root/build-windows/tests"
fi
