#!/bin/sh
# install-device.sh - install the simulated vehicle as the pass-thru device kavel finds in ~/.passthru/
#
# Usage: sim/install-device.sh [BUILD_DIR] [--long-size 8]
#
# BUILD_DIR is the CMake build folder (default: build). Writes
# ~/.passthru/kavel-sim.json (or kavel-sim64.json with --long-size 8, the
# library with native 64-bit longs) naming the built library by its absolute
# path, and removes the other one, so that kavel lists exactly one simulated
# device. The vehicle is the compliant car unless KAVEL_SIM_VEHICLE names
# another file when kavel runs (see sim/README.md).
set -eu
build=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    build=$1
    shift
fi
command="$build/sim/kavel-sim"
if [ ! -x "$command" ]; then
    echo "install-device.sh: $command not found; build first (cmake --build $build)" >&2
    exit 1
fi
exec "$command" install "$@"
