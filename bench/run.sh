#!/usr/bin/env bash
# Extraction speed of brv against mtools and 7-Zip on the same images.
#
#   bench/run.sh [BRV] [REPETITIONS] [IMAGES]
#
# BRV defaults to build/brv, REPETITIONS to 5, IMAGES (the batch) to 50.
# Builds a batch of 2HD disks (mkfs.fat + mcopy, about 1 MB of files each,
# some in sub-directories) and one 15 MB FAT12 disk with 4 KiB clusters
# holding about 12 MB, then times, in turns within each repetition:
#   - the batch: `brv -e` on all images in ONE process, `mcopy -s -m` per
#     image, `7z x` per image (and, for reference, `brv -e` per image);
#   - the large disk alone, with each tool;
#   - as the floor, `cp -a` of the same host files in one process.
# Everything happens in a fresh directory under $TMPDIR (default /tmp); set
# TMPDIR=/dev/shm to take the disk out of the figures.
# Wall-clock time (date +%s%N) of each run, median over the repetitions;
# the ratios are peer time / brv time (above 1: brv is faster).
# Every tool extracts into a fresh directory; the trees are checked to be
# equal once, so that no tool is timed doing less than the others.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-5}
IMAGES=${3:-50}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
bench_setup mkfs.fat mcopy 7z

echo "building $IMAGES 2HD images and one large 4 KiB-cluster image..."
batch=()
batch_src=()
for ((k = 1; k <= IMAGES; k++)); do
  n=$(printf %02d "$k")
  batch_image "$n"
  batch+=("disk$n.img")
  batch_src+=("src/$n/.")
done
large_image
batch_bytes=$(du -sb src | awk '{print $1}')
large_bytes=$(du -sb src/large | awk '{print $1}')
batch_bytes=$((batch_bytes - large_bytes))

# Runs, each into a fresh directory.
run_brv_batch() { "$BRV" -e"$1" "${batch[@]}" >/dev/null 2>&1; }
run_brv_each() { local i; for i in "${batch[@]}"; do "$BRV" -e"$1" "$i" >/dev/null 2>&1; done; }
run_mcopy_batch() {
  local i
  mkdir -p "$1"
  for i in "${batch[@]}"; do mcopy -s -m -n -i "$i" '::*' "$1/"; done
}
run_7z_batch() { local i; for i in "${batch[@]}"; do 7z x -y -o"$1" "$i" >/dev/null; done; }
run_brv_large() { "$BRV" -e"$1" large.img >/dev/null 2>&1; }
run_mcopy_large() { mkdir -p "$1"; mcopy -s -m -n -i large.img '::*' "$1/"; }
run_7z_large() { 7z x -y -o"$1" large.img >/dev/null; }
# The floor: the same files copied host to host by one cp process.
run_cp_batch() { mkdir -p "$1"; cp -a "${batch_src[@]}" "$1/"; }
run_cp_large() { mkdir -p "$1"; cp -a src/large/. "$1/"; }

# Check once that every tool extracts the same tree.
for t in brv_batch brv_each mcopy_batch 7z_batch cp_batch brv_large mcopy_large 7z_large cp_large; do
  rm -rf "check.$t"
  "run_$t" "check.$t"
done
for t in brv_each mcopy_batch 7z_batch cp_batch; do
  diff -r check.brv_batch "check.$t" >/dev/null || { echo "batch: $t extracted another tree than brv" >&2; exit 1; }
done
for t in mcopy_large 7z_large cp_large; do
  diff -r check.brv_large "check.$t" >/dev/null || { echo "large: $t extracted another tree than brv" >&2; exit 1; }
done
diff -r check.brv_large src/large >/dev/null || { echo "large: brv's tree is not the source tree" >&2; exit 1; }
rm -rf check.*
sync

order=(brv_batch mcopy_batch 7z_batch brv_each cp_batch brv_large mcopy_large 7z_large cp_large)
time_in_turns 1000000 "${order[@]}"

declare -A med
for t in "${order[@]}"; do med[$t]=$(median "${times[$t]}"); done

echo
echo "machine: $(nproc) CPUs, $(uname -srm); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "tools: $(mcopy --version | head -1); $(7z | sed -n 's/^\(7-Zip[^:]*\) :.*/\1/p' | head -1)"
printf 'batch: %d 2HD images, %d bytes of files; large: 1 image, %d bytes of files\n' \
  "$IMAGES" "$batch_bytes" "$large_bytes"
echo "median of $REPS wall-clock runs, milliseconds (all runs: ms)"
echo
printf '%-36s %8s %10s  %s\n' "run" "median" "peer/brv" "all runs"
row() { printf '%-36s %8s %10s  %s\n' "$1" "${med[$2]}" "$3" "${times[$2]}"; }
row "batch: brv -e, one process" brv_batch ""
row "batch: mcopy -s -m, per image" mcopy_batch "$(ratio "${med[mcopy_batch]}" "${med[brv_batch]}" 1)"
row "batch: 7z x, per image" 7z_batch "$(ratio "${med[7z_batch]}" "${med[brv_batch]}" 1)"
row "batch: brv -e, per image (reference)" brv_each "$(ratio "${med[brv_each]}" "${med[brv_batch]}" 1)"
row "batch: cp -a of the files (floor)" cp_batch "$(ratio "${med[cp_batch]}" "${med[brv_batch]}" 1)"
row "large: brv -e" brv_large ""
row "large: mcopy -s -m" mcopy_large "$(ratio "${med[mcopy_large]}" "${med[brv_large]}" 1)"
row "large: 7z x" 7z_large "$(ratio "${med[7z_large]}" "${med[brv_large]}" 1)"
row "large: cp -a of the files (floor)" cp_large "$(ratio "${med[cp_large]}" "${med[brv_large]}" 1)"
