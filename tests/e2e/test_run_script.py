"""scripts/run.sh as a person uses it: what it says on the terminal, the screenshots it saves and
its exit code, with a broken mesh and with the shipped data, with no display, with a display
that cannot be used and on a display of its own; its answers to misuse; an overlay of links; the
ways a run is ended from outside (Ctrl+C, kill, timeout, a closed terminal) and that nothing of
the run is left after them; two runs at once; and what it builds. scripts/run-program.py, which
runs the program for it, is also given a program that makes several reports one after another.

The script runs on the build tree under test (KRV_RUN_BUILD_DIR), which is built already, so its
build step has nothing to do; the test of what it builds gives it an empty build folder."""

import contextlib
import fcntl
import os
import pty
import re
import secrets
import select
import shutil
import signal
import subprocess
import termios
import threading
import time
import unittest
from pathlib import Path
from typing import Callable, Dict, List, Optional, Sequence, Tuple

from harness.images import Image, Rect, colour_is_near
from harness.program_session import MAIN_WINDOW_TITLE, UNTITLED_MESSAGE_BOX_TITLE
from harness.program_test_case import ProgramTestCase
from harness.settings import REPOSITORY_ROOT, SETTINGS
from harness.waits import COMMAND_TIMEOUT, SERVER_END_TIMEOUT, WINDOW_TIMEOUT, HarnessError, WaitTimeout, wait_until
from harness.wine_program import EXIT_CODE_MINUS_ONE
from harness.x_display import SCREEN_HEIGHT, SCREEN_WIDTH, XDisplay

RUN_SCRIPT = REPOSITORY_ROOT / "scripts" / "run.sh"
RUN_PROGRAM = REPOSITORY_ROOT / "scripts" / "run-program.py"
# Generous bounds on whole runs (install check, build, Wine, the program), for shared machines.
RUN_TIMEOUT = 180.0
COLD_BUILD_TIMEOUT = 280.0
USAGE_TIMEOUT = 20.0
# Short enough to keep the tests quick; the scene is drawn within it here.
SHOW_SECONDS = "1"
# How long the window is shown after a report box has gone, so that it is repainted there.
REPAINTED_SECONDS = "4"
# A display number that no test starts: it has no server, so it cannot be used.
UNUSABLE_DISPLAY = ":4179"
EXIT_CODE_USAGE = 2
EXIT_CODE_INTERRUPTED = 130
EXIT_CODE_TERMINATED = 143
EXIT_CODE_HUNG_UP = 129
# What timeout(1) exits with when the time it was given is up.
EXIT_CODE_TIMED_OUT = 124
# Marks every process of one run in its environment, which each process started from it inherits,
# the Wine server too, which leaves the run's session.
RUN_TOKEN_VARIABLE = "KRV_TEST_RUN_TOKEN"

# What the run says when it is ended from outside.
INTERRUPTED = "Interrupted: the program and its Wine server have been ended."
TERMINATED = "Terminated (SIGTERM): the program and its Wine server have been ended."
HUNG_UP = "Hung up (SIGHUP): the program and its Wine server have been ended."
# A time that never runs out in a test: the test ends the run with timeout's own signal.
TIMEOUT = ("timeout", "600")

OVERLAID_MESH_NAME = "torus.mesh"
BROKEN_MESH_BYTES = b"broken"


def build_folder() -> Path:
    """The build tree under test: the program is its bin/KRV1784.exe."""
    return Path(SETTINGS.program).resolve().parents[1]


def script_environment(display: Optional[str] = None, **settings: str) -> Dict[str, str]:
    """The environment of a run: no display unless one is given, the build tree under test, and
    short timings."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("XAUTHORITY", None)
    if display is not None:
        env["DISPLAY"] = display
    env["KRV_RUN_BUILD_DIR"] = str(build_folder())
    env["KRV_RUN_SHOW_SECONDS"] = SHOW_SECONDS
    env.update(settings)
    return env


def run_script(*arguments: str, env: Dict[str, str], timeout: float = RUN_TIMEOUT) -> subprocess.CompletedProcess:
    try:
        return subprocess.run(
            ["bash", str(RUN_SCRIPT), *arguments],
            env=env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            errors="replace",
            timeout=timeout,
            start_new_session=True,
        )
    except subprocess.TimeoutExpired as expired:
        raise WaitTimeout(f"scripts/run.sh {' '.join(arguments)} did not end within {timeout} s") from expired


def take_as_controlling_terminal() -> None:
    """In the child, after it has left for a session of its own: its standard input, a
    terminal, becomes the session's terminal, as a terminal window's shell has it."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class ScriptInBackground(contextlib.AbstractContextManager):
    """scripts/run.sh running in a session of its own, its output read as it comes; `launcher`
    goes before it on the command line (timeout 600, say). `on_a_terminal` gives it a terminal
    of its own (a pseudo-terminal) instead of a pipe, which `hang_up` closes."""

    def __init__(
        self, *arguments: str, env: Dict[str, str], launcher: Sequence[str] = (), on_a_terminal: bool = False
    ):
        self._terminal: Optional[int] = None
        self._hung_up = threading.Event()
        self._lines: List[str] = []
        command = [*launcher, "bash", str(RUN_SCRIPT), *arguments]
        if on_a_terminal:
            self._terminal, follower = pty.openpty()
            try:
                self._process = subprocess.Popen(
                    command,
                    env=env,
                    stdin=follower,
                    stdout=follower,
                    stderr=follower,
                    start_new_session=True,
                    preexec_fn=take_as_controlling_terminal,
                )
            finally:
                os.close(follower)
            self._reader = threading.Thread(target=self._read_terminal, daemon=True)
        else:
            self._process = subprocess.Popen(
                command,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                text=True,
                errors="replace",
                start_new_session=True,
            )
            self._reader = threading.Thread(target=self._read_pipe, daemon=True)
        self._reader.start()

    def _read_pipe(self) -> None:
        for line in self._process.stdout:
            self._lines.append(line.rstrip("\n"))

    def _read_terminal(self) -> None:
        partial = b""
        while not self._hung_up.is_set():
            readable, _, _ = select.select([self._terminal], [], [], 0.1)
            if not readable:
                continue
            try:
                data = os.read(self._terminal, 4096)
            except OSError:  # EIO once no process has the terminal open any more
                break
            if not data:
                break
            *lines, partial = (partial + data).split(b"\n")
            self._lines.extend(line.decode(errors="replace").rstrip("\r") for line in lines)

    def hang_up(self) -> None:
        """Closes the terminal, as closing its window does: the kernel then sends SIGHUP to the
        script's session, and what it prints from then on goes nowhere."""
        self._hung_up.set()
        self._reader.join(timeout=COMMAND_TIMEOUT)
        if self._terminal is not None:
            os.close(self._terminal)
            self._terminal = None

    @property
    def output(self) -> str:
        return "\n".join(self._lines)

    def wait_for_line(self, pattern: str, timeout: float = RUN_TIMEOUT) -> str:
        """The first line of the output that matches `pattern`, once it has come."""
        expression = re.compile(pattern)

        def matching_line() -> Optional[str]:
            if self._process.poll() is not None and not self._reader.is_alive():
                found = next((line for line in self._lines if expression.search(line)), None)
                if found is None:
                    raise HarnessError(f"the script ended before printing {pattern!r}:\n{self.output}")
                return found
            return next((line for line in list(self._lines) if expression.search(line)), None)

        return wait_until(matching_line, timeout=timeout, what=f"a line matching {pattern!r}")

    def is_running(self) -> bool:
        return self._process.poll() is None

    @property
    def pid(self) -> int:
        """The pid of what was started (the script, or its launcher), which leads its session."""
        return self._process.pid

    def interrupt(self) -> None:
        """Ctrl+C, as a terminal sends it: SIGINT to every process of the script's group."""
        self.signal_group(signal.SIGINT)

    def signal_group(self, number: int) -> None:
        """Sends a signal to every process of the script's process group, as a terminal does."""
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self._process.pid, number)

    def signal(self, number: int) -> None:
        """Sends a signal to what was started alone, as kill PID does."""
        with contextlib.suppress(ProcessLookupError):
            os.kill(self._process.pid, number)

    def wait(self, timeout: float = RUN_TIMEOUT) -> int:
        try:
            code = self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as expired:
            raise WaitTimeout(f"the script did not end within {timeout} s:\n{self.output}") from expired
        self._reader.join(timeout=COMMAND_TIMEOUT)
        return code

    def __exit__(self, *exception) -> None:
        if self.is_running():
            self.interrupt()
        if self._terminal is not None:
            self.hang_up()
        if self.is_running():
            try:
                self._process.wait(timeout=SERVER_END_TIMEOUT + COMMAND_TIMEOUT)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self._process.pid, signal.SIGKILL)
                self._process.wait()
        self._reader.join(timeout=COMMAND_TIMEOUT)


def printed_path(output: str, label: str) -> Path:
    """The path printed after `label: ` (the screenshots)."""
    match = re.search(rf"^{re.escape(label)}: (.+)$", output, re.MULTILINE)
    if match is None:
        raise AssertionError(f"no line {label!r} in:\n{output}")
    return Path(match.group(1))


def lines_in_order(output: str, *patterns: str) -> List[str]:
    """The lines of `output` matching each pattern, in that order, or an AssertionError."""
    lines = output.splitlines()
    found = []
    position = 0
    for pattern in patterns:
        expression = re.compile(pattern)
        while position < len(lines) and not expression.search(lines[position]):
            position += 1
        if position == len(lines):
            raise AssertionError(f"no line matching {pattern!r} after {found[-1:]!r} in:\n{output}")
        found.append(lines[position])
        position += 1
    return found


def processes_of_run(token: str, session: int) -> List[Tuple[int, str]]:
    """The live processes (pid, command line) that carry the run's token in their environment or
    belong to its session."""
    found = []
    marker = f"{RUN_TOKEN_VARIABLE}={token}".encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environment = (entry / "environ").read_bytes().split(b"\0")
            command_line = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace").strip()
            in_session = os.getsid(int(entry.name)) == session
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
        # A zombie has no command line: it has ended, and only its exit status waits to be read.
        if command_line and (marker in environment or in_session):
            found.append((int(entry.name), command_line))
    return found


def light_pixels(shot: Image) -> int:
    """How many pixels of the whole screenshot are light, as a message box's face is."""
    return shot.count_pixels(Rect(0, 0, shot.width, shot.height), lambda colour: min(colour) > 200)


class RunScriptTestCase(ProgramTestCase):
    def broken_mesh_overlay(self) -> Path:
        overlay = self.temporary_folder()
        (overlay / OVERLAID_MESH_NAME).write_bytes(BROKEN_MESH_BYTES)
        return overlay

    def shipped_mesh_overlay(self) -> Path:
        """An overlay of one shipped file, so that the program runs on the temporary copy."""
        overlay = self.temporary_folder()
        shutil.copy(build_folder() / "bin" / "data" / OVERLAID_MESH_NAME, overlay / OVERLAID_MESH_NAME)
        return overlay

    def assertIsAScreenshotOfTheWindowAlone(self, shot: Image) -> None:
        """At least the 800 x 600 client area, and far less than the screen."""
        self.assertGreaterEqual(shot.width, 800)
        self.assertGreaterEqual(shot.height, 600)
        self.assertLess(shot.width * shot.height, SCREEN_WIDTH * SCREEN_HEIGHT // 2)


class RunScriptUsageTest(RunScriptTestCase):
    def test_help_prints_the_usage(self):
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                completed = run_script(option, env=script_environment(), timeout=USAGE_TIMEOUT)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertTrue(completed.stdout.startswith("usage: scripts/run.sh [--data DIR]\n"), completed.stdout)
                self.assertIn("KRV_WINEPREFIX", completed.stdout)
                self.assertEqual(completed.stderr, "")

    def test_misuse_is_named_and_ends_with_2(self):
        missing = self.temporary_folder() / "missing"
        cases = [
            (["--frobnicate"], {}, "unknown option: --frobnicate"),
            (["-x"], {}, "unknown option: -x"),
            (["here"], {}, "unexpected argument: here"),
            (["--data"], {}, "--data needs a folder"),
            (["--data", ""], {}, "--data: the folder name is empty"),
            (["--data="], {}, "--data: the folder name is empty"),
            (["--data", str(missing)], {}, f"--data {missing}: no such folder"),
            (["--data", str(RUN_SCRIPT)], {}, f"--data {RUN_SCRIPT} is not a folder"),
            ([], {"KRV_RUN_SHOW_SECONDS": "soon"}, "KRV_RUN_SHOW_SECONDS=soon is not a number of seconds"),
            ([], {"KRV_RUN_EXIT_SECONDS": "-1"}, "KRV_RUN_EXIT_SECONDS=-1 is not a number of seconds"),
        ]
        for arguments, settings, message in cases:
            with self.subTest(arguments=arguments, settings=settings):
                completed = run_script(*arguments, env=script_environment(**settings), timeout=USAGE_TIMEOUT)
                self.assertEqual(completed.returncode, EXIT_CODE_USAGE, completed.stdout + completed.stderr)
                self.assertEqual(
                    completed.stderr.splitlines(),
                    [f"scripts/run.sh: {message}", "usage: scripts/run.sh [--data DIR] (--help says more)"],
                )
                self.assertEqual(completed.stdout, "", "the script went on after the misuse")


class RunScriptWithoutDisplayTest(RunScriptTestCase):
    def test_a_report_box_is_printed_and_closed(self):
        # NOTE: Wine repaints the window where the box was up to two seconds after it has gone.
        env = script_environment(KRV_RUN_SHOW_SECONDS=REPAINTED_SECONDS)
        completed = run_script("--data", str(self.broken_mesh_overlay()), env=env)
        output = completed.stdout
        self.assertEqual(completed.returncode, 0, output + completed.stderr)
        _, debugger_line, box_line, *_ = lines_in_order(
            output,
            r"^==> No display: running the program on a private Xvfb$",
            r"^Report on the debugger output: ",
            r'^Report box "Error": ',
            r"^Screenshot of the report box: ",
            r"^Closed the report box with its OK button\.$",
            r"^Screenshot of the window: ",
            r"^Closing the program with Alt\+F4$",
            r"^The program showed 1 report box \(see above\) and ended with exit code 0 after Alt\+F4\.$",
        )
        report = debugger_line.split(": ", 1)[1]
        self.assertIn('"data/torus.mesh"', report)
        self.assertEqual(box_line.split(": ", 1)[1], report)

        box_shot = Image.load(printed_path(output, "Screenshot of the report box"))
        self.assertIsAScreenshotOfTheWindowAlone(box_shot)
        # The box's light face over the window's background (nothing is drawn after the failure).
        self.assertGreater(light_pixels(box_shot), 200 * 60, "the box is not in the screenshot")
        window_shot = Image.load(printed_path(output, "Screenshot of the window"))
        self.assertIsAScreenshotOfTheWindowAlone(window_shot)
        self.assertLess(light_pixels(window_shot), 200 * 60, "the box is still in the screenshot of the window")

    def test_an_unusable_display_falls_back_to_xvfb(self):
        completed = run_script(env=script_environment(display=UNUSABLE_DISPLAY))
        output = completed.stdout
        self.assertEqual(completed.returncode, 0, output + completed.stderr)
        lines_in_order(
            output,
            rf"^==> The display {UNUSABLE_DISPLAY} cannot be used \(xdpyinfo cannot open it\): "
            r"running the program on a private Xvfb$",
            r"^Xvfb is running on :\d+$",
            r"^Screenshot of the window: ",
            r"^The program showed no report box and ended with exit code 0 after Alt\+F4\.$",
        )
        self.assertNotIn("Report", output)
        shot = Image.load(printed_path(output, "Screenshot of the window"))
        self.assertIsAScreenshotOfTheWindowAlone(shot)
        # The scene: a black sky above a lit floor, across the middle of the window.
        sky = Rect(shot.width // 4, 30, shot.width * 3 // 4, 60)
        floor = Rect(shot.width // 4, shot.height - 60, shot.width * 3 // 4, shot.height - 30)
        black = shot.count_pixels(sky, lambda colour: colour_is_near(colour, (0, 0, 0), 8))
        self.assertGreaterEqual(black, sky.width * sky.height * 99 // 100, "the sky is not black")
        lit = shot.count_pixels(floor, lambda colour: max(colour) > 24)
        self.assertGreater(lit, floor.width * floor.height * 9 // 10, "the floor is not drawn")


class RunScriptOverlayTest(RunScriptTestCase):
    def test_links_in_the_overlay_are_followed(self):
        # The layout krvmesh's users have: the overlay links to files in a folder beside it.
        work = self.temporary_folder()
        imported = work / "imported"
        imported.mkdir()
        shutil.copy(build_folder() / "bin" / "data" / "floor.mesh", imported / "imported.mesh")
        overlay = work / "overlay"
        overlay.mkdir()
        (overlay / "torus.mesh").symlink_to(Path("..") / "imported" / "imported.mesh")
        completed = run_script("--data", str(overlay), env=script_environment())
        output = completed.stdout
        self.assertEqual(completed.returncode, 0, output + completed.stderr)
        lines_in_order(
            output,
            rf"^Running on .* with the files of {re.escape(str(overlay))} laid over it$",
            r"^The program showed no report box and ended with exit code 0 after Alt\+F4\.$",
        )
        self.assertTrue((overlay / "torus.mesh").is_symlink(), "the overlay was changed")


def terminal_ctrl_c(run: ScriptInBackground) -> None:
    run.signal_group(signal.SIGINT)


def kill_of_the_script(run: ScriptInBackground) -> None:
    run.signal(signal.SIGTERM)


def time_up(run: ScriptInBackground) -> None:
    # NOTE: timeout(1) takes SIGALRM for its time being up: it then sends SIGTERM to its child
    # and to the process group it leads, as at the end of the time it was given.
    run.signal(signal.SIGALRM)


def terminal_closed(run: ScriptInBackground) -> None:
    run.hang_up()


def hang_up_signal(run: ScriptInBackground) -> None:
    # What a shell sends its jobs when its terminal has gone.
    run.signal_group(signal.SIGHUP)


class RunScriptSignalTest(RunScriptTestCase):
    """A run ended from outside while the program's window is shown on the private Xvfb: the
    script says so (but on a terminal that has gone) and ends with the signal's code, and no
    process of the run and no temporary folder is left once it has ended."""

    def run_and_end(
        self,
        end: Callable[[ScriptInBackground], None],
        code: int,
        ending: Optional[str],
        *,
        with_data: bool,
        launcher: Sequence[str] = (),
        on_a_terminal: bool = False,
    ) -> None:
        token = secrets.token_hex(8)
        temporary = self.temporary_folder()
        arguments = ["--data", str(self.shipped_mesh_overlay())] if with_data else []
        env = script_environment(
            KRV_RUN_SHOW_SECONDS=str(RUN_TIMEOUT), TMPDIR=str(temporary), **{RUN_TOKEN_VARIABLE: token}
        )
        with ScriptInBackground(*arguments, env=env, launcher=launcher, on_a_terminal=on_a_terminal) as run:
            self.addCleanup(self.end_survivors, token, run.pid)
            line = run.wait_for_line(r"^Xvfb is running on :\d+$")
            display = XDisplay()
            display.name = line.rsplit(" ", 1)[1]
            display.wait_for_window(MAIN_WINDOW_TITLE)
            end(run)
            self.assertEqual(run.wait(), code, run.output)
            self.assertEqual(processes_of_run(token, run.pid), [], "left running")
            if ending is not None:
                lines_in_order(run.output, rf"^{re.escape(ending)}$")
            self.assertNotIn("Screenshot of the window", run.output)
        self.assertEqual(sorted(path.name for path in temporary.iterdir()), [], "left behind")

    def end_survivors(self, token: str, session: int) -> None:
        """Ends what a failed test left running: only processes of its own run."""
        for pid, _ in processes_of_run(token, session):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)

    def test_ctrl_c(self):
        self.run_and_end(terminal_ctrl_c, EXIT_CODE_INTERRUPTED, INTERRUPTED, with_data=False)

    def test_ctrl_c_with_data(self):
        self.run_and_end(terminal_ctrl_c, EXIT_CODE_INTERRUPTED, INTERRUPTED, with_data=True)

    def test_kill(self):
        self.run_and_end(kill_of_the_script, EXIT_CODE_TERMINATED, TERMINATED, with_data=False)

    def test_kill_with_data(self):
        self.run_and_end(kill_of_the_script, EXIT_CODE_TERMINATED, TERMINATED, with_data=True)

    def test_timeout(self):
        self.run_and_end(time_up, EXIT_CODE_TIMED_OUT, TERMINATED, with_data=False, launcher=TIMEOUT)

    def test_timeout_with_data(self):
        self.run_and_end(time_up, EXIT_CODE_TIMED_OUT, TERMINATED, with_data=True, launcher=TIMEOUT)

    def test_closed_terminal(self):
        self.run_and_end(terminal_closed, EXIT_CODE_HUNG_UP, None, with_data=False, on_a_terminal=True)

    def test_closed_terminal_with_data(self):
        self.run_and_end(terminal_closed, EXIT_CODE_HUNG_UP, None, with_data=True, on_a_terminal=True)

    def test_hang_up_signal(self):
        self.run_and_end(hang_up_signal, EXIT_CODE_HUNG_UP, HUNG_UP, with_data=False)


class RunScriptOnADisplayTest(RunScriptTestCase):
    def test_reports_are_printed_until_ctrl_c(self):
        with XDisplay() as display:
            with ScriptInBackground(
                "--data", str(self.broken_mesh_overlay()), env=script_environment(display=display.name)
            ) as run:
                run.wait_for_line(rf"^==> Running the program on {re.escape(display.name)} ")
                box_line = run.wait_for_line(r'^Report box "Error": ')
                self.assertIn('"data/torus.mesh"', box_line)
                # The box is left to the user: it is still open.
                self.assertTrue(display.viewable_windows(UNTITLED_MESSAGE_BOX_TITLE), run.output)
                run.interrupt()
                self.assertEqual(run.wait(), EXIT_CODE_INTERRUPTED, run.output)
                self.assertIn(INTERRUPTED, run.output)
                wait_until(
                    lambda: not display.viewable_windows(MAIN_WINDOW_TITLE),
                    timeout=WINDOW_TIMEOUT,
                    what="the main window to go",
                )

    def test_closing_the_window_ends_the_run(self):
        with XDisplay() as display:
            with ScriptInBackground(env=script_environment(display=display.name)) as run:
                run.wait_for_line(rf"^==> Running the program on {re.escape(display.name)} ")
                window = display.wait_for_window(MAIN_WINDOW_TITLE)
                time.sleep(float(SHOW_SECONDS))
                display.press_keys(window, "alt+F4")
                self.assertEqual(run.wait(), 0, run.output)
                lines_in_order(run.output, r"^The program showed no report box and ended with exit code 0\.$")
                self.assertNotIn("Screenshot", run.output)


class RunScriptSideBySideTest(RunScriptTestCase):
    def test_a_second_run_does_not_wait(self):
        long_run = script_environment(KRV_RUN_SHOW_SECONDS=str(RUN_TIMEOUT))
        with ScriptInBackground(env=long_run) as first:
            first.wait_for_line(r"^Xvfb is running on ")
            second = run_script(env=script_environment())
            self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
            lines_in_order(
                second.stdout, r"^The program showed no report box and ended with exit code 0 after Alt\+F4\.$"
            )
            self.assertTrue(first.is_running(), first.output)
            self.assertNotIn("Screenshot", first.output)
            first.interrupt()
            self.assertEqual(first.wait(), EXIT_CODE_INTERRUPTED, first.output)

    def test_a_waiting_build_says_so(self):
        lock_path = build_folder() / ".build-lock"
        with open(lock_path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                with ScriptInBackground(env=script_environment()) as run:
                    run.wait_for_line(rf"^Waiting for another build in {re.escape(str(build_folder()))} to end$")
                    fcntl.flock(lock, fcntl.LOCK_UN)
                    self.assertEqual(run.wait(), 0, run.output)
            finally:
                fcntl.flock(lock, fcntl.LOCK_UN)


class RunScriptBuildTest(RunScriptTestCase):
    def test_a_cold_run_builds_what_it_runs(self):
        build = self.temporary_folder()
        completed = run_script(env=script_environment(KRV_RUN_BUILD_DIR=str(build)), timeout=COLD_BUILD_TIMEOUT)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        lines_in_order(
            completed.stdout, r"^The program showed no report box and ended with exit code 0 after Alt\+F4\.$"
        )
        # CMake's own checks of the compilers leave programs under CMakeFiles/.
        executables = sorted(
            path.relative_to(build).as_posix() for path in build.rglob("*.exe") if "CMakeFiles" not in path.parts
        )
        self.assertEqual(executables, ["bin/KRV1784.exe", "tests/e2e/e2e_window_probe.exe"])
        self.assertEqual([path.name for path in build.rglob("libgtest*")], [])
        shipped = sorted(path.name for path in (REPOSITORY_ROOT / "data").iterdir() if path.name != ".gitkeep")
        self.assertEqual(sorted(path.name for path in (build / "bin" / "data").iterdir()), shipped)


class RunProgramReportsTest(RunScriptTestCase):
    def test_each_report_box_is_closed_in_turn(self):
        output_folder = self.artifacts_folder()
        completed = subprocess.run(
            [
                "python3",
                str(RUN_PROGRAM),
                "--program",
                str(SETTINGS.report_box_sample),
                "--window-probe",
                str(SETTINGS.window_probe),
                "--working-directory",
                str(self.temporary_folder()),
                "--output",
                str(output_folder),
            ],
            env=script_environment(),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=RUN_TIMEOUT,
        )
        output = completed.stdout
        self.assertEqual(completed.returncode, EXIT_CODE_MINUS_ONE, output + completed.stderr)
        lines_in_order(
            output,
            r'^Report box "A Window Report": The first report, with a caption:$',
            r"^    and a second line\.$",
            r"^Screenshot of the report box: .*/report-1\.png$",
            r"^Closed the report box with its OK button\.$",
            r"^Report on the debugger output: The second report, without a caption$",
            r'^Report box "Error": The second report, without a caption$',
            r"^Screenshot of the report box: .*/report-2\.png$",
            r"^Closed the report box with its OK button\.$",
            r"^The program showed 2 report boxes \(see above\) and ended with exit code 255 \(-1\) "
            r"by itself, before its window was shown\.$",
        )
        self.assertNotIn("Screenshot of the window", output)
        for number in (1, 2):
            with self.subTest(box=number):
                shot = Image.load(output_folder / f"report-{number}.png")
                # The box alone: there is no main window to take in.
                self.assertLess(shot.width, 800)
                self.assertLess(shot.height, 600)


if __name__ == "__main__":
    unittest.main()
