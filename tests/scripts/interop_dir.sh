#!/usr/bin/env bash
# `dir` against mdir on FAT12 disks that mkfs.fat formatted and mtools
# filled, over every geometry of lib/fat_fixtures.bash, a fragmented disk, a
# disk with long names and one with Shift-JIS names: in every directory,
# every entry mdir shows, in the same order, with the same name, extension,
# size or <DIR>, date and time, nothing more (but the volume label), the
# same long names, and the same trailer figures.  The geometry report
# against minfo.
#
# usage: interop_dir.sh BRV SAMPLES_DIR
set -euo pipefail

BRV=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/fat_fixtures.bash
. "$HERE/lib/fat_fixtures.bash"

interop_begin

# One canonical line per entry, "NAME EXT SIZE|<DIR>|<VOL> YY-MM-DD HH:MM"
# (EXT "-" when blank), from either listing; the trailer as "TOTAL n bytes".
# shellcheck disable=SC2016 # awk code, expanded by awk
CANON='
function canon(   i, ext, d, hm) {
  # The date is the third or fourth field (the extension may be blank);
  # mdir may add a long name after the time.
  for (i = 3; i <= 4; i++) if ($i ~ /^[0-9]+-[0-9]+-[0-9]+$/) break
  if (i > 4 || $(i + 1) !~ /^[0-9]+:[0-9]+$/) { print "UNPARSED [" $0 "]"; return }
  ext = i == 4 ? $2 : "-"
  d = $i
  if (length(d) == 10) d = substr(d, 3)
  split($(i + 1), hm, ":")
  print $1 " " ext " " $(i - 1) " " d " " sprintf("%02d:%02d", hm[1], hm[2])
}'

# mdir_listing IMG DIR: mdir's view of ::/DIR (hidden and system files too).
mdir_listing() {
  mdir -a -i "$1" "::/$2" | awk "$CANON"'
    /^Directory for / { on = 1; next }
    on && /^ *[0-9]+ files? / {
      n = $1; b = $0
      sub(/^ *[0-9]+ files? */, "", b); sub(/ *bytes.*$/, "", b); gsub(/ /, "", b)
      print "TOTAL " n " " b; exit
    }
    on && NF { canon() }'
}

# brv_dir IMG DIR OUT: cd into DIR one name at a time, list it; OUT gets the
# raw entry lines and the trailer, with the prompt taken off the first.
brv_dir() {
  local img=$1 dir=$2 out=$3 cmds="" label part
  local -a parts=()
  label="$img\\"
  [ -n "$dir" ] && IFS=/ read -ra parts <<<"$dir"
  for part in "${parts[@]}"; do
    cmds+="cd $part"$'\n'
    label+="$part\\"
  done
  printf '%sdir\nend\n' "$cmds" | LANGUAGE=ja_JP.UTF-8 "$BRV" "$img" >"$out.full" 2>&1 ||
    fail "$img: brv exited with $? listing '$dir'"
  # The prompt before `dir` names the directory, in either case as typed.
  grep -aqiF -- "$label>" "$out.full" || fail "$img: no prompt '$label>' after cd into '$dir'"
  awk 'index($0, "\\>") { sub(/.*\\>/, ""); on = 1 }
       on && /個/ { print; exit }
       on && NF { print }' "$out.full" >"$out"
}

# long_names: "NAME EXT|LONG NAME" for each line of a listing that has a
# long name after its time.
long_names() {
  awk 'match($0, /[0-9]+:[0-9]+  +/) && RSTART + RLENGTH <= length($0) {
    print $1 " " (NF > 5 && $2 !~ /^[0-9<]/ ? $2 : "-") "|" substr($0, RSTART + RLENGTH)
  }'
}

# brv_canon OUT: brv's raw lines in canonical form.
brv_canon() {
  # A label's name may hold any byte: it is only kept as its 8 + 3 bytes.
  awk "$CANON"'
    /個/ { print "TOTAL " $1 " " $3; next }
    / <VOL> / { name = substr($0, 1, 8); sub(/ +$/, "", name); print "VOL " name; next }
    { canon() }' <(tr '\000' '@' <"$1")
}

# check_dir IMG DIR LABEL ASCII: brv and mdir agree on IMG's directory DIR.
# LABEL is the volume label expected in the root ("-" for none, "+lfn" for a
# directory with long names, which brv shows after the time as mdir does);
# with ASCII set, every entry line must also be the exact 38-column line.
check_dir() {
  local img=$1 dir=$2 label=$3 ascii=$4
  local tag="$img:/$dir" raw="$WORK/brv.raw" vol n
  brv_dir "$img" "$dir" "$raw"
  brv_canon "$raw" >"$WORK/brv.all"
  mdir_listing "$img" "$dir" >"$WORK/mdir.txt"

  grep -aq '^UNPARSED' "$WORK/brv.all" && fail "$tag: brv lines not understood: $(grep -a '^UNPARSED' "$WORK/brv.all")"
  grep -aq '^TOTAL' "$WORK/brv.all" || fail "$tag: brv printed no trailer"
  grep -q '^TOTAL' "$WORK/mdir.txt" || fail "$tag: mdir printed no trailer"

  # The volume label is the one entry mdir does not list.
  vol=$(grep -a '^VOL ' "$WORK/brv.all" || true)
  if [ "$label" = "+lfn" ]; then
    # Long-name slots are no entries of their own.
    [ -z "$vol" ] || fail "$tag: long-name slots listed as <VOL> lines [$vol]"
    mdir -a -i "$img" "::/$dir" | long_names >"$WORK/mdir.long"
    long_names <"$raw" >"$WORK/brv.long"
    [ -s "$WORK/mdir.long" ] || fail "$tag: mdir shows no long names; fixture broken?"
    diff -u --label "mdir $tag long names" --label "brv $tag long names" "$WORK/mdir.long" "$WORK/brv.long" >&2 ||
      fail "$tag: brv's long names differ from mdir's"
  elif [ -z "$dir" ] && [ "$label" != "-" ]; then
    [ "$vol" = "VOL $label" ] ||
      fail "$tag: want one <VOL> line for '$label', got [$vol]"
  else
    [ -z "$vol" ] || fail "$tag: unexpected <VOL> line [$vol]"
  fi
  n=$(printf '%s\n' "$vol" | grep -ac . || true)
  awk -v vols="$n" '/^VOL / { next }
       /^TOTAL/ { print "TOTAL " $2 - vols " " $3; next } { print }' "$WORK/brv.all" >"$WORK/brv.txt"

  if ! diff -u --label "mdir $tag" --label "brv $tag" "$WORK/mdir.txt" "$WORK/brv.txt" >"$WORK/diff"; then
    fail "$tag: brv's dir differs from mdir:"
    cat "$WORK/diff" >&2
  fi

  if [ "$ascii" = 1 ]; then
    local bad
    bad=$(LC_ALL=C grep -avE '^.{8} .{3}( <DIR>    | <VOL>    | [ 0-9]{7}[0-9] )[0-9]{2}-[0-9]{2}-[0-9]{2}   [0-9]{2}:[0-9]{2}$' "$raw" |
      LC_ALL=C grep -av '個' || true)
    [ -z "$bad" ] || fail "$tag: not the 38-column entry line: [$bad]"
  fi
  # Nothing vacuous: mdir's listing had entries, and brv listed as many.
  [ "$(grep -avc '^TOTAL' "$WORK/mdir.txt")" -gt 0 ] || fail "$tag: mdir listed nothing"
}

# image_dirs IMG: every directory of the image, as paths below the root.
image_dirs() {
  mdir -b -/ -i "$1" :: | sed -n 's|^::/\(.*\)/$|\1|p'
}

# check_image IMG LABEL ASCII MIN_DIRS: every directory of IMG.
check_image() {
  local img=$1 label=$2 ascii=$3 min=$4 d count=0
  check_dir "$img" "" "$label" "$ascii"
  while IFS= read -r d; do
    check_dir "$img" "$d" "$label" "$ascii"
    count=$((count + 1))
  done < <(image_dirs "$img")
  [ "$count" -ge "$min" ] || fail "$img: only $count sub-directories seen, want $min"
}

# check_geometry IMG: the six values of brv's report equal minfo's.
check_geometry() {
  local img=$1 want got
  want=$(minfo -i "$img" :: | awk -F': *' '
    $1 == "sector size" { s = $2 + 0 } $1 == "cluster size" { c = $2 + 0 }
    $1 == "reserved (boot) sectors" { r = $2 + 0 } $1 == "fats" { f = $2 + 0 }
    $1 == "sectors per fat" { l = $2 + 0 } $1 == "max available root directory slots" { m = $2 + 0 }
    END { print s, c, r, f, l, m }')
  got=$(printf 'end\n' | "$BRV" "$img" | awk -F' = ' '
    /sector size = / { s = $2 + 0 } /crastor size = / { c = $2 + 0 }
    /FAT location = / { r = $2 + 0 } /FAT copynumber = / { f = $2 + 0 }
    /FAT size = / { l = $2 + 0 } /Max root files = / { m = $2 + 0 }
    END { print s, c, r, f, l, m }')
  [ "$want" = "$got" ] || fail "$img: geometry report [$got], minfo says [$want]"
}

for line in "${FIXTURE_GEOMETRIES[@]}"; do
  read -r name _ _ _ _ label _ <<<"$line"
  fixture_geometry_image "$WORK" "$line"
  check_geometry "$name.IMG"
  check_image "$name.IMG" "$label" 1 6
done

# The PC-98 2HD report, line for line.
printf 'end\n' | "$BRV" 2HD.IMG >2hd.report
for want in '   sector size = 1024 Byte' '  crastor size = 1 sector' '  FAT location = 1 sector' \
  'FAT copynumber = 2' '      FAT size = 2 sector' 'Max root files = 192 files'; do
  grep -qxF -- "$want" 2hd.report || fail "2HD.IMG: report lacks the line [$want]"
done

# The 2DD sub-directory MANY spans two clusters of two sectors each: all 40
# files and the two dot entries, including those in each second sector.
brv_dir 2DD.IMG MANY many.raw
[ "$(grep -ac '^M[0-9][0-9]  ' many.raw)" -eq 40 ] || fail "2DD.IMG: MANY should list 40 files, got $(grep -ac '^M[0-9][0-9]  ' many.raw)"
grep -aq '^       42 個' many.raw || fail "2DD.IMG: MANY trailer should count 42 entries: $(tail -1 many.raw)"

# Deleted entries left behind, chains and a directory in pieces.
fixture_fragmented FRAG.IMG "$WORK/frag"
check_image FRAG.IMG - 1 1
brv_dir FRAG.IMG "" frag.raw
! grep -aqE '^P(0[13579]|1[13]) ' frag.raw || fail "FRAG.IMG: a deleted file is listed"

# Long names, as Windows-era disks have them: every short entry mdir shows,
# in order, with the long-name slots between them.
fixture_format LFN.IMG 1232 1024 1 192 -
mkdir -p "lfn.src/Program Files"
fixture_file "lfn.src/Long File Name.txt" 5000 "2001-01-01 01:01:02"
fixture_file "lfn.src/MixedCase.Doc" 2000 "2002-02-02 02:02:02"
fixture_file "lfn.src/SHORT.TXT" 20 "2002-02-03 02:02:02"
fixture_file "lfn.src/Program Files/read me first.txt" 300 "2003-03-03 03:03:04"
touch -d "2000-06-06 06:06:06" "lfn.src/Program Files"
mcopy -s -m -i LFN.IMG lfn.src/* ::
check_dir LFN.IMG "" +lfn 0
check_dir LFN.IMG "PROGRA~1" +lfn 0

# Shift-JIS names: brv converts them for the UTF-8 terminal as mdir does
# with code page 932.  mdir cannot show a name stored with a leading 0x05,
# so that one is checked by hand (mdir -b does read it as 0xE5).
fixture_sjis_names SJIS.IMG "$WORK/sjis.src"
export MTOOLSRC=$WORK/mtoolsrc932
check_dir SJIS.IMG "ソフト" - 0
check_dir SJIS.IMG "ソフト/日本語" - 0
mdir -b -i SJIS.IMG :: | grep -qxF '::/蕁藹.TXT' || fail "SJIS.IMG: mdir -b does not see 蕁藹.TXT; fixture broken"
brv_dir SJIS.IMG "" sjis.raw
brv_canon sjis.raw >sjis.canon
for want in '蕁藹 TXT 4 13-08-09 10:11' 'ソフト - <DIR> 09-02-03 04:05' 'PLAIN TXT 10 14-09-10 11:12' 'TOTAL 3 14'; do
  grep -qxF -- "$want" sjis.canon || { fail "SJIS.IMG: root lacks [$want]:"; cat sjis.canon >&2; }
done

if [ "$failures" -ne 0 ]; then
  echo "interop_dir: $failures failure(s)" >&2
  exit 1
fi
echo "interop_dir: all listings agree with mdir"
