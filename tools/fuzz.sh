#!/bin/sh
# fuzz.sh - build the fuzz targets with clang's libFuzzer and run each one for a while
#
#   sh tools/fuzz.sh [SECONDS] [BUILD]     (defaults: 60 seconds a target, build-fuzz)
#
# Each target keeps what it learnt in BUILD/corpus/TARGET and starts from the
# seeds in fuzz/seeds/TARGET (the vehicle reader from the sample vehicles). A
# crash, a leak or an input that takes longer than 10 s stops the run with the
# input saved as BUILD/crash-... (or leak-, timeout-); the script then fails.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
root=$(pwd)

sh tools/deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DKAVEL_FUZZ=ON -DKAVEL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets="config devices vehicle response log"
cmake --build "$build" -j "$(nproc)" --target fuzz_config fuzz_devices fuzz_vehicle fuzz_response fuzz_log >/dev/null

status=0
for t in $targets; do
    # Absolute paths: the configuration target works in a scratch folder of its own.
    corpus="$root/$build/corpus/$t"
    mkdir -p "$corpus"
    if [ "$t" = vehicle ]; then seeds="$root/sim/vehicles $root/tests/vehicles"; else seeds="$root/fuzz/seeds/$t"; fi
    log="$root/$build/fuzz-$t.log"
    if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$root/$build/" "$corpus" $seeds >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $t: $runs inputs in $seconds s, no crash"
    else
        echo "fuzz: $t FAILED; the end of $log:" >&2
        tail -40 "$log" >&2
        status=1
    fi
done
exit $status
