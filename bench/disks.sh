#!/usr/bin/env bash
# A D88 file of many disks against as many files of one disk each.
#
#   bench/disks.sh [BRV] [REPETITIONS] [DISKS]
#
# BRV defaults to build/brv, REPETITIONS to 9, DISKS to 64. Builds DISKS
# 2HD disks (mkfs.fat + mcopy), each with its own directory Dnn of nine
# files (about 120 KB), and wraps them with bench/d88.c into one D88 file
# of DISKS disks and into DISKS D88 files of one disk. Checks once that
# both make the source trees (the one file's disk N under DEST/N/), then
# times in turns, each run after a `sync`:
#   - `brv -e` on the one file of DISKS disks;
#   - `brv -e` on the DISKS files in one process (the same disks, each
#     file opened on its own: the cost the one file should stay near);
#   - for reference, `brv -e` once per file.
# Wall-clock medians; "this/files" is the row's median over the one
# process on the DISKS files (goal: the file of DISKS disks ≤ 1.5). Peak
# RSS of each, and, where strace is installed, the pread64 calls of `brv
# -e` on D88 files of 1, 8 and DISKS disks: they should grow by the same
# number for every disk added. Last, a hostile file of 1,000 D88 disks of
# no tracks each, which brv must open and report (the disks past its
# bound counted in a note) in well under a second.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-9}
DISKS=${3:-64}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
[ "$DISKS" -ge 8 ] || { echo "DISKS must be 8 or more" >&2; exit 2; }
bench_setup mkfs.fat mcopy cc
cc -O2 -Wall -Wextra -o "$WORK/d88" "$ROOT/bench/d88.c" || { echo "cannot build bench/d88.c" >&2; exit 2; }

echo "building $DISKS 2HD disks..."
raws=()
ones=()
for ((k = 1; k <= DISKS; k++)); do
  n=$(printf %03d "$k")
  src=src/$k/D$n
  mkdir -p "$src"
  for ((i = 0; i < 8; i++)); do file "$src/F$i.DAT" 8000; done
  file "$src/BIG.BIN" 60000
  touch -d "@$((946684800 + 86400 * k))" "$src"
  format "raw$n.img" 1232 1024 1
  mcopy -s -m -i "raw$n.img" "src/$k"/* ::
  "$WORK/d88" "one$n.d88" "raw$n.img"
  raws+=("raw$n.img")
  ones+=("one$n.d88")
  mkdir -p all
  cp -a "src/$k/." all/
done
"$WORK/d88" many.d88 "${raws[@]}"
"$WORK/d88" eight.d88 "${raws[@]:0:8}"
rm -f raw*.img

run_many() { "$BRV" -e"$1" many.d88 >/dev/null 2>&1; }
run_files() { "$BRV" -e"$1" "${ones[@]}" >/dev/null 2>&1; }
run_each() { local f; for f in "${ones[@]}"; do "$BRV" -e"$1" "$f" >/dev/null 2>&1; done; }

# Check once that each run makes the source trees.
rm -rf check
run_many check
for ((k = 1; k <= DISKS; k++)); do
  same_tree "src/$k" "check/$k" || { echo "many: disk $k made another tree than its source's" >&2; exit 1; }
done
for t in files each; do
  rm -rf check
  "run_$t" check
  same_tree all check || { echo "$t made another tree than the source's" >&2; exit 1; }
done
rm -rf check
sync

order=(many files each)
time_in_turns 1000000 "${order[@]}"

declare -A med rss
for t in "${order[@]}"; do med[$t]=$(median "${times[$t]}"); done
rss[many]=$(peak_kb "$BRV" -eout.rss many.d88); rm -rf out.rss
rss[files]=$(peak_kb "$BRV" -eout.rss "${ones[@]}"); rm -rf out.rss
rss[each]=$(peak_kb "$BRV" -eout.rss "${ones[0]}"); rm -rf out.rss

echo
machine_line
printf '%d 2HD disks of %d files, %d bytes of files\n' "$DISKS" 9 "$(find all -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
echo "median of $REPS wall-clock runs, milliseconds (all runs: ms); peak RSS of one process, KiB"
echo
printf '%-46s %7s %10s %8s  %s\n' run median this/files "RSS KiB" "all runs"
row() { # LABEL RUN
  printf '%-46s %7s %10s %8s  %s\n' "$1" "${med[$2]}" "$(ratio "${med[$2]}" "${med[files]}")" "${rss[$2]}" "${times[$2]}"
}
row "brv -e, one D88 file of $DISKS disks" many
row "brv -e, $DISKS D88 files of one disk, one process" files
row "brv -e, $DISKS D88 files of one disk, per file" each

if command -v strace >/dev/null; then
  preads() { # FILE...: the pread64 calls of one brv -e
    rm -rf out.strace
    strace -f -e trace=pread64 -c -o "$WORK/strace" "$BRV" -eout.strace "$@" >/dev/null 2>&1 || true
    rm -rf out.strace
    awk '$NF == "pread64" { print $4 }' "$WORK/strace"
  }
  p1=$(preads "${ones[0]}")
  p8=$(preads eight.d88)
  pn=$(preads many.d88)
  echo
  printf 'pread64 calls of brv -e: 1 disk %d, 8 disks %d, %d disks %d; a disk more: %s from 1 to 8, %s from 8 to %d\n' \
    "$p1" "$p8" "$DISKS" "$pn" "$(ratio $((p8 - p1)) 7 1)" "$(ratio $((pn - p8)) $((DISKS - 8)) 1)" "$DISKS"
fi

echo
echo "goals"
v=$(ratio "${med[many]}" "${med[files]}")
printf '%-56s %5s  (goal ≤ 1.5)%s\n' "one file of $DISKS disks / $DISKS files, one process" "$v" \
  "$(awk -v v="$v" 'BEGIN { if (v > 1.5) print "  not met" }')"

# 1,000 disks of a bare 0x2B0-byte header each: media 2HD at 0x1B, the
# disk's size (the header alone) at 0x1C, no track.
{ printf 'TINY%013d' 0; head -c 10 /dev/zero; printf '\x20\xb0\x02\x00\x00'; head -c $((0x2B0 - 0x20)) /dev/zero; } >tiny.d88
for ((k = 0; k < 10; k++)); do cat tiny.d88; done >ten.d88
for ((k = 0; k < 100; k++)); do cat ten.d88; done >hostile.d88
start=$(date +%s%N)
"$BRV" -eout.hostile hostile.d88 >"$WORK/hostile.out" 2>&1 || true
ms=$(( ($(date +%s%N) - start) / 1000000 ))
rm -rf out.hostile
printf '%-56s %5s  (goal < 1000 ms)%s\n' "brv -e of a D88 file of 1,000 empty disks, ms" "$ms" \
  "$(awk -v v="$ms" 'BEGIN { if (v >= 1000) print "  not met" }')"
grep -m1 'not read' "$WORK/hostile.out" || echo "  (no note of the disks not read)"
