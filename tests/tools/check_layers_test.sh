#!/usr/bin/env bash
# The layer check finds each kind of broken include in a small tree, and passes a clean one.
set -uo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,resources,objects,scene,app,platform/posix,tools}

put() { printf '%s\n' "${@:2}" > "$tree/$1"; }
put core/math.h '#pragma once' '#include <cmath>'
put resources/archive.cpp '#include "resources/archive.h"' '#include "core/math.h"'
put objects/sphere.cpp '#include "objects/sphere.h"' '#include "resources/archive.h"'
put scene/reader.cpp '#include "objects/sphere.h"' '#include "scene/reader.h"'
put app/main.cpp '#include "platform/clock.h"' '#include "scene/reader.h"'
put platform/posix/clock.cpp '#include "platform/clock.h"' '#include <time.h>' '#include <unistd.h>'
put tools/tool.cpp '#include "platform/clock.h"' '#include "app/main.h"'

if ! out=$(bash "$check" "$tree" 2>&1); then
    echo "a clean tree was refused:"; echo "$out"; exit 1
fi

put objects/flare.cpp '#include "scene/reader.h"'           # upward
put resources/jpeg.cpp '#include "platform/message_box.h"'  # engine calling the platform
put core/clock.cpp '#include <sys/time.h>'                  # OS header in the engine
put scene/window.cpp '#include <SDL2/SDL.h>'                # window system in the engine
put platform/posix/files.cpp '#include "core/math.h"'       # platform reaching into the engine
put app/run.cpp '#include "tools/json.h"'                   # engine including a tool

out=$(bash "$check" "$tree" 2>&1)
status=$?
fail=0
[ "$status" -eq 1 ] || { echo "expected status 1, got $status"; fail=1; }
for expected in 'objects/flare.cpp:1' 'resources/jpeg.cpp:1' 'core/clock.cpp:1' \
                'scene/window.cpp:1' 'platform/posix/files.cpp:1' 'app/run.cpp:1' \
                '6 include(s) break'; do
    grep -qF "$expected" <<<"$out" || { echo "not reported: $expected"; fail=1; }
done
[ "$fail" -eq 0 ] || { echo "$out"; exit 1; }
echo "check_layers_test: passed"
