#!/bin/sh
# One wine server for the whole test run, and a prefix that is ready before
# the first case, so that a case costs one program start and no more.
set -e

# The server makes every change that the programs ask for. Run by root, it
# would write any folder; without root's power over permissions it meets a
# folder's rights as their owner does, as on Windows.
serve() {
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    setpriv --bounding-set=-dac_override,-dac_read_search wineserver -p </dev/null >/dev/null 2>&1 ||
      wineserver -p </dev/null >/dev/null 2>&1
  else
    wineserver -p </dev/null >/dev/null 2>&1
  fi
}
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  serve
  wineboot -i </dev/null >/dev/null 2>&1
  # Drive Y: is a network drive, as a share mapped to a letter is on
  # Windows; the cases that need one work in the folder it stands for. Wine
  # reads the drives' types when its services start, so the server starts
  # again.
  if [ -n "$RENUMBER_NETWORK_DRIVE" ]; then
    mkdir -p "$RENUMBER_NETWORK_DRIVE"
    ln -sfn "$RENUMBER_NETWORK_DRIVE" "$WINEPREFIX/dosdevices/y:"
    wine reg add 'HKLM\Software\Wine\Drives' /v y: /t REG_SZ /d network /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    serve
    wineboot </dev/null >/dev/null 2>&1
  fi
  echo "wine prefix ready: $WINEPREFIX"
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
esac
