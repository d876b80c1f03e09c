#!/usr/bin/env bash
# Makes the Windows installer and the zip of the program from a Windows build:
#   make-packages.sh VERSION HOMEPAGE PROGRAM DATA_DIR OUT_DIR
# PROGRAM is orvello.scr; DATA_DIR holds data.sdd, preview.png and dialog.png (the Linux build
# makes them: build/content). Writes OUT_DIR/orvello-setup-VERSION.exe (NSIS) and
# OUT_DIR/orvello-VERSION-windows.zip (the program, its data and README-windows.txt).
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: make-packages.sh VERSION HOMEPAGE PROGRAM DATA_DIR OUT_DIR" >&2
  exit 2
fi
version=$1 homepage=$2 program=$3 data=$4 out=$5
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

fail() { echo "packages: $*" >&2; exit 1; }
[ -f "$program" ] || fail "no program $program (build the target orvello first)"
for f in data.sdd preview.png dialog.png; do
  [ -f "$data/$f" ] || fail "no $f in $data: build the demo scene in the Linux build \
(ninja -C build orvello_content) or point ORVELLO_WINDOWS_TEST_DATA at a folder holding it"
done
for tool in makensis zip; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (run tools/setup.sh windows)"
done

# VIProductVersion wants four numbers: 0.1 -> 0.1.0.0.
IFS=. read -r -a parts <<<"$version"
while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
version4=$(IFS=.; echo "${parts[*]:0:4}")

setup="$out/orvello-setup-$version.exe"
# The program's icon for the installer and the uninstaller, when the source tree has one
# (ui/win32/orvello.ico); NSIS' own otherwise.
icon=()
[ -f "$root/ui/win32/orvello.ico" ] && icon=(-DICON="$root/ui/win32/orvello.ico")
rm -f "$setup"
makensis -V2 -NOCD -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DVERSION4="$version4" -DHOMEPAGE="$homepage" \
  -DSCR="$program" -DDATA="$data" -DLICENSE="$root/LICENSE" -DOUTFILE="$setup" "${icon[@]}" \
  "$here/orvello.nsi" >&2
[ -f "$setup" ] || fail "makensis wrote no $setup"

# The zip: the program and its data in one folder (the program finds data.sdd beside itself),
# with a note in Windows' line endings.
zip_name="orvello-$version-windows.zip"
stage="$out/packages-stage/orvello-$version"
rm -rf "${out:?}/packages-stage" "${out:?}/$zip_name"
mkdir -p "$stage"
cp "$program" "$stage/orvello.scr"
cp "$data/data.sdd" "$data/preview.png" "$data/dialog.png" "$stage/"
sed -e "s/@VERSION@/$version/g" -e "s|@HOMEPAGE@|$homepage|g" -e 's/$/\r/' \
  "$here/README-windows.txt" >"$stage/README-windows.txt"
(cd "$out/packages-stage" && zip -q -X -r "../$zip_name" "orvello-$version")
rm -rf "$out/packages-stage"

for f in "$setup" "$out/$zip_name"; do
  echo "packages: $(basename "$f") $(( $(stat -c %s "$f") / 1024 )) KB" >&2
done
