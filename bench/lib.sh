# Shared by the bench scripts (sourced, not run): the work directory, the
# images' files, the floor program and its manifests, timing, medians and
# peak memory.
# shellcheck shell=bash

bench_setup() { # TOOLS...: checks the tools, enters a fresh work directory
  ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  PATH=$PATH:/usr/sbin:/sbin # mkfs.fat
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "bench needs $tool" >&2; exit 2; }
  done
  export MTOOLS_SKIP_CHECK=1 TZ=UTC LC_ALL=C.UTF-8
  WORK=$(mktemp -d)
  trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
  : >"$WORK/mtoolsrc"
  export MTOOLSRC=$WORK/mtoolsrc
  cd "$WORK" || exit 2
}

# The floor program, built once per run of a script.
build_floor() {
  cc -O2 -Wall -Wextra -o "$WORK/floor" "$ROOT/bench/floor.c" || { echo "cannot build bench/floor.c" >&2; exit 2; }
  # shellcheck disable=SC2034 # read by the scripts
  FLOOR=$WORK/floor
}

# The test scripts' fixtures make the files and the volumes.
# shellcheck source-path=SCRIPTDIR/.. source=tests/scripts/lib/fat_fixtures.bash
source "$(dirname "${BASH_SOURCE[0]}")/../tests/scripts/lib/fat_fixtures.bash"

# file PATH SIZE: random bytes, each file two hours and two seconds after
# the one before: DOS-representable even seconds.
n_file=0
file() {
  fixture_file "$1" "$2" "@$((946684800 + n_file * 7202))"
  n_file=$((n_file + 1))
}

format() { fixture_format "$1" "$2" "$3" "$4" 192 -; } # IMG KIB SECTOR SPC

# One 2HD disk of about 1 MB (as in run.sh): its own top directory Dnn, so
# that a batch lands in one tree without overwrites, and files in the root.
batch_image() { # N: builds diskN.img from src/N
  local n=$1 src=$WORK/src/$1 i
  mkdir -p "$src/D$n/SUB/DEEP" "$src/D$n/DATA"
  file "$src/R${n}BIG.BIN" 400000
  for ((i = 0; i < 10; i++)); do file "$src/D$n/DATA/F$i.DAT" 30000; done
  for ((i = 0; i < 20; i++)); do file "$src/D$n/SUB/S$i.TXT" 10000; done
  for ((i = 0; i < 30; i++)); do file "$src/D$n/SUB/DEEP/T$i.TXT" $((200 + i * 50)); done
  file "$src/D$n/README.TXT" 3000
  # Directory times from the image too, set after their files.
  touch -d "@$((946684800 + 86400 * 10#$n))" "$src/D$n/SUB/DEEP" "$src/D$n/SUB" "$src/D$n/DATA" "$src/D$n"
  format "disk$n.img" 1232 1024 1
  mcopy -s -m -i "disk$n.img" "$src"/* ::
}

# The 15 MB FAT12 disk of run.sh: 4 KiB clusters, 12.4 MB in 124 files.
large_image() {
  local i
  mkdir -p src/large/BIG/MORE src/large/SMALL
  for ((i = 0; i < 4; i++)); do file "src/large/BIG/L$i.BIN" 2097152; done
  for ((i = 0; i < 20; i++)); do file "src/large/BIG/MORE/M$i.BIN" 150000; done
  for ((i = 0; i < 100; i++)); do file "src/large/SMALL/S$i.TXT" 10000; done
  touch -d @978307200 src/large/BIG/MORE src/large/BIG src/large/SMALL
  format large.img 15360 512 8
  mcopy -s -m -i large.img src/large/* ::
}

# manifest IMG SRC: the floor's manifest of IMG, whose files are those of
# the host tree SRC. Names, sizes and times are taken from SRC (the check
# of every script proves brv extracts exactly them); where each file's
# bytes and each directory lie in IMG comes from their clusters as
# mshowfat lists them and the data area's start from the boot sector. The
# first line reads what comes before the data area (boot sector, FATs,
# root directory), each directory's line its clusters: the reads brv too
# cannot do without.
manifest() {
  local img=$1 src=$2 bps spc reserved fats roots fat_sectors data cluster
  read -r bps spc reserved fats roots fat_sectors < <(
    od -An -tu1 -j11 -N12 "$img" |
      awk '{ print $1 + 256 * $2, $3, $4 + 256 * $5, $6, $7 + 256 * $8, $12 + 256 * $13 }')
  data=$(((reserved + fats * fat_sectors) * bps + roots * 32))
  cluster=$((bps * spc))
  local entries=()
  mapfile -t entries < <(cd "$src" && find . -mindepth 1 -printf '::/%P\n')
  {
    mshowfat -i "$img" "${entries[@]}"
    echo "--"
    (cd "$src" && find . -mindepth 1 -printf '%y %P %T@ %s\n')
  } | awk -v data="$data" -v cluster="$cluster" '
    $0 == "--" { walk = 1; print "R", "0:" data; next }
    !walk {
      if ($1 !~ /^::\//) next
      path = substr($1, 4); runs[path] = ""
      for (i = 2; i <= NF; i++) if ($i ~ /^<[0-9]/) {
        gsub(/[<>]/, "", $i); n = split($i, r, "-")
        first = r[1]; last = (n > 1 ? r[2] : r[1])
        runs[path] = runs[path] " " (data + (first - 2) * cluster) " " ((last - first + 1) * cluster)
      }
      next
    }
    function leave(to) { # the directories left before reaching "to"
      while (depth > 0 && index(to, stack[depth] "/") != 1) {
        print "T", stack[depth], dirtime[depth]; depth--
      }
    }
    function places(size, limit,   out, n, r, i, len) { # "off:len" runs, up to limit bytes
      out = ""; n = split(runs[$2], r, " ")
      for (i = 1; i < n && (limit < 0 || size > 0); i += 2) {
        len = (limit < 0 || r[i + 1] < size ? r[i + 1] : size); size -= len
        out = out " " r[i] ":" len
      }
      return out
    }
    {
      leave($2); t = int($3)
      if ($1 == "d") {
        print "D", $2; print "R" places(0, -1)
        stack[++depth] = $2; dirtime[depth] = t; next
      }
      print "F", $2, t, $4 places($4, 1)
    }
    END { leave("") }'
}

# same_tree A B: the same names, kinds, bytes and modification times (to
# the second; the top directory's own time aside).
listing() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/ ' -o -printf '%P %y %s ' \) -printf '%TY-%Tm-%Td %TT\n' |
    sed 's/\.[0-9]*$//' | LC_ALL=C sort)
}
same_tree() { diff -r "$1" "$2" >/dev/null && diff <(listing "$1") <(listing "$2") >/dev/null; }

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, (b > 0 ? a / b : 0) }'; } # A B [DIGITS]

# time_in_turns NS_A_UNIT RUN...: REPS repetitions of every RUN, each
# repetition starting one run further on, so that no run always follows the
# same one (and the write-back it leaves behind). Before each run a fresh
# ./out (filled by `prefill RUN out` where the script defines prefill) and
# a sync, so that no write-back of the run before falls inside it; then
# `run_RUN out` is timed by the wall clock and its nanoseconds / NS_A_UNIT
# appended to times[RUN]. A line a repetition unless TURNS_QUIET is set.
declare -A times
time_in_turns() {
  local unit=$1 r j t start end
  shift
  local runs=("$@")
  for ((r = 1; r <= REPS; r++)); do
    for ((j = 0; j < ${#runs[@]}; j++)); do
      t=${runs[$(((j + r - 1) % ${#runs[@]}))]}
      rm -rf out
      if declare -F prefill >/dev/null; then prefill "$t" out; fi
      sync
      start=$(date +%s%N)
      "run_$t" out
      end=$(date +%s%N)
      times[$t]+="$(((end - start) / unit)) "
    done
    [ -n "${TURNS_QUIET:-}" ] || echo "repetition $r/$REPS done"
  done
  rm -rf out
}

# peak_kb COMMAND...: the peak resident set of one run, in KiB, by
# /usr/bin/time (package `time`) where it is installed, else by bench/peak.c
# (the same figure, from wait4). Standard input from $PEAK_STDIN, else
# /dev/null.
peak_kb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$WORK/peak" "$@" >/dev/null 2>&1 <"${PEAK_STDIN:-/dev/null}" || true
    cat "$WORK/peak"
  else
    [ -x "$WORK/peak" ] || cc -O2 -o "$WORK/peak" "$ROOT/bench/peak.c"
    "$WORK/peak" "$@" <"${PEAK_STDIN:-/dev/null}"
  fi
}

machine_line() {
  echo "machine: $(nproc) CPUs, $(uname -srm); $(date -u '+%Y-%m-%d %H:%M UTC'); $(df -T . | awk 'NR == 2 { print $2 }') under $TMPDIR_SHOWN"
}
TMPDIR_SHOWN=${TMPDIR:-/tmp}
