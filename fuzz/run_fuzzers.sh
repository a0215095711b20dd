#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# one for a bounded time from a fixed seed, starting from the committed
# corpus, the regression rows and fresh mkfs.fat/mtools seeds (the driver
# target from the same images and scripts, wrapped as its inputs). Any crash,
# sanitizer report, hang (-timeout) or memory blow-up (-rss_limit_mb) fails
# the run and leaves the input in $BUILD/findings/.
#   fuzz/run_fuzzers.sh [SECONDS_PER_TARGET]      (default 60)
# The inputs a run finds stay in $BUILD/work/; the committed corpus is not
# touched (fold new coverage in with -merge=1 by hand).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BUILD:-build-fuzz}
# The largest image rows (NFD, D88, DIM and FDI of a whole 2HD disk) are
# 1.3 MB; an input is cut at max_len, so a smaller one would cut them down
# to their headers.
max_len=1400000
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBRV_FUZZ=ON -DBRV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target walk_fuzzer extract_fuzzer prompt_fuzzer driver_fuzzer make_corpus

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/image" "$seeds/prompt" "$seeds/driver" "$build/findings"
fuzz/make_seeds.sh "$seeds/image" >/dev/null
ASAN_OPTIONS=detect_leaks=0 "$build/make_corpus" "$seeds" "$max_len" >/dev/null
# Every committed image, extracted with -e by the driver: the byte layout of
# a driver input is in fuzz/driver_rig.cpp.
for f in tests/corpus/image/* "$seeds"/image/seed-*; do
  { printf '\001\000\000\000\000\000\000'; cat "$f"; } >"$seeds/driver/e-$(basename "$f")"
done

run() {
  local target=$1 corpus=$2 dict=$3 max_len=$4
  local dirs=("tests/corpus/$corpus" "$seeds/$corpus")
  [ -d "tests/corpus/$corpus" ] || dirs=("$seeds/$corpus")
  local work="$build/work/$target" log="$build/$target.log" rc=0
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  "$build/${target}_fuzzer" -seed=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
    -max_len="$max_len" -dict="fuzz/$dict" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" \
    "$work" "${dirs[@]}" >"$log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+ +DONE|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$log" || true
  if [ "$rc" -ne 0 ]; then
    echo "$target failed with status $rc:"
    tail -n 60 "$log"
  fi
  return "$rc"
}

status=0
run walk image brv.dict "$max_len" || status=1
run extract image brv.dict "$max_len" || status=1
run prompt prompt prompt.dict 16384 || status=1
run driver driver brv.dict "$max_len" || status=1
if [ "$status" -ne 0 ]; then
  echo "fuzzing found something: see $build/findings/" >&2
  ls -l "$build/findings" >&2
fi
exit "$status"
