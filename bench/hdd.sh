#!/usr/bin/env bash
# Extraction speed of brv against mtools on a PC-98 hard disk.
#
#   bench/hdd.sh [BRV] [REPETITIONS]
#
# BRV defaults to build/brv, REPETITIONS to 5. Builds one HDI image (512-byte
# sectors, 8 heads, 17 sectors a track) holding a PC-98 partition table and
# one FAT16 partition of about 200 MB with 1024-byte logical sectors, as NEC
# DOS formats them, filled by mcopy with about 130 MB of files in
# sub-directories; then times, in turns within each repetition, `brv -e` of
# the image against `mcopy -s -m -i disk.hdi@@OFFSET` of the partition, each
# into a fresh directory. The trees are checked to be equal once.
# Wall-clock median over the repetitions; the ratio is mcopy time / brv time
# (above 1: brv is faster). Everything happens under $TMPDIR (default /tmp).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-5}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
bench_setup mkfs.fat mcopy

SECTOR=512 SPT=17 HEADS=8
CYL_BYTES=$((SECTOR * SPT * HEADS))
PART_CYLS=3012 # 3012 cylinders of 69632 bytes: 200 MiB
CYLS=$((PART_CYLS + 1))
HEADER=4096
OFFSET=$((HEADER + CYL_BYTES)) # the partition starts at cylinder 1

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

echo "building a 200 MB FAT16 partition inside an HDI..."
for d in 0 1 2 3 4 5 6 7; do
  mkdir -p "src/DIR$d/SUB"
  for ((i = 0; i < 4; i++)); do file "src/DIR$d/BIG$i.BIN" 3000000; done
  for ((i = 0; i < 40; i++)); do file "src/DIR$d/SUB/F$i.DAT" 100000; done
  for ((i = 0; i < 100; i++)); do file "src/DIR$d/SUB/S$i.TXT" $((500 + i * 37)); done
done
mkfs.fat -C part.img $((PART_CYLS * CYL_BYTES / 1024)) -F 16 -S 1024 >/dev/null
mcopy -s -m -i part.img src/* ::

{
  # HDI header: zero, zero, header size, data size, sector size, sectors, heads, cylinders.
  le32 0; le32 0; le32 $HEADER; le32 $((CYLS * CYL_BYTES)); le32 $SECTOR; le32 $SPT; le32 $HEADS; le32 $CYLS
  head -c $((HEADER - 32)) /dev/zero
  # Sector 0: the IPL's mark; sector 1: the table, one entry (bootable DOS
  # data, active FAT16 >= 32 MB) from cylinder 1 to the disk's last sector.
  printf '\xcb\x00\x00\x00IPL1'; head -c $((SECTOR - 8)) /dev/zero
  printf '\xa0\xa1\x00\x00'; printf '\x00\x00'; le16 1
  printf '\x00\x00'; le16 1
  printf "\\x$(printf %02x $((SPT - 1)))\\x$(printf %02x $((HEADS - 1)))"; le16 $PART_CYLS
  printf 'MS-DOS 6.20     '
  head -c $((CYL_BYTES - SECTOR - 32)) /dev/zero
  cat part.img
} >disk.hdi
rm part.img
data_bytes=$(du -sb src | awk '{print $1}')

run_brv() { "$BRV" -e"$1" disk.hdi >/dev/null 2>&1; }
run_mcopy() { mkdir -p "$1"; mcopy -s -m -n -i "disk.hdi@@$OFFSET" '::*' "$1/"; }

for t in brv mcopy; do "run_$t" "check.$t"; done
diff -r check.brv check.mcopy >/dev/null || { echo "mcopy extracted another tree than brv" >&2; exit 1; }
diff -r check.brv src >/dev/null || { echo "brv's tree is not the source tree" >&2; exit 1; }
rm -rf check.*
sync

time_in_turns 1000000 brv mcopy

brv_ms=$(median "${times[brv]}")
mcopy_ms=$(median "${times[mcopy]}")

echo
echo "machine: $(nproc) CPUs, $(uname -srm); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "tools: $(mcopy --version | head -1)"
printf 'HDI of %d bytes, one FAT16 partition at byte %d, %d bytes of files\n' \
  "$(stat -c %s disk.hdi)" "$OFFSET" "$data_bytes"
echo "median of $REPS wall-clock runs, milliseconds (all runs: ms)"
echo
printf '%-40s %8s %10s  %s\n' "run" "median" "peer/brv" "all runs"
printf '%-40s %8s %10s  %s\n' "brv -e disk.hdi" "$brv_ms" "" "${times[brv]}"
printf '%-40s %8s %10s  %s\n' "mcopy -s -m -i disk.hdi@@OFFSET" "$mcopy_ms" "$(ratio "$mcopy_ms" "$brv_ms" 1)" "${times[mcopy]}"
