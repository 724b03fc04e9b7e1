#!/usr/bin/env bash
# Fails when the layout map in CONTRIBUTING.md and src/ do not name the same
# files, naming each file that one has and the other lacks. The map names a
# file in backquotes; `name.h/.cc` names name.h and name.cc.
# Usage: layout_map.sh CONTRIBUTING.md SRC_DIR
set -euo pipefail
guide=${1:?usage: layout_map.sh CONTRIBUTING.md SRC_DIR}
src=${2:?usage: layout_map.sh CONTRIBUTING.md SRC_DIR}

mapped=$(sed -n '/^## Layout$/,/^## /p' "$guide" |
  grep -o '`[A-Za-z0-9_]*\.\(h\|cc\)\(/\.cc\)\?`' | tr -d '`' |
  sed 's|^\(.*\)\.h/\.cc$|\1.h\n\1.cc|' | sort -u)
present=$(cd "$src" && ls -1 -- *.h *.cc 2>/dev/null | sort -u)
[[ -n $mapped ]] || { echo "$guide: no Layout section that names files"; exit 1; }

status=0
while read -r f; do
  [[ -n $f ]] || continue
  echo "in src/ but not in the layout map of $guide: $f"
  status=1
done < <(comm -13 <(printf '%s\n' "$mapped") <(printf '%s\n' "$present"))
while read -r f; do
  [[ -n $f ]] || continue
  echo "in the layout map of $guide but not in src/: $f"
  status=1
done < <(comm -23 <(printf '%s\n' "$mapped") <(printf '%s\n' "$present"))
exit "$status"
