#!/usr/bin/env bash
# Folds the inputs of fuzzing runs into the committed corpus, keeping only
# those that reach code the corpus and the regression rows do not reach yet
# (libFuzzer's -merge=1, which prefers the smaller of inputs that do the same).
#   fuzz/merge_corpus.sh image DIR...     (walk and extract inputs)
#   fuzz/merge_corpus.sh prompt DIR...    (typed scripts)
#   fuzz/merge_corpus.sh driver DIR...    (driver inputs: fuzz/driver_rig.cpp)
# Needs the fuzz build (fuzz/run_fuzzers.sh makes it). MAX_BYTES (default
# 8192) leaves out larger inputs so that the committed corpus stays small;
# an input is kept for a new edge only, unless USE_COUNTERS=1 (then a new hit
# count counts too: use it with a small MAX_BYTES).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: merge_corpus.sh image|prompt|driver DIR...}
shift
build=${BUILD:-build-fuzz}
max_bytes=${MAX_BYTES:-8192}
case "$kind" in
  image) targets=(walk extract) ;;
  prompt) targets=(prompt) ;;
  driver) targets=(driver) ;;
  *) echo "image, prompt or driver, not $kind" >&2; exit 2 ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ASAN_OPTIONS=detect_leaks=0 "$build/make_corpus" "$scratch/rows" 100000000 >/dev/null
mkdir -p "$scratch/out" "$scratch/new" "tests/corpus/$kind"
cp "$scratch/rows/$kind"/* "$scratch/out/"
find "tests/corpus/$kind" -type f -exec cp -t "$scratch/out" {} +
for dir in "$@"; do
  find "$dir" -type f -size -"$((max_bytes + 1))"c -exec cp -t "$scratch/new" {} +
done
for target in "${targets[@]}"; do
  "$build/${target}_fuzzer" -merge=1 -use_counters="${USE_COUNTERS:-0}" -timeout=5 -rss_limit_mb=1024 \
    -max_len=1400000 "$scratch/out" "$scratch/new" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
done
added=0
for f in "$scratch/out"/*; do
  name=$(basename "$f")
  [ -e "$scratch/rows/$kind/$name" ] && continue
  [ -e "tests/corpus/$kind/$name" ] && continue
  cp "$f" "tests/corpus/$kind/$name"
  added=$((added + 1))
done
echo "$added inputs added to tests/corpus/$kind ($(ls "tests/corpus/$kind" | wc -l) files, $(du -sb "tests/corpus/$kind" | cut -f1) bytes)"
