#!/usr/bin/env python3
# section5-realtime.py - section 5 in real time on the simulated vehicle's library: wall time, waits, kavel's share
#
#   tools/section5-realtime.py BUILD [VEHICLE]
#
# Runs the real kavel of BUILD as an operator does (a pseudo-terminal, the
# simulator installed as a device in a scratch $HOME by `kavel-sim install`,
# the engine started with `kavel-sim engine start` when Test 5.8 asks), a
# static run whose section 5 passes, and prints from the log's time stamps
# how long each step and the whole section took. Beside it: the waits the
# section is made of (its determinations, every request's response window,
# the clears' settling, the idle wait, the burst), which are the length of
# the same section on the virtual clock, where nothing but a wait takes
# time (BUILD/bench/kavel_bench, BM_Section5); the difference is kavel's own
# share of the wall time, which must stay below 1 %. The CPU time of the
# process (the simulator's library included) is shown as a second measure.
#
# VEHICLE is compliant-car.json (the default, two ECUs) or
# heavy-duty-diesel.json (twelve ECUs): the vehicles the benchmark knows.
# Not run by CI: a section takes about four minutes. Linux only (/proc).
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.dirname(os.path.realpath(__file__))
SOURCE = os.path.dirname(TOOLS)
SHARE_LIMIT = 1.0  # per cent of the wall time

ENTER = "(Press Enter to continue):  "
YES_NO = "(Enter Yes or No):  "
CHOICE = "Enter selection number"

# The vehicles. Columns: the benchmark's argument for it; the answers to the
# questions (the prompt's end, the answer), in order.
VEHICLES = {
    "compliant-car.json": (0, [("(E to exit): ", "1"), ("(1981 to 2039): ", "2022"),
                               ("Toyota...): ", "Kavel"), ("CR-V...): ", "Sim"),
                               ("(239 for 29-Bit ID)):  ", "2"), ("(239 for 29-Bit ID)):  ", "2"),
                               ("(1 to 2)? ", "1"), ("(1 to 4)? ", "1"), ("(1 to 10)? ", "1"),
                               ("(1 to 3)? ", "1"), (YES_NO, "n")]),
    "heavy-duty-diesel.json": (1, [("(E to exit): ", "1"), ("(1981 to 2039): ", "2023"),
                                   ("Toyota...): ", "Kavel"), ("CR-V...): ", "Sim"),
                                   ("(239 for 29-Bit ID)):  ", "12"), ("(239 for 29-Bit ID)):  ", "12"),
                                   ("(1 to 2)? ", "2"), ("(1 to 4)? ", "1"), ("(1 to 10)? ", "5"),
                                   ("(1 to 3)? ", "3"), ("(1981 to 2039): ", "2023"), (YES_NO, "n")]),
}

# The operator's part from the tester's name on: (text to wait for, answer,
# start the engine first). Section 5 passes, so no continue question comes.
SECTION = [
    ("(Q12) Enter your name", "A. Tester", False),
    ("Turn key OFF for 30 seconds", "", False),
    ("Turn key ON with engine OFF", "", False),
    ("Was the MIL ON for at least 15 seconds?", "y", False),
    ("stop the engine without regard to ignition position.", "", True),
    ("Pending DTCs have been cleared", "", False),
    ("Would you like to run dynamic tests?", "n", False),
    ("Type a comment (639 chars max)", "", False),  # the statistics block
]
STEP_SECONDS = 600  # the longest wait for the next prompt


class Kavel:
    """kavel on a pseudo-terminal; the screen is read as fast as kavel writes it."""

    def __init__(self, program, folder, env):
        self.screen = ""
        self.seen = 0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execve(program, [program], env)

    def expect(self, text, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            at = self.screen.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return
            if time.monotonic() > deadline:
                sys.exit(f"section5-realtime: no \"{text}\" on the screen after {seconds} s")
            if not self.read(0.05):
                sys.exit(f"section5-realtime: kavel ended before \"{text}\" came")

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.screen += data.decode("latin-1")
        return True

    def send(self, text):
        os.write(self.fd, (text + "\n").encode())

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime

    def wait(self):
        while self.read(0.05):
            pass
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def step_times(log_path):
    """The milliseconds of each step of section 5 by the log's time stamps, in order."""
    steps, current = [], None
    with open(log_path, encoding="latin-1") as log:
        for line in log:
            stamp = re.match(r"\+(\d{6})ms (.*)", line)
            if not stamp:
                continue
            ms, text = int(stamp.group(1)), stamp.group(2)
            header = re.match(r"TEST: \*\*\*\* Test 5\.(\d+) ", text)
            if header:
                current = [int(header.group(1)), 0]
                steps.append(current)
            elif current:
                current[1] += ms
            if re.match(r"RESULTS: \*\*\*\* Test 5\.21 ", text):
                current = None
    return steps


def virtual_waits(build, argument):
    """Section 5's length in seconds on the virtual clock (kavel_bench), or None."""
    bench = os.path.join(build, "bench", "kavel_bench")
    if not os.access(bench, os.X_OK):
        return None
    out = subprocess.run([bench, f"--benchmark_filter=BM_Section5/{argument}/", "--benchmark_format=json",
                          "--benchmark_min_time=0.01"], capture_output=True, text=True, check=True).stdout
    return json.loads(out)["benchmarks"][0]["waits_s"]


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] not in VEHICLES):
        sys.exit(f"usage: {sys.argv[0]} BUILD [{' | '.join(VEHICLES)}]")
    build = os.path.realpath(sys.argv[1])
    vehicle = sys.argv[2] if len(sys.argv) == 3 else "compliant-car.json"
    argument, questions = VEHICLES[vehicle]
    scratch = tempfile.mkdtemp(prefix="kavel-section5-")
    try:
        home, folder = os.path.join(scratch, "home"), os.path.join(scratch, "run")
        os.makedirs(home)
        os.makedirs(folder)
        env = dict(os.environ, HOME=home, KAVEL_SIM_VEHICLE=os.path.join(SOURCE, "sim", "vehicles", vehicle))
        sim = os.path.join(build, "sim", "kavel-sim")
        subprocess.run([sim, "install"], env=env, check=True, stdout=subprocess.DEVNULL)

        print(f"section5-realtime: section 5 of {vehicle} in real time (about four minutes)", flush=True)
        kavel = Kavel(os.path.join(build, "kavel"), folder, env)
        for prompt, answer in questions:
            kavel.expect(prompt)
            kavel.send(answer)
        cpu = {}
        for marker, answer, start_engine in SECTION:
            kavel.expect(marker)
            if marker.startswith("Turn key OFF"):
                cpu["start"] = kavel.cpu_seconds()  # Test 5.1 has begun
            if marker.startswith("Would you like"):
                cpu["end"] = kavel.cpu_seconds()  # section 5 and the pause before section 6 are over
            if start_engine:
                subprocess.run([sim, "engine", "start"], env=env, check=True, stdout=subprocess.DEVNULL)
            kavel.send(answer)
        code = kavel.wait()
        logs = [f for f in os.listdir(folder) if f.endswith("-1.log")]
        if code != 2 or len(logs) != 1:
            sys.exit(f"section5-realtime: kavel ended with {code} and left {os.listdir(folder)}")
        steps = step_times(os.path.join(folder, logs[0]))
        with open(os.path.join(folder, logs[0]), encoding="latin-1") as log:
            text = log.read()
        failed = re.findall(r"RESULTS: \*\*\*\* Test 5\.\d+ FAILED", text)
        if len(steps) != 21 or failed:
            sys.exit(f"section5-realtime: section 5 did not pass: {len(steps)} steps, {failed}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print("  step   wall time")
    for number, ms in steps:
        print(f"  5.{number:<4} {ms / 1000:8.3f} s")
    wall = sum(ms for _, ms in steps) / 1000
    print(f"  wall time of section 5      {wall:8.3f} s   (the log's time stamps, Test 5.1 to the verdict of 5.21)")
    cpu_seconds = cpu["end"] - cpu["start"]
    waits = virtual_waits(build, argument)
    result = 0
    if waits is None:
        print("  mandated waits                   ?       (no BUILD/bench/kavel_bench: build it with Google Benchmark)")
    else:
        share = wall - waits
        percent = 100 * share / wall
        print(f"  mandated waits              {waits:8.3f} s   (the same section on the virtual clock)")
        print(f"  kavel's own share           {share:8.3f} s = {percent:.3f} % of the wall time"
              f" ({'below' if percent < SHARE_LIMIT else 'NOT below'} {SHARE_LIMIT:g} %)")
        result = 0 if percent < SHARE_LIMIT else 1
    print(f"  kavel's CPU time            {cpu_seconds:8.3f} s = {100 * cpu_seconds / wall:.3f} % of the wall time"
          " (the process, the simulator's library included; the pause before section 6 too)")
    return result


if __name__ == "__main__":
    sys.exit(main())
