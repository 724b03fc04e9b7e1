#!/usr/bin/env bash
# Fails when a link between the documents does not resolve: a relative
# Markdown link whose file is missing, or whose #anchor is no heading there
# (headings become anchors as GitHub makes them). Web links are not followed.
# Usage: doc_links.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: doc_links.sh SOURCE_DIR}
cd "$root"
export LC_ALL=C.UTF-8

# The anchors of a Markdown file, one a line: each heading in lower case,
# ASCII punctuation but - and _ dropped, blanks made hyphens.
anchors() {
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr 'A-Z' 'a-z' |
    sed 's/[]!"#$%&'\''()*+,./:;<=>?@[\\^`{|}~]//g; s/ /-/g'
}

status=0
docs=(README.md README.ko.md CONTRIBUTING.md doc/*.md)
for doc in "${docs[@]}"; do
  [[ -f $doc ]] || continue
  dir=$(dirname "$doc")
  # Links outside code spans and indented code, where a ](...) is literal.
  while read -r link; do
    target=${link%%#*}
    anchor=
    [[ $link == *'#'* ]] && anchor=${link#*#}
    case $target in
    http://* | https://* | mailto:*) continue ;;
    esac
    if [[ -z $target ]]; then
      file=$doc
    else
      file=$dir/$target
    fi
    if [[ ! -e $file ]]; then
      echo "$doc: link to a missing file: $link"
      status=1
      continue
    fi
    if [[ -n $anchor ]]; then
      if [[ $file != *.md ]] || ! anchors "$file" | grep -qxF -- "$anchor"; then
        echo "$doc: link to a missing heading: $link"
        status=1
      fi
    fi
  done < <(grep -v '^    ' "$doc" | sed 's/`[^`]*`//g' | grep -o '\](\([^)]*\))' | sed 's/^](\(.*\))$/\1/')
done
exit "$status"
