#!/usr/bin/env bash
# The bash completion as cmake --install puts it under a prefix, loaded the
# way bash-completion loads it: registered for renumber (complete -p), and
# offering what compgen makes of the words typed so far.
# Usage: completion_test.sh CMAKE BUILD_DIR RENUMBER
set -u
export LC_ALL=C  # one order for sort, whatever the caller's locale
cmake=$1 build=$2 renumber=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
file=$prefix/share/bash-completion/completions/renumber
[[ -f $file ]] || { echo "not installed: $file"; exit 1; }
# Loaded as bash-completion loads it on first use, from the prefix's share
# folder in XDG_DATA_DIRS.
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || { echo "needs bash-completion (apt-get install bash-completion)"; exit 1; }
complete -r renumber 2>/dev/null
export XDG_DATA_DIRS=$prefix/share BASH_COMPLETION_USER_DIR=$prefix/none
if declare -F _comp_load >/dev/null; then
  _comp_load renumber
else
  __load_completion renumber
fi

failed=0
registered=$(complete -p renumber 2>&1)
if [[ $registered != "complete -F _renumber renumber" ]]; then
  echo "complete -p renumber: $registered"
  failed=1
fi
function=${registered#complete -F }
function=${function%% *}

# What completing the last word of `line` offers, sorted, on one line.
offered() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1 COMP_POINT=${#1}
  COMPREPLY=()
  "$function" renumber "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

all="-- --auto --check --dry-run --help --quiet --undo --verbose --version -a -c -h -n -q -u -v"
# The folder operand is completed from the folders here, never from files.
mkdir "$prefix/here" && cd "$prefix/here" && mkdir alpha beta && touch notes.txt || exit 1
while IFS='|' read -r line want; do
  got=$(offered "$line")
  if [[ $got != "$want" ]]; then
    printf 'completing %q: got [%s], want [%s]\n' "$line" "$got" "$want"
    failed=1
  fi
done <<EOF_CASES
renumber |$all alpha beta
renumber -|$all
renumber --d|--dry-run
renumber --q|--quiet
renumber --a|--auto
renumber -n --u|--undo
renumber --vers|--version
renumber --ver|--verbose --version
renumber --c|--check
renumber -c |-- --help --quiet --version -h -q alpha beta
renumber -cq -|-- --help --quiet --version -h -q
renumber --check --|-- --help --quiet --version
renumber -n |-- --auto --dry-run --help --quiet --undo --verbose --version -a -h -n -q -u -v alpha beta
renumber --undo --c|
renumber --verb|--verbose
renumber -qv --c|
renumber --verbose -|-- --auto --dry-run --help --quiet --undo --verbose --version -a -h -n -q -u -v
renumber -c -|-- --help --quiet --version -h -q
renumber a|alpha
renumber -n b|beta
renumber n|
renumber x|
renumber alpha |-- --auto --check --dry-run --help --quiet --undo --verbose --version -a -c -h -n -q -u -v
renumber alpha -c |-- --help --quiet --version -h -q
renumber alpha b|
renumber -- |alpha beta
renumber -- a|alpha
renumber -- -|
renumber -- alpha |
renumber -n -- alpha -|
EOF_CASES

# Every option that --help names is offered.
offers=$(offered "renumber ")
for opt in $(LC_ALL=C.UTF-8 "$renumber" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | tr ',' ' '); do
  if [[ " $offers " != *" $opt "* ]]; then
    echo "--help names $opt, which is not completed"
    failed=1
  fi
done
exit "$failed"
