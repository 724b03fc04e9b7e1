#!/bin/sh
# Runs `renumber_sys_check interrupt` under Wine and sends it SIGINT, which
# Wine hands on as a Ctrl-C, once it has caught interrupts and made the file
# it is told of; it must then print its last line, which a program ended by
# Wine's own Ctrl-C handler never gets to.
# Usage: interrupt_check.sh WINE SYS_CHECK_EXE SCRATCH_DIR
set -u
wine=$1 check=$2 scratch=$3
mkdir -p "$scratch"
ready="$scratch/ready"
out="$scratch/out"
rm -f "$ready"
"$wine" "$check" interrupt "Z:$(printf '%s' "$ready" | tr / '\\')" >"$out" 2>&1 &
pid=$!
i=0
while [ ! -e "$ready" ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
kill -INT "$pid"
wait "$pid"
status=$?
cat "$out"
[ "$status" = 0 ] && grep -q '^interrupt: checked' "$out"
