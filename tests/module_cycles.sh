#!/usr/bin/env bash
# Fails when src/'s modules include each other in a circle, naming each
# circle. A module is a header with its .cc, or with its _posix.cc and
# _win32.cc; a .cc without a header is a module of its own.
# Usage: module_cycles.sh SRC_DIR
set -euo pipefail
src=${1:?usage: module_cycles.sh SRC_DIR}

module_of() {
  local name=${1##*/}
  case $name in
  *_posix.cc | *_win32.cc) [[ -f $src/${name%_*}.h ]] && name=${name%_*} ;;
  esac
  name=${name%.*}
  printf '%s\n' "$name"
}

declare -A uses=() all=()
for f in "$src"/*.h "$src"/*.cc; do
  m=$(module_of "$f")
  all[$m]=1
  while read -r header; do
    [[ -f $src/$header ]] || continue
    u=$(module_of "$header")
    [[ $u == "$m" ]] || uses[$m]+=" $u"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done

# Every module that `from` reaches, itself only through a circle.
reach() {
  local -A seen=()
  local queue=(${uses[$1]:-}) next
  while ((${#queue[@]})); do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    [[ -n ${seen[$next]:-} ]] && continue
    seen[$next]=1
    queue+=(${uses[$next]:-})
  done
  printf '%s\n' "${!seen[@]}"
}

declare -A reaches=()
for m in "${!all[@]}"; do
  for r in $(reach "$m"); do reaches[$m:$r]=1; done
done

# Each circle once, as its modules in order of name.
declare -A circles=()
for m in "${!all[@]}"; do
  [[ -n ${reaches[$m:$m]:-} ]] || continue
  members=()
  for o in "${!all[@]}"; do
    [[ -n ${reaches[$m:$o]:-} && -n ${reaches[$o:$m]:-} ]] && members+=("$o")
  done
  circles[$(printf '%s\n' "${members[@]}" | sort | tr '\n' ' ' | sed 's/ $//')]=1
done

status=0
for c in "${!circles[@]}"; do
  echo "modules that include each other in a circle: $c"
  status=1
done
exit "$status"
