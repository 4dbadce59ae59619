#!/bin/bash
# windows-smoke.sh - the 32-bit Windows kavel under Wine, on the simulated vehicle found through the registry
#
#   tools/windows-smoke.sh WINDOWS_BUILD [LINUX_BUILD]
#
# Uses the Wine prefix inside WINDOWS_BUILD (made fresh when there is none).
# kavel-sim.exe registers the simulated vehicle's DLL in the 32-bit view of
# the registry, as a vendor's installer registers its J2534 DLL, and kavel.exe
# runs with answers piped in: a missing and an empty device key, E at the
# menu, a static run through section 5 (the engine started with
# kavel-sim.exe when Test 5.8 asks) whose answers end at section 6's first
# instruction (an operator abort), the vehicle report (menu choice 3)
# and back to the menu. kavel-sim.exe then steers the DLL through its control
# file. Last, kavel.exe runs in a terminal (tmux) where the screen is read
# back and keys are typed, ending with Ctrl-C; the console screen tests of
# kavel_tests.exe, the screen probe (a monitor's layout, fields, colours,
# Page Up, Page Down and Escape) and the monitor probe (Test 11.2's I/M
# readiness monitor: pages, keys, colours, the exit summary) run in that
# terminal too, and a dynamic run to the drive-cycle monitor, which must
# draw, count on and end at ESC.
# With LINUX_BUILD the same answers also go to the Linux kavel on the
# simulator's shared library, and the logs and answer lines must agree line
# for line (time stamps, date, system, library path and the message trace
# with the device's clock aside).
set -euo pipefail

WIN_BUILD=$(realpath "$1")
LINUX_BUILD=${2:+$(realpath "$2")}
TOOLS=$(dirname "$(realpath "$0")")
SOURCE=$(dirname "$TOOLS")

KAVEL_EXE=$WIN_BUILD/kavel.exe
SIM_EXE=$WIN_BUILD/sim/kavel-sim.exe
SIM_DLL=$WIN_BUILD/sim/kavel-sim.dll
DEVICE_NAME="kavel SIMULATED VEHICLE (not a real vehicle)"
DEVICE_KEY='HKLM\Software\PassThruSupport.04.04\kavel-sim'
ALL_PROTOCOLS="CAN,ISO9141,ISO14230,ISO15765,J1850VPW,J1850PWM,"

# The answers describe the simulator's default vehicle, the compliant 2022
# car with two ECUs: spark ignition, conventional powertrain, US OBD-II,
# light duty, tester present on.
# A static run: menu 1, model year, make, model, ECUs, reprogrammable ECUs,
# the vehicle's kind, tester present, the tester's name; Test 5.1's key off,
# key on and the MIL seen. Then, once Test 5.8 asks for it and the engine
# is started: Enter there, Enter at Test 5.15's note, No to the dynamic
# tests, Enter at the statistics' comment prompt.
STATIC_ANSWERS=$'1\n2022\nKavel\nSim\n2\n2\n1\n1\n1\n1\nn\nA. Tester\n\n\ny\n'
STATIC_ENGINE_PROMPT="stop the engine without regard to ignition position."
STATIC_AFTER_ENGINE=$'\n\n'  # the answers end at section 6's first instruction: an operator abort
STATIC_LOG=2022-Kavel-Sim-1.log
STATIC_SECONDS=600  # section 5 takes about four minutes of mandated waits in real time
# The vehicle report: menu 3 and its questions, then Enter at every prompt
# of the report (key on, key off, ...), spare ones only asking the menu
# again, and E at the menu it comes back to.
REPORT_ANSWERS=$'3\n2022\n2\n2\n1\n1\n1\n1\nn\n\n\n\n\n\nE\n'
REPORT_LOG="Vehicle Report.log"
REPORT_SECONDS=300  # the report finds the protocol, in real time, by trying each in turn
MENU="PROMPT: (Q02) Select the sections of test to be run from following list:"

# Wine in the build folder's own prefix (see wine.sh).
w() { "$TOOLS/wine.sh" "$WIN_BUILD" "$@"; }

RUNS=$WIN_BUILD/smoke
failures=0

fail() {
    echo "windows-smoke: FAILED: $*" >&2
    failures=$((failures + 1))
}

# The 32-bit view, where the installers of 32-bit J2534 DLLs write
# (Software\WOW6432Node in this 64-bit prefix).
reg32() { w wine reg "$@" /reg:32 2>/dev/null | tr -d '\r'; }

# sim COMMAND...: kavel-sim.exe, its output indented; it must succeed.
sim() {
    local out code=0
    out=$(w wine "$SIM_EXE" "$@" 2>&1) || code=$?
    [ -z "$out" ] || printf '%s\n' "$out" | tr -d '\r' | sed 's/^/  kavel-sim: /'
    [ "$code" = 0 ] || fail "kavel-sim $*: exit code $code"
}

# The registry key as kavel-sim install must have written it: both texts
# and every protocol DWORD 1.
check_device_key() {
    local key value
    key=$(reg32 query "$DEVICE_KEY" || true)
    printf '%s\n' "$key" | sed 's/^/  reg: /'
    for value in "Name    REG_SZ    $DEVICE_NAME" "FunctionLibrary    REG_SZ    $SIM_DLL_WINDOWS"; do
        grep -qxF -- "    $value" <<<"$key" || fail "registry: $DEVICE_KEY lacks $value"
    done
    for value in ${ALL_PROTOCOLS//,/ }; do
        grep -qxF -- "    $value    REG_DWORD    0x1" <<<"$key" || fail "registry: $value is not the DWORD 1"
    done
}

# run_piped NAME ANSWERS EXPECTED_CODE [SECONDS]: kavel.exe in the fresh
# folder $RUNS/NAME with ANSWERS on standard input; its screen goes to screen.txt.
run_piped() {
    local name=$1 answers=$2 expected=$3 seconds=${4:-120} code=0
    rm -rf "${RUNS:?}/$name"
    mkdir -p "$RUNS/$name"
    (cd "$RUNS/$name" && printf '%s' "$answers" | timeout "$seconds" "$TOOLS/wine.sh" "$WIN_BUILD" wine "$KAVEL_EXE" >screen.txt 2>wine-errors.txt) || code=$?
    tr -d '\r' <"$RUNS/$name/screen.txt" | screen_lines >"$RUNS/$name/screen"
    [ "$code" = "$expected" ] || fail "$name: exit code $code, expected $expected"
}

# run_linux NAME ANSWERS EXPECTED_CODE [SECONDS]: the Linux kavel likewise in
# $RUNS/linux-NAME, its device installed by the Linux kavel-sim in a home of its own.
run_linux() {
    local name=linux-$1 answers=$2 expected=$3 seconds=${4:-120} code=0
    rm -rf "${RUNS:?}/$name"
    mkdir -p "$RUNS/$name/home"
    HOME=$RUNS/$name/home "$LINUX_BUILD/sim/kavel-sim" install >/dev/null
    (cd "$RUNS/$name" && printf '%s' "$answers" | HOME=$RUNS/$name/home KAVEL_SIM_CONTROL=$RUNS/$name/home/control \
        timeout "$seconds" "$LINUX_BUILD/kavel" >screen.txt) || code=$?
    screen_lines <"$RUNS/$name/screen.txt" >"$RUNS/$name/screen"
    rm -rf "$RUNS/$name/home" "$RUNS/$name/screen.txt"
    [ "$code" = "$expected" ] || fail "$name: exit code $code, expected $expected"
}

# run_static SYSTEM NAME: a static run of the default vehicle by kavel.exe
# (SYSTEM windows) or the Linux kavel (linux) in $RUNS/NAME, its answers fed
# through a FIFO: the engine is started only when Test 5.8 asks, then the
# rest is typed. Meant for the background; the exit code goes to
# $RUNS/NAME/code.
run_static() {
    local system=$1 name=$2 dir=$RUNS/$2 code=0 waited=0 pid
    rm -rf "${RUNS:?}/$name"
    mkdir -p "$dir"
    mkfifo "$dir/answers"
    if [ "$system" = windows ]; then
        (cd "$dir" && exec timeout "$STATIC_SECONDS" "$TOOLS/wine.sh" "$WIN_BUILD" wine "$KAVEL_EXE" \
            <answers >screen.txt 2>wine-errors.txt) &
    else
        mkdir -p "$dir/home"
        HOME=$dir/home "$LINUX_BUILD/sim/kavel-sim" install >/dev/null
        (cd "$dir" && HOME=$dir/home KAVEL_SIM_CONTROL=$dir/home/control exec timeout "$STATIC_SECONDS" \
            "$LINUX_BUILD/kavel" <answers >screen.txt) &
    fi
    pid=$!
    exec 3>"$dir/answers"
    printf '%s' "$STATIC_ANSWERS" >&3
    until grep -qF -- "$STATIC_ENGINE_PROMPT" "$dir/screen.txt" 2>/dev/null; do
        waited=$((waited + 1))
        if [ "$waited" -gt "$STATIC_SECONDS" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 1
    done
    if [ "$system" = windows ]; then
        w wine "$SIM_EXE" engine start >/dev/null 2>&1 || true
    else
        HOME=$dir/home KAVEL_SIM_CONTROL=$dir/home/control "$LINUX_BUILD/sim/kavel-sim" engine start >/dev/null
    fi
    printf '%s' "$STATIC_AFTER_ENGINE" >&3
    exec 3>&-
    wait "$pid" || code=$?
    echo "$code" >"$dir/code"
    rm -f "$dir/answers"
    if [ "$system" = windows ]; then
        tr -d '\r' <"$dir/screen.txt" | screen_lines >"$dir/screen"
    else
        screen_lines <"$dir/screen.txt" >"$dir/screen"
        rm -rf "$dir/home" "$dir/screen.txt"
    fi
}

# static_ended NAME EXPECTED_CODE: the static run NAME ended with EXPECTED_CODE.
static_ended() {
    local code
    code=$(cat "$RUNS/$1/code" 2>/dev/null || echo none)
    [ "$code" = "$2" ] || fail "$1: exit code $code, expected $2"
}

# expect NAME FILE TEXT...: every TEXT is a whole line of FILE (CR LF line ends and
# the log's time stamps allowed).
expect() {
    local name=$1 file=$RUNS/$1/$2 text
    shift 2
    [ -f "$file" ] || { fail "$name: no file $(basename "$file")"; return; }
    # Read whole first: with pipefail, grep -q leaving early would fail the
    # pipe when the writer gets SIGPIPE, and a present line would look missing.
    local lines
    lines=$(unstamped "$file")
    for text in "$@"; do
        grep -qxF -- "$text" <<<"$lines" || fail "$name: $(basename "$file") lacks the line: $text"
    done
}

# The files a run left (besides the captured screen and exit code), one a line.
files_left() { (cd "$RUNS/$1" && ls | grep -vxE 'screen|screen.txt|wine-errors.txt|code' || true); }

# only_files NAME FILES...: the run left exactly these files.
only_files() {
    local name=$1 left
    shift
    left=$(files_left "$name" | tr '\n' ' ')
    [ "$left" = "$*${*:+ }" ] || fail "$name: left the files [$left], expected [$*]"
}

# Piped answers are not echoed, so what kavel writes next continues the
# prompt's line on the screen; such a line is put on a line of its own.
screen_lines() { sed -E 's/(.)(INFORMATION: )/\1\n\2/g'; }

unstamped() { tr -d '\r' <"$1" | sed -E 's/^\+[0-9]{6}ms //'; }

# The log without what differs by system and run: stamps, date, system line,
# where the devices are, the library's path, and the trace of the messages
# (the device's own time stamps); and the figures that follow the real
# time: the engine's run times, the number of requests the burst test got
# out in its 30 seconds and the response times measured over all requests.
comparable_log() {
    unstamped "$1" | grep -vE '^(INFORMATION: ((Mon|Tue|Wed|Thu|Fri|Sat|Sun) |Windows NT/|Linux |Searching for pass-thru devices|Loading .* library$|\*\*\*\* Library: )|NETWORK: )' |
        sed -E '/PID \$1F  RUNTM|INF \$16  (ERT|IERT)|INF \$19  (PSA|IPSA)|^RESULTS: (Average|Longest) Initial Response Time/s/[0-9]+/N/g' |
        sed -E 's/^(INFORMATION: Burst test result: Total Number of Requests = )[0-9]+/\1N/'
}

# The operator's answers as the log or the screen repeats them.
answer_lines() { unstamped "$1" | grep -E '^INFORMATION: [^:]*\?  ?[^ ]|^ \(Press Enter to continue\):  .'; }

# same NAME WHAT LINUX_FILE WINDOWS_FILE FILTER: the two agree after FILTER.
same() {
    local name=$1 what=$2 linux=$3 windows=$4 filter=$5
    if ! diff -u --label "linux $what" <("$filter" "$linux") --label "windows $what" <("$filter" "$windows"); then
        fail "$name: the Windows and the Linux $what differ"
    fi
}

# Linked statically: nothing but Windows' own DLLs may be imported, or the
# programs would not start on a PC without the compiler.
echo "windows-smoke: kavel.exe, kavel-sim.exe and kavel-sim.dll need no DLLs of the compiler"
for program in "$KAVEL_EXE" "$SIM_EXE" "$SIM_DLL"; do
    imports=$(i686-w64-mingw32-objdump -p "$program" | sed -n 's/^\tDLL Name: //p' | sort -u | tr '\n' ' ')
    echo "  $(basename "$program"): $imports"
    if grep -qiE 'libstdc|libgcc|winpthread' <<<"$imports"; then
        fail "$(basename "$program") imports DLLs of the compiler"
    fi
done

if [ ! -d "$WIN_BUILD/wineprefix" ]; then
    echo "windows-smoke: fresh Wine prefix in $WIN_BUILD/wineprefix"
    w --fresh
fi
w --server  # persists until the end of the test (see wine.sh)
trap 'w --stop' EXIT
SIM_DLL_WINDOWS=$(w winepath -w "$SIM_DLL")  # as the registry holds it
rm -rf "$RUNS"
mkdir -p "$RUNS"
w wine reg delete 'HKLM\Software\PassThruSupport.04.04' /reg:32 /f >/dev/null 2>&1 || true  # from an earlier run
sim reset  # the simulator's control file in %USERPROFILE%, from an earlier run

echo "windows-smoke: no PassThruSupport.04.04 key"
run_piped no-key "" 2
expect no-key screen "FAILURE: Cannot open HKEY_LOCAL_MACHINE->Software->PassThruSupport key" \
    "FAILURE: J2534 interface not found"

echo "windows-smoke: an empty PassThruSupport.04.04 key"
w wine reg add 'HKLM\Software\PassThruSupport.04.04' /reg:32 /f >/dev/null 2>&1 || fail "reg add: no empty key"
run_piped empty-key "" 2
expect empty-key screen "FAILURE: No interfaces found in registry" "FAILURE: J2534 interface not found"

echo "windows-smoke: kavel-sim install registers the simulated vehicle's DLL"
sim install
check_device_key

echo "windows-smoke: E at the menu"
run_piped menu-exit $'E\n' 0
expect menu-exit screen "INFORMATION: Device = $DEVICE_NAME" "INFORMATION: ProtocolsSupported = $ALL_PROTOCOLS" \
    "INFORMATION: Loading $SIM_DLL_WINDOWS library" "$MENU"
only_files menu-exit

# Section 5 takes minutes of real time: the Linux kavel's run of the same
# answers goes on beside it, compared below.
echo "windows-smoke: a static run with piped answers, section 5 in real time"
run_static windows static &
static_pid=$!
if [ -n "$LINUX_BUILD" ]; then
    run_static linux linux-static &
    linux_static_pid=$!
fi
wait "$static_pid" || true
sim reset  # the engine the static run started
static_ended static 4
section5_verdicts=()
for step in $(seq 1 21); do section5_verdicts+=("RESULTS: **** Test 5.$step PASSED ****"); done
expect static "$STATIC_LOG" \
    "INFORMATION: **** LOG FILENAME $STATIC_LOG ****" \
    "INFORMATION: Windows NT/2K/XP/7/8/10" \
    "INFORMATION: **** Pass-thru device: $DEVICE_NAME ****" \
    "INFORMATION: **** Library: $SIM_DLL_WINDOWS  LONG_SIZE 4 ****" \
    "INFORMATION: Device = $DEVICE_NAME" \
    "INFORMATION: ProtocolsSupported = $ALL_PROTOCOLS" \
    "INFORMATION: Loading $SIM_DLL_WINDOWS library" \
    "INFORMATION: Model Year of this vehicle? 2022" \
    "INFORMATION: What type of engine is in this vehicle?  GASOLINE" \
    " (Press Enter to continue):  A. Tester" \
    "${section5_verdicts[@]}" \
    "TEST: **** Test 6.1 (Induce Fault) ****" \
    "INFORMATION: End of operator input: no further answers can be read" \
    "FAILURE: User Aborted :: terminating application" \
    "RESULTS: Total number of FAILURES = 1." \
    "RESULTS: **** Failures detected, view $STATIC_LOG file ****"
if unstamped "$RUNS/static/$STATIC_LOG" | grep -E '^RESULTS: \*\*\*\* Test 5\.[0-9]+ FAILED'; then
    fail "static: a step of section 5 failed"
fi
only_files static "${STATIC_LOG%.log}.json" "$STATIC_LOG"

# The report has no verdict: it ends at the menu, and E ends kavel with 0.
# Its answer lines are in "Vehicle Report.log" (on the screen as long as the
# report is not built and writes no file).
echo "windows-smoke: the vehicle report (menu choice 3), back to the menu, E"
run_piped report "$REPORT_ANSWERS" 0 "$REPORT_SECONDS"
report_source=screen
[ -f "$RUNS/report/$REPORT_LOG" ] && report_source=$REPORT_LOG
expect report "$report_source" \
    "INFORMATION: Device = $DEVICE_NAME" \
    "INFORMATION: Model Year of this vehicle? 2022" \
    "INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  2" \
    "INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  2"
menus=$(grep -cxF -- "$MENU" "$RUNS/report/screen" || true)
[ "$menus" -ge 2 ] || fail "report: kavel did not come back to the menu (asked $menus times)"

if [ -n "$LINUX_BUILD" ]; then
    echo "windows-smoke: the same answers to the Linux kavel"
    wait "$linux_static_pid" || true
    static_ended linux-static 4
    same static "log" "$RUNS/linux-static/$STATIC_LOG" "$RUNS/static/$STATIC_LOG" comparable_log
    run_linux report "$REPORT_ANSWERS" 0 "$REPORT_SECONDS"
    [ "$(files_left report)" = "$(files_left linux-report)" ] ||
        fail "report: left the files [$(files_left report)], the Linux kavel [$(files_left linux-report)]"
    linux_source=$RUNS/linux-report/screen
    [ -f "$RUNS/linux-report/$REPORT_LOG" ] && linux_source=$RUNS/linux-report/$REPORT_LOG
    same report "answer lines" "$linux_source" "$RUNS/report/$report_source" answer_lines
    if [ -f "$RUNS/report/$REPORT_LOG" ] && [ -f "$RUNS/linux-report/$REPORT_LOG" ]; then
        same report "log" "$RUNS/linux-report/$REPORT_LOG" "$RUNS/report/$REPORT_LOG" comparable_log
    fi
fi

# The DLL keeps its status beside the control file in %USERPROFILE%, and
# applies what kavel-sim writes there the next time kavel calls it.
echo "windows-smoke: kavel-sim steers the DLL through its control file"
sim status >"$RUNS/status-default"
cat "$RUNS/status-default"
grep -qF "vehicle:  Compliant 2022 US light-duty gasoline car" "$RUNS/status-default" ||
    fail "kavel-sim status: not the default vehicle"
sim vehicle "$(w winepath -w "$SOURCE/sim/vehicles/iso9141-car.json")"
sim ignition off
run_piped steered $'E\n' 0
sim status >"$RUNS/status-steered"
cat "$RUNS/status-steered"
grep -qF "protocol: ISO9141, 1 ECUs" "$RUNS/status-steered" ||
    fail "kavel-sim vehicle: the DLL did not load the new vehicle"
grep -qxF "  kavel-sim: ignition: off" "$RUNS/status-steered" || fail "kavel-sim ignition: the DLL did not turn the key"
sim reset

echo "windows-smoke: in a terminal (tmux): typed-ahead keys, the menu, Ctrl-C; the console screen tests; the screen probe;"
echo "  the I/M readiness monitor; the drive-cycle monitor of a dynamic run (drawn, counting, ESC)"
rm -rf "$RUNS/terminal"
mkdir -p "$RUNS/terminal"
python3 "$TOOLS/windows-terminal-test.py" "$RUNS/terminal" "$TOOLS/wine.sh" "$WIN_BUILD" "$KAVEL_EXE" \
    "$WIN_BUILD/kavel_tests.exe" "$WIN_BUILD/tests/kavel-screen-probe.exe" "$SIM_EXE" \
    "$WIN_BUILD/tests/kavel-monitor-probe.exe" || fail "terminal test"

if [ "$failures" -ne 0 ]; then
    echo "windows-smoke: $failures check(s) failed; the runs are in $RUNS" >&2
    exit 1
fi
echo "windows-smoke: all checks passed"
