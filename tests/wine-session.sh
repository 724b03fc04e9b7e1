#!/bin/sh
# One wine server for the whole test run, and a prefix that is ready before
# the first case, so that a case costs one program start and no more.
set -e
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  echo "wine prefix ready: $WINEPREFIX"
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
esac
