#!/usr/bin/env bash
# `cat` of a 1 MB text file: brv against mtype.
#
#   bench/cat.sh [BRV] [REPETITIONS] [RUNS]
#
# BRV defaults to build/brv, REPETITIONS to 15, RUNS (a sample's runs) to
# 10. Builds a 2HD disk holding one DOS text file of about 1 MB (CR LF
# lines: twenty of ASCII, then one of Shift-JIS kanji and half-width kana,
# again and again), checks once that brv's output holds the file's text
# (in UTF-8, the mode timed) and mtype's is the file itself, then times in
# turns: RUNS times `printf 'cat TEXT.TXT\nend\n' | brv disk.img` and RUNS
# times `mtype -i disk.img ::TEXT.TXT`, output to /dev/null. Wall-clock
# medians of a run; "brv/this" is brv's median over the row's. Peak RSS of
# one run of each, by /usr/bin/time -f %M.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

BRV=$(realpath "${1:-$(dirname "$0")/../build/brv}")
REPS=${2:-15}
RUNS=${3:-10}
[ -x "$BRV" ] || { echo "no brv at $BRV (build it first: make)" >&2; exit 2; }
bench_setup mkfs.fat mcopy mtype iconv

echo "building the image..."
for ((i = 1; i <= 640; i++)); do
  head -c 1140 /dev/urandom | base64 -w 76
  printf 'これは日本語のテキストです。行番号 %d、全角文字と半角ｶﾀｶﾅ。\n' "$i" | iconv -f UTF-8 -t CP932
done | sed 's/$/\r/' >text.txt
touch -d @946684800 text.txt
format disk.img 1232 1024 1
mcopy -m -i disk.img text.txt ::TEXT.TXT
bytes=$(stat -c %s text.txt)

script=$(printf 'cat TEXT.TXT\nend\n')
run_brv() { local k; for ((k = 0; k < RUNS; k++)); do "$BRV" disk.img <<<"$script" >/dev/null; done; }
run_mtype() { local k; for ((k = 0; k < RUNS; k++)); do mtype -i disk.img ::TEXT.TXT >/dev/null; done; }

# brv shows the file's text converted to UTF-8 after a heading; mtype the bytes.
iconv -f CP932 -t UTF-8 <text.txt >text.utf8
"$BRV" disk.img <<<"$script" >brv.out
first=$(head -c 60 text.utf8)
at=$(grep -b -o -F -- "$first" brv.out | head -1 | cut -d: -f1)
tail -c +"$((at + 1))" brv.out | head -c "$(stat -c %s text.utf8)" | cmp -s - text.utf8 ||
  { echo "brv's cat did not show the file's text" >&2; exit 1; }
mtype -i disk.img ::TEXT.TXT | cmp -s - text.txt || { echo "mtype did not show the file" >&2; exit 1; }

order=(brv mtype)
TURNS_QUIET=1 time_in_turns $((RUNS * 10000)) "${order[@]}" # hundredths of a ms a run

declare -A med rss
for t in "${order[@]}"; do med[$t]=$(median "${times[$t]}"); done
printf '%s' "$script" >script.txt
rss[brv]=$(PEAK_STDIN=script.txt peak_kb "$BRV" disk.img)
rss[mtype]=$(peak_kb mtype -i disk.img ::TEXT.TXT)

echo
machine_line
echo "tools: $(mcopy --version | head -1); LC_ALL=$LC_ALL"
printf 'one text file of %d bytes (%d in UTF-8)\n' "$bytes" "$(stat -c %s text.utf8)"
echo "median of $REPS samples of $RUNS runs, milliseconds a run (all samples: hundredths of a ms); peak RSS, KiB"
echo
printf '%-44s %7s %9s %8s  %s\n' run median brv/this "RSS KiB" "all samples"
ms() { awk -v t="$1" 'BEGIN { printf "%.2f", t / 100 }'; }
printf '%-44s %7s %9s %8s  %s\n' "brv disk.img, cat TEXT.TXT, end (a pipe)" "$(ms "${med[brv]}")" "" "${rss[brv]}" "${times[brv]}"
printf '%-44s %7s %9s %8s  %s\n' "mtype -i disk.img ::TEXT.TXT" "$(ms "${med[mtype]}")" "$(ratio "${med[brv]}" "${med[mtype]}")" "${rss[mtype]}" "${times[mtype]}"
echo
echo "goals"
v=$(ratio "${med[brv]}" "${med[mtype]}")
printf '%-40s %6s  (goal ≤ 1.0)%s\n' "brv / mtype" "$v" "$(awk -v v="$v" 'BEGIN { if (v > 1.0) print "  not met" }')"
