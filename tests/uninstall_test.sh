#!/usr/bin/env bash
# The READMEs' uninstall, run as written against an install under a scratch
# prefix: afterwards nothing of renumber is left, not even the folders made
# for its documents alone, and every folder that stood there before still
# does. The folders that other programs share (bin, man1, the completions)
# stand there before, as on any machine that has them.
# Usage: uninstall_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1 build=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for readme in README.md README.ko.md; do
  # The indented lines of the block after the line that starts the uninstall.
  commands=$(awk '/^(To uninstall|지우려면)/ { on = 1; next }
    on && /^    / { sub(/^    /, ""); print; seen = 1; next }
    on && seen && !/^$/ { exit }' "$source/$readme")
  if [[ $commands != *install_manifest.txt* ]]; then
    echo "$readme: no uninstall command found"
    failed=1
    continue
  fi
  home=$scratch/$readme
  prefix=$home/.local
  # Folders that stand before the install, some of them where it writes.
  mkdir -p "$prefix/share/doc/other" "$prefix/share/man/man1" "$prefix/share/bash-completion/completions" \
    "$prefix/bin"
  before=$(cd "$prefix" && find . -type d | sort)
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
  # As the README runs it: from the clone, with ~ the home that holds the prefix.
  mkdir -p "$home/clone/build"
  ln -s "$build" "$home/clone/build/release"
  (cd "$home/clone" && HOME=$home bash -e -c "${commands//\~/\$HOME}") || {
    echo "$readme: the uninstall failed"
    failed=1
  }
  after=$(cd "$prefix" && find . -type d | sort)
  left=$(cd "$prefix" && find . -not -type d)
  if [[ $after != "$before" ]]; then
    printf '%s: folders before the install:\n%s\nafter the uninstall:\n%s\n' "$readme" "$before" "$after"
    failed=1
  fi
  if [[ -n $left ]]; then
    printf '%s: left after the uninstall:\n%s\n' "$readme" "$left"
    failed=1
  fi
done
exit "$failed"
