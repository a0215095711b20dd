#!/usr/bin/env bash
# Many small disks: brv against mtools, 7-Zip and the floor program.
#
#   bench/many.sh [BRV] [REPETITIONS] [IMAGES]
#
# BRV defaults to build/brv, REPETITIONS to 5, IMAGES to 40. Builds IMAGES
# 2HD disks of about 1 MB each (as run.sh does, mkfs.fat + mcopy), checks
# once that every tool extracts the same tree (bytes and times), then times
# in turns within each repetition, each run after a `sync`:
#   - one process per image, into one destination: `brv -e` per image,
#     `mcopy -s -m` per image, `7z x` per image, the floor per image;
#   - one run of all images into one destination: `brv -e` on all images
#     in one process, the floor in one process (the peers are the loops
#     above: they have no other way), and the floor making each file
#     unnamed and linking it when whole (-u), as brv does;
#   - re-extraction over a tree already there: the first image's files
#     again, IMAGES times, one process each, into the destination that
#     already holds them (`brv -e`, `7z x -y`, `mcopy -s -m -o`, the
#     floor); then every image once over a destination filled beforehand
#     with all their files (`brv -e` and the floor in one process, the
#     peers per image). The floor replaces each file through a temporary
#     renamed over it, as brv does today, or exchanged with it (renameat2
#     RENAME_EXCHANGE) and the old one unlinked, and for reference
#     rewrites each file in place with O_TRUNC.
# The floor (bench/floor.c) makes the same tree from the same image bytes
# with only the calls it needs; its manifests are written once, untimed.
# Wall-clock medians; "brv/this" is brv's median over the row's, so the
# goals read as brv ≤ 0.6 × mcopy; "this/floor" is the row over its floor.
# Peak RSS of one process on one image, by /usr/bin/time -f %M.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-5}
IMAGES=${3:-40}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
bench_setup mkfs.fat mcopy mshowfat 7z cc
build_floor

echo "building $IMAGES 2HD images..."
imgs=()
pairs=()
for ((k = 1; k <= IMAGES; k++)); do
  n=$(printf %02d "$k")
  batch_image "$n"
  manifest "disk$n.img" "src/$n" >"disk$n.man"
  imgs+=("disk$n.img")
  pairs+=("disk$n.img" "disk$n.man")
  mkdir -p all
  cp -a "src/$n/." all/
done
bytes=$(find all -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
n_files=$(find all -type f | wc -l)

run_brv_each() { local i; for i in "${imgs[@]}"; do "$BRV" -e"$1" "$i" >/dev/null 2>&1; done; }
run_mcopy_each() { local i; mkdir -p "$1"; for i in "${imgs[@]}"; do mcopy -s -m -n -i "$i" '::*' "$1/"; done; }
run_7z_each() { local i; for i in "${imgs[@]}"; do 7z x -y -o"$1" "$i" >/dev/null; done; }
run_floor_each() { local k; for ((k = 0; k < ${#pairs[@]}; k += 2)); do "$FLOOR" "$1" "${pairs[k]}" "${pairs[k + 1]}"; done; }
run_brv_all() { "$BRV" -e"$1" "${imgs[@]}" >/dev/null 2>&1; }
run_floor_all() { "$FLOOR" "$1" "${pairs[@]}"; }
run_floor_all_unnamed() { "$FLOOR" -u "$1" "${pairs[@]}"; }
# Over a tree already there: the destination is filled before the clock.
again() { local k; for ((k = 0; k < IMAGES; k++)); do "$@"; done; }
run_brv_again() { again "$BRV" -e"$1" disk01.img >/dev/null 2>&1; }
run_7z_again() { again 7z x -y -o"$1" disk01.img >/dev/null; }
run_mcopy_again() { again mcopy -s -m -o -i disk01.img '::*' "$1/"; }
run_floor_again() { again "$FLOOR" -r "$1" disk01.img disk01.man; }
run_floor_again_exchange() { again "$FLOOR" -x "$1" disk01.img disk01.man; }
run_floor_again_trunc() { again "$FLOOR" -t "$1" disk01.img disk01.man; }
run_brv_re() { "$BRV" -e"$1" "${imgs[@]}" >/dev/null 2>&1; }
run_7z_re() { local i; for i in "${imgs[@]}"; do 7z x -y -o"$1" "$i" >/dev/null; done; }
run_mcopy_re() { local i; for i in "${imgs[@]}"; do mcopy -s -m -o -i "$i" '::*' "$1/"; done; }
run_floor_re() { "$FLOOR" -r "$1" "${pairs[@]}"; }
run_floor_re_exchange() { "$FLOOR" -x "$1" "${pairs[@]}"; }
run_floor_re_trunc() { "$FLOOR" -t "$1" "${pairs[@]}"; }
prefill() { # RUN DEST
  case $1 in
    *_again*) mkdir -p "$2" && cp -a src/01/. "$2/" ;;
    *_re*) cp -a all "$2" ;;
  esac
}
expected() { case $1 in *_again*) echo src/01 ;; *) echo all ;; esac; }

order=(brv_each mcopy_each 7z_each floor_each brv_all floor_all floor_all_unnamed
  brv_again 7z_again mcopy_again floor_again floor_again_exchange floor_again_trunc
  brv_re 7z_re mcopy_re floor_re floor_re_exchange floor_re_trunc)

# Check once that every tool makes the source tree, bytes and times.
for t in "${order[@]}"; do
  rm -rf check
  prefill "$t" check
  "run_$t" check
  same_tree "$(expected "$t")" check || { echo "$t made another tree than the source's" >&2; exit 1; }
done
rm -rf check
sync

time_in_turns 1000000 "${order[@]}"

declare -A med
for t in "${order[@]}"; do med[$t]=$(median "${times[$t]}"); done
declare -A rss
rss[brv_each]=$(peak_kb "$BRV" -eout.rss disk01.img); rm -rf out.rss
rss[mcopy_each]=$(mkdir -p out.rss && peak_kb mcopy -s -m -n -i disk01.img '::*' out.rss/); rm -rf out.rss
rss[7z_each]=$(peak_kb 7z x -y -oout.rss disk01.img); rm -rf out.rss
rss[floor_each]=$(peak_kb "$FLOOR" out.rss disk01.img disk01.man); rm -rf out.rss
rss[brv_all]=$(peak_kb "$BRV" -eout.rss "${imgs[@]}"); rm -rf out.rss
rss[floor_all]=$(peak_kb "$FLOOR" out.rss "${pairs[@]}"); rm -rf out.rss

echo
machine_line
echo "tools: $(mcopy --version | head -1); $(7z | sed -n 's/^\(7-Zip[^:]*\) :.*/\1/p' | head -1); floor: cc -O2 bench/floor.c"
printf '%d 2HD images, %d files, %d bytes of files\n' "$IMAGES" "$n_files" "$bytes"
echo "median of $REPS wall-clock runs, milliseconds (all runs: ms); peak RSS of one process, KiB"
row() { # LABEL RUN BRV_RUN FLOOR_RUN
  local vs="" fl=""
  [ "$2" = "$3" ] || vs=$(ratio "${med[$3]}" "${med[$2]}")
  [ "$2" = "$4" ] || fl=$(ratio "${med[$2]}" "${med[$4]}")
  printf '%-50s %7s %9s %11s %8s  %s\n' "$1" "${med[$2]}" "$vs" "$fl" "${rss[$2]:-}" "${times[$2]}"
}
header() { echo; echo "$1"; printf '%-50s %7s %9s %11s %8s  %s\n' run median brv/this this/floor "RSS KiB" "all runs"; }
header "one process per image, into one destination"
row "brv -e, per image" brv_each brv_each floor_each
row "mcopy -s -m, per image" mcopy_each brv_each floor_each
row "7z x, per image" 7z_each brv_each floor_each
row "floor, per image" floor_each brv_each floor_each
row "floor, one process (the least it can take)" floor_all brv_each floor_all
header "one run of all images into one destination"
row "brv -e, one process" brv_all brv_all floor_all
row "mcopy -s -m, per image" mcopy_each brv_all floor_all
row "7z x, per image" 7z_each brv_all floor_all
row "floor, one process" floor_all brv_all floor_all
row "floor, one process, unnamed files linked" floor_all_unnamed brv_all floor_all
header "re-extraction: the first image $IMAGES times over its own tree"
row "brv -e" brv_again brv_again floor_again
row "7z x -y" 7z_again brv_again floor_again
row "mcopy -s -m -o" mcopy_again brv_again floor_again
row "floor, temporary renamed over each file" floor_again brv_again floor_again
row "floor, temporary exchanged, old unlinked" floor_again_exchange brv_again floor_again
row "floor, O_TRUNC in place (not whole-or-absent)" floor_again_trunc brv_again floor_again
header "re-extraction: every image over all their files"
row "brv -e, one process" brv_re brv_re floor_re
row "7z x -y, per image" 7z_re brv_re floor_re
row "mcopy -s -m -o, per image" mcopy_re brv_re floor_re
row "floor, one process, temporary renamed over" floor_re brv_re floor_re
row "floor, one process, temporary exchanged" floor_re_exchange brv_re floor_re
row "floor, one process, O_TRUNC (not whole-or-absent)" floor_re_trunc brv_re floor_re

goal() { # TEXT A B LIMIT: A/B against LIMIT
  local v
  v=$(ratio "${med[$2]}" "${med[$3]}")
  printf '%-56s %5s  (goal ≤ %s)%s\n' "$1" "$v" "$4" "$(awk -v v="$v" -v l="$4" 'BEGIN { if (v > l) print "  not met" }')"
}
echo
echo "goals"
goal "per image: brv / mcopy" brv_each mcopy_each 0.6
goal "one run: brv / mcopy in a loop" brv_all mcopy_each 0.5
goal "one run: brv / 7z in a loop" brv_all 7z_each 0.5
goal "re-extraction, one image again: brv / 7z x -y" brv_again 7z_again 0.6
goal "re-extraction, every image: brv / 7z x -y" brv_re 7z_re 0.6
