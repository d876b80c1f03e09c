#!/usr/bin/env bash
# The Windows installer (orvello-setup-VERSION.exe) installed and uninstalled silently under Wine:
#   windows_installer_test.sh CASE WINE SETUP PROGRAM WORK_DIR
# SETUP is the installer, PROGRAM the orvello.scr it should install.
# Every case runs in a Wine prefix of its own, made fresh in WORK_DIR/prefix with its own
# wineserver (the suite's prefix stays untouched), and checks what is on disk and in the registry
# rather than the exit status. Wants DISPLAY naming an X server (tools/test-windows.sh).
#
# CASE   screen saver before   install with       then                        after uninstalling
# current  other.scr           /S /CURRENT=1      runs the installed saver    other.scr again
# silent   other.scr           /S                 -                           other.scr, untouched
# none     (none)              /S /CURRENT=1      -                           no SCRNSAVE.EXE
# since    other.scr           /S /CURRENT=1      user picks third.scr        third.scr stays
# again    other.scr           /S /CURRENT=1 x2   a setting of the program    other.scr; the setting
#                                                                             stays, Path goes
# ScreenSaveActive comes back as it was (0 in current, missing in none) while ours was chosen.
# CASE zip checks the zip made beside the installer instead (no Wine): the program, its data and
# the note, in one folder.
set -u

case_name=$1 wine=$2 setup=$3 program=$4 work=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

[ -f "$setup" ] || fail "no installer $setup (ninja -C build-windows packages)"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
version=$(basename "$setup" .exe)
version=${version#orvello-setup-}

if [ "$case_name" = zip ]; then
  zip="$(dirname "$setup")/orvello-$version-windows.zip"
  [ -f "$zip" ] || fail "no $zip"
  unzip -q "$zip" || fail "$zip does not unpack"
  listing=$(cd "orvello-$version" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ')
  [ "$listing" = "README-windows.txt data.sdd dialog.png orvello.scr preview.png " ] ||
    fail "the zip holds $(ls -R)"
  cmp -s "orvello-$version/orvello.scr" "$program" || fail "the zip's orvello.scr is not the program"
  grep -q $'Orvello '"$version"$' for Windows.*\r$' "orvello-$version/README-windows.txt" ||
    fail "README-windows.txt has no title with the version in Windows line endings"
  echo "zip: $(( $(stat -c %s "$zip") / 1024 )) KB"
  echo "PASS: zip"
  exit 0
fi

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# The server is started here, detached from the test's output: one started by the first Wine
# command would inherit its pipes and keep ctest (or a $(...)) waiting.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT
started=$(now)
"$wine" wineboot -u >/dev/null 2>&1
echo "fresh prefix in $(elapsed "$started") s"

drive="$WINEPREFIX/drive_c"
scr_win='C:\windows\system32\orvello.scr'
folder_win='C:\Program Files\Orvello'
folder="$drive/Program Files/Orvello"
settings='HKCU\Software\Brandmoor\Orvello'
maker='HKCU\Software\Brandmoor'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvello'
desktop='HKCU\Control Panel\Desktop'
other='C:\windows\system32\other.scr'
third='C:\windows\system32\third.scr'

# The data of value NAME under KEY as reg prints it (0x1 for a DWORD); fails when it is missing.
reg_value() {
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '
    $1 == n { sub(/^[ \t]*[^ \t]+[ \t]+REG_[A-Z_]+[ \t]*/, ""); print; found = 1 }
    END { exit !found }'
}
key_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
expect_value() {
  local got
  got=$(reg_value "$1" "$2") || fail "$1 has no $2"
  [ "$got" = "$3" ] || fail "$1 $2 is '$got', not '$3'"
}
expect_no_value() {
  local got
  if got=$(reg_value "$1" "$2"); then fail "$1 still has $2 ('$got')"; fi
}
set_saver() { "$wine" reg add "$desktop" /v SCRNSAVE.EXE /d "$1" /f >/dev/null 2>&1 || fail "reg add"; }

install() {
  local t
  t=$(now)
  "$wine" "$(printf 'Z:%s' "${setup//\//\\}")" "$@" >install.out 2>&1
  echo "installed ($*) in $(elapsed "$t") s"
}

# Every file and value the installer writes, with the saver chosen (yes) or not (no).
check_installed() {
  [ -f "$drive/windows/system32/orvello.scr" ] || fail "no system32/orvello.scr"
  cmp -s "$drive/windows/system32/orvello.scr" "$program" ||
    fail "system32/orvello.scr is not the program built"
  [ ! -e "$drive/windows/syswow64/orvello.scr" ] || fail "orvello.scr went to syswow64"
  for f in data.sdd preview.png dialog.png uninstall.exe; do
    [ -s "$folder/$f" ] || fail "no $f in Program Files/Orvello: $(ls "$folder" 2>&1)"
  done
  expect_value "$settings" Path "$folder_win"
  expect_value "$uninstall_key" DisplayName "Orvello screen saver"
  expect_value "$uninstall_key" DisplayVersion "$version"
  expect_value "$uninstall_key" Publisher Brandmoor
  expect_value "$uninstall_key" DisplayIcon "$scr_win"
  expect_value "$uninstall_key" InstallLocation "$folder_win"
  expect_value "$uninstall_key" UninstallString "\"$folder_win\\uninstall.exe\""
  expect_value "$uninstall_key" QuietUninstallString "\"$folder_win\\uninstall.exe\" /S"
  expect_value "$uninstall_key" URLInfoAbout "https://brandmoor.net/orvello/"
  expect_value "$uninstall_key" NoModify 0x1
  expect_value "$uninstall_key" NoRepair 0x1
  # EstimatedSize: the installed files in KB, within a KB per file of rounding.
  local size kb
  size=$(reg_value "$uninstall_key" EstimatedSize) || fail "no EstimatedSize"
  kb=$(( ( $(stat -c %s "$drive/windows/system32/orvello.scr") + $(cat "$folder"/* | wc -c) ) / 1024 ))
  (( size >= kb - 5 && size <= kb + 5 )) || fail "EstimatedSize is $((size)) KB, files are $kb KB"
  if [ "$1" = yes ]; then
    expect_value "$desktop" SCRNSAVE.EXE "$scr_win"
    expect_value "$desktop" ScreenSaveActive 1
  fi
}

# Runs the uninstaller as Apps & features does (its QuietUninstallString) and waits for the copy of
# itself it runs from the temporary folder (Un.exe) to end.
uninstall() {
  local command exe t deadline pid
  command=$(reg_value "$uninstall_key" QuietUninstallString) || fail "no QuietUninstallString"
  exe=${command%\" /S}
  exe=${exe#\"}
  t=$(now)
  "$wine" "$exe" /S >uninstall.out 2>&1
  deadline=$(( $(date +%s) + 60 ))
  while :; do
    pid=""
    for p in /proc/[0-9]*; do
      if tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
         tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q '\\Un\.exe'; then
        pid=${p#/proc/}
      fi
    done
    [ -z "$pid" ] && break
    [ "$(date +%s)" -lt "$deadline" ] || fail "the uninstaller (pid $pid) did not end"
    sleep 0.2
  done
  echo "uninstalled in $(elapsed "$t") s"
}

# Nothing the installer wrote is left; SCRNSAVE.EXE is $1 (or missing when $1 is empty).
check_uninstalled() {
  [ ! -e "$drive/windows/system32/orvello.scr" ] || fail "system32/orvello.scr is left"
  [ ! -e "$folder" ] || fail "Program Files/Orvello is left: $(ls "$folder")"
  ! key_exists "$uninstall_key" || fail "the Uninstall entry is left"
  expect_no_value "$settings" Path
  local v
  for v in InstallPreviousSaver InstallPreviousSaverSet InstallPreviousActive InstallPreviousActiveSet; do
    expect_no_value "$settings" "$v"
  done
  if [ -n "$1" ]; then
    expect_value "$desktop" SCRNSAVE.EXE "$1"
  else
    expect_no_value "$desktop" SCRNSAVE.EXE
  fi
}

echo "installer: $(( $(stat -c %s "$setup") / 1024 )) KB"

case "$case_name" in
current)
  set_saver "$other"
  "$wine" reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null 2>&1 || fail "reg add"
  install /S /CURRENT=1
  check_installed yes
  # The installed saver finds its data through Path alone: none beside it in system32.
  "$wine" "$scr_win" --render "$(printf 'Z:%s' "${work//\//\\}")\\out.png" --seed 1 \
    --clock 12:00:00 >render.out 2>&1
  [ "$(identify -format '%wx%h' out.png 2>/dev/null)" = 1024x768 ] ||
    fail "the installed saver rendered no picture: $(cat render.out)"
  uninstall
  check_uninstalled "$other"
  expect_value "$desktop" ScreenSaveActive 0
  ! key_exists "$settings" || fail "the product's key is left though empty"
  ! key_exists "$maker" || fail "Software\\Brandmoor is left though empty"
  ;;
silent)
  set_saver "$other"
  install /S
  check_installed no
  expect_value "$desktop" SCRNSAVE.EXE "$other"
  uninstall
  check_uninstalled "$other"
  ! key_exists "$settings" || fail "the product's key is left though empty"
  ;;
none)
  expect_no_value "$desktop" SCRNSAVE.EXE
  install /S /CURRENT=1
  check_installed yes
  uninstall
  check_uninstalled ""
  expect_no_value "$desktop" ScreenSaveActive
  ;;
since)
  set_saver "$other"
  install /S /CURRENT=1
  check_installed yes
  set_saver "$third"
  uninstall
  check_uninstalled "$third"
  ;;
again)
  set_saver "$other"
  install /S /CURRENT=1
  install /S /CURRENT=1
  check_installed yes
  "$wine" reg add "$settings" /v ShowFPS /t REG_DWORD /d 1 /f >/dev/null 2>&1 || fail "reg add"
  uninstall
  check_uninstalled "$other"
  expect_value "$settings" ShowFPS 0x1
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
