#!/usr/bin/env bash
# Line coverage reached by the fuzz corpora in resources/ and scene/ (and in app/ and platform/,
# where the settings, command-line and music targets go): builds the fuzz targets with clang's
# coverage instrumentation in build-cov/, replays each target's seeds and the corpus tools/fuzz.sh
# grew in build-fuzz/ (if any) once, and prints llvm-cov's line coverage per target and for all
# targets together. Files that no target links are not counted.
#   tools/fuzz_coverage.sh [TARGET...]     (default: every fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."

flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVELLO_FUZZ=ON -DORVELLO_TESTS=OFF -DORVELLO_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -v '^$' build-cov/fuzz_targets.txt)
fi
cmake --build build-cov --target "${targets[@]}" >/dev/null

# Sums the "Lines" and "Missed Lines" columns of an llvm-cov report per top folder. The report
# covers every instrumented file of the target (its fuzz source in tests/fuzz/ among them), so
# its paths start at the repository's top.
folder_lines() {
  awk '$1 ~ /^(resources|scene|app|platform)\// {
         split($1, p, "/"); lines[p[1]] += $8; missed[p[1]] += $9
       }
       END {
         for (f in lines)
           printf "  %-10s %5d lines, %5d missed, %5.1f%% covered\n", f "/", lines[f], missed[f],
                  100 * (lines[f] - missed[f]) / lines[f]
         if (length(lines) == 0) print "  (no code of resources/, scene/, app/ or platform/)"
       }' | sort
}

rm -rf build-cov/profiles
mkdir -p build-cov/profiles
objects=()
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpora=(tests/fuzz/corpus/"$name")
  [ -d build-fuzz/corpus/"$name" ] && corpora+=(build-fuzz/corpus/"$name")
  binary=build-cov/tests/fuzz/$t
  LLVM_PROFILE_FILE=build-cov/profiles/$t.profraw "$binary" -runs=0 -rss_limit_mb=4096 \
    -max_len=1048576 "${corpora[@]}" > build-cov/profiles/"$t".log 2>&1 || {
    echo "fuzz_coverage: $t failed on its corpus (see build-cov/profiles/$t.log)"
    exit 1
  }
  llvm-profdata-14 merge -sparse build-cov/profiles/"$t".profraw -o build-cov/profiles/"$t".profdata
  inputs=$(find "${corpora[@]}" -maxdepth 1 -type f | wc -l)
  echo "$t: $inputs inputs"
  llvm-cov-14 report "$binary" -instr-profile=build-cov/profiles/"$t".profdata \
    2>/dev/null | folder_lines
  objects+=(-object "$binary")
done

llvm-profdata-14 merge -sparse build-cov/profiles/*.profraw -o build-cov/profiles/all.profdata
echo "all targets together:"
llvm-cov-14 report "${objects[@]:1}" -instr-profile=build-cov/profiles/all.profdata \
  2>/dev/null | tee build-cov/profiles/report.txt | folder_lines
echo "fuzz_coverage: per-file table in build-cov/profiles/report.txt"
