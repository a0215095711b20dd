#!/usr/bin/env bash
# Seed images for the image fuzzers, made with mkfs.fat and mtools in the
# geometries brv meets: PC-98 2HD (1024-byte sectors), 2DD 720K, 1.44M, and
# 4 KiB clusters. Each gets a small tree (a volume label, files, a long name,
# a deleted file, nested directories); the trailing zeros are cut off, since
# brv reads missing bytes as zeros, so every seed stays a few KiB.
#   fuzz/make_seeds.sh DIR
set -euo pipefail
out=${1:?usage: make_seeds.sh DIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0

printf 'hello from a seed disk\r\n' >"$work/readme.txt"
for i in $(seq 1 40); do printf 'line %d of the long file\r\n' "$i"; done >"$work/long.txt"
head -c 3000 /dev/zero | tr '\0' 'z' >"$work/three.dat"
: >"$work/empty.txt"

make_seed() {
  local name=$1 kib=$2
  shift 2
  local img="$work/$name.img"
  rm -f "$img"
  mkfs.fat -C -F 12 -n "SEED$kib" "$@" "$img" "$kib" >/dev/null
  mmd -i "$img" ::DOCS ::DOCS/SUB ::GAMES
  mcopy -i "$img" -m "$work/readme.txt" ::README.TXT
  mcopy -i "$img" -m "$work/long.txt" ::DOCS/LONG.TXT
  mcopy -i "$img" -m "$work/three.dat" ::DOCS/SUB/THREE.DAT
  mcopy -i "$img" -m "$work/empty.txt" ::GAMES/EMPTY.TXT
  mcopy -i "$img" -m "$work/readme.txt" "::A long file name.text"
  mcopy -i "$img" -m "$work/readme.txt" ::GONE.TXT
  mdel -i "$img" ::GONE.TXT
  # Cut the trailing zeros.
  perl -e 'local $/; my $d = <STDIN>; $d =~ s/\0+\z//; print $d' <"$img" >"$out/seed-$name.img"
}

make_seed 2hd 1232 -S 1024 -s 1 -R 1 -f 2 -r 192 -M 0xFE
make_seed 2dd-720k 720 -S 512 -s 2 -f 2 -r 112 -M 0xF9
make_seed 1440k 1440 -S 512 -s 1 -f 2 -r 224 -M 0xF0
make_seed 4k-clusters 1440 -S 512 -s 8 -f 2 -r 112 -M 0xF0
ls -l "$out"
