#!/bin/sh
# demo.sh - the whole test of the simulated vehicle, unattended, in this terminal
#
#   sh tools/demo.sh BUILD
#
# A fresh folder demo/ with its own $HOME: the simulated vehicle installed as
# the pass-thru device, kavel run with the rules of tools/demo/operator.json
# (every answer, and the operator's actions as kavel-sim commands), then
# kavel-report's JUnit XML and HTML page of every log it wrote. Nothing is
# opened but this terminal; the files stay in demo/.
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
root=$(pwd)
demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo/home" "$demo/logs"
export HOME="$demo/home"
export KAVEL_SIM_CONTROL="$demo/home/sim-control"
export PATH="$build/sim:$PATH"   # the rules name kavel-sim
"$build/sim/kavel-sim" install >/dev/null
"$build/sim/kavel-sim" vehicle "$root/sim/vehicles/compliant-car.json" >/dev/null
start=$(date +%s)
code=0
"$build/kavel" --operator "$root/tools/demo/operator.json" --log-dir "$demo/logs" || code=$?
echo
echo "demo: kavel ended with exit code $code after $(( $(date +%s) - start )) s"
case $code in
    0|2|4) ;;
    *) echo "demo: the unattended run did not reach its verdict (exit code $code)" >&2; exit 1 ;;
esac
for log in "$demo"/logs/*.log "$demo"/logs/kavel*; do
    [ -f "$log" ] || continue
    case $log in *.json|*.html|*.xml) continue ;; esac
    "$build/kavel-report" --no-json --html --junit "${log%.log}.xml" "$log"
done
echo "demo: the logs, results (.json), JUnit XML (.xml) and HTML pages (.html) are in $demo/logs"
