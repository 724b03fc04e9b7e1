# bash completion for renumber                             -*- shell-script -*-
# Installed as share/bash-completion/completions/renumber, where
# bash-completion loads it the first time renumber is completed.
#
# renumber takes options only, no operands: every word is completed from the
# options, and nothing is offered after "--", which ends them. A check
# renames nothing, so -c and the options that rename, or list the renames,
# are not offered together.
_renumber() {
  local cur=${COMP_WORDS[COMP_CWORD]} i word check=0 renaming=0
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --) return 0 ;;
      --check) check=1 ;;
      --auto | --dry-run | --undo | --verbose) renaming=1 ;;
      --*) ;;
      -*)
        [[ $word == *c* ]] && check=1
        [[ $word == *[anuv]* ]] && renaming=1
        ;;
    esac
  done
  local words='-h --help -q --quiet --version --'
  ((renaming || check)) || words+=' -c --check'
  ((check)) || words+=' -a --auto -n --dry-run -u --undo -v --verbose'
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _renumber renumber
