#!/usr/bin/env bash
# Prints each case that the last CTest run in a build folder skipped, once,
# with the reason it gave (which CTest keeps in its log but does not show),
# and ends on the totals: cases, passed, skipped by the tag of their reason
# (RT_SKIP in tests/harness.h), failed.
# Usage: skipped.sh [BUILD_DIR]   (build/default by default)
set -euo pipefail
log=${1:-build/default}/Testing/Temporary/LastTest.log
[[ -f $log ]] || { echo "skipped.sh: no test log at $log" >&2; exit 1; }

awk '
  BEGIN { split("root wine windows mount tool untagged", tags, " "); for (i in tags) known[tags[i]] = 1 }
  function finish() {
    if (name == "" || name in seen) return
    seen[name] = 1
    cases++
    if (outcome == "passed") passed++
    else if (outcome == "failed") failed++
    else if (outcome == "skipped") {
      tag = "untagged"
      if (match(reason, /^\[[a-z]+\] /) && substr(reason, 2, RLENGTH - 3) in known) {
        tag = substr(reason, 2, RLENGTH - 3)
        reason = substr(reason, RLENGTH + 1)
      }
      if (reason == "") reason = "(no reason given)"
      skipped[tag]++
      line[name] = sprintf("  [%s] %s: %s", tag, name, reason)
    }
  }
  /^[0-9]+\/[0-9]+ Testing: / {
    finish()
    name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
    outcome = ""; reason = ""; grab = 0; inout = 0
    next
  }
  /^Output:$/ { inout = 1; next }
  /^<end of output>$/ { inout = 0; next }
  inout {
    if ($0 ~ /^\[  SKIPPED \]/) grab = 0
    else if ($0 ~ /: Skipped$/) { grab = 1; reason = "" }
    else if (grab) reason = reason (reason == "" ? "" : " ") $0
    next
  }
  /^Test Passed\.?$/ { outcome = "passed"; next }
  /^Test Failed/ { outcome = "failed"; next }
  /^Skip (regular expression found|return code)/ { outcome = "skipped"; next }
  END {
    finish()
    n = 0
    for (c in line) names[++n] = c
    # Sorted by name, so that each run of the same suite lists alike.
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && names[j - 1] > names[j]; j--) { t = names[j]; names[j] = names[j - 1]; names[j - 1] = t }
    if (n) print "Skipped, with their reasons:"
    for (i = 1; i <= n; i++) print line[names[i]]
    by = ""
    for (i = 1; i <= 6; i++)
      if (skipped[tags[i]]) by = by (by == "" ? "" : ", ") skipped[tags[i]] " " tags[i]
    total_skipped = 0
    for (t in skipped) total_skipped += skipped[t]
    printf "%d cases: %d passed, %d skipped%s, %d failed\n", cases, passed, total_skipped,
           by == "" ? "" : " (" by ")", failed
  }
' "$log"
