#!/usr/bin/env bash
# Prints each case that the last CTest run in a build folder skipped, with
# the reason it gave, which CTest keeps in its log but does not show.
# Usage: skipped.sh [BUILD_DIR]   (build/default by default)
set -euo pipefail
log=${1:-build/default}/Testing/Temporary/LastTest.log
[[ -f $log ]] || { echo "skipped.sh: no test log at $log" >&2; exit 1; }

awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); out = ""; last = ""; grab = 0; n = 0; next }
  /^<end of output>$/ { inout = 0; next }
  /^Output:$/ { inout = 1; next }
  inout && /^-+$/ && n == 0 { n = 1; next }
  inout {
    if ($0 ~ /^\[  SKIPPED \]/) grab = 0
    else if ($0 ~ /: Skipped$/) { grab = 1; out = "" }
    else if (grab) out = out (out == "" ? "" : " ") $0
    if ($0 != "") last = $0
    next
  }
  /^Skip (regular expression found|return code)/ {
    if (!count++) print "Skipped, with their reasons:"
    reason = out != "" ? out : last
    printf "  %s: %s\n", name, reason
  }
  END { if (!count) print "No case was skipped." }
' "$log"
