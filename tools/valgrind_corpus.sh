#!/usr/bin/env bash
# Unpacks every entry of every archive in the given corpus folders (default: the archive fuzz
# target's seeds, and the corpus tools/fuzz.sh grew in build-fuzz/, if any) under Valgrind's
# memcheck, in one process per batch of files: the unpacking library runs in-process here, since
# Valgrind cannot follow into the confined child the programs use. Prints the errors memcheck
# counted and exits 1 if there were any.
#   tools/valgrind_corpus.sh [FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."

folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  folders=(tests/fuzz/corpus/archive_index)
  [ -d build-fuzz/corpus/archive_index ] && folders+=(build-fuzz/corpus/archive_index)
fi

[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target replay_archive_index >/dev/null
program=build/tests/replay_archive_index

mapfile -t files < <(find "${folders[@]}" -maxdepth 1 -type f | sort)
echo "valgrind_corpus: ${#files[@]} files from ${folders[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

batch=200
errors=0
for ((i = 0; i < ${#files[@]}; i += batch)); do
  # Leaks count as errors only when definite; the library's and the runtime's caches are not.
  valgrind --tool=memcheck --error-exitcode=0 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --track-origins=yes --log-file="$log" \
    "$program" "${files[@]:i:batch}" >/dev/null 2>&1  # the library's complaints about bad data
  n=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
  if [ -z "$n" ]; then
    echo "valgrind_corpus: no summary for files $i.. (see below)"
    cat "$log"
    exit 1
  fi
  if [ "$n" -gt 0 ]; then
    echo "valgrind_corpus: $n errors in files $i..$((i + batch - 1)):"
    cat "$log"
  fi
  errors=$((errors + n))
done
echo "valgrind_corpus: ${#files[@]} files, $errors memcheck errors"
[ "$errors" -eq 0 ]
