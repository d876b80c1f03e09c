#!/usr/bin/env bash
# Remakes the Windows program's icon, ui/win32/orvello.ico, from the demo scene:
#   tools/make-windows-icon.sh [BUILD_DIR]
# BUILD_DIR is a Linux build that has the program and the packed demo scene (default build/:
# ninja -C build orvello orvello_content). A square frame of the same fixed run as the preview
# picture (seed 1, one second in, no clock), scaled to the sizes Windows shows a program's icon
# at, 256 pixels stored as PNG.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
program="$build/ui/orvello"
[ -x "$program" ] || { echo "make-windows-icon: no $program (ninja -C $build orvello)" >&2; exit 2; }
[ -f "$build/content/data.sdd" ] || {
  echo "make-windows-icon: no $build/content/data.sdd (ninja -C $build orvello_content)" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --render "$work/square.png" --data "$build/content" --size 256x256 --seed 1 \
  --clock 12:00:00 --frames 60 --every 60 --no-clock
convert "$work/square.png" -define icon:auto-resize=256,48,32,16 "$root/ui/win32/orvello.ico"
echo "$root/ui/win32/orvello.ico"
