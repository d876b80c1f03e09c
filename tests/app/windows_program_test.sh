#!/usr/bin/env bash
# The Windows program (orvello.scr) run under Wine, end to end:
#   windows_program_test.sh CASE WINE PROGRAM DATA_DIR WORK_DIR [PREVIEW_PARENT]
# CASE: render | beside | config | key | click | middle-click | mouse-exit | registry | preview |
#       preview-no-window | preview-parent-gone
# PREVIEW_PARENT: the Windows test program that plays the settings page's part for /p
# (tests/platform/win32/preview_parent.cpp).
# Wants what tools/test-windows.sh sets up: WINEPREFIX with a running wineserver and DISPLAY
# naming an X server with no window manager, which no other test uses meanwhile. Pictures of the
# runs are left in WORK_DIR (saver.png) to be looked at.
set -u

case_name=$1 wine=$2 program=$3 data=$4 work=$5 preview_parent=${6:-}
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

fail() { echo "FAIL: $*" >&2; exit 1; }

# Wine sees the Linux file system as drive Z:.
win_path() { printf 'Z:%s' "${1//\//\\}"; }

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

[ -f "$data/data.sdd" ] || fail "no data.sdd in $data (ninja -C build orvello_content)"
data_win=$(win_path "$data")
key='HKCU\Software\Brandmoor\Orvello'

saver_pid=""
cleanup() {
  if [ -n "$saver_pid" ] && kill -0 "$saver_pid" 2>/dev/null; then kill "$saver_pid"; fi
  "$wine" reg delete "$key" /f >/dev/null 2>&1
}
trap cleanup EXIT

# Starts the saver (/s, with --verbose so that it says when its first frame is up) and waits for
# that frame and its window. Sets saver_pid and window.
start_saver() {
  "$wine" "$program" /s --verbose --data "$data_win" >saver.out 2>&1 &
  saver_pid=$!
  local deadline=$(( $(date +%s) + 90 ))
  until grep -q "first scene frame shown" saver.out; do
    kill -0 "$saver_pid" 2>/dev/null || { cat saver.out >&2; fail "the saver ended early"; }
    [ "$(date +%s)" -lt "$deadline" ] || { cat saver.out >&2; fail "no scene frame in 90 s"; }
    sleep 0.2
  done
  window=$(xdotool search --onlyvisible --name '^Orvello$' | head -n 1)
  [ -n "$window" ] || fail "no visible window named Orvello"
  xdotool windowfocus --sync "$window" || fail "cannot focus the saver's window"
}

# Waits up to `limit` seconds for the saver to end; sets status and took (seconds).
wait_saver_end() {
  local limit=$1 started
  started=$(now)
  local deadline=$(( $(date +%s) + limit ))
  while kill -0 "$saver_pid" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { cat saver.out >&2; fail "still running after ${limit} s"; }
    sleep 0.05
  done
  took=$(elapsed "$started")
  status=0
  wait "$saver_pid" || status=$?
  saver_pid=""
}

screenshot() { xwd -root -silent -display "$DISPLAY" | convert xwd:- "$1"; }

# Bright pixels in the top left corner of a screenshot, where the frame-rate counter stands: the
# counter's digits light dozens, the sky's stars a few at most.
counter_pixels() {
  convert "$1" -crop 48x56+0+0 -colorspace Gray -threshold 60% -format '%[fx:round(mean*w*h)]' info:
}

# Ends the saver with `input` (xdotool's arguments) and checks that it ended at once, with 0.
end_saver_with() {
  local input=("$@")
  xdotool "${input[@]}" || fail "xdotool ${input[*]}"
  wait_saver_end 20
  echo "the saver ended ${took} s after xdotool ${input[*]}, status $status"
  [ "$status" -eq 0 ] || { cat saver.out >&2; fail "exit status $status"; }
  awk -v t="$took" 'BEGIN { exit !(t < 3.0) }' || fail "took ${took} s to end"
}

case "$case_name" in
render)
  # The frames of a fixed run as PNG files (JPEG textures need the Windows decoder).
  "$wine" "$program" --render "$(win_path "$work/frames")" --data "$data_win" --seed 1 \
    --frames 121 --every 60 --clock 12:00:00 >render.out 2>&1
  status=$?
  cat render.out
  [ "$status" -eq 0 ] || fail "--render ended with $status"
  count=0
  for png in frames/frame_*.png; do
    [ -f "$png" ] || continue
    size=$(identify -format '%wx%h' "$png") || fail "$png is no picture"
    [ "$size" = 1024x768 ] || fail "$png is $size"
    count=$((count + 1))
  done
  [ "$count" -eq 2 ] || fail "$count frames written, not 2: $(ls frames)"
  ;;
beside)
  # With no data folder given or stored, data.sdd is looked for beside the program; a folder
  # name outside the ANSI code page must survive the trip (wide paths at the system).
  folder="$work/Saver Ω"
  mkdir -p "$folder"
  cp "$program" "$folder/orvello.scr" && cp "$data/data.sdd" "$folder/" || fail "cannot copy"
  "$wine" "$folder/orvello.scr" --render "$(win_path "$folder/out.png")" --seed 1 \
    --clock 12:00:00 >beside.out 2>&1
  status=$?
  cat beside.out
  [ "$status" -eq 0 ] || fail "--render beside the program ended with $status"
  [ "$(identify -format '%wx%h' "$folder/out.png")" = 1024x768 ] || fail "no picture written"
  ;;
config)
  # No settings dialog in this build yet: /c says so, names the registry key, and succeeds.
  "$wine" "$program" /c >config.out 2>&1
  status=$?
  cat config.out
  [ "$status" -eq 0 ] || fail "/c ended with $status"
  grep -q "settings dialog is not available" config.out || fail "/c did not say why"
  grep -qF 'HKEY_CURRENT_USER\Software\Brandmoor\Orvello' config.out ||
    fail "/c did not name the registry key"
  # The same line went to the message log in the user's local application data folder.
  log=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Orvello/orvello.log' | head -n 1)
  [ -n "$log" ] || fail "no orvello.log under AppData/Local/Orvello"
  grep -q "settings dialog is not available" "$log" || fail "the log lacks the message: $log"
  ;;
key)
  # No settings stored at all: the defaults, so no frame-rate counter.
  "$wine" reg query "$key" >/dev/null 2>&1 && fail "a settings key is left from another test"
  start_saver
  screenshot saver.png
  lit=$(counter_pixels saver.png)
  [ "$lit" -lt 12 ] || fail "$lit bright pixels where no counter should be (saver.png)"
  end_saver_with key space
  ;;
click)
  start_saver
  end_saver_with click 1
  ;;
middle-click)
  # The middle button is no input that ends a screen saver; a key afterwards still is.
  start_saver
  xdotool click 2 || fail "xdotool click 2"
  sleep 2  # what must not happen: no event to wait for
  kill -0 "$saver_pid" 2>/dev/null || { cat saver.out >&2; fail "a middle click ended the saver"; }
  end_saver_with key space
  ;;
registry)
  # The stored settings are the registry's: a data folder stored there is the one looked in ...
  "$wine" reg add "$key" /v Path /t REG_SZ /d 'Z:\no\such\folder' /f >/dev/null ||
    fail "reg add Path"
  "$wine" "$program" /s >missing.out 2>&1
  status=$?
  cat missing.out
  [ "$status" -eq 1 ] || fail "/s with a missing data folder ended with $status"
  grep -qiF 'Z:\no\such\folder\data.sdd' missing.out || fail "the error does not name the folder"
  "$wine" reg delete "$key" /v Path /f >/dev/null || fail "reg delete Path"
  # ... the frame-rate counter stored as on shows, a Speed beyond the dialog's range is taken
  # as stored, and the run writes nothing back: the key reads the same after it.
  "$wine" reg add "$key" /v ShowFPS /t REG_DWORD /d 1 /f >/dev/null || fail "reg add ShowFPS"
  "$wine" reg add "$key" /v Speed /t REG_DWORD /d 200 /f >/dev/null || fail "reg add Speed"
  "$wine" reg query "$key" >before.txt 2>&1 || fail "reg query"
  start_saver
  sleep 1.5  # the counter shows its first figure after a second
  screenshot saver.png
  end_saver_with key space
  lit=$(counter_pixels saver.png)
  [ "$lit" -ge 12 ] || fail "only $lit bright pixels where the counter should be (saver.png)"
  "$wine" reg query "$key" >after.txt 2>&1 || fail "reg query after the run"
  cmp -s before.txt after.txt || { diff before.txt after.txt >&2; fail "the run changed the settings"; }
  ;;
mouse-exit)
  # With MouseExit on, travel of the mouse ends the saver; the move Windows sends when the window
  # appears (the pointer has not moved) does not.
  "$wine" reg add "$key" /v MouseExit /t REG_DWORD /d 1 /f >/dev/null || fail "reg add MouseExit"
  start_saver
  sleep 2  # what must not happen: no event to wait for
  kill -0 "$saver_pid" 2>/dev/null || { cat saver.out >&2; fail "the first mouse move ended it"; }
  # Right and down from the centre, where the saver keeps the pointer.
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove_relative -- 10 10 || fail "xdotool mousemove_relative"
    sleep 0.05
  done
  wait_saver_end 20
  echo "the saver ended ${took} s after the mouse travelled, status $status"
  [ "$status" -eq 0 ] || { cat saver.out >&2; fail "exit status $status"; }
  ;;
preview)
  # /p HWND: a child of the given window at its client size, showing preview.png from the data
  # folder (read through the child's own device context), ended with 0 when its parent goes.
  [ -n "$preview_parent" ] || fail "no preview_parent program given"
  [ -f "$data/preview.png" ] || fail "no preview.png in $data (ninja -C build orvello_preview_picture)"
  convert "$data/preview.png" -depth 8 ppm:preview.ppm || fail "cannot convert preview.png"
  "$wine" "$preview_parent" show "$(win_path "$program")" "$data_win" "$(win_path "$work/preview.ppm")"
  status=$?
  [ "$status" -eq 0 ] || fail "preview_parent show ended with $status"
  ;;
preview-no-window)
  # /p with no number, 0 or a window that has gone: the message in a box and on stderr, and 1.
  [ -n "$preview_parent" ] || fail "no preview_parent program given"
  "$wine" "$preview_parent" no-window "$(win_path "$program")" "$data_win"
  status=$?
  [ "$status" -eq 0 ] || fail "preview_parent no-window ended with $status"
  ;;
preview-parent-gone)
  # The settings page's process ends without destroying the preview's parent: the preview ends.
  [ -n "$preview_parent" ] || fail "no preview_parent program given"
  "$wine" "$preview_parent" parent-gone "$(win_path "$program")" "$data_win"
  status=$?
  [ "$status" -eq 0 ] || fail "preview_parent parent-gone ended with $status"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
