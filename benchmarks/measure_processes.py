#!/usr/bin/env python3
"""usage: benchmarks/measure_processes.py frames BIN_DIR ROUNDS SECONDS
       benchmarks/measure_processes.py start-up BIN_DIR STARTS
       benchmarks/measure_processes.py scale BIN_DIR ROUNDS MIB...
       benchmarks/measure_processes.py builds BIN32 BIN64 ROUNDS SECONDS

The benchmark's measurements that need whole processes, taken from outside them (benchmarks/run.sh
runs each):

  frames      the frame loops in one process, its CPU time checked from outside
  start-up    spawn to first presented frame, and the split
  scale       loading large generated toruses of about MIB MiB each
  builds      the 32-bit and the 64-bit build's frames
  -h, --help  print this and exit

BIN_DIR holds KRV1784.exe, FrameLoopBenchmark.exe and data/, as the build leaves them. Wine runs in
the prefix of WINEPREFIX, on DISPLAY. Every figure is printed as min / median / max over the rounds,
in which the things compared take turns.
"""
import os
import re
import selectors
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Wine's fps channel traces in wglSwapBuffers once the swap has returned, on the first frame and
# then every 1.5 s; it costs a frame one tick-count read and changes nothing else.
FIRST_FRAME_TRACE = b"trace:fps:"
TIME_BOUND_SECONDS = 90
MEBIBYTE = 1024 * 1024


def end_cleanly_on_terminate():
    """SIGTERM ends the script as an exception does, so that its temporary folders are removed;
    run.sh sends it to the script's whole process group, so its Wine programs get it too."""
    signal.signal(signal.SIGTERM, lambda signal_number, _: sys.exit(128 + signal_number))


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def spread(values):
    return min(values), statistics.median(values), max(values)


def print_table(title, rows, number_format):
    """rows: (label, [values]) or (label, [values], number format); prints min / median / max of
    each."""
    print(title)
    width = max(len(row[0]) for row in rows) + 2
    print(f"{'':{width}}{'min':>10}{'median':>10}{'max':>10}")
    for label, values, *own_format in rows:
        row_format = own_format[0] if own_format else number_format
        print(f"{label:{width}}" + "".join(f"{value:>10{row_format}}" for value in spread(values)))
    print()


class Started:
    """A program under Wine with its stdout and stderr read as they come."""

    def __init__(self, command, folder, trace_first_frame):
        environment = dict(os.environ)
        if trace_first_frame:
            environment["WINEDEBUG"] = "-all,+fps"
        # Taken right before the fork: the process's start as a user's shell would start it.
        self.spawned = time.monotonic_ns()
        self.process = subprocess.Popen(["wine", *command], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ, "stdout")
        self.selector.register(self.process.stderr, selectors.EVENT_READ, "stderr")
        self.output = {"stdout": b"", "stderr": b""}
        self.first_frame = None

    def read(self, until, deadline):
        """Reads until until(self) holds or both pipes end; False on the deadline."""
        while not until(self) and self.selector.get_map():
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            for key, _ in self.selector.select(remaining):
                chunk = os.read(key.fileobj.fileno(), 65536)
                arrived = time.monotonic_ns()
                if not chunk:
                    self.selector.unregister(key.fileobj)
                    continue
                self.output[key.data] += chunk
                if key.data == "stderr" and self.first_frame is None and FIRST_FRAME_TRACE in self.output["stderr"]:
                    self.first_frame = arrived
        return True

    def milliseconds_to_first_frame(self):
        return (self.first_frame - self.spawned) / 1e6

    def stdout(self):
        return self.output["stdout"].decode(errors="replace")

    def end(self):
        """Ends it (a terminated Wine process is gone in some 20 ms) and returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        self.selector.close()
        self.process.stdout.close()
        self.process.stderr.close()
        return code

    def describe(self):
        return f"{self.stdout()}{self.output['stderr'].decode(errors='replace')[-2000:]}"


def run_until(command, folder, last_line):
    """Runs the command until its output holds a line that starts with last_line, then ends it
    (a Wine process takes seconds to end by itself); fails when it ends before."""
    started = Started(command, folder, trace_first_frame=False)
    pattern = re.compile(rf"^{re.escape(last_line)}.*\n", re.MULTILINE)
    done = started.read(lambda run: pattern.search(run.stdout()) is not None, time.monotonic() + TIME_BOUND_SECONDS)
    started.end()
    if not done or pattern.search(started.stdout()) is None:
        fail(f"wine {' '.join(command)} did not print its figures:\n{started.describe()}")
    return started.stdout()


def time_first_frame(command, folder):
    """Milliseconds from spawning the command to its first presented frame; it is then ended."""
    started = Started(command, folder, trace_first_frame=True)
    seen = started.read(lambda run: run.first_frame is not None, time.monotonic() + TIME_BOUND_SECONDS)
    started.end()
    if not seen or started.first_frame is None:
        fail(f"wine {' '.join(command)} presented no frame:\n{started.describe()}")
    return started.milliseconds_to_first_frame()


def wait_for_no_wine_server():
    """Waits until the prefix's Wine server has ended by itself (it does some 3 s after its last
    program); never stops it."""
    try:
        subprocess.run(["wineserver", "-w"], timeout=TIME_BOUND_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        fail(f"the Wine server of {os.environ.get('WINEPREFIX')} did not end within {TIME_BOUND_SECONDS} s: "
             "another program runs in that prefix; give the benchmark one of its own (KRV_WINEPREFIX)")


class WineServerKept:
    """Keeps the prefix's Wine server and its system processes running, with a command
    interpreter that waits for input, as any program running beside would."""

    def __enter__(self):
        # NOTE: a program started while the prefix's server is ending waits for it to end first,
        # some seconds that would count as its start-up.
        wait_for_no_wine_server()
        self.keeper = subprocess.Popen(["wine", "cmd"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        # Until the server and its system processes have settled.
        time.sleep(3)
        return self

    def __exit__(self, *_):
        self.keeper.stdin.close()
        try:
            self.keeper.wait(TIME_BOUND_SECONDS)
        except subprocess.TimeoutExpired:
            self.keeper.kill()
            self.keeper.wait()


SPLIT_LINE = re.compile(r"^([a-z ]+): ([0-9.]+) ms\r?$", re.MULTILINE)
STARTED_PROGRAMS = [("KRV1784.exe", ["KRV1784.exe"]), ("replay", ["FrameLoopBenchmark.exe", "run", "replay"]),
                    ("clear and present", ["FrameLoopBenchmark.exe", "run", "clear"])]


def split_start_up(folder, steps):
    """One start of the step-by-step start-up; adds its steps' milliseconds to steps, and the
    spawn-to-first-frame figure as "outside"."""
    started = Started(["FrameLoopBenchmark.exe", "start-up-split"], folder, trace_first_frame=True)
    started.read(lambda run: re.search(r"^total: .*\n", run.stdout(), re.MULTILINE) is not None,
                 time.monotonic() + TIME_BOUND_SECONDS)
    started.end()
    found = SPLIT_LINE.findall(started.stdout())
    if started.first_frame is None or not found or found[-1][0] != "total":
        fail(f"the start-up split did not run through:\n{started.describe()}")
    for step, milliseconds in found:
        steps.setdefault(step, []).append(float(milliseconds))
    steps.setdefault("outside", []).append(started.milliseconds_to_first_frame())


def measure_start_up(folder, starts):
    warm = {name: [] for name, _ in STARTED_PROGRAMS}
    cold = {name: [] for name, _ in STARTED_PROGRAMS}
    steps = {}
    with WineServerKept():
        for _ in range(starts):
            for name, command in STARTED_PROGRAMS:
                warm[name].append(time_first_frame(command, folder))
            split_start_up(folder, steps)
    for _ in range(starts):
        for name, command in STARTED_PROGRAMS:
            wait_for_no_wine_server()
            cold[name].append(time_first_frame(command, folder))

    rows = [(f"{name}, Wine server running", warm[name]) for name, _ in STARTED_PROGRAMS]
    rows += [(f"{name}, no Wine server", cold[name]) for name, _ in STARTED_PROGRAMS]
    print_table(f"Start-up: spawning the process to its first presented frame, ms ({starts} starts each, in turn)",
                rows, ".1f")

    outside = steps.pop("outside")
    inside = steps.pop("total")
    rows = [("spawn to main (Wine, C runtime)", [whole - part for whole, part in zip(outside, inside)])]
    rows += list(steps.items())
    rows += [("main to first frame", inside), ("spawn to first frame", outside)]
    print_table(f"The program's start-up in one process, step by step, ms ({starts} starts, Wine server running)",
                rows, ".1f")


PAIR = re.compile(r"([a-z_]+)=([0-9.]+)")


def measure_scale(folder, rounds, sizes):
    with tempfile.TemporaryDirectory(prefix="krv-scale-", dir=folder) as work:
        names = {}
        for size in sizes:
            names[size] = Path(work).name + f"/torus-{size:g}MiB.mesh"
            run_until(["FrameLoopBenchmark.exe", "write-torus", names[size], f"{size:g}"], folder, names[size])
        loads = {size: [] for size in sizes}
        for _ in range(rounds):
            for size in sizes:
                output = run_until(["FrameLoopBenchmark.exe", "load-mesh", names[size]], folder, "file_bytes=")
                loads[size].append({key: float(value) for key, value in PAIR.findall(output)})

    print(f"Loading a generated torus with the program's LoadMesh, one process each ({rounds} rounds in turn; "
          "medians, load time min to max)")
    print(f"{'file MiB':>9}{'triangles':>11}{'load ms':>20}{'ms per MiB':>12}{'peak added MiB':>16}"
          f"{'peak / file':>13}{'kept MiB':>10}")
    for size in sizes:
        runs = loads[size]
        file_mib = runs[0]["file_bytes"] / MEBIBYTE
        low, middle, high = spread([run["load_ms"] for run in runs])
        # Wine reports the kernel's high-water mark of the resident set as the peak working set.
        peak = statistics.median((run["after_peak_working_set"] - run["before_working_set"]) / MEBIBYTE
                                 for run in runs)
        kept = statistics.median((run["after_working_set"] - run["before_working_set"]) / MEBIBYTE for run in runs)
        load_range = f"{middle:.1f} ({low:.1f}-{high:.1f})"
        print(f"{file_mib:>9.1f}{int(runs[0]['triangles']):>11}{load_range:>20}{middle / file_mib:>12.2f}"
              f"{peak:>16.1f}{peak / file_mib:>13.2f}{kept:>10.1f}")
    print()


# The frame-rate run's last line, once its table is printed.
FRAMES_CPU_LINE = re.compile(r"^CPU time of this process so far, all its threads: ([0-9.]+) s\r?\n", re.MULTILINE)


def frames_command(rounds, seconds):
    return ["FrameLoopBenchmark.exe", "frames", str(rounds), f"{seconds:g}"]


def linux_process_cpu_seconds(pid, program):
    """utime + stime of /proc/PID/stat: every thread of the process, as Linux counts them; None
    when the process has ended or is not the program."""
    # NOTE: `wine` becomes the Windows program itself in the same Linux process, so the pid that
    # was spawned is the program's once it runs.
    try:
        if program not in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace"):
            return None
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_frames(folder, rounds, seconds):
    """The frame-rate run, and its process's CPU time read from outside as it prints its own."""
    command = frames_command(rounds, seconds)
    started = Started(command, folder, trace_first_frame=False)
    # The warm-up and the rounds: three loops of SECONDS each, with room for a busy machine.
    deadline = time.monotonic() + TIME_BOUND_SECONDS + (rounds + 1) * seconds * 6
    printed = started.read(lambda run: FRAMES_CPU_LINE.search(run.stdout()) is not None, deadline)
    pid = started.process.pid
    outside = linux_process_cpu_seconds(pid, command[0]) if printed else None
    started.end()
    if not printed:
        fail(f"wine {' '.join(command)} did not print its figures:\n{started.describe()}")
    if outside is None:
        fail(f"process {pid} is not wine {' '.join(command)} or has ended: its CPU time cannot be read from outside")
    print(started.stdout().replace("\r\n", "\n"), end="")
    print(f"The same from outside, utime + stime of /proc/{pid}/stat: {outside:.2f} s")


BUILD_FIGURES = [(loop, figure) for loop in ("program", "replay")
                 for figure in ("frames per second", "CPU ms per frame")]


def program_and_replay_medians(folder, seconds):
    """The medians of one short frame run: {(loop, figure): value} for BUILD_FIGURES."""
    output = run_until(frames_command(3, seconds), folder, "CPU time of this process so far")
    medians = {}
    for loop, figure in BUILD_FIGURES:
        match = re.search(rf"^{loop} {figure}\s+[0-9.]+\s+([0-9.]+)", output, re.MULTILINE)
        if match is None:
            fail(f"no {loop} {figure} in:\n{output}")
        medians[(loop, figure)] = float(match.group(1))
    return medians


def measure_builds(folder32, folder64, rounds, seconds):
    runs = {"32": [], "64": []}
    for _ in range(rounds):
        runs["32"].append(program_and_replay_medians(folder32, seconds))
        runs["64"].append(program_and_replay_medians(folder64, seconds))
    rows = []
    for loop, figure in BUILD_FIGURES:
        values32 = [run[(loop, figure)] for run in runs["32"]]
        values64 = [run[(loop, figure)] for run in runs["64"]]
        # Both ratios say how many times as fast the 64-bit build is.
        if figure == "frames per second":
            ratio = ("64-bit / 32-bit", [high / low for high, low in zip(values64, values32)])
        else:
            ratio = ("32-bit / 64-bit", [high / low for high, low in zip(values32, values64)])
        value_format = ".1f" if figure == "frames per second" else ".2f"
        rows += [(f"32-bit {loop} {figure}", values32, value_format),
                 (f"64-bit {loop} {figure}", values64, value_format), (f"{ratio[0]} {loop} {figure}", ratio[1], ".3f")]
    print_table(f"The same frame from the 32-bit and the 64-bit build ({rounds} rounds of one process each, in turn; "
                "a process's figure is the median of its 3 rounds)", rows, ".1f")


# What each command takes after its name; scale takes one MIB or more.
OPERANDS = {"frames": "BIN_DIR ROUNDS SECONDS", "start-up": "BIN_DIR STARTS", "scale": "BIN_DIR ROUNDS MIB...",
            "builds": "BIN32 BIN64 ROUNDS SECONDS"}


def misuse(problem):
    """Ends a wrong call with exit code 2, naming what is wrong."""
    print(f"benchmarks/measure_processes.py: {problem}\nusage: benchmarks/measure_processes.py "
          "frames | start-up | scale | builds ... (--help says more)", file=sys.stderr)
    sys.exit(2)


def whole_number(name, text):
    if not re.fullmatch(r"[1-9][0-9]*", text):
        misuse(f"{name}={text} is not a whole number above 0")
    return int(text)


def positive_number(name, text):
    if not re.fullmatch(r"[0-9]*[.]?[0-9]+", text) or float(text) <= 0:
        misuse(f"{name}={text} is not a number above 0")
    return float(text)


def main(arguments):
    if any(argument in ("-h", "--help") for argument in arguments):
        print(__doc__, end="")
        return
    for argument in arguments:
        # A negative number is a wrong value, not an option.
        if re.match(r"-[^0-9.]", argument):
            misuse(f"unknown option: {argument}")
    command, operands = (arguments[0], arguments[1:]) if arguments else ("", [])
    if command not in OPERANDS:
        misuse(f"unknown command: {command}" if command else "no command: frames, start-up, scale or builds")
    expected = len(OPERANDS[command].split())
    if len(operands) != expected and not (command == "scale" and len(operands) > expected):
        misuse(f"{command} takes {OPERANDS[command]}")
    sys.stdout.reconfigure(line_buffering=True)
    end_cleanly_on_terminate()
    if command == "frames":
        measure_frames(operands[0], whole_number("ROUNDS", operands[1]), positive_number("SECONDS", operands[2]))
    elif command == "start-up":
        measure_start_up(operands[0], whole_number("STARTS", operands[1]))
    elif command == "scale":
        measure_scale(operands[0], whole_number("ROUNDS", operands[1]),
                      [positive_number("MIB", size) for size in operands[2:]])
    else:
        measure_builds(operands[0], operands[1], whole_number("ROUNDS", operands[2]),
                       positive_number("SECONDS", operands[3]))


if __name__ == "__main__":
    main(sys.argv[1:])
