#!/bin/sh
# wine.sh - Wine for kavel's Windows build: the build folder's own prefix, quiet, no installer dialogs
#
#   tools/wine.sh BUILD COMMAND [ARGUMENTS...]   runs COMMAND (wine, winepath, reg...) in BUILD/wineprefix
#   tools/wine.sh BUILD --fresh                  makes BUILD/wineprefix a fresh prefix, then --server
#   tools/wine.sh BUILD --server                 starts the prefix's server and Wine's services
#   tools/wine.sh BUILD --stop                   stops the prefix's server and every program in it
#
# No display is needed: Wine's console programs run in the terminal or with
# pipes. The prefix is a 64-bit one, as on the PCs beside the vehicles, so a
# 32-bit kavel.exe sees the 32-bit view of the registry (WOW6432Node).
#
# The server is started to persist: one that ends a few seconds after its
# last program drops a program that starts in that moment ("recvmsg:
# Connection reset by peer"), and the tests start many programs in a row.
# Wine's own services (services.exe, winedevice.exe...) then live as long
# as the server; they are started here with no output of the caller's, since
# a program whose output is read through a pipe (CTest's test discovery, a
# $(...)) would otherwise lend them the pipe and never be seen to end.
set -e
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
unset DISPLAY WAYLAND_DISPLAY

case "$1" in
--fresh)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    exec "$0" "$build" --server
    ;;
--server)
    wineserver -p 2>/dev/null || true  # refused when it runs already: fine
    wineboot </dev/null >/dev/null 2>&1
    exit 0
    ;;
--stop)
    wineserver -k 2>/dev/null || true
    exit 0
    ;;
esac
exec "$@"
