#!/bin/sh
# One wine server for the whole test run, and a prefix that is ready before
# the first case, so that a case costs one program start and no more.
set -e
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  # The server makes every change that the programs ask for. Run by root,
  # it would write any folder; without root's power over permissions it
  # meets a folder's rights as their owner does, as on Windows.
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    setpriv --bounding-set=-dac_override,-dac_read_search wineserver -p </dev/null >/dev/null 2>&1 ||
      wineserver -p </dev/null >/dev/null 2>&1
  else
    wineserver -p </dev/null >/dev/null 2>&1
  fi
  wineboot -i </dev/null >/dev/null 2>&1
  echo "wine prefix ready: $WINEPREFIX"
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
esac
