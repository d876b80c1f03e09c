#!/usr/bin/env bash
# The layer check finds each kind of broken include and each process start outside platform/ in a
# small tree, and passes a clean one.
set -uo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,resources,objects,overlay,scene,app,platform/posix,platform/egl} \
         "$tree"/{tools,bench,tests}

put() { printf '%s\n' "${@:2}" > "$tree/$1"; }
put core/math.h '#pragma once' '#include <cmath>'
put resources/archive.cpp '#include "resources/archive.h"' '#include "core/math.h"'
put objects/sphere.cpp '#include "objects/sphere.h"' '#include "resources/archive.h"'
put scene/reader.cpp '#include "objects/sphere.h"' '#include "scene/reader.h"'
put app/main.cpp '#include "platform/clock.h"' '#include "scene/reader.h"'
put platform/posix/clock.cpp '#include "platform/clock.h"' '#include <time.h>' '#include <unistd.h>'
put tools/tool.cpp '#include "platform/clock.h"' '#include "app/main.h"'
# OpenGL through the one header, which alone includes the system's GL headers (and windows.h)
put resources/gl_api.h '#pragma once' '#include <windows.h>' '#include <GL/gl.h>' \
    '#include <GL/glu.h>'
put objects/draw.cpp '#include "resources/gl_api.h"' 'void Flip() { glFlush(); }  // fork(): a word'
put platform/egl/context.cpp '#include <EGL/egl.h>' '#include <GL/gl.h>'
put bench/draw_bench.cpp '#include "resources/gl_api.h"' '// each run used to fork() a child'
put platform/posix/job.cpp '#include <unistd.h>' 'int Start() { return fork(); }'
put tests/job_test.cpp '#include <unistd.h>' 'int Child() { return vfork(); }'

if ! out=$(bash "$check" "$tree" 2>&1); then
    echo "a clean tree was refused:"; echo "$out"; exit 1
fi

put objects/flare.cpp '#include "scene/reader.h"'           # upward
put resources/jpeg.cpp '#include "platform/message_box.h"'  # engine calling the platform
put core/clock.cpp '#include <sys/time.h>'                  # OS header in the engine
put scene/window.cpp '#include <SDL2/SDL.h>'                # window system in the engine
put platform/posix/files.cpp '#include "core/math.h"'       # platform reaching into the engine
put app/run.cpp '#include "tools/json.h"'                   # engine including a tool
put overlay/clock.cpp '#include <GL/gl.h>'                  # GL past the one header
put tests/draw_test.cpp '#include <OpenGL/glu.h>'           # in a test as well
put tools/unpack.cpp 'int Unpack() { return fork(); }'      # fork outside platform/
put bench/job_bench.cpp 'void Run() { vfork (); }'          # vfork outside platform/

out=$(bash "$check" "$tree" 2>&1)
status=$?
fail=0
[ "$status" -eq 1 ] || { echo "expected status 1, got $status"; fail=1; }
for expected in 'objects/flare.cpp:1' 'resources/jpeg.cpp:1' 'core/clock.cpp:1' \
                'scene/window.cpp:1' 'platform/posix/files.cpp:1' 'app/run.cpp:1' \
                'overlay/clock.cpp:1' 'tests/draw_test.cpp:1' 'tools/unpack.cpp:1' \
                'bench/job_bench.cpp:1' '10 include(s) or call(s) break'; do
    grep -qF "$expected" <<<"$out" || { echo "not reported: $expected"; fail=1; }
done
[ "$fail" -eq 0 ] || { echo "$out"; exit 1; }
echo "check_layers_test: passed"
