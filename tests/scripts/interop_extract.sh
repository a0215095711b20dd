#!/usr/bin/env bash
# `brv -e` against `mcopy -s -m` on FAT12 disks that mkfs.fat formatted and
# mtools filled: every geometry of lib/fat_fixtures.bash, the 2HD disk as a
# DCU image, a fragmented disk, a disk with Shift-JIS names (in both
# terminal codesets) and one with long names.  The extracted trees must hold
# the same names, the same bytes and the same modification times, files and
# directories alike, and equal the host trees the disks were filled from.
# DOS times read as local time in a zone with summer time.  Also relative,
# absolute, missing nested and default destinations, and a batch of images
# in one process.
#
# usage: interop_extract.sh BRV SAMPLES_DIR
set -euo pipefail

BRV=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/fat_fixtures.bash
. "$HERE/lib/fat_fixtures.bash"

interop_begin

# tree_listing DIR [f]: one line per entry below DIR, sorted: path, kind and
# modification time to the nanosecond.  With f, regular files only.
tree_listing() {
  (cd "$1" && find . -mindepth 1 ${2:+-type f} -printf '%P|%y|%TY-%Tm-%Td %TH:%TM:%TS\n' | LC_ALL=C sort)
}

# same_tree GOT WANT TAG [f]: names, bytes and times agree.
same_tree() {
  local got=$1 want=$2 tag=$3 files_only=${4:-}
  if ! diff -r "$want" "$got" >"$WORK/diff" 2>&1; then
    fail "$tag: trees differ in names or bytes:"
    head -20 "$WORK/diff" >&2
  fi
  tree_listing "$want" "$files_only" >"$WORK/want.lst"
  tree_listing "$got" "$files_only" >"$WORK/got.lst"
  if ! diff -u --label "want $tag" --label "brv $tag" "$WORK/want.lst" "$WORK/got.lst" >"$WORK/diff"; then
    fail "$tag: names, kinds or times differ:"
    head -40 "$WORK/diff" >&2
  fi
  [ -s "$WORK/want.lst" ] || fail "$tag: nothing to compare (empty reference)"
}

# brv_extract TAG DEST IMAGE...: runs `brv -eDEST`, which must succeed with
# nothing amiss.  BRV_LOG gets its output and standard error.
BRV_LOG=$WORK/brv.log
brv_extract() {
  local tag=$1 dest=$2 status=0
  shift 2
  "$BRV" "-e$dest" "$@" >"$BRV_LOG" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$tag: brv -e$dest exited with $status: $(tail -5 "$BRV_LOG")"
  # The summary that ends the run must say nothing was damaged or left out.
  local whole='^brv: [0-9]+ files copied, 0 damaged, 0 not copied$'
  tail -n 1 "$BRV_LOG" | grep -aqE "$whole" || fail "$tag: brv's last line is no whole summary: $(tail -1 "$BRV_LOG")"
  if grep -avE "$whole" "$BRV_LOG" | grep -aE "can't|damag|not copied|in the way|not followed|error" >"$WORK/bad"; then
    fail "$tag: brv reported trouble:"
    cat "$WORK/bad" >&2
  fi
}

# file_lines: how many file lines ("NAME" and the spinner) brv printed.
file_lines() {
  grep -ac '^"' "$BRV_LOG" || true
}

# mcopy_tree IMG REF: what mtools extracts.
mcopy_tree() {
  mkdir -p "$2"
  mcopy -s -m -n -i "$1" '::*' "$2/" || fail "mcopy could not extract $1"
}

check_image() {
  local img=$1 src=$2 tag=$3 out=$WORK/out.$3 ref=$WORK/ref.$3 nfiles
  mcopy_tree "$img" "$ref"
  brv_extract "$tag" "$out" "$img"
  same_tree "$out" "$ref" "$tag vs mcopy"
  if [ -n "$src" ]; then same_tree "$out" "$src" "$tag vs its host source"; fi
  nfiles=$(find "$ref" -type f | wc -l)
  [ "$(file_lines)" -eq "$nfiles" ] || fail "$tag: brv printed $(file_lines) file lines for $nfiles files"
}

for line in "${FIXTURE_GEOMETRIES[@]}"; do
  read -r name _ <<<"$line"
  fixture_geometry_image "$WORK" "$line"
  check_image "$name.IMG" "$WORK/$name.src" "$name"
done

# On these two the FAT is larger than 4096 bytes, and the disks are full
# enough that chains use entries beyond its first 4096 bytes (cluster 2731
# on): keep them so.
for name in 1440K 4KCLUST; do
  max=$(fixture_max_cluster "$name.IMG")
  [ "$max" -ge 2731 ] || fail "$name: highest cluster in use is $max; the fixture should use more of the FAT"
done

# The 2HD disk behind a DCU header: the same tree.
fixture_dcu 2HD.IMG 2HD.DCU
brv_extract DCU out.DCU 2HD.DCU
grep -aq 'This file is DCUfile' "$BRV_LOG" || fail "DCU: no 'This file is DCUfile' line"
same_tree out.DCU ref.2HD "DCU vs mcopy of the plain image"

# Files and a directory whose chains are in pieces; deleted entries.
fixture_fragmented FRAG.IMG "$WORK/frag"
check_image FRAG.IMG "" FRAG
for f in P01 P03 P13; do
  [ ! -e "out.FRAG/$f.BIN" ] || fail "FRAG: deleted file $f.BIN was extracted"
done

# Shift-JIS names, 0x5C trail bytes and a first byte stored as 0x05: host
# names are UTF-8 on a UTF-8 terminal.  The expected tree is the host source
# under the Japanese names; mtools (code page 932) must agree on each file.
fixture_sjis_names SJIS.IMG "$WORK/sjis.src"
mkdir -p want.SJIS/ソフト/日本語
cp -p sjis.src/PLAIN.TXT want.SJIS/PLAIN.TXT
cp -p sjis.src/ESTART.TXT want.SJIS/蕁藹.TXT
cp -p sjis.src/SOFUTO/HYOU.TXT want.SJIS/ソフト/表.TXT
cp -p sjis.src/SOFUTO/NOURYOKU.DOC want.SJIS/ソフト/能力.DOC
cp -p sjis.src/SOFUTO/NIHONGO/KANJI.TXT want.SJIS/ソフト/日本語/KANJI.TXT
touch -r sjis.src/SOFUTO/NIHONGO want.SJIS/ソフト/日本語
touch -r sjis.src/SOFUTO want.SJIS/ソフト
brv_extract SJIS out.SJIS SJIS.IMG
same_tree out.SJIS want.SJIS "SJIS (UTF-8 names)"
[ "$(file_lines)" -eq 5 ] || fail "SJIS: brv printed $(file_lines) file lines for 5 files"
mkdir -p mt.SJIS
while IFS= read -r rel; do
  mkdir -p "mt.SJIS/$(dirname "$rel")"
  MTOOLSRC=$WORK/mtoolsrc932 mcopy -m -n -i SJIS.IMG "::/$rel" "mt.SJIS/$rel" ||
    fail "SJIS: mtools finds no '$rel'; fixture broken"
done < <(cd want.SJIS && find . -type f -printf '%P\n')
same_tree out.SJIS mt.SJIS "SJIS vs mcopy per file" f

# On a Shift-JIS terminal the host names are the stored bytes, 0xE5 for 0x05.
LC_ALL=ja_JP.SJIS "$BRV" -eout.SJIS-raw SJIS.IMG >"$BRV_LOG" 2>&1 || fail "SJIS: brv -e under ja_JP.SJIS exited with $?"
for rel in 'PLAIN.TXT' '\xe5\x40\xe5\x5c.TXT' '\x83\x5c\x83\x74\x83\x67/\x95\x5c.TXT' \
  '\x83\x5c\x83\x74\x83\x67/\x94\x5c\x97\xcd.DOC' '\x83\x5c\x83\x74\x83\x67/\x93\xfa\x96\x7b\x8c\xea/KANJI.TXT'; do
  # shellcheck disable=SC2059
  raw=$(printf "$rel")
  utf=$(printf '%s' "$raw" | iconv -f CP932 -t UTF-8)
  [ -f "out.SJIS-raw/$raw" ] || fail "SJIS: no host file with the stored bytes '$rel'"
  [ -f "out.SJIS-raw/$raw" ] && { cmp -s "out.SJIS-raw/$raw" "want.SJIS/$utf" || fail "SJIS: '$rel' holds other bytes"; }
done
[ "$(find out.SJIS-raw -type f | wc -l)" -eq 5 ] || fail "SJIS: Shift-JIS run wrote $(find out.SJIS-raw -type f | wc -l) files, want 5"

# A disk with long names (Windows-era images have them): every file and
# directory comes out under its long name, as mcopy writes it, with the
# bytes and times of the tree the disk was filled from.
fixture_format LFN.IMG 1232 1024 1 192 -
mkdir -p "lfn.src/Program Files"
fixture_file "lfn.src/Long File Name.txt" 5000 "2001-01-01 01:01:02"
fixture_file "lfn.src/MixedCase.Doc" 2000 "2002-02-02 02:02:02"
fixture_file "lfn.src/Program Files/read me first.txt" 300 "2003-03-03 03:03:04"
fixture_file "lfn.src/Program Files/another long one.bin" 9000 "2004-04-04 04:04:04"
touch -d "2000-06-06 06:06:06" "lfn.src/Program Files"
mcopy -s -m -i LFN.IMG lfn.src/* ::
mdir -i LFN.IMG :: | grep -q '~' || fail "LFN: no short name with '~' on the disk; fixture broken?"
check_image LFN.IMG "$WORK/lfn.src" LFN

# DOS times are local times: in a zone with summer time (a POSIX rule, so no
# time zone data is needed) brv and mcopy agree on summer and winter dates
# and on the hour that repeats in autumn (standard time), and equal DOS
# times give equal host times whatever file came before.  The hour skipped
# in spring has no true reading; it only has to be the same for both files.
fixture_format TZ.IMG 1232 1024 1 192 -
mkdir -p tz.src
n=0
for stamp in "2010-07-01 12:00:00" "2010-10-31 02:30:00" "2010-01-01 12:00:00" "2010-10-31 02:30:00" \
  "2010-08-01 08:00:00" "2010-03-28 02:30:00" "2010-02-01 08:00:00" "2010-03-28 02:30:00"; do
  # One by one, so that the directory keeps this order.
  fixture_file "tz.src/T$n.TXT" 10 "$stamp"
  mcopy -m -i TZ.IMG "tz.src/T$n.TXT" ::
  n=$((n + 1))
done
export TZ='CET-1CEST,M3.5.0,M10.5.0/3'
brv_extract "summer time" out.TZ TZ.IMG
mcopy_tree TZ.IMG ref.TZ
for n in 0 1 2 3 4 6; do
  got=$(stat -c %Y "out.TZ/T$n.TXT")
  want=$(stat -c %Y "ref.TZ/T$n.TXT")
  [ "$got" = "$want" ] || fail "summer time: T$n.TXT got $(date -d "@$got" '+%F %T %Z'), mcopy $(date -d "@$want" '+%F %T %Z')"
done
for pair in "1 3" "5 7"; do
  read -r a b <<<"$pair"
  [ "$(stat -c %Y "out.TZ/T$a.TXT")" = "$(stat -c %Y "out.TZ/T$b.TXT")" ] ||
    fail "summer time: T$a.TXT and T$b.TXT have equal DOS times but host times $(stat -c %y "out.TZ/T$a.TXT") and $(stat -c %y "out.TZ/T$b.TXT")"
done
export TZ=UTC

# Destinations: relative to the current directory, absolute, nested and not
# there yet (with or without the final '/'), and none (the current directory).
mkdir -p cwd
cd cwd && brv_extract "relative dest" rel/out ../2HD.IMG && cd "$WORK"
same_tree cwd/rel/out ref.2HD "relative destination"
[ "$(ls cwd)" = rel ] || fail "relative destination: brv wrote beside it: $(ls cwd)"
brv_extract "absolute dest" "$WORK/abs/" 2HD.IMG
same_tree "$WORK/abs" ref.2HD "absolute destination"
brv_extract "missing nested dest" "$WORK/new/a/b/c" 2HD.IMG
same_tree new/a/b/c ref.2HD "missing nested destination"
[ "$(cd new && find . -mindepth 1 -maxdepth 3 -type d | LC_ALL=C sort | tr '\n' ' ')" = "./a ./a/b ./a/b/c " ] ||
  fail "missing nested destination: unexpected entries above it"
cd cwd && brv_extract "relative missing nested dest" x/y/ ../2DD.IMG && cd "$WORK"
same_tree cwd/x/y ref.2DD "relative missing nested destination"
mkdir -p dflt
cd dflt && brv_extract "default dest" "" ../2DD.IMG && cd "$WORK"
same_tree dflt ref.2DD "default destination (the current directory)"

# A batch: several images in one process land in one tree.
mkdir -p want.batch
cp -pr ref.FRAG/. want.batch/
cp -pr want.SJIS/. want.batch/
brv_extract batch out.batch FRAG.IMG SJIS.IMG
same_tree out.batch want.batch "batch of two images"
[ "$(grep -ac '^brv : ' "$BRV_LOG")" -eq 2 ] || fail "batch: want two image headings"

if [ "$failures" -ne 0 ]; then
  echo "interop_extract: $failures failure(s)" >&2
  exit 1
fi
echo "interop_extract: every extracted tree agrees with mtools"
