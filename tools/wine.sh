#!/bin/sh
# wine.sh - Wine for kavel's Windows build: the build folder's own prefix, quiet, no installer dialogs
#
#   tools/wine.sh BUILD COMMAND [ARGUMENTS...]   runs COMMAND (wine, winepath, reg...) in BUILD/wineprefix
#   tools/wine.sh BUILD --fresh                  makes BUILD/wineprefix a fresh prefix
#
# No display is needed: Wine's console programs run in the terminal or with
# pipes. The prefix is a 64-bit one, as on the PCs beside the vehicles, so a
# 32-bit kavel.exe sees the 32-bit view of the registry (WOW6432Node).
set -e
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
unset DISPLAY WAYLAND_DISPLAY

if [ "$1" = --fresh ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    exit 0
fi
exec "$@"
