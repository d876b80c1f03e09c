#!/usr/bin/env bash
# Sets up the machine, builds Orvello with its demo scene (build/content/data.sdd) and shows it:
# on a machine with a display, the full-screen saver (any key or click ends it); without one,
# a few seconds of the scene rendered offscreen as PNG files in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only the packages running needs; the tests, benchmarks and their tools are not built here.
bash tools/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLO_TESTS=OFF \
  -DORVELLO_BENCH=OFF >/dev/null

# Only what running needs: the program, the demo scene and its pictures (the settings dialog's,
# and the preview's that a settings panel shows through /p).
targets=(orvello orvello_content orvello_preview_picture orvello_dialog_picture)

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cmake --build build --target "${targets[@]}"
    echo "run: starting the saver on the demo scene (any key or click ends it)"
    exec ./build/ui/orvello /s --data build/content
fi

cmake --build build --target "${targets[@]}"
out=out/demo
rm -rf "$out"
echo "run: no display here; rendering the demo scene offscreen (10 s at 60 frames/s, every 2nd second kept)"
./build/ui/orvello --render "$out" --data build/content --frames 600 --every 120 --seed 1 --fps
echo "run: the demo scene's frames are in $out/:"
ls "$out"
