#!/usr/bin/env bash
# Line coverage of the sources by the regression corpus: the fuzz targets,
# built with clang's source-based coverage as plain programs, run every file
# of tests/corpus and every regression row (the same inputs the test suite
# replays); llvm-cov then reports every layer.
#   fuzz/coverage.sh            (summary per folder; HTML in $BUILD/html)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-cov}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
cov=$(command -v llvm-cov-14 || command -v llvm-cov)
layers=(disk image extract shell host driver console match)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DBRV_COVERAGE=ON -DBRV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target walk_replay extract_replay prompt_replay driver_replay make_corpus >/dev/null

rm -rf "$build/profiles" "$build/rows"
mkdir -p "$build/profiles"
LLVM_PROFILE_FILE="$build/profiles/rows-%p.profraw" "$build/make_corpus" "$build/rows" 100000000 >/dev/null
rm -f "$build"/profiles/rows-*.profraw
for target in walk extract; do
  LLVM_PROFILE_FILE="$build/profiles/$target-%p.profraw" \
    "$build/${target}_replay" tests/corpus/image "$build/rows/image"
done
LLVM_PROFILE_FILE="$build/profiles/prompt-%p.profraw" \
  "$build/prompt_replay" tests/corpus/prompt "$build/rows/prompt"
LLVM_PROFILE_FILE="$build/profiles/driver-%p.profraw" \
  "$build/driver_replay" tests/corpus/driver "$build/rows/driver"
"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/corpus.profdata"

objects=(-object "$build/walk_replay" -object "$build/extract_replay" -object "$build/prompt_replay"
  -object "$build/driver_replay")
sources=()
for folder in "${layers[@]}"; do sources+=("$PWD/$folder"); done
"$cov" report "${objects[@]:1}" -instr-profile="$build/corpus.profdata" "${sources[@]}"
"$cov" show "${objects[@]:1}" -instr-profile="$build/corpus.profdata" -format=html \
  -output-dir="$build/html" "${sources[@]}" >/dev/null
for folder in "${layers[@]}"; do
  "$cov" report "${objects[@]:1}" -instr-profile="$build/corpus.profdata" "$PWD/$folder" |
    awk -v f="$folder/" '/^TOTAL/ { printf "%-9s lines %s of %s covered (%s)\n", f, $8 - $9, $8, $10 }'
done
