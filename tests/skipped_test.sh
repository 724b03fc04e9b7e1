#!/usr/bin/env bash
# tests/skipped.sh over a test log of its own: each skipped case once, in
# order of name, with its tag and reason, and the totals last.
set -euo pipefail
script=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/Testing/Temporary"

# One case's entry as CTest writes it in LastTest.log.
entry() {
  local name=$1 outcome=$2 output=$3
  printf '1/5 Testing: %s\n1/5 Test: %s\nOutput:\n%s\n' "$name" "$name" \
    "----------------------------------------------------------"
  printf '%s\n' "$output"
  printf '<end of output>\nTest time =   0.01 sec\n%s\n' "----------------------------------------------------------"
  case $outcome in
  passed) printf 'Test Passed.\n' ;;
  failed) printf 'Test Failed.\n' ;;
  skipped) printf 'Test Pass Reason:\nSkip regular expression found in output. Regex=[\\[  SKIPPED \\]]\n' ;;
  esac
  printf '"%s" end time: Jan 03 12:00 UTC\n\n' "$name"
}
skip_output() { printf '[ RUN      ] %s\nx.cc:1: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n' "$1" "$2" "$1"; }

{
  entry Suite.Passes passed '[       OK ] Suite.Passes (0 ms)'
  entry Suite.NeedsRoot skipped "$(skip_output Suite.NeedsRoot '[root] needs root, to mount')"
  entry Suite.Fails failed '[  FAILED  ] Suite.Fails (0 ms)'
  entry Suite.AWineCase skipped "$(skip_output Suite.AWineCase '[wine] needs Wine')"
  entry Suite.NoTag skipped "$(skip_output Suite.NoTag 'needs something')"
  # The same case again, as a rerun of it leaves it in the log.
  entry Suite.NeedsRoot skipped "$(skip_output Suite.NeedsRoot '[root] needs root, to mount')"
} >"$build/Testing/Temporary/LastTest.log"

want='Skipped, with their reasons:
  [wine] Suite.AWineCase: needs Wine
  [root] Suite.NeedsRoot: needs root, to mount
  [untagged] Suite.NoTag: needs something
5 cases: 1 passed, 3 skipped (1 root, 1 wine, 1 untagged), 1 failed'
got=$(bash "$script" "$build")
if [[ $got != "$want" ]]; then
  printf 'skipped.sh printed:\n%s\nnot:\n%s\n' "$got" "$want"
  exit 1
fi
