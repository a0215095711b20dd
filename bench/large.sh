#!/usr/bin/env bash
# The 12 MB disk of run.sh: brv against mtools, 7-Zip, cp -a and the floor.
#
#   bench/large.sh [BRV] [REPETITIONS]
#
# BRV defaults to build/brv, REPETITIONS to 21. Builds the 15 MB FAT12 disk
# with 4 KiB clusters of run.sh (12.4 MB in 124 files, in sub-directories),
# checks once that every tool makes the source tree (bytes and times), then
# times in turns within each repetition, each into a fresh directory after
# a `sync`: `brv -e`, `mcopy -s -m`, `7z x`, `cp -a` of the host files and
# the floor program (bench/floor.c: the same tree from the same image bytes
# with only the calls it needs). Wall-clock medians; "brv/this" is brv's
# median over the row's, "this/floor" the row's over the floor's. Peak RSS
# of each, by /usr/bin/time -f %M. Where strace is installed, the calls on
# files and directories of brv's run and the floor's, a file and in all.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-31}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
bench_setup mkfs.fat mcopy mshowfat 7z cc
build_floor

echo "building the 15 MB image..."
large_image
manifest large.img src/large >large.man
bytes=$(find src/large -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

run_brv() { "$BRV" -e"$1" large.img >/dev/null 2>&1; }
run_mcopy() { mkdir -p "$1"; mcopy -s -m -n -i large.img '::*' "$1/"; }
run_7z() { 7z x -y -o"$1" large.img >/dev/null; }
run_cp() { mkdir -p "$1"; cp -a src/large/. "$1/"; }
run_floor() { "$FLOOR" "$1" large.img large.man; }
order=(brv mcopy 7z cp floor)

for t in "${order[@]}"; do
  rm -rf check
  "run_$t" check
  same_tree src/large check || { echo "$t made another tree than the source's" >&2; exit 1; }
done
rm -rf check
sync

TURNS_QUIET=1 time_in_turns 100000 "${order[@]}" # tenths of a millisecond

declare -A med rss
for t in "${order[@]}"; do med[$t]=$(median "${times[$t]}"); done
rss[brv]=$(peak_kb "$BRV" -eout.rss large.img); rm -rf out.rss
rss[mcopy]=$(mkdir -p out.rss && peak_kb mcopy -s -m -n -i large.img '::*' out.rss/); rm -rf out.rss
rss[7z]=$(peak_kb 7z x -y -oout.rss large.img); rm -rf out.rss
rss[cp]=$(mkdir -p out.rss && peak_kb cp -a src/large/. out.rss/); rm -rf out.rss
rss[floor]=$(peak_kb "$FLOOR" out.rss large.img large.man); rm -rf out.rss

echo
machine_line
echo "tools: $(mcopy --version | head -1); $(7z | sed -n 's/^\(7-Zip[^:]*\) :.*/\1/p' | head -1); floor: cc -O2 bench/floor.c"
printf 'one 15 MB FAT12 image, 4 KiB clusters, %d files, %d bytes of files\n' "$(find src/large -type f | wc -l)" "$bytes"
echo "median of $REPS wall-clock runs, milliseconds (all runs: tenths of a ms); peak RSS, KiB"
echo
printf '%-28s %7s %9s %11s %8s  %s\n' run median brv/this this/floor "RSS KiB" "all runs"
ms() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 10 }'; }
row() {
  local vs="" fl=""
  [ "$2" = brv ] || vs=$(ratio "${med[brv]}" "${med[$2]}")
  [ "$2" = floor ] || fl=$(ratio "${med[$2]}" "${med[floor]}")
  printf '%-28s %7s %9s %11s %8s  %s\n' "$1" "$(ms "${med[$2]}")" "$vs" "$fl" "${rss[$2]}" "${times[$2]}"
}
row "brv -e" brv
row "mcopy -s -m" mcopy
row "7z x" 7z
row "cp -a of the host files" cp
row "floor" floor

echo
echo "goals"
v=$(ratio "${med[brv]}" "${med[floor]}")
printf '%-40s %6s  (goal ≤ 1.15)%s\n' "brv / floor" "$v" "$(awk -v v="$v" 'BEGIN { if (v > 1.15) print "  not met" }')"
printf '%-40s %6s  (goal ≤ 4096)%s\n' "peak RSS of brv -e, KiB" "${rss[brv]}" "$(awk -v v="${rss[brv]}" 'BEGIN { if (v > 4096) print "  not met" }')"

if command -v strace >/dev/null; then
  calls() { # the file and directory calls of one run, as "name count" lines
    rm -rf out.trace
    strace -f -c -U name,calls -o trace.txt "$@" >/dev/null 2>&1 || true
    rm -rf out.trace
    awk '$1 ~ /^(open|openat|creat|pwrite64|writev|copy_file_range|ftruncate|fstat|newfstatat|statx|utimensat|futimesat|close|mkdir|mkdirat|rename|renameat|renameat2|link|linkat|unlink|unlinkat|faccessat|faccessat2|fsync|fdatasync|fchmod|pread64|preadv)$/ { print $1, $2 }' trace.txt
  }
  n_files=$(find src/large -type f | wc -l)
  n_dirs=$(find src/large -mindepth 1 -type d | wc -l)
  echo
  echo "calls on files and directories in one run (strace -c; no start-up reads or maps), $n_files files and $n_dirs directories"
  for t in brv floor; do
    if [ "$t" = brv ]; then c=$(calls "$BRV" -eout.trace large.img); else c=$(calls "$FLOOR" out.trace large.img large.man); fi
    printf '%-6s %6.1f a file   %s\n' "$t" "$(awk -v n="$n_files" '{ s += $2 } END { print s / n }' <<<"$c")" "$(tr '\n' ' ' <<<"$c")"
  done
fi
