#!/usr/bin/env bash
# Runs the Windows build's tests (build-windows/, made by tools/build-windows.sh) under Wine:
#   tools/test-windows.sh [CTEST ARGS...]
# A fresh Wine prefix in build-windows/wine-prefix, a private Xvfb server and one wineserver for
# the whole suite (a server first started by ctest would inherit its output pipe and slow every
# test down); all of it is torn down on exit, failed or not.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
wine=/usr/lib/wine/wine64
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test-windows: no Windows build in $build (run tools/build-windows.sh)" >&2
  exit 2
fi
for tool in "$wine" wineserver Xvfb xdotool xwd convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-windows: $tool is missing (run tools/setup.sh windows)" >&2
    exit 2
  fi
done

# The program's tests run the Linux build's demo scene (ORVELLO_WINDOWS_TEST_DATA, by default
# build/content): pack it first when it is not there.
data=$(sed -n 's/^ORVELLO_WINDOWS_TEST_DATA:PATH=//p' "$build/CMakeCache.txt")
if [ -n "$data" ] && [ ! -f "$data/data.sdd" ]; then
  if [ "$data" != "$root/build/content" ]; then
    echo "test-windows: no data.sdd in $data (ORVELLO_WINDOWS_TEST_DATA)" >&2
    exit 2
  fi
  echo "test-windows: packing the demo scene in build/ (Linux build, target orvello_content)" >&2
  if [ ! -f "$root/build/build.ninja" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  nice ninja -C "$root/build" orvello_content
fi
# The installer tests install what the program's build holds now: remake the installer and the zip
# from it (nothing to do when tools/build-windows.sh has just made them).
if [ -n "$data" ] && [ -f "$build/orvello.scr" ]; then
  nice ninja -C "$build" packages >/dev/null ||
    echo "test-windows: the installer and the zip were not made: their tests will fail" >&2
fi

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

xvfb_pid=""
server_started=""
cleanup() {
  if [ -n "$server_started" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number nobody holds (Xvfb's lock files say which are taken).
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "test-windows: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

started=$(date +%s.%N)
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
server_started=1
"$wine" wineboot -u >/dev/null 2>&1
"$wine" cmd /c exit >/dev/null 2>&1
prefix_done=$(date +%s.%N)

status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=$?
finished=$(date +%s.%N)
awk -v a="$started" -v b="$prefix_done" -v c="$finished" \
  'BEGIN { printf "test-windows: Wine prefix %.1f s, tests %.1f s\n", b - a, c - b }' >&2
exit "$status"
