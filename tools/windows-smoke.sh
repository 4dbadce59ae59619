#!/bin/bash
# windows-smoke.sh - the 32-bit Windows kavel under Wine, found through the registry like any J2534 tool
#
#   tools/windows-smoke.sh WINDOWS_BUILD [LINUX_BUILD]
#
# Uses the Wine prefix inside WINDOWS_BUILD (made fresh when there is none),
# registers the pass-thru device in the 32-bit view of the registry, and runs
# kavel.exe: with answers piped in (a static run to its verdict, E at the menu,
# a missing and an empty device key), and once in a terminal (tmux) where the
# screen is read back and keys are typed, ending with Ctrl-C; the console
# screen tests of kavel_tests.exe run in that terminal too. With LINUX_BUILD
# the same answers also go to the Linux kavel, and the two logs must agree
# line for line (time stamps, date, system and library path aside).
set -euo pipefail

WIN_BUILD=$(realpath "$1")
LINUX_BUILD=${2:+$(realpath "$2")}
TOOLS=$(dirname "$(realpath "$0")")

KAVEL_EXE=$WIN_BUILD/kavel.exe
# The device's library: switch this line to the simulated vehicle's DLL.
PASSTHRU_DLL=$WIN_BUILD/tests/fake_passthru/kavel-test-passthru-32.dll
LINUX_PASSTHRU_LIB=${LINUX_BUILD:+$LINUX_BUILD/tests/fake_passthru/libkavel-test-passthru-32.so}
DEVICE_NAME="kavel test pass-thru (no vehicle behind it)"
DEVICE_KEY='HKLM\Software\PassThruSupport.04.04\kavel test'

# A static run: menu 1, model year, make, model, 2 ECUs, 2 reprogrammable,
# spark ignition, HEV, US OBD-II, light duty, tester present on, contact.
STATIC_ANSWERS=$'1\n2012\nHonda\nCR-V\n2\n2\n1\n3\n1\n1\nn\nA. Tester\n'
STATIC_LOG=2012-Honda-CR-V-1.log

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
reg32() { w wine reg "$@" /reg:32 >/dev/null 2>&1; }

register_device() {
    reg32 add "$DEVICE_KEY" /v Name /t REG_SZ /d "$DEVICE_NAME" /f
    reg32 add "$DEVICE_KEY" /v FunctionLibrary /t REG_SZ /d "$PASSTHRU_DLL_WINDOWS" /f
    for protocol in CAN ISO15765 ISO9141 ISO14230; do
        reg32 add "$DEVICE_KEY" /v $protocol /t REG_DWORD /d 1 /f
    done
    for protocol in J1850VPW J1850PWM; do  # present but 0: not listed
        reg32 add "$DEVICE_KEY" /v $protocol /t REG_DWORD /d 0 /f
    done
}

# run_piped NAME ANSWERS EXPECTED_CODE: kavel.exe in the fresh folder
# $RUNS/NAME with ANSWERS on standard input; its screen goes to screen.txt.
run_piped() {
    local name=$1 answers=$2 expected=$3 code=0
    rm -rf "${RUNS:?}/$name"
    mkdir -p "$RUNS/$name"
    (cd "$RUNS/$name" && printf '%s' "$answers" | timeout 120 "$TOOLS/wine.sh" "$WIN_BUILD" wine "$KAVEL_EXE" >screen.txt 2>wine-errors.txt) || code=$?
    tr -d '\r' <"$RUNS/$name/screen.txt" >"$RUNS/$name/screen"
    [ "$code" = "$expected" ] || fail "$name: exit code $code, expected $expected"
}

# expect NAME FILE TEXT...: every TEXT is a whole line of FILE (CR LF line ends and
# the log's time stamps allowed).
expect() {
    local name=$1 file=$RUNS/$1/$2 text
    shift 2
    [ -f "$file" ] || { fail "$name: no file $(basename "$file")"; return; }
    for text in "$@"; do
        tr -d '\r' <"$file" | sed -E 's/^\+[0-9]{6}ms //' | grep -qxF -- "$text" || fail "$name: $(basename "$file") lacks the line: $text"
    done
}

# only_files NAME FILES...: the run left exactly these files (besides the captured screen).
only_files() {
    local name=$1 left
    shift
    left=$(cd "$RUNS/$name" && ls | grep -vxE 'screen|screen.txt|wine-errors.txt' | tr '\n' ' ' || true)
    [ "$left" = "$*${*:+ }" ] || fail "$name: left the files [$left], expected [$*]"
}

# The log without what differs by system and run: stamps, date, system line, paths.
comparable_log() {
    tr -d '\r' <"$1" | sed -E 's/^\+[0-9]{6}ms //' |
        grep -vE '^INFORMATION: ((Mon|Tue|Wed|Thu|Fri|Sat|Sun) |Windows NT/|Linux |Searching for pass-thru devices|Loading .* library$)'
}

if [ ! -d "$WIN_BUILD/wineprefix" ]; then
    echo "windows-smoke: fresh Wine prefix in $WIN_BUILD/wineprefix"
    w --fresh
fi
w --server  # persists until the end of the test (see wine.sh)
trap 'w --stop' EXIT
PASSTHRU_DLL_WINDOWS=$(w winepath -w "$PASSTHRU_DLL")  # as the registry holds it
rm -rf "$RUNS"
mkdir -p "$RUNS"
reg32 delete 'HKLM\Software\PassThruSupport.04.04' /f || true  # from an earlier run

echo "windows-smoke: no PassThruSupport.04.04 key"
run_piped no-key "" 2
expect no-key screen "FAILURE: Cannot open HKEY_LOCAL_MACHINE->Software->PassThruSupport key" \
    "FAILURE: J2534 interface not found"

echo "windows-smoke: an empty PassThruSupport.04.04 key"
reg32 add 'HKLM\Software\PassThruSupport.04.04' /f
run_piped empty-key "" 2
expect empty-key screen "FAILURE: No interfaces found in registry" "FAILURE: J2534 interface not found"

register_device
echo "windows-smoke: E at the menu"
run_piped menu-exit $'E\n' 0
expect menu-exit screen "INFORMATION: Device = $DEVICE_NAME" "INFORMATION: ProtocolsSupported = CAN,ISO9141,ISO14230,ISO15765,"
only_files menu-exit

echo "windows-smoke: a static run with piped answers"
run_piped static "$STATIC_ANSWERS" 2
expect static "$STATIC_LOG" \
    "INFORMATION: **** LOG FILENAME $STATIC_LOG ****" \
    "INFORMATION: Windows NT/2K/XP/7/8/10" \
    "INFORMATION: Device = $DEVICE_NAME" \
    "INFORMATION: ProtocolsSupported = CAN,ISO9141,ISO14230,ISO15765," \
    "INFORMATION: Loading $PASSTHRU_DLL_WINDOWS library" \
    "INFORMATION: What type of powertrain is in this vehicle?  HEV" \
    " (Press Enter to continue):  A. Tester" \
    "FAILURE: Test section 5 is not available in this version of kavel" \
    "RESULTS: **** Kavel-3 Static Test FAILED ****" \
    "RESULTS: **** Failures detected, view $STATIC_LOG file ****"
only_files static "$STATIC_LOG"

if [ -n "$LINUX_BUILD" ]; then
    echo "windows-smoke: the same answers to the Linux kavel"
    linux=$RUNS/linux-static
    mkdir -p "$linux/home/.passthru"
    printf '{ "NAME": "%s", "FUNCTION_LIB": "%s",\n  "CAN": true, "ISO9141": true, "ISO14230": true, "ISO15765": true,\n  "J1850VPW": false, "J1850PWM": false }\n' \
        "$DEVICE_NAME" "$LINUX_PASSTHRU_LIB" >"$linux/home/.passthru/kavel-test.json"
    code=0
    (cd "$linux" && printf '%s' "$STATIC_ANSWERS" | HOME=$linux/home timeout 60 "$LINUX_BUILD/kavel" >screen) || code=$?
    [ "$code" = 2 ] || fail "linux-static: exit code $code, expected 2"
    if ! diff -u --label linux <(comparable_log "$linux/$STATIC_LOG") --label windows \
        <(comparable_log "$RUNS/static/$STATIC_LOG"); then
        fail "the Windows and the Linux log differ"
    fi
fi

echo "windows-smoke: in a terminal (tmux): typed-ahead keys, the menu, Ctrl-C; the console screen tests"
rm -rf "$RUNS/terminal"
mkdir -p "$RUNS/terminal"
python3 "$TOOLS/windows-terminal-test.py" "$RUNS/terminal" "$TOOLS/wine.sh" "$WIN_BUILD" "$KAVEL_EXE" \
    "$WIN_BUILD/kavel_tests.exe" || fail "terminal test"

if [ "$failures" -ne 0 ]; then
    echo "windows-smoke: $failures check(s) failed; the runs are in $RUNS" >&2
    exit 1
fi
echo "windows-smoke: all checks passed"
