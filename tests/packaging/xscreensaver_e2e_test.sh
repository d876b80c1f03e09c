#!/usr/bin/env bash
# XScreenSaver itself runs Orvello: on a private X server, with a ~/.xscreensaver whose
# `programs:` line names `orvello --root` and the program found through PATH in an installed
# layout (PREFIX/bin, PREFIX/share/orvello) with no settings, `xscreensaver-command -activate`
# starts Orvello, Orvello draws the scene on the screen, and `-deactivate` ends it.
# XScreenSaver refuses to run hacks as root, so as root everything runs as the user "nobody".
# Exits 77 (skipped) when XScreenSaver or Xvfb is not installed.
#   xscreensaver_e2e_test.sh BUILD_DIR
set -uo pipefail
build=$1
for tool in xscreensaver xscreensaver-command Xvfb import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d)
chmod 755 "$scratch"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- xscreensaver's log:"
    tail -40 "$scratch/xscreensaver.log"
    exit 1
}

prefix=$scratch/usr
mkdir -p "$prefix/bin" "$prefix/share/orvello" "$scratch/home/.config"
cp "$build/ui/orvello" "$prefix/bin/"
cp "$build/content/data.sdd" "$prefix/share/orvello/"
# --verbose: the run's milestones go to xscreensaver's log, where the test waits for them.
cat >"$scratch/home/.xscreensaver" <<'END'
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:							      \
		"Orvello"  orvello --root --verbose			    \n\

END

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$scratch/home"
fi

Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp -ac >"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=:$(head -1 "$scratch/display")

env=(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" DISPLAY="$DISPLAY"
     PATH="$prefix/bin:/usr/bin:/bin" SDL_AUDIODRIVER=dummy)
env "${env[@]}" "${as_user[@]}" xscreensaver -no-splash -verbose >"$scratch/xscreensaver.log" 2>&1 &
pids+=($!)
xss_command() { env "${env[@]}" "${as_user[@]}" xscreensaver-command "$@" >/dev/null 2>&1; }
for _ in $(seq 100); do xss_command -time && break; sleep 0.1; done
xss_command -activate || fail "xscreensaver-command -activate"

# The scene on the screen: the milestone in the log, then a screen that is not black.
for _ in $(seq 600); do
    grep -q "first scene frame shown" "$scratch/xscreensaver.log" && break
    grep -q "(orvello) exited abnormally" "$scratch/xscreensaver.log" && break
    sleep 0.1
done
grep -q "first scene frame shown" "$scratch/xscreensaver.log" || fail "Orvello showed no scene"
orvello_pid=
for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "$prefix/bin/orvello" ] && orvello_pid=${proc#/proc/}
done
[ -n "$orvello_pid" ] || fail "no orvello process"
sleep 0.5
mean=$(import -display "$DISPLAY" -window root -format '%[fx:mean]' info: 2>/dev/null)
awk -v m="${mean:-0}" 'BEGIN { exit !(m > 0.01) }' || fail "the screen is black (mean $mean)"

xss_command -deactivate || fail "xscreensaver-command -deactivate"
for _ in $(seq 100); do kill -0 "$orvello_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$orvello_pid" 2>/dev/null && fail "Orvello still runs 5 s after -deactivate"
echo "ok: XScreenSaver started orvello --root, it drew (screen mean $mean) and ended"
