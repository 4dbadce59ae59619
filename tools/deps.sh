#!/bin/sh
# deps.sh - make sure the build dependencies are on this machine (Debian)
#
#   sh tools/deps.sh            the Linux build and tests
#   sh tools/deps.sh windows    the 32-bit Windows cross build and Wine to run it
#   sh tools/deps.sh fuzz       clang and its libFuzzer, for the fuzz targets
#   sh tools/deps.sh browser    Debian's Chromium, for the test of the HTML report in a real browser
#
# As root, missing packages are installed with apt-get; otherwise the missing
# ones are named in one line and the script fails.
PACKAGES="cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev"
if [ "$1" = windows ]; then
    # wine32 runs the 32-bit kavel.exe; it is an i386 package.
    PACKAGES="$PACKAGES g++-mingw-w64-i686-posix wine wine32 wine64 tmux python3"
fi
if [ "$1" = browser ]; then
    PACKAGES="$PACKAGES chromium"
fi
if [ "$1" = fuzz ]; then
    PACKAGES="$PACKAGES clang libclang-rt-14-dev"
fi

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if [ "$1" = windows ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq && apt-get install -y -qq $missing >/dev/null || {
        echo "deps.sh: apt-get could not install:$missing" >&2
        exit 1
    }
else
    echo "kavel needs these Debian packages:$missing -- install them with: sudo apt-get install -y$missing" >&2
    exit 1
fi
