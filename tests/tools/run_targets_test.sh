#!/usr/bin/env bash
# tools/run.sh builds only some targets: what it builds must still make every data file the
# install puts beside the program (the demo scene and its pictures), or `orvello /c` shows an
# empty picture and `/p` a black window. Asks the build tree's Ninja for the commands the
# script's targets run, from scratch, without running them.
#   run_targets_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$2

if [ ! -f "$build/build.ninja" ]; then
    echo "SKIP: $build is not a Ninja build"
    exit 77
fi
targets=$(sed -n 's/^targets=(\(.*\))$/\1/p' "$source/tools/run.sh")
if [ -z "$targets" ]; then
    echo "FAIL: no targets=(...) line in tools/run.sh"
    exit 1
fi
# shellcheck disable=SC2086  # the list is words
commands=$(ninja -C "$build" -t commands $targets) || {
    echo "FAIL: ninja does not know the targets: $targets"
    exit 1
}
files=$(grep -o 'CMAKE_BINARY_DIR}/content/[A-Za-z0-9_.]*' "$source/packaging/CMakeLists.txt" |
    sed 's|.*/||')
if [ -z "$files" ]; then
    echo "FAIL: no content/ files in packaging/CMakeLists.txt's install rules"
    exit 1
fi
failures=0
for file in $files; do
    if ! grep -qF "$build/content/$file" <<<"$commands"; then
        echo "FAIL: building $targets does not make content/$file"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "PASS: $targets make content/:" $files
exit $((failures > 0))
