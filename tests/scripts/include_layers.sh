#!/usr/bin/env bash
# The folders of the program include each other one way only: driver →
# shell → extract → image → disk, and any of them → console, match, host.
# Fails on a cycle between folders, on an include that points up or
# sideways against that order, and on an include of image/ from above it
# other than the file-system seam.
#
# usage: include_layers.sh [ignored...]
set -euo pipefail
cd "$(dirname "$0")/../.."

# Each folder may include itself and the folders listed after it.
declare -A may=(
  [driver]="shell extract image disk console match host"
  [shell]="extract image disk console match host"
  [extract]="image disk console match host"
  [image]="disk console"
  [disk]="match host console"
  [host]="console"
  [console]=""
  [match]=""
)

edges=$(for from in "${!may[@]}"; do
  grep -ho '^#include "[a-z]*/' "$from"/*.h "$from"/*.cpp 2>/dev/null |
    sed 's|#include "\(.*\)/|\1|' | sort -u | sed "s|^|$from |"
done)

status=0
while read -r from to; do
  [[ -z "$from" || "$from" == "$to" ]] && continue
  if [[ -z "${may[$to]+x}" ]]; then
    echo "$from/ includes $to/, which is not a folder of the program"; status=1
  elif [[ " ${may[$from]} " != *" $to "* ]]; then
    echo "$from/ includes $to/: against the order of the layers"
    grep -ln "^#include \"$to/" "$from"/*.h "$from"/*.cpp | sed 's/^/  /'
    status=1
  fi
done <<< "$edges"

# Above image/, a volume's files are reached through the file-system seam
# alone: one file system's own headers stay inside image/, so that another
# file system plugs in without a change above it.
seam='image/file_system.h'
if beyond=$(grep -Hn '^#include "image/' shell/*.h shell/*.cpp extract/*.h extract/*.cpp driver/*.h driver/*.cpp 2>/dev/null |
             grep -v "#include \"$seam\""); then
  echo "these include image/ beyond its file-system seam ($seam):"; echo "$beyond" | sed 's/^/  /'; status=1
fi

# tsort names a loop in the folder graph on standard error.
if ! loops=$(awk '$1 != $2' <<< "$edges" | tsort 2>&1 >/dev/null) || [[ -n "$loops" ]]; then
  echo "the folders include each other in a loop:"; echo "$loops"; status=1
fi

exit $status
