#!/usr/bin/env bash
# Fails when the layout map in CONTRIBUTING.md and src/ do not name the same
# files, naming each file that one has and the other lacks, and when an
# entry of the map puts in backquotes an identifier (`Folder`, `quoted()`)
# that none of the entry's own files declares. The map names a file in
# backquotes; `name.h/.cc` names name.h and name.cc. An entry is one item of
# the list with its continuation lines; an item nested in it is one of its own.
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

# The Layout section's entries that name a file, one a line.
entries=$(sed -n '/^## Layout$/,/^## /p' "$guide" | awk '
  /^ *- / { if (e != "") print e; e = $0; next }
  /^ *$/ || /^#/ { if (e != "") print e; e = ""; next }
  e != "" { sub(/^ +/, " "); e = e $0 }
  END { if (e != "") print e }' | grep '`[A-Za-z0-9_]*\.\(h\|cc\)\(/\.cc\)\?`' || true)

# Whether one of the files (in src/) declares `name`: a class, struct, enum,
# namespace, alias or macro of that name, or a function or variable, as a
# line that starts with its type (not a call, not a return). Comments are
# left out.
declared() {
  local name=$1
  shift
  local decl="\\b(class|struct|enum|union|namespace|using)\\s+(class\\s+)?$name\\b|#\\s*define\\s+$name\\b"
  decl+="|^\\s*(?!(return|else|if|for|while|case|throw|delete)\\b)[A-Za-z_][\\w:<>,\\s*&]*?[\\s*&]$name\\s*[(=;{[]"
  (cd "$src" && sed 's|//.*$||' -- "$@" 2>/dev/null) | grep -P -- "$decl" >/dev/null
}

while IFS= read -r entry; do
  files=$(grep -o '`[A-Za-z0-9_]*\.\(h\|cc\)\(/\.cc\)\?`' <<<"$entry" | tr -d '`' |
    sed 's|^\(.*\)\.h/\.cc$|\1.h\n\1.cc|' | sort -u)
  names=$(grep -o '`[A-Za-z_][A-Za-z0-9_]*\(()\)\?`' <<<"$entry" | tr -d '`' | sed 's/()$//' | sort -u || true)
  for name in $names; do
    # shellcheck disable=SC2086
    declared "$name" $files && continue
    echo "the layout map of $guide puts \`$name\` in the entry of" $files "but none of them declares it"
    status=1
  done
done <<<"$entries"
exit "$status"
