#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, under the default prefix and
# another one: exactly bin/brv, share/man/man1/brv.1 and
# share/bash-completion/completions/brv, nothing else.  The installed
# program runs (usage, a sample image); the installed page is the one in
# docs/ and groff formats it without a warning; the completion, sourced in
# bash, offers the options, image files by their endings in any case and
# directories, and names only endings and options the manual page names.
#
# usage: install_tree.sh BRV SAMPLES_DIR
set -euo pipefail

BRV=$(realpath "$1")
SAMPLES=$(realpath "$2")
BUILD=$(dirname "$BRV")
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# install_into PREFIX: DESTDIR=$WORK/PREFIX-as-a-name, the files found there.
install_into() {
  local prefix=$1 dest
  dest=$WORK/dest$(echo "$prefix" | tr / _)
  DESTDIR=$dest cmake --install "$BUILD" --component brv --prefix "$prefix" >"$WORK/install.log" ||
    fail "cmake --install --prefix $prefix: $(cat "$WORK/install.log")"
  (cd "$dest" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

for prefix in /usr/local /opt/brv; do
  got=$(install_into "$prefix")
  want=$(printf '%s\n' bin/brv share/bash-completion/completions/brv share/man/man1/brv.1 |
    sed "s|^|${prefix#/}/|")
  [[ $got == "$want" ]] || fail "files under $prefix:"$'\n'"$got"$'\n'"want:"$'\n'"$want"
done
ROOT=$WORK/dest_usr_local/usr/local

# The program.
bin=$ROOT/bin/brv
[[ -x $bin && ! -L $bin ]] || fail "bin/brv is not an executable file"
set +e
usage=$(LC_ALL=C.UTF-8 "$bin" -h </dev/null 2>&1)
rc=$?
set -e
[[ $rc == 0 ]] || fail "brv -h exits $rc"
[[ $usage == *-pN* ]] || fail "brv -h shows no usage: $usage"
version=$("$bin" --version </dev/null) || fail "brv --version exits $?"
[[ $version =~ ^brv\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "brv --version prints: $version"
listing=$(printf 'dir\nend\n' | LC_ALL=C.UTF-8 "$bin" "$SAMPLES/SAMPLE.IMG" 2>&1) ||
  fail "the installed brv on the sample disk exits $?"
[[ $listing == *README*TXT*MAKEFILE* ]] || fail "the installed brv lists no sample disk: $listing"

# The manual page.
page=$ROOT/share/man/man1/brv.1
cmp -s "$page" "$SOURCE/docs/brv.1" || fail "the installed page differs from docs/brv.1"
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff fails on brv.1: $warnings"
  [[ -z $warnings ]] || fail "groff warns on brv.1:"$'\n'"$warnings"
  plain=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS ENCODINGS FORMATS \
    'EXIT STATUS' ENVIRONMENT FILES EXAMPLES 'SEE ALSO'; do
    grep -qx "$section" <<<"$plain" || fail "brv.1 has no section $section"
  done
  # Each option the completion offers heads an entry of OPTIONS.
  for option in -h -e -2 -d -n -p --help --version; do
    grep -qE -- "^ {7}${option}([[ N]|$)" <<<"$plain" || fail "brv.1 lists no option $option"
  done
else
  echo "note: no groff here; the page is not formatted" >&2
fi

# The completion.
completion=$ROOT/share/bash-completion/completions/brv
mkdir "$WORK/images" "$WORK/images/sub" "$WORK/images/dir.d"
touch "$WORK/images/"{'g*.fdi',a.HDM,b.d88,c.Txt,d.Dcu,e.NhD,noext,f.hdm.bak,'with space.vhd',日本語.hdi,x.2hd}

# complete WORD...: what the completion offers for the last word, sorted.
complete_words() {
  (
    cd "$WORK/images"
    # shellcheck source=/dev/null
    . "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _brv
    [[ ${#COMPREPLY[@]} == 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
  )
}

registered=$(bash -c '. "$1"; complete -p brv' _ "$completion")
[[ $registered == "complete -F _brv brv" ]] || fail "completion registers: $registered"

# Rows: the words typed (the last one being completed) | the offers, one per
# line, as `printf %b` reads them.
while IFS='|' read -r typed want; do
  read -ra words <<<"$typed"
  [[ $typed == *' ' ]] && words+=("")
  got=$(LC_ALL=C.UTF-8 complete_words "${words[@]}")
  want=$(printf '%b' "$want")
  [[ $got == "$want" ]] || fail "completing '$typed':"$'\n'"$got"$'\n'"want:"$'\n'"$want"
done <<'ROWS'
brv |a.HDM\nb.d88\nd.Dcu\ndir.d\ne.NhD\ng*.fdi\nsub\nwith space.vhd\nx.2hd\n日本語.hdi
brv -n a|a.HDM
brv c|
brv no|
brv f|
brv 日|日本語.hdi
brv --|--help\n--version
brv --v|--version
brv -|--help\n--version\n-2\n-d\n-e\n-h\n-n\n-p
brv -es|-esub/
brv -e|-edir.d/\n-esub/
brv -ed|-edir.d/
ROWS

# Every ending it offers and every option is one the manual page names.
endings=$(sed -n 's/^_brv_image_endings=" \(.*\) "$/\1/p' "$completion")
[[ -n $endings ]] || fail "no endings found in the completion"
for ending in $endings; do
  grep -qw "${ending^^}" "$page" || fail "brv.1 names no ${ending^^} image, which the completion offers"
done
echo "install tree, program, page and completion: ok"
