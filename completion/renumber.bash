# bash completion for renumber                             -*- shell-script -*-
# Installed as share/bash-completion/completions/renumber, where
# bash-completion loads it the first time renumber is completed.
#
# renumber takes options and at most one operand, the folder to work in,
# before or after the options. A word that starts with "-" is completed from
# the options, any other from the folders, until a folder is given; after
# "--", which ends the options, only a folder is. A check renames nothing, so
# -c and the options that rename, or list the renames, are not offered
# together.
_renumber() {
  local cur=${COMP_WORDS[COMP_CWORD]} i word check=0 renaming=0 ended=0 folder=0
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((ended)) || [[ $word != -?* ]]; then
      folder=1
      continue
    fi
    case $word in
      --) ended=1 ;;
      --check) check=1 ;;
      --auto | --dry-run | --undo | --verbose) renaming=1 ;;
      --*) ;;
      -*)
        [[ $word == *c* ]] && check=1
        [[ $word == *[anuv]* ]] && renaming=1
        ;;
    esac
  done
  if ((!folder)) && { ((ended)) || [[ $cur != -* ]]; }; then
    # Names as file names: a folder's trailing / and quoting.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
  if ((!ended)) && [[ -z $cur || $cur == -* ]]; then
    local words='-h --help -q --quiet --version --'
    ((renaming || check)) || words+=' -c --check'
    ((check)) || words+=' -a --auto -n --dry-run -u --undo -v --verbose'
    local options
    mapfile -t options < <(compgen -W "$words" -- "$cur")
    COMPREPLY+=("${options[@]}")
  fi
}
complete -F _renumber renumber
