#!/usr/bin/env bash
# `cmake --install` into a scratch root: every file where it belongs, the link XScreenSaver runs
# leads to the program, and the installed program, run through that link with no settings at
# all, finds the demo scene beside itself and renders the same picture as the build tree's.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
# Outside the build tree: a program inside it would use the build tree's demo scene instead.
scratch=$(mktemp -d)
# cmake --install writes the list of what it installed into the build folder, where a user's own
# `cmake --install` left the list that uninstalling reads: that one is put back.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$scratch/manifest"
restore() {
    if [ -f "$scratch/manifest" ]; then
        cp -p "$scratch/manifest" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$scratch"
}
trap restore EXIT
root=$scratch/root
prefix=/opt/orvello-test

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

top=$root$prefix
for file in bin/orvello share/orvello/data.sdd share/orvello/preview.png share/orvello/dialog.png share/xscreensaver/config/orvello.xml \
    share/applications/orvello.desktop share/man/man6/orvello.6 share/doc/orvello/LICENSE; do
    [ -f "$top/$file" ] || fail "$file is not installed"
done
[ -x "$top/bin/orvello" ] || fail "bin/orvello is not executable"
hack=$top/libexec/xscreensaver/orvello
if [ -L "$hack" ]; then
    [ "$(readlink -f "$hack")" = "$(readlink -f "$top/bin/orvello")" ] ||
        fail "libexec/xscreensaver/orvello leads to $(readlink -f "$hack"), not bin/orvello"
    [[ $(readlink "$hack") != /* ]] || fail "libexec/xscreensaver/orvello is an absolute link"
else
    fail "libexec/xscreensaver/orvello is not a link"
fi

# No settings file, a working directory that holds no data.
mkdir -p "$scratch/config" "$scratch/work"
picture=(--size 160x120 --clock 10:08:30)
(cd "$scratch/work" && HOME=$scratch XDG_CONFIG_HOME=$scratch/config \
    "$hack" --render "$scratch/installed.png" "${picture[@]}") >"$scratch/run.log" 2>&1 ||
    { cat "$scratch/run.log"; fail "the installed program did not render"; }
"$build/ui/orvello" --render "$scratch/build.png" "${picture[@]}" --data "$build/content" \
    >/dev/null 2>&1 || fail "the build tree's program did not render"
cmp -s "$scratch/installed.png" "$scratch/build.png" ||
    fail "the installed program's picture differs from the build tree's"
[ -z "$(ls -A "$scratch/config")" ] || fail "the run wrote into the settings folder"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ok: installed under $prefix, the demo renders from the installed data"
