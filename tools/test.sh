#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each fuzz target briefly, then runs the whole test suite; then builds for Windows and runs
# the Windows tests under Wine.
#   FUZZ_SECONDS=N   seconds per fuzz target (default 30; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVELLO_SANITIZE=ON
cmake --build build-asan

fuzz_seconds=${FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" != 0 ]; then
  bash tools/fuzz.sh "$fuzz_seconds"
fi

# intercept_tls_get_addr=0: LeakSanitizer's tracer otherwise crashes on the thread-local storage
# of Mesa's dlopen'ed driver.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j 2

# The Windows build, cross-compiled with MinGW-w64, and its tests under Wine (the engine's unit
# tests, the Win32 backends, the program end to end), on the demo scene packed above.
bash tools/setup.sh windows
cmake --preset windows -DORVELLO_WINDOWS_TEST_DATA="$PWD/build-asan/content" >/dev/null
bash tools/build-windows.sh
bash tools/test-windows.sh -j2
