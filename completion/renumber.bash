# bash completion for renumber                             -*- shell-script -*-
# Installed as share/bash-completion/completions/renumber, where
# bash-completion loads it the first time renumber is completed.
#
# renumber takes options only, no operands: every word is completed from the
# options, and nothing is offered after "--", which ends them.
_renumber() {
  local cur=${COMP_WORDS[COMP_CWORD]} i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  mapfile -t COMPREPLY < <(compgen -W '-a --auto -h --help -n --dry-run -q --quiet -u --undo --version --' -- "$cur")
}
complete -F _renumber renumber
