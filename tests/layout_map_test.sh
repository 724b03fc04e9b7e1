#!/usr/bin/env bash
# tests/layout_map.sh over maps and a src/ of its own: a true map passes; a
# file on one side only, or an identifier that the entry's own files do not
# declare (declared in another entry's file, only called, only in a
# comment), fails and is named.
set -euo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/src"
cat >"$dir/src/alpha.h" <<'CODE'
// Alpha.
#pragma once
struct Alpha {
  int size() const;
};
int make_alpha(int n);
CODE
cat >"$dir/src/alpha.cc" <<'CODE'
// Alpha's code.
#include "alpha.h"
// The struct comment_only that was here is gone.
int make_alpha(int n) { return gamma_only_called(n); }
CODE
cat >"$dir/src/beta.h" <<'CODE'
// Beta.
#pragma once
enum class Beta { one, two };
CODE

# One case: the entries of the map, the status wanted and a line its output holds.
status=0
check() {
  local name=$1 entries=$2 want_status=$3 want_line=$4 out rc=0
  printf '# Guide\n\n## Layout\n\nThe list.\n\n%s\n\n## Next\n' "$entries" >"$dir/guide.md"
  out=$(bash "$script" "$dir/guide.md" "$dir/src" 2>&1) || rc=$?
  if [[ $rc != "$want_status" || $out != *"$want_line"* ]]; then
    printf '%s: status %s, wanted %s; output:\n%s\n(wanted a line with: %s)\n' "$name" "$rc" "$want_status" "$out" "$want_line"
    status=1
  fi
}

true_map='- `alpha.h/.cc`: `Alpha`, `make_alpha()` and `size()`, for `-c` and `.info`.
- `beta.h`: `Beta`.'
check true_map "$true_map" 0 ""
check file_not_in_the_map '- `alpha.h/.cc`: `Alpha`.' 1 "in src/ but not in the layout map of $dir/guide.md: beta.h"
check file_not_in_src "$true_map
- \`gone.h\`: nothing." 1 "in the layout map of $dir/guide.md but not in src/: gone.h"
check declared_in_another_entry '- `alpha.h/.cc`: `Alpha`, and
  `Beta` on a continuation line.
- `beta.h`: the rest.' 1 'puts `Beta` in the entry of alpha.cc alpha.h but none of them declares it'
check only_called "- \`alpha.h/.cc\`: \`gamma_only_called\`.
- \`beta.h\`: \`Beta\`." 1 'puts `gamma_only_called` in the entry of'
check only_in_a_comment "- \`alpha.h/.cc\`: \`comment_only()\`.
- \`beta.h\`: \`Beta\`." 1 'puts `comment_only` in the entry of'
exit "$status"
