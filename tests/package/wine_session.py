"""A private X display and a private Wine prefix, to run the shipped program the way a user would.

Both are private so that the test shares nothing with tests that run beside it: Wine starts its
desktop process on the display of the first program of a prefix, and that process goes down with
its display. Every process is started here, every wait has a bound, and every process that is
still running at the end is ended by its pid."""

import os
import re
import select
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

XVFB_START_SECONDS = 30
PREFIX_CREATION_SECONDS = 120
WINESERVER_END_SECONDS = 60
TOOL_SECONDS = 15
PROCESS_END_SECONDS = 5
POLL_SECONDS = 0.25

WINDOW_SECONDS = 60
SHOWN_SECONDS = 2
PROGRAM_END_SECONDS = 60

# Keeps the Mono and Gecko installers away and stops Wine from writing menu entries for the
# shortcuts an installer creates into the desktop of the machine.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


class SessionError(Exception):
    pass


def _tail(path, lines=40):
    try:
        return "\n".join(Path(path).read_text(errors="replace").splitlines()[-lines:])
    except OSError:
        return ""


class WineProcess:
    """A process that the session started, with its output in files (Wine's helper processes
    inherit the output handles and would hold pipes open)."""

    def __init__(self, name, popen, stdout_path, stderr_path):
        self.name = name
        self.popen = popen
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def wait(self, seconds):
        """The exit code; fails when the process has not ended within the bound."""
        try:
            return self.popen.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise SessionError(f"{self.name} did not end within {seconds} s\n{self.output_tail()}") from None

    def stderr_text(self):
        return Path(self.stderr_path).read_text(errors="replace")

    def output_tail(self):
        return f"--- {self.name} stdout ---\n{_tail(self.stdout_path)}\n--- {self.name} stderr ---\n" \
               f"{_tail(self.stderr_path)}"


@dataclass
class ProgramRun:
    process: WineProcess
    was_up: bool
    exit_code: int

    def debugger_output(self):
        """The lines that the program wrote with OutputDebugStringA."""
        return [line for line in self.process.stderr_text().splitlines() if ":debugstr:OutputDebugString" in line]


class WineSession:
    def __init__(self, work_dir):
        self.work_dir = Path(work_dir)
        self.prefix = self.work_dir / "wineprefix"
        self.display = None
        self._xvfb = None
        self._processes = []
        self._open_files = []

    def __enter__(self):
        try:
            self._start_xvfb()
            self._create_prefix()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()

    # --- Processes -------------------------------------------------------------------------------

    def environment(self, debug_channels="-all"):
        environment = dict(os.environ)
        environment.update(DISPLAY=self.display, WINEPREFIX=str(self.prefix), WINEARCH="win64",
                           WINEDEBUG=debug_channels, WINEDLLOVERRIDES=DLL_OVERRIDES)
        return environment

    def start(self, name, arguments, cwd=None, debug_channels="-all"):
        """Starts a process in the session's display and prefix."""
        index = len(self._processes)
        stdout_path = self.work_dir / f"{index:02d}-{name}.stdout"
        stderr_path = self.work_dir / f"{index:02d}-{name}.stderr"
        stdout = open(stdout_path, "wb")
        stderr = open(stderr_path, "wb")
        self._open_files += [stdout, stderr]
        popen = subprocess.Popen([str(argument) for argument in arguments], cwd=cwd, stdin=subprocess.DEVNULL,
                                 stdout=stdout, stderr=stderr, env=self.environment(debug_channels))
        process = WineProcess(name, popen, stdout_path, stderr_path)
        self._processes.append(process)
        return process

    def run(self, name, arguments, seconds, cwd=None):
        """Runs a process to its end and returns it; fails unless it ends with exit code 0."""
        process = self.start(name, arguments, cwd)
        code = process.wait(seconds)
        if code != 0:
            raise SessionError(f"{name} ended with exit code {code}\n{process.output_tail()}")
        return process

    def wait_for_wineserver(self, seconds=WINESERVER_END_SECONDS):
        """Waits until every process of the prefix has ended and the Wine server with them."""
        subprocess.run(["wineserver", "-w"], env=self.environment(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=seconds)

    def windows_path(self, path):
        """The Windows path of a file on drive C: of the prefix."""
        relative = Path(path).relative_to(self.prefix / "drive_c")
        return "C:\\" + "\\".join(relative.parts)

    def unix_path(self, windows_path):
        """Where a path on drive C: of the prefix is on this machine."""
        drive, _, rest = windows_path.partition(":\\")
        if drive.upper() != "C":
            raise ValueError(f"{windows_path!r} is not on drive C:")
        return self.drive_c().joinpath(*[part for part in rest.split("\\") if part])

    def drive_c(self):
        return self.prefix / "drive_c"

    # --- Windows on the display ------------------------------------------------------------------

    def _tool(self, arguments):
        return subprocess.run(arguments, env=self.environment(), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=TOOL_SECONDS)

    def viewable_windows(self, title):
        """The shown windows whose title is exactly the given one."""
        found = self._tool(["xdotool", "search", "--name", f"^{re.escape(title)}$"]).stdout.split()
        viewable = []
        for window in found:
            # NOTE: xdotool also finds windows that are no longer shown; xwininfo tells.
            if "IsViewable" in self._tool(["xwininfo", "-id", window]).stdout:
                viewable.append(window)
        return viewable

    def wait_for_window(self, title, process, seconds):
        """The first shown window with the title; fails when the process ends first or no such
        window appears within the bound."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not process.running():
                raise SessionError(f"{process.name} ended with exit code {process.popen.returncode} before a "
                                   f"window titled {title!r} appeared\n{process.output_tail()}")
            windows = self.viewable_windows(title)
            if windows:
                return windows[0]
            time.sleep(POLL_SECONDS)
        raise SessionError(f"no window titled {title!r} appeared within {seconds} s\n{process.output_tail()}")

    def run_until_alt_f4(self, name, arguments, title, cwd=None):
        """Starts a program with its debugger output on stderr, waits for its window, lets it run
        a moment, closes the window with Alt+F4 and waits for the program to end."""
        process = self.start(name, arguments, cwd, debug_channels="-all,+debugstr")
        window = self.wait_for_window(title, process, WINDOW_SECONDS)
        time.sleep(SHOWN_SECONDS)
        was_up = process.running() and window in self.viewable_windows(title)
        self.press_alt_f4(window)
        exit_code = process.wait(PROGRAM_END_SECONDS)
        return ProgramRun(process, was_up, exit_code)

    def press_alt_f4(self, window):
        """Gives the window the keyboard focus and types Alt+F4."""
        result = self._tool(["xdotool", "windowfocus", window, "key", "alt+F4"])
        if result.returncode != 0:
            raise SessionError(f"xdotool could not type Alt+F4 into window {window}: {result.stderr}")

    # --- Start and end ---------------------------------------------------------------------------

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            number = self._read_display_number(read_end)
        finally:
            os.close(read_end)
        self.display = f":{number}"

    def _read_display_number(self, read_end):
        # Xvfb writes the number of the display it took once it accepts connections.
        text = b""
        deadline = time.monotonic() + XVFB_START_SECONDS
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise SessionError(f"Xvfb gave no display number within {XVFB_START_SECONDS} s")
            readable, _, _ = select.select([read_end], [], [], remaining)
            if readable:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise SessionError(f"Xvfb ended with exit code {self._xvfb.poll()} before it gave a display")
                text += chunk
        return int(text.strip())

    def _create_prefix(self):
        self.run("wineboot", ["wineboot", "-i"], PREFIX_CREATION_SECONDS)
        self.wait_for_wineserver()

    def _end_process(self, popen):
        if popen.poll() is not None:
            return
        popen.terminate()
        try:
            popen.wait(timeout=PROCESS_END_SECONDS)
        except subprocess.TimeoutExpired:
            popen.kill()
            popen.wait(timeout=PROCESS_END_SECONDS)

    def _prefix_process_ids(self):
        """The processes of this session's prefix that Wine started on its own (its server, the
        desktop, services), found by the prefix path in their environment."""
        marker = b"WINEPREFIX=" + bytes(self.prefix)
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                if marker in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
            except OSError:
                continue
        return found

    def close(self):
        for process in self._processes:
            self._end_process(process.popen)
        if self.prefix.exists():
            try:
                self.wait_for_wineserver()
            except subprocess.TimeoutExpired:
                for pid in self._prefix_process_ids():
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
        if self._xvfb is not None:
            self._end_process(self._xvfb)
        for file in self._open_files:
            file.close()
        self._open_files = []
