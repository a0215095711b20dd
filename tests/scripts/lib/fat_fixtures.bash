# FAT12 disk images made by real tools: mkfs.fat formats them, mtools fills
# them from host trees whose files carry known sizes and dates.  Shared by
# the interoperability scripts and the benchmark.  Source it after
# `set -euo pipefail`, with TZ fixed and MTOOLS_SKIP_CHECK=1 exported.

# mkfs.fat lives in sbin, which an ordinary user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin

# One geometry per line: name, size in KiB, bytes per sector, sectors per
# cluster, root entries, volume label ("-" for none), and the sizes of the
# large files put in the root, comma-separated.  The 4 KiB-cluster disks
# hold files of exactly one copy run (1 MiB) and one byte more.
# shellcheck disable=SC2034 # used by the scripts that source this
FIXTURE_GEOMETRIES=(
  "2HD 1232 1024 1 192 PC98DISK 600000"
  "2DD 720 512 2 112 - 300000"
  "1440K 1440 512 1 224 FLOPPY 1340001"
  "4KCLUST 15360 512 8 512 - 1048576,1048577,3158017,8000000"
  "4KSECT 15360 2048 2 512 BIGSECT 1048576,2500000"
)

fixture_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# fixture_file PATH SIZE DATE: SIZE random bytes, modification time DATE
# (anything `touch -d` takes).
fixture_file() {
  head -c "$2" /dev/urandom >"$1"
  touch -d "$3" "$1"
}

# fixture_format IMG KIB SECTOR SPC ROOT LABEL
fixture_format() {
  local img=$1 kib=$2 sector=$3 spc=$4 root=$5 label=$6
  local label_args=()
  [ "$label" != "-" ] && label_args=(-n "$label")
  rm -f "$img"
  mkfs.fat -C "$img" "$kib" -S "$sector" -s "$spc" -f 2 -r "$root" -R 1 -F 12 \
    "${label_args[@]}" >/dev/null || fixture_fail "mkfs.fat could not make $img"
}

# fixture_tree SRC SECTOR CLUSTER LARGE_SIZES: the host tree that goes onto a
# disk.  Files of 0 bytes, of exactly one cluster, one byte more, several
# clusters and the large ones; enough root files to fill more than one root
# sector; sub-directories two levels deep, one of them empty; MANY with 40
# files, more than one cluster of entries on every geometry here.
fixture_tree() {
  local src=$1 sector=$2 c=$3 large=$4
  local i base=946684800 # 2000-01-01 00:00:00 UTC, even
  mkdir -p "$src"/DOCS/DEEP "$src"/SRC/LIB "$src"/SRC/EMPTY "$src"/MANY

  fixture_file "$src/EMPTY.DAT" 0 "1980-01-01 00:00:00"
  fixture_file "$src/SMALL.TXT" 100 "1995-03-03 12:34:56"
  fixture_file "$src/ONE.BIN" "$c" "2000-02-29 23:59:58"
  fixture_file "$src/PLUS.BIN" $((c + 1)) "2001-09-09 01:46:40"
  fixture_file "$src/MULTI.BIN" $((7 * c + c / 2)) "2010-10-10 10:10:10"
  fixture_file "$src/MAKEFILE" 500 "1988-08-08 08:08:08"
  fixture_file "$src/HIDDEN.SYS" 300 "1991-06-15 14:30:00"
  fixture_file "$src/RO.TXT" 50 "2012-12-12 12:12:12"
  i=0
  for size in ${large//,/ }; do
    fixture_file "$src/LARGE$i.BIN" "$size" "2099-12-31 23:59:58"
    i=$((i + 1))
  done
  for ((i = 0; i < sector / 32 + 3; i++)); do
    fixture_file "$src/R$i.TXT" $((i * 37 % 700)) "@$((base + i * 3662))"
  done

  fixture_file "$src/DOCS/README.TXT" $((2 * c)) "1996-07-08 09:10:12"
  fixture_file "$src/DOCS/NOTE.TXT" 0 "1997-01-02 03:04:06"
  fixture_file "$src/DOCS/DEEP/DEEP.TXT" $((3 * c + 7)) "2003-04-05 06:07:08"
  fixture_file "$src/DOCS/DEEP/LEAF.BIN" "$c" "2004-11-30 22:58:00"
  fixture_file "$src/SRC/MAIN.C" 1234 "1999-12-31 23:59:58"
  fixture_file "$src/SRC/LIB/UTIL.C" $((c - 1)) "2007-08-09 10:11:12"
  for ((i = 0; i < 40; i++)); do
    fixture_file "$src/MANY/M$(printf %02d $i).TXT" $((i * 53)) "@$((base + 86400 * 400 + i * 7322))"
  done

  # Directories last: writing into a directory moves its time.
  touch -d "1992-02-02 02:02:02" "$src/DOCS/DEEP"
  touch -d "1993-03-03 03:03:04" "$src/DOCS"
  touch -d "1994-04-04 04:04:04" "$src/SRC/LIB"
  touch -d "1998-05-06 07:08:10" "$src/SRC/EMPTY"
  touch -d "2005-06-07 08:09:10" "$src/SRC"
  touch -d "2015-10-21 16:29:00" "$src/MANY"
}

# fixture_fill IMG SRC: copies the tree in, keeping times, then gives two
# files DOS attributes that mcopy does not bring from the host.
fixture_fill() {
  local img=$1 src=$2
  mcopy -s -m -i "$img" "$src"/* :: || fixture_fail "mcopy could not fill $img"
  mattrib -i "$img" +h +s ::HIDDEN.SYS
  mattrib -i "$img" +r ::RO.TXT
}

# fixture_geometry_image DIR LINE: formats and fills the image of one line of
# FIXTURE_GEOMETRIES as DIR/NAME.IMG, its host tree as DIR/NAME.src.  Sets
# FIXTURE_IMG.
fixture_geometry_image() {
  local dir=$1 name kib sector spc root label large
  read -r name kib sector spc root label large <<<"$2"
  FIXTURE_IMG=$dir/$name.IMG
  fixture_format "$FIXTURE_IMG" "$kib" "$sector" "$spc" "$root" "$label"
  fixture_tree "$dir/$name.src" "$sector" $((sector * spc)) "$large"
  fixture_fill "$FIXTURE_IMG" "$dir/$name.src"
}

# fixture_fragmented IMG WORK: a 2HD disk whose files and one directory have
# fragmented chains: files are added, every other one deleted, and larger
# ones added into the holes; the directory FRAG grows after the holes exist.
fixture_fragmented() {
  local img=$1 work=$2 i
  local base=1262304000 # 2010-01-01 00:00:00 UTC
  fixture_format "$img" 1232 1024 1 192 -
  mkdir -p "$work/p" "$work/q" "$work/g" "$work/frag2"
  for ((i = 1; i <= 24; i++)); do
    fixture_file "$work/p/P$(printf %02d $i).BIN" $((10240 - i)) "@$((base + i * 86402))"
  done
  for ((i = 1; i <= 30; i++)); do
    fixture_file "$work/q/Q$(printf %02d $i).TXT" $((i * 31)) "@$((base + i * 3600))"
  done
  mcopy -m -i "$img" "$work"/p/* ::
  mmd -i "$img" ::FRAG
  mcopy -m -i "$img" "$work"/q/* ::FRAG/
  mdel -i "$img" ::P01.BIN ::P03.BIN ::P05.BIN ::P07.BIN ::P09.BIN ::P11.BIN ::P13.BIN
  mdel -i "$img" ::FRAG/Q02.TXT ::FRAG/Q04.TXT
  fixture_file "$work/g/G1.BIN" 35000 "2011-02-03 04:05:06"
  fixture_file "$work/g/G2.BIN" 25001 "2012-03-04 05:06:08"
  fixture_file "$work/g/G3.BIN" 100000 "2013-04-05 06:07:08"
  mcopy -m -i "$img" "$work"/g/* ::
  for ((i = 1; i <= 6; i++)); do
    fixture_file "$work/frag2/Z$i.DAT" $((i * 4000)) "@$((base + 400 * 86400 + i * 60))"
  done
  mcopy -m -i "$img" "$work"/frag2/* ::FRAG/
  # The fixture is only worth its name if the chains really are in pieces.
  local pieces
  for f in ::G1.BIN ::G3.BIN ::FRAG; do
    pieces=$(mshowfat -i "$img" "$f" | grep -o '<' | wc -l)
    [ "$pieces" -ge 2 ] || fixture_fail "fragmented fixture: $f is in $pieces piece(s): $(mshowfat -i "$img" "$f")"
  done
}

# fixture_sjis_names IMG SRC: a 2HD disk with Shift-JIS short names, the kind
# mtools does not write itself (it would add long names): the tree is copied
# in under ASCII stand-ins, whose 11 name bytes are then replaced in place.
# 'ソフト' (83 5C 83 74 83 67) and '表' (95 5C) hold 0x5C as a trail byte;
# 0x05 40 E5 5C stands for '蕁藹' (a first byte 0xE5 is stored as 0x05).
fixture_sjis_names() {
  local img=$1 src=$2
  fixture_format "$img" 1232 1024 1 192 -
  mkdir -p "$src/SOFUTO/NIHONGO"
  fixture_file "$src/SOFUTO/HYOU.TXT" 3000 "2010-05-06 07:08:10"
  fixture_file "$src/SOFUTO/NOURYOKU.DOC" 1024 "2011-06-07 08:09:10"
  fixture_file "$src/SOFUTO/NIHONGO/KANJI.TXT" 77 "2012-07-08 09:10:12"
  fixture_file "$src/ESTART.TXT" 4 "2013-08-09 10:11:12"
  fixture_file "$src/PLAIN.TXT" 10 "2014-09-10 11:12:14"
  touch -d "2008-01-02 03:04:06" "$src/SOFUTO/NIHONGO"
  touch -d "2009-02-03 04:05:06" "$src/SOFUTO"
  mcopy -s -m -i "$img" "$src"/* ::
  fixture_rename "$img" 'SOFUTO     ' '\x83\x5c\x83\x74\x83\x67     '
  fixture_rename "$img" 'HYOU    TXT' '\x95\x5c      TXT'
  fixture_rename "$img" 'NOURYOKUDOC' '\x94\x5c\x97\xcd    DOC'
  fixture_rename "$img" 'NIHONGO    ' '\x93\xfa\x96\x7b\x8c\xea     '
  fixture_rename "$img" 'ESTART  TXT' '\x05\x40\xe5\x5c    TXT'
}

# fixture_rename IMG OLD NEW: overwrites the one directory entry name OLD
# (11 bytes as stored) with NEW (11 bytes, printf escapes).
fixture_rename() {
  local img=$1 old=$2 new=$3 hits
  hits=$(LC_ALL=C grep -obUaF -- "$old" "$img" | cut -d: -f1)
  [ "$(printf '%s\n' "$hits" | grep -c .)" -eq 1 ] || fixture_fail "fixture_rename: '$old' not found exactly once in $img"
  # shellcheck disable=SC2059
  printf "$new" | dd of="$img" bs=1 seek="$hits" conv=notrunc status=none
}

# fixture_dcu IMG DCU: the same disk behind a 162-byte header of zeros.
fixture_dcu() {
  { head -c 162 /dev/zero; cat "$1"; } >"$2"
}

# fixture_max_cluster IMG: the highest cluster number any chain uses.
fixture_max_cluster() {
  local -a paths
  mapfile -t paths < <(mdir -b -/ -i "$1" :: | sed 's|/$||')
  mshowfat -i "$1" "${paths[@]}" | grep -o '[0-9]*>' | tr -d '>' | sort -n | tail -1
}

# The common start of an interop script: fixed time zone and locale, a work
# directory removed at exit (unless KEEP_WORK is set), a known mtools set-up
# whatever the machine has, and fail() counting into $failures. Images are
# written with mtools' default code page (with 932, mtools adds long names to
# plain ASCII names); Shift-JIS names are read back with 932.
interop_begin() {
  export MTOOLS_SKIP_CHECK=1 TZ=UTC LC_ALL=C.UTF-8
  WORK=$(mktemp -d)
  trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
  : >"$WORK/mtoolsrc"
  printf 'default_codepage=932\n' >"$WORK/mtoolsrc932"
  export MTOOLSRC=$WORK/mtoolsrc
  cd "$WORK"
  failures=0
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
