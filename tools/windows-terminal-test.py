#!/usr/bin/env python3
"""windows-terminal-test.py - kavel.exe under Wine in a real terminal (tmux): read the screen, type keys

    windows-terminal-test.py FOLDER WINE_SH BUILD KAVEL_EXE TESTS_EXE PROBE_EXE SIM_EXE MONITOR_PROBE_EXE

Runs the Windows programs through WINE_SH (tools/wine.sh BUILD ...) in FOLDER
on a tmux terminal, so that they have Wine's console:

- kavel.exe: keys typed while kavel shows its banner must be discarded before
  the menu question (the key test that only sees them after a zero-time wait
  on the console handle); the menu takes "1"; at the model-year question
  Ctrl-C must end kavel with exit code 32 after its Ctrl-C lines, leaving
  only the temporary log its closing line names.
- the console screen tests of kavel_tests.exe, which need a real console to
  draw on and are skipped where CTest runs them with pipes.
- the screen probe (tests/screen_probe): a monitor's layout drawn on a cleared
  console, fields written in place, the highlight and the disabled colour, the
  cursor read back, and Page Up, Page Down, Escape and letters read as keys
  with the console's codes.
- kavel.exe's drive-cycle monitor (Test 10.12) on the simulated car, its
  engine started with SIM_EXE when Test 10.10 says so: the monitor drawn, its
  run time counting on, ESC ending the drive as a failure that the operator
  ends the section on.
- the monitor probe (tests/monitor_probe): Test 11.2's I/M readiness monitor
  against the simulated vehicle in its own process, nine ECUs on two pages:
  its layout and colours, a number key, Page Up and Page Down, Escape, and
  the exit summary in its log.
"""
import os
import re
import shlex
import subprocess
import sys
import time

SOCKET = None  # the tmux server of our own for the program now running
SESSION = "kavel"
TIMEOUT = 60  # seconds for any one screen or program end


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET] + list(args), check=check, capture_output=True, text=True).stdout


def screen():
    # The whole history, not only the window, with wrapped lines joined (and
    # trailing blanks dropped: the texts waited for end without them).
    return tmux("capture-pane", "-p", "-J", "-S", "-", "-t", SESSION)


def wait_for(text, after=0):
    """Waits until `text` is on the screen past offset `after`; returns the offset behind it."""
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        s = screen()
        at = s.find(text, after)
        if at >= 0:
            return at + len(text)
        time.sleep(0.05)
    raise AssertionError("not on the screen after %d s: %r\n---\n%s" % (TIMEOUT, text, screen()))


def start(folder, command, exit_file, output=None):
    """Starts `command` (a list) in `folder` on a fresh terminal; its exit code goes to `exit_file`."""
    global SOCKET
    if SOCKET:
        tmux("kill-server", check=False)
    # A server per program: a new one on a just-killed server's socket may fail to start.
    SOCKET = "kavel-windows-%d-%s" % (os.getpid(), os.path.basename(exit_file).strip("."))
    line = " ".join(shlex.quote(a) for a in command)
    if output:
        line += " >%s 2>&1" % shlex.quote(output)
    tmux("new-session", "-d", "-s", SESSION, "-x", "132", "-y", "50",
         "cd %s && %s; echo $? > %s; sleep 600" % (shlex.quote(folder), line, shlex.quote(exit_file)))


def exit_code(exit_file):
    deadline = time.time() + TIMEOUT
    while not os.path.exists(exit_file) and time.time() < deadline:
        time.sleep(0.2)
    assert os.path.exists(exit_file), "the program did not end\n" + screen()
    with open(exit_file) as f:
        return f.read().strip()


def kavel_session(folder, wine, kavel):
    exit_file = os.path.join(folder, ".exit-code")
    start(folder, wine + [kavel], exit_file)
    seen = wait_for("OBD-II compliance tester")
    # Typed ahead during the banner's pause: letters, Page Up (an extended
    # key: two codes) and Enter. Were they not discarded, the menu would
    # take "xq" as its answer and ask again. (The terminal may still show
    # them: it echoes what is typed before Wine's console takes over.)
    tmux("send-keys", "-t", SESSION, "x", "q", "PageUp", "Enter")
    # kavel lists the devices right after the pause: keys sent later than
    # that may come after the discarding, and prove nothing.
    in_time = "INFORMATION: Device =" not in screen()
    seen = wait_for("Enter choice (1, 2 or 3) (E to exit):", seen)
    time.sleep(0.5)
    tmux("send-keys", "-t", SESSION, "1", "Enter")
    seen = wait_for("(1981 to 2039):", seen)
    menus = screen().count("Enter choice (1, 2 or 3)")
    if in_time:
        assert menus == 1, "typed-ahead keys reached the menu (asked %d times):\n%s" % (menus, screen())
    else:
        print("windows-terminal-test: the keys came after the banner's pause; discarding not checked")
    tmux("send-keys", "-t", SESSION, "C-c")
    seen = wait_for("FAILURE: Ctrl-C :: terminating application", seen)
    wait_for("RESULTS: **** Failures detected, view kavel", seen)
    code = exit_code(exit_file)
    assert code == "32", "exit code %s after Ctrl-C, expected 32\n%s" % (code, screen())
    os.remove(exit_file)
    # No run had a log of its own yet: the temporary log is kept under a
    # name that says so, the one the closing line names, with its results
    # file beside it, and nothing else.
    left = sorted(os.listdir(folder))
    kept = [f for f in left if f.startswith("kavel") and f.endswith("-unfinished.log")]
    results = [f[:-len(".log")] + ".json" for f in kept]
    assert len(kept) == 1 and left == sorted(kept + results), \
        "kavel left %s, expected its kept temporary log and its results alone" % left
    with open(os.path.join(folder, kept[0]), errors="replace") as f:
        text = f.read()
    closing = "RESULTS: **** Failures detected, view %s file ****" % kept[0]
    assert "FAILURE: Ctrl-C :: terminating application" in text and closing in text, \
        "%s does not end the run:\n%s" % (kept[0], text)


def screen_tests(folder, wine, tests):
    exit_file = os.path.join(folder, ".tests-exit-code")
    output = os.path.join(folder, "console-screen-tests.txt")
    start(folder, wine + [tests, "--gtest_filter=ConsoleScreen.*"], exit_file, output)
    code = exit_code(exit_file)
    with open(output) as f:
        text = f.read()
    assert code == "0" and "[  PASSED  ] 3 tests." in text and "SKIPPED" not in text, \
        "the console screen tests (exit code %s):\n%s" % (code, text)


# The probe's screen once it is drawn, row by row (as on the pseudo-terminal
# of tests/e2e/screen_pty_test.cc).
PROBE_ROWS = [
    " kavel screen probe",
    "",
    " Idle Timer:  30" + " " * 14 + "overwrittenX",
    " Speed Timer: 1234",
    " ECU ID:" + " " * 6 + "7E8" + " " * 13 + "Disabled",
    " Test Status: FAILURE",
    "",
    "CURSOR 0,7",
    "READY",
]


def colours_before(text, word):
    """The foreground and background SGR codes in effect where `word` starts in
    a capture with escapes (-e); None for the terminal's default."""
    at = text.find(word)
    assert at >= 0, "%r is not on the screen:\n%s" % (word, text)
    fg = bg = None
    for m in re.finditer(r"\x1b\[([0-9;]*)m", text[:at]):
        for p in (m.group(1) or "0").split(";"):
            code = int(p or "0")
            if code == 0:
                fg = bg = None
            elif code == 39:
                fg = None
            elif code == 49:
                bg = None
            elif 30 <= code <= 37 or 90 <= code <= 97:
                fg = code
            elif 40 <= code <= 47 or 100 <= code <= 107:
                bg = code
    return fg, bg


def screen_probe(folder, wine, probe):
    exit_file = os.path.join(folder, ".probe-exit-code")
    start(folder, wine + [probe], exit_file)
    seen = wait_for("READY")
    rows = screen().split("\n")[:len(PROBE_ROWS)]
    assert rows == PROBE_ROWS, "the probe's layout:\n%s\nexpected:\n%s" % ("\n".join(rows), "\n".join(PROBE_ROWS))
    coloured = tmux("capture-pane", "-p", "-e", "-t", SESSION)
    # The console's attributes as Wine's console shows them on the terminal:
    # 248 (dark grey on bright white), 12 (bright red on black), and the
    # default 7 as the terminal's own colours.
    for word, colours in (("FAILURE", (90, 107)), ("Disabled", (91, 40)), ("Test Status:", (None, None))):
        found = colours_before(coloured, word)
        assert found == colours, "%s in the colours %s, expected %s" % (word, found, colours)
    # Wine's terminal console (Wine 8) turns what the terminal sends into key
    # events only when the byte after it has arrived, where a real console
    # delivers each key at once: a key's escape sequence reads when the next
    # key is typed, and a lone Escape is lost (or joins the next key as Alt);
    # two Escapes typed together read as one Escape. So the keys are typed
    # first and their codes read afterwards, q (an ordinary key) last.
    for keys in (["PageUp"], ["PageDown"], ["Escape", "Escape"], ["x"], ["q"]):
        tmux("send-keys", "-t", SESSION, *keys)
        time.sleep(0.3)
    for read in ("KEY E0 49", "KEY E0 51", "KEY 1B", "KEY 78", "KEY 71"):
        seen = wait_for(read + "\n", seen)
    wait_for("DONE", seen)
    code = exit_code(exit_file)
    assert code == "0", "the probe's exit code %s\n%s" % (code, screen())
    assert screen().count("KEY ") == 5, "keys read:\n%s" % screen()
    os.remove(exit_file)


def monitor_total_timer():
    """The drive-cycle monitor's total timer as the screen shows it, or None."""
    for row in screen().split("\n"):
        m = re.match(r" 600 Seconds Total Drive Timer: +([0-9]+)", row)
        if m:
            last = int(m.group(1))
    return locals().get("last")


def monitor_session(folder, wine, kavel, sim):
    exit_file = os.path.join(folder, ".monitor-exit-code")
    subprocess.run(wine + [sim, "reset"], check=True, capture_output=True)
    start(folder, wine + [kavel], exit_file)
    seen = wait_for("Enter choice (1, 2 or 3) (E to exit):")
    # The dynamic run: the compliant car's answers, Test 10.1's key on, Test
    # 10.8's note, Test 10.10's key off; the operator starts the engine.
    steps = [("2", "(1981 to 2039):"), ("2022", "(239 for 29-Bit ID)):"), ("2", "(239 for 29-Bit ID)):"),
             ("2", "(1 to 2)?"), ("1", "(1 to 4)?"), ("1", "(1 to 10)?"), ("1", "(1 to 3)?"),
             ("1", "(Enter Yes or No):"), ("n", "Turn key on without cranking or starting engine."),
             ("", "Pending DTCs have been cleared"), ("", "Turn ignition off (engine off) for 60 seconds."),
             ("", "Turn ignition to crank position and start engine.")]
    for answer, prompt in steps:
        time.sleep(0.3)
        tmux("send-keys", "-t", SESSION, answer, "Enter")
        seen = wait_for(prompt, seen)
    subprocess.run(wine + [sim, "engine", "start"], check=True, capture_output=True)
    time.sleep(0.3)
    tmux("send-keys", "-t", SESSION, "Enter")
    wait_for("Press ESC to abort the Drive Cycle and fail the test", seen)
    wait_for("Test Status: Normal")  # the first pass (a field above the last row drawn)
    rows = screen()
    for text in ("Drive the vehicle in the following manner, at an altitude < 8000 ft", "OBD Drive Cycle Status",
                 " 30 Seconds Idle Timer:", "PAGE:1   ECU ID: 7E8    7E9", "Test Status: Normal"):
        assert text in rows, "the monitor lacks %r:\n%s" % (text, rows)
    # The run time counts on, pass by pass.
    deadline = time.time() + TIMEOUT
    first = None
    while time.time() < deadline:
        value = monitor_total_timer()
        if first is None:
            first = value
        elif value is not None and value > first:
            break
        time.sleep(0.2)
    else:
        raise AssertionError("the monitor's run time did not count on:\n" + screen())
    # Two Escapes typed together read as one (see the screen probe).
    tmux("send-keys", "-t", SESSION, "Escape", "Escape")
    seen = wait_for("Errors detected during dynamic test.  View Logfile for more details.")
    seen = wait_for("Failure(s) detected.  Do you wish to continue?", seen)
    time.sleep(0.3)
    tmux("send-keys", "-t", SESSION, "n", "Enter")
    seen = wait_for("RESULTS: **** Kavel-3 Dynamic Test FAILED ****", seen)
    seen = wait_for("Type a comment", seen)
    time.sleep(0.3)
    tmux("send-keys", "-t", SESSION, "Enter")
    seen = wait_for("Test 10 did not complete successfully.", seen)
    code = exit_code(exit_file)
    assert code == "2", "exit code %s after the aborted drive, expected 2\n%s" % (code, screen())
    os.remove(exit_file)
    # The results stay in the temporary file (and its results beside it): the
    # drive was aborted, by the operator.
    left = sorted(f for f in os.listdir(folder) if not f.startswith("."))
    logs = [f for f in left if not f.endswith(".json")]
    assert len(logs) == 1 and logs[0].startswith("kavel") and left == sorted(logs + [logs[0] + ".json"]), \
        "files left: %s" % left
    with open(os.path.join(folder, logs[0]), errors="replace") as f:
        log = f.read()
    for line in ("FAILURE: Drive Cycle Test aborted by user", "RESULTS: **** Test 10.12 FAILED ****"):
        assert line in log, "the log lacks %r" % line
    subprocess.run(wine + [sim, "reset"], check=True, capture_output=True)


# The I/M readiness monitor's rows as the monitor probe starts (as on the
# pseudo-terminal of tests/e2e/im_monitor_pty_test.cc): row number, text.
MONITOR_ROWS = [
    (1, " Page:  1    1        2        3        4        5        6        7        8"),
    (2, " ECU List:   18DAF110 18DAF111 18DAF112 18DAF113 18DAF114 18DAF115 18DAF116 F117"),
    (3, " ECU Status:          Done     Done     Done     Done     Done     Done     Done"),
    (5, " I/M STATUS                             RATE BASED COUNTER"),
    (8, " Catalyst Monitor        Incomplete"),
    (11, " Evaporative Emissions   Complete       Catalyst B1         20   90   20   90"),
    (25, " Test Status: Normal"),
    (26, " Press ESC to exit, a number to change ECU display, or F to FAIL"),
]


def rows_of_screen():
    # Highlighted blanks (a field's padding) stay at a row's end: drop them too.
    return [row.rstrip() for row in screen().split("\n")]


def wait_for_rows(rows):
    """Waits until the screen's rows (y, text) read so, trailing blanks aside."""
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        shown = rows_of_screen()
        if all(y < len(shown) and shown[y] == text for y, text in rows):
            return
        time.sleep(0.05)
    raise AssertionError("the rows %s are not on the screen after %d s\n---\n%s" % (rows, TIMEOUT, screen()))


def monitor_probe(folder, wine, probe):
    # Its own exit file: the name of the tmux server follows it, and a new
    # server on a socket just killed (the drive-cycle monitor's) may not start.
    exit_file = os.path.join(folder, ".monitor-probe-exit-code")
    start(folder, wine + [probe], exit_file)
    # The first pass shows its Test Status, then counts the ECUs done.
    wait_for("Test Status: Normal")
    wait_for_rows(MONITOR_ROWS)
    coloured = tmux("capture-pane", "-p", "-e", "-t", SESSION)
    # The selected ECU's id and an incomplete monitor in the highlight (248:
    # dark grey on bright white); the labels in the terminal's own colours.
    for word, colours in (("18DAF110", (90, 107)), ("Incomplete", (90, 107)), ("Test Status:", (None, None))):
        found = colours_before(coloured, word)
        assert found == colours, "%s in the colours %s, expected %s" % (word, found, colours)
    # A number selects its column. Wine's console delivers an extended key's
    # sequence when the next byte arrives (see screen_probe): each is
    # followed by "x", a key the monitor ignores. Two Escapes read as one.
    tmux("send-keys", "-t", SESSION, "2")
    wait_for("OBD Monitoring Conditions     No Support")
    tmux("send-keys", "-t", SESSION, "PageUp", "x")
    wait_for_rows([(1, " Page:  2    1        2        3        4        5        6        7        8"),
                   (2, " ECU List:   18DAF118"), (3, " ECU Status: Done")])
    tmux("send-keys", "-t", SESSION, "PageDown", "x")
    wait_for_rows(MONITOR_ROWS[:3] + [(8, " Catalyst Monitor        Incomplete")])
    tmux("send-keys", "-t", SESSION, "Escape", "Escape", "x")
    seen = wait_for("RESULT 4")
    wait_for("DONE", seen)
    code = exit_code(exit_file)
    assert code == "0", "the monitor probe's exit code %s\n%s" % (code, screen())
    assert "INFORMATION: Test 11 aborted by user" in screen(), screen()
    with open(os.path.join(folder, "monitor-probe.log"), errors="replace") as f:
        log = [re.sub(r"^\+\d{6}ms ", "", line.rstrip("\r\n")) for line in f]
    start_at = log.index("INFORMATION: On exit from Test 11.2 the following were the conditions:")
    summary = log[start_at:]
    for line in ("INFORMATION: ECU ID: 18DAF110    Status:     ",
                 "INFORMATION: Catalyst Monitor           Incomplete",
                 "INFORMATION: OBD Monitoring Conditions  100         100     ",
                 "INFORMATION: ECU ID: 18DAF118    Status: Done"):
        assert line in summary, "the exit summary lacks %r:\n%s" % (line, "\n".join(summary))
    assert summary.count("INFORMATION: I/M STATUS") == 9, "\n".join(summary)
    os.remove(exit_file)


def main():
    folder = os.path.abspath(sys.argv[1])
    wine = sys.argv[2:4] + ["wine"]
    kavel, tests, probe, sim, monitor_exe = sys.argv[4], sys.argv[5], sys.argv[6], sys.argv[7], sys.argv[8]
    try:
        kavel_session(folder, wine, kavel)
        screen_tests(folder, wine, tests)
        screen_probe(folder, wine, probe)
        monitor_folder = os.path.join(folder, "monitor")
        os.makedirs(monitor_folder, exist_ok=True)
        monitor_session(monitor_folder, wine, kavel, sim)
        monitor_probe(folder, wine, monitor_exe)
    except AssertionError as e:
        print("windows-terminal-test: %s" % e, file=sys.stderr)
        return 1
    finally:
        if SOCKET:
            tmux("kill-server", check=False)
    print("windows-terminal-test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
