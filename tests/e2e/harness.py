"""Drives the real program under Wine on a private X display, for the end-to-end tests.

Python 3 standard library only. The pieces, each a context manager that ends what it started:

- `XDisplay`: a private Xvfb (1280 x 1024 x 24) on a free display number, with the xdotool,
  xwininfo and ImageMagick helpers that find, focus, type into, click and photograph windows.
- `WineServer`: a private Wine server on that display, in a prefix of its own that shares
  drive C: with the project's prefix (see `scripts/wine-environment.sh`), or has a drive C: of
  its own for programs that install something; starts programs (`WineProgram`), runs the probes
  and installers, and reads the prefix's registry.
- `WindowProbe`: asks the Wine server about the program's windows (style, rectangles, the
  controls of a message box) through tests/e2e/probe/WindowProbe.cpp.
- `ProgramSession`: all of the above for one run of the program (the built one, or a copy
  unpacked or installed elsewhere), as the tests use it, and `ProgramTestCase`, the unittest
  base class that starts and ends sessions.
- `read_shell_link`: the target and working folder of a Windows shortcut (.lnk).

tests/e2e/README.md shows how a test uses them.

Every wait is bounded and raises `WaitTimeout` with what was being waited for.
"""

import contextlib
import dataclasses
import fcntl
import itertools
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from typing import Callable, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union

REPOSITORY_ROOT = Path(__file__).resolve().parents[2]
WINE_ENVIRONMENT_SCRIPT = REPOSITORY_ROOT / "scripts" / "wine-environment.sh"

MAIN_WINDOW_TITLE = "ondrel_vask's KRV1784 Game"
MAIN_WINDOW_CLASS = "ondrel_vask's Main Window Class"
EXIT_QUESTION_TITLE = "Exit Program?"
EXIT_QUESTION_TEXT = "Are you sure you want to quit?"
# The title Windows gives a message box that has no caption (every error report of the renderer).
UNTITLED_MESSAGE_BOX_TITLE = "Error"

# Wine hands a process exit code to Unix as one unsigned byte: the program's -1 shows as 255.
EXIT_CODE_MINUS_ONE = 255

SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH = 1280, 1024, 24

# Generous bounds: the tests run side by side on shared machines, and none of them is a timing.
COMMAND_TIMEOUT = 20.0
DISPLAY_START_TIMEOUT = 20.0
WINDOW_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
SERVER_END_TIMEOUT = 30.0
INSTALLER_TIMEOUT = 120.0

Colour = Tuple[int, int, int]


class HarnessError(Exception):
    """Something the harness needed did not work (a tool failed, a file is missing)."""


class WaitTimeout(HarnessError):
    """A bounded wait ended before its condition held."""


@dataclasses.dataclass
class Settings:
    """Where the program and the probes are; `run_e2e_test.py` fills it from its command line."""

    program: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "bin" / "KRV1784.exe"
    window_probe: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_window_probe.exe"
    debug_output_sample: Path = (
        REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_debug_output_sample.exe"
    )
    report_box_sample: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_report_box_sample.exe"
    artifacts: Path = REPOSITORY_ROOT / "build" / "e2e-artifacts"
    # The host-built content tool (scripts/host-tools.sh) and Assimp's test models
    # (assimp-testmodels), for tests that make content.
    krvmesh: Path = REPOSITORY_ROOT / "build" / "host-tools" / "model" / "krvmesh"
    test_models: Path = Path("/usr/share/assimp/models")


SETTINGS = Settings()

# The locks (on their files ".in-use") by which this process holds its artifacts folders.
_ARTIFACTS_FOLDER_LOCKS: List[object] = []


def claim_artifacts_folder(name: str, settings: Settings = SETTINGS) -> Path:
    """A folder for what one run of a test (or class) `name` leaves: <artifacts>/<name>/<n>/,
    the first n that no running process holds; what an ended run left there is removed first.

    Two runs of one test side by side (two ctest runs of one build tree) thus never write into
    one folder, and an ended run's artifacts stay until the next run of the test."""
    parent = Path(settings.artifacts) / name
    for number in itertools.count(1):
        folder = parent / str(number)
        folder.mkdir(parents=True, exist_ok=True)
        lock = open(folder / ".in-use", "w")
        try:
            # NOTE: flock locks belong to an open file, so a second claim in this process
            # finds the folder held too; the lock goes with the process, however it ends.
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        for entry in folder.iterdir():
            if entry.name == ".in-use":
                continue
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry)
            else:
                entry.unlink()
        _ARTIFACTS_FOLDER_LOCKS.append(lock)
        return folder


# ---------------------------------------------------------------------------------------------
# Small tools


def run_command(
    arguments: Sequence[str],
    *,
    env: Optional[Dict[str, str]] = None,
    cwd: Optional[Path] = None,
    timeout: float = COMMAND_TIMEOUT,
    check: bool = True,
    stdin=subprocess.DEVNULL,
) -> subprocess.CompletedProcess:
    """Runs a command to its end within `timeout` seconds and returns its outcome (text)."""
    try:
        completed = subprocess.run(
            list(arguments),
            env=env,
            cwd=cwd,
            stdin=stdin,
            capture_output=True,
            timeout=timeout,
            text=True,
            errors="replace",
        )
    except subprocess.TimeoutExpired as expired:
        # NOTE: subprocess.run kills the child when the time is up, so nothing is left behind.
        raise WaitTimeout(f"{arguments[0]} did not end within {timeout} s: {' '.join(arguments)}") from expired
    except OSError as error:
        raise HarnessError(f"could not run {arguments[0]}: {error}") from error
    if check and completed.returncode != 0:
        raise HarnessError(
            f"{' '.join(arguments)} ended with {completed.returncode}: {completed.stderr.strip() or completed.stdout}"
        )
    return completed


def wait_until(condition: Callable[[], object], *, timeout: float, what: str, interval: float = 0.1):
    """Polls `condition` until it gives a true value, which is returned; raises after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"waited {timeout} s for {what}")
        time.sleep(interval)


def end_process(process: subprocess.Popen, *, grace: float = 5.0) -> None:
    """Ends a child that this harness started, by its pid: SIGTERM, then SIGKILL after `grace` s."""
    if process.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.kill(process.pid, signal.SIGKILL)
        process.wait(timeout=grace)


# ---------------------------------------------------------------------------------------------
# Geometry and images


@dataclasses.dataclass(frozen=True)
class Rect:
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self) -> int:
        return self.right - self.left

    @property
    def height(self) -> int:
        return self.bottom - self.top

    @property
    def centre(self) -> Tuple[int, int]:
        return (self.left + self.right) // 2, (self.top + self.bottom) // 2

    @staticmethod
    def from_json(value: Dict[str, int]) -> "Rect":
        return Rect(value["left"], value["top"], value["right"], value["bottom"])


def colour_distance(first: Colour, second: Colour) -> int:
    """The largest difference of one channel between two colours."""
    return max(abs(a - b) for a, b in zip(first, second))


def colour_is_near(actual: Colour, expected: Colour, tolerance: int) -> bool:
    return colour_distance(actual, expected) <= tolerance


class Image:
    """An RGB picture (8 bits a channel), read from any file ImageMagick reads."""

    def __init__(self, width: int, height: int, rgb: bytes):
        if len(rgb) != width * height * 3:
            raise HarnessError(f"an image of {width} x {height} needs {width * height * 3} bytes, not {len(rgb)}")
        self.width = width
        self.height = height
        self._rgb = rgb

    @staticmethod
    def load(path: Path) -> "Image":
        converted = subprocess.run(
            ["convert", str(path), "-depth", "8", "-alpha", "off", "ppm:-"],
            capture_output=True,
            timeout=COMMAND_TIMEOUT,
        )
        if converted.returncode != 0:
            raise HarnessError(f"convert could not read {path}: {converted.stderr.decode(errors='replace')}")
        return Image.from_ppm(converted.stdout)

    @staticmethod
    def from_ppm(data: bytes) -> "Image":
        """Reads a binary PPM (P6, maximum value 255)."""
        header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
        if header is None or int(header.group(3)) != 255:
            raise HarnessError("not a binary PPM with 8 bits a channel")
        width, height = int(header.group(1)), int(header.group(2))
        return Image(width, height, data[header.end() : header.end() + width * height * 3])

    @property
    def rgb(self) -> bytes:
        """The pixels row by row from the top, three bytes (red, green, blue) each."""
        return self._rgb

    def crop(self, area: Rect) -> "Image":
        """The part of the picture within `area` (right and bottom excluded)."""
        if not (0 <= area.left <= area.right <= self.width and 0 <= area.top <= area.bottom <= self.height):
            raise IndexError(f"{area} is not within the {self.width} x {self.height} image")
        rows = (
            self._rgb[(y * self.width + area.left) * 3 : (y * self.width + area.right) * 3]
            for y in range(area.top, area.bottom)
        )
        return Image(area.width, area.height, b"".join(rows))

    def save(self, path: Path) -> None:
        """Writes the picture to `path` in the format its name gives (PNG, PPM, ...)."""
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        converted = subprocess.run(
            ["convert", "ppm:-", str(path)], input=header + self._rgb, capture_output=True, timeout=COMMAND_TIMEOUT
        )
        if converted.returncode != 0:
            raise HarnessError(f"convert could not write {path}: {converted.stderr.decode(errors='replace')}")

    def pixel(self, x: int, y: int) -> Colour:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is outside the {self.width} x {self.height} image")
        offset = (y * self.width + x) * 3
        return self._rgb[offset], self._rgb[offset + 1], self._rgb[offset + 2]

    def pixels(self, area: Rect):
        """Yields (x, y, colour) for every pixel of `area` (right and bottom excluded)."""
        for y in range(area.top, area.bottom):
            for x in range(area.left, area.right):
                yield x, y, self.pixel(x, y)

    def count_pixels(self, area: Rect, predicate: Callable[[Colour], bool]) -> int:
        return sum(1 for _, _, colour in self.pixels(area) if predicate(colour))

    def mean_colour(self, area: Rect) -> Tuple[float, float, float]:
        count = area.width * area.height
        totals = [0, 0, 0]
        for _, _, colour in self.pixels(area):
            for channel in range(3):
                totals[channel] += colour[channel]
        return tuple(total / count for total in totals)


# ---------------------------------------------------------------------------------------------
# Debugger output

# NOTE: with WINEDEBUG=+debugstr, Wine writes each OutputDebugStringA text to stderr as
# `TID:warn:debugstr:OutputDebugStringA "text"`, escaping \n \r \t \" \\ and every other byte
# below 32 or above 126 as \xNN. A text longer than Wine's line buffer (291 bytes here) is cut
# and followed by `...` after the closing quote.
_DEBUG_STRING_LINE = re.compile(r'(?:^|:)warn:debugstr:OutputDebugStringA "(.*)"(\.\.\.)?$')
_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{2}|.)")
_SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}


class DebugString(NamedTuple):
    text: str
    complete: bool  # False when Wine cut the text: `text` is then only its beginning


def decode_c_escapes(escaped: str) -> str:
    """Undoes Wine's escaping; a \\xNN byte becomes the character U+00NN (bytes are Latin-1)."""

    def replace(match: "re.Match[str]") -> str:
        code = match.group(1)
        if code[0] == "x" and len(code) == 3:
            return chr(int(code[1:], 16))
        if code in _SIMPLE_ESCAPES:
            return _SIMPLE_ESCAPES[code]
        raise HarnessError(f"unexpected escape \\{code} in Wine's debugger output")

    return _ESCAPE.sub(replace, escaped)


def parse_debugger_output(log: str) -> List[DebugString]:
    """The OutputDebugStringA texts in a Wine stderr log, in the order they were written."""
    strings = []
    for line in log.splitlines():
        match = _DEBUG_STRING_LINE.search(line)
        if match:
            strings.append(DebugString(decode_c_escapes(match.group(1)), match.group(2) is None))
    return strings


# ---------------------------------------------------------------------------------------------
# Windows files: the registry of a Wine prefix, shortcuts

# NOTE: Wine's registry files (system.reg, user.reg) hold one section per key: a line
# `[Software\\Vendor\\Key] 1703200000` (backslashes doubled), then one line per value: `"Name"=`
# or `@=` (the default value), then `"text"` (REG_SZ), `str(2):"text"` (another string type),
# `dword:0000000a`, or `hex...:01,02,\` with the rest on the following lines. Texts escape
# \\ \" \n \r \t and write other characters as \xNNNN.
_REGISTRY_KEY_LINE = re.compile(r'^\[((?:[^\]\\]|\\.)*)\]')
_REGISTRY_VALUE_LINE = re.compile(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$')
_REGISTRY_STRING = re.compile(r'^(?:str\(\d+\):)?"((?:[^"\\]|\\.)*)"$')
_REGISTRY_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{1,4}|.)")


def _decode_registry_text(escaped: str) -> str:
    def replace(match: "re.Match[str]") -> str:
        code = match.group(1)
        if code[0] == "x" and len(code) > 1:
            return chr(int(code[1:], 16))
        return {"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(code, code)

    return _REGISTRY_ESCAPE.sub(replace, escaped)


def _registry_value(data: str) -> object:
    text = _REGISTRY_STRING.match(data)
    if text:
        return _decode_registry_text(text.group(1))
    if data.startswith("dword:"):
        return int(data[len("dword:") :], 16)
    return data  # binary and other data, as written


def parse_registry(text: str) -> Dict[str, Dict[str, object]]:
    """The keys of a Wine registry file, by path relative to its root (`Software\\Vendor\\Key`),
    each with its values by name ("" for the default value): texts as str, DWORDs as int,
    anything else as the text Wine wrote."""
    keys: Dict[str, Dict[str, object]] = {}
    values: Optional[Dict[str, object]] = None
    lines = iter(text.splitlines())
    for line in lines:
        key = _REGISTRY_KEY_LINE.match(line)
        if key:
            values = keys.setdefault(_decode_registry_text(key.group(1)), {})
            continue
        value = _REGISTRY_VALUE_LINE.match(line)
        if value is None or values is None:
            continue  # the header, options (#time=...), blank lines
        name, data = value.groups()
        while data.endswith("\\") and not _REGISTRY_STRING.match(data):
            data = data[:-1] + next(lines, "").strip()
        values["" if name == "@" else _decode_registry_text(name[1:-1])] = _registry_value(data)
    return keys


@dataclasses.dataclass
class ShellLink:
    """What a shortcut (.lnk) says: the file it starts, and its strings by name: `name`
    (the comment), `relative_path`, `working_dir`, `arguments`, `icon_location`."""

    target: str
    strings: Dict[str, str]

    @property
    def working_directory(self) -> str:
        return self.strings.get("working_dir", "")


# Shell link layout: a fixed header, then the parts that its flags announce, in this order.
SHELL_LINK_HEADER_SIZE = 0x4C
_HAS_LINK_TARGET_ID_LIST = 0x01
_HAS_LINK_INFO = 0x02
_IS_UNICODE = 0x80
_SHELL_LINK_STRINGS = [
    (0x04, "name"),
    (0x08, "relative_path"),
    (0x10, "working_dir"),
    (0x20, "arguments"),
    (0x40, "icon_location"),
]
_VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


def _zero_terminated(data: bytes, offset: int) -> str:
    return data[offset : data.index(b"\0", offset)].decode("cp1252")


def read_shell_link(data: bytes) -> ShellLink:
    """Reads a shortcut's bytes: its target (the local path of its link information) and its
    strings."""
    (header_size,) = struct.unpack_from("<I", data, 0)
    if header_size != SHELL_LINK_HEADER_SIZE:
        raise HarnessError(f"not a shell link: header size {header_size}")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = SHELL_LINK_HEADER_SIZE
    if flags & _HAS_LINK_TARGET_ID_LIST:
        (id_list_size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    target = ""
    if flags & _HAS_LINK_INFO:
        size, _, info_flags, _, local_base_path, _, common_path_suffix = struct.unpack_from("<7I", data, offset)
        if info_flags & _VOLUME_ID_AND_LOCAL_BASE_PATH:
            target = _zero_terminated(data, offset + local_base_path) + _zero_terminated(
                data, offset + common_path_suffix
            )
        offset += size
    strings = {}
    for flag, name in _SHELL_LINK_STRINGS:
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            if flags & _IS_UNICODE:
                text = data[offset : offset + 2 * count].decode("utf-16-le")
                offset += 2 * count
            else:
                text = data[offset : offset + count].decode("cp1252")
                offset += count
            # NOTE: Wine counts the terminating zero as one of the characters; Windows does not.
            strings[name] = text.rstrip("\0")
    return ShellLink(target, strings)


# ---------------------------------------------------------------------------------------------
# The X display


class XDisplay(contextlib.AbstractContextManager):
    """A private Xvfb on the first free display number, and the tools that act on its windows."""

    def __init__(self, width: int = SCREEN_WIDTH, height: int = SCREEN_HEIGHT, depth: int = SCREEN_DEPTH):
        self.geometry = f"{width}x{height}x{depth}"
        self.name = ""
        self._process: Optional[subprocess.Popen] = None

    def __enter__(self) -> "XDisplay":
        read_end, write_end = os.pipe()
        try:
            self._process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.geometry, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,),
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            os.close(write_end)
            write_end = -1
            number = self._read_display_number(read_end)
        except BaseException:
            if write_end >= 0:
                os.close(write_end)
            self.close()
            raise
        finally:
            os.close(read_end)
        self.name = f":{number}"
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def close(self) -> None:
        if self._process is not None:
            end_process(self._process)
            self._process = None

    @property
    def pid(self) -> int:
        return self._process.pid if self._process else 0

    def _read_display_number(self, read_end: int) -> int:
        # NOTE: Xvfb writes the display number it chose, and a line break, once it accepts clients.
        deadline = time.monotonic() + DISPLAY_START_TIMEOUT
        received = b""
        while not received.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise WaitTimeout(f"Xvfb did not report a display within {DISPLAY_START_TIMEOUT} s")
            readable, _, _ = select.select([read_end], [], [], remaining)
            if readable:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise HarnessError(f"Xvfb ended before it reported a display (exit code {self._process.poll()})")
                received += chunk
        return int(received.strip())

    def environment(self) -> Dict[str, str]:
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("XAUTHORITY", None)
        return env

    def run(self, *arguments: str, check: bool = True, timeout: float = COMMAND_TIMEOUT) -> str:
        """Runs an X tool on this display and returns its standard output."""
        return run_command(arguments, env=self.environment(), check=check, timeout=timeout).stdout

    # Windows

    def window_ids(self, title: str) -> List[str]:
        """X windows whose title is exactly `title`, shown or not."""
        # NOTE: xdotool matches --name as a case-insensitive regular expression, so the names
        # it finds are compared once more, exactly.
        pattern = "^" + re.escape(title) + "$"
        found = self.run("xdotool", "search", "--name", pattern, check=False).split()
        return [window for window in found if self.window_name(window) == title]

    def window_name(self, window: str) -> Optional[str]:
        completed = run_command(["xdotool", "getwindowname", window], env=self.environment(), check=False)
        return completed.stdout.rstrip("\n") if completed.returncode == 0 else None

    def is_viewable(self, window: str) -> bool:
        # NOTE: xwininfo -id with an empty id waits for a mouse click; only ever pass a number.
        if not window or not window.isdigit():
            raise HarnessError(f"not an X window id: {window!r}")
        completed = run_command(["xwininfo", "-id", window], env=self.environment(), check=False)
        return completed.returncode == 0 and "Map State: IsViewable" in completed.stdout

    def viewable_windows(self, title: str) -> List[str]:
        return [window for window in self.window_ids(title) if self.is_viewable(window)]

    def wait_for_window(self, title: str, timeout: float = WINDOW_TIMEOUT) -> str:
        """The id of the shown X window titled exactly `title`, once there is one."""
        return wait_until(
            lambda: next(iter(self.viewable_windows(title)), None),
            timeout=timeout,
            what=f"a shown window titled {title!r} on {self.name}",
            interval=0.2,
        )

    def wait_until_gone(self, window: str, timeout: float = WINDOW_TIMEOUT) -> None:
        wait_until(lambda: not self.is_viewable(window), timeout=timeout, what=f"window {window} to go away")

    def window_geometry(self, window: str) -> Rect:
        """The X window's rectangle in screen coordinates."""
        values = dict(re.findall(r"(\w+)=(-?\d+)", self.run("xdotool", "getwindowgeometry", "--shell", window)))
        x, y, width, height = (int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
        return Rect(x, y, x + width, y + height)

    def move_window(self, window: str, x: int, y: int, timeout: float = 10.0) -> None:
        """Moves the window's top left corner to (x, y) on the screen and waits until it is there."""

        def moved() -> bool:
            self.run("xdotool", "windowmove", window, str(x), str(y), check=False)
            geometry = self.window_geometry(window)
            return (geometry.left, geometry.top) == (x, y)

        wait_until(moved, timeout=timeout, what=f"window {window} to move to ({x}, {y})", interval=0.2)

    # Input

    def focus(self, window: str, timeout: float = 10.0) -> None:
        """Gives `window` the keyboard focus and waits until X reports it there."""

        def focused() -> bool:
            self.run("xdotool", "windowfocus", window, check=False)
            return self.run("xdotool", "getwindowfocus", check=False).strip() == window

        wait_until(focused, timeout=timeout, what=f"the keyboard focus on window {window}", interval=0.2)

    def press_keys(self, window: str, *keys: str, delay_ms: int = 50) -> None:
        """Types each key (an xdotool key name such as Escape, alt+F4, Left) into `window`."""
        self.focus(window)
        # NOTE: keys go through XTEST to the focused window, as a keyboard would send them; Wine
        # then updates its key state too, which GetAsyncKeyState reads.
        self.run("xdotool", "key", "--delay", str(delay_ms), *keys)

    def hold_key(self, window: str, key: str, seconds: float) -> None:
        """Holds `key` down in `window` for `seconds`, then lets it go."""
        self.focus(window)
        self.run("xdotool", "keydown", key)
        try:
            time.sleep(seconds)
        finally:
            self.run("xdotool", "keyup", key)

    def click(self, x: int, y: int, button: int = 1) -> None:
        """Moves the pointer to (x, y) in screen coordinates and clicks there."""
        # NOTE: no --sync: xdotool then waits for a movement, forever when the pointer is there
        # already. Wine takes the press for a click only once it has seen the pointer arrive.
        self.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.1)
        self.run("xdotool", "mousedown", str(button))
        time.sleep(0.05)
        self.run("xdotool", "mouseup", str(button))

    # Pictures

    def screenshot(self, path: Path) -> Image:
        """Saves the whole screen to `path` (PNG) and returns its pixels."""
        path.parent.mkdir(parents=True, exist_ok=True)
        self.run("import", "-window", "root", str(path))
        return Image.load(path)


# ---------------------------------------------------------------------------------------------
# Wine


def project_wine_environment() -> Dict[str, str]:
    """The Wine settings that scripts/wine-environment.sh exports, read by sourcing it."""
    script = f'source "{WINE_ENVIRONMENT_SCRIPT}" && env -0'
    output = run_command(["bash", "-c", script]).stdout
    exported = dict(entry.split("=", 1) for entry in output.split("\0") if "=" in entry)
    return {key: exported[key] for key in ("WINEPREFIX", "WINEARCH", "WINEDLLOVERRIDES") if key in exported}


# The folder of drive C: that holds Wine's own system files (1.3 GB, which programs only read).
WINE_SYSTEM_FOLDER = "windows"


class WineServer(contextlib.AbstractContextManager):
    """A Wine server of its own, showing its windows on `display`.

    The prefix is a temporary folder with copies of the project prefix's registry and links to
    its drive C:. A prefix of its own gives each test its own Wine server: FindWindowA and the
    message boxes then see this test's program only, never one of a test running beside it or
    of someone using the project prefix, and ending the server ends nothing of theirs.

    With `own_drive_c`, drive C: is a copy of the project prefix's, but for the Wine system
    folder, which stays linked: what an installer writes (Program Files, the Start Menu, the
    temporary folder) then stays in this prefix and goes with it.
    """

    def __init__(self, display: XDisplay, debug_channels: str = "-all,+debugstr", *, own_drive_c: bool = False):
        self.display = display
        self.debug_channels = debug_channels
        self.own_drive_c = own_drive_c
        self.prefix: Optional[Path] = None
        self._settings: Dict[str, str] = {}

    def __enter__(self) -> "WineServer":
        self._settings = project_wine_environment()
        self.prefix = Path(tempfile.mkdtemp(prefix="krv-e2e-wine-"))
        try:
            self._populate_prefix(Path(self._settings["WINEPREFIX"]))
        except BaseException:
            self._remove_prefix()
            raise
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def _populate_prefix(self, project_prefix: Path) -> None:
        needed = ["system.reg", "user.reg", "userdef.reg", ".update-timestamp"]
        missing = [name for name in needed if not (project_prefix / name).is_file()]
        if missing or not (project_prefix / "drive_c").is_dir():
            raise HarnessError(
                f"the Wine prefix {project_prefix} is not ready (missing {', '.join(missing) or 'drive_c'}): "
                "run `source scripts/wine-environment.sh && krv_prepare_wine_prefix` first"
            )
        for name in needed:
            shutil.copy2(project_prefix / name, self.prefix / name)
        if self.own_drive_c:
            self._copy_drive_c(project_prefix / "drive_c")
        else:
            (self.prefix / "drive_c").symlink_to(project_prefix / "drive_c")
        (self.prefix / "dosdevices").mkdir()
        (self.prefix / "dosdevices" / "c:").symlink_to("../drive_c")
        (self.prefix / "dosdevices" / "z:").symlink_to("/")

    def _copy_drive_c(self, project_drive_c: Path) -> None:
        drive_c = self.prefix / "drive_c"
        drive_c.mkdir()
        for entry in project_drive_c.iterdir():
            if entry.name == WINE_SYSTEM_FOLDER:
                (drive_c / entry.name).symlink_to(entry)
            elif entry.is_dir() and not entry.is_symlink():
                # NOTE: the user folders hold links to the desktop folders of this machine's
                # user; they are copied as links.
                shutil.copytree(entry, drive_c / entry.name, symlinks=True)
            else:
                shutil.copy2(entry, drive_c / entry.name, follow_symlinks=False)

    def environment(self) -> Dict[str, str]:
        env = self.display.environment()
        env.update(self._settings)
        env["WINEPREFIX"] = str(self.prefix)
        env["WINEDEBUG"] = self.debug_channels
        # NOTE: Wine's menu builder would turn every shortcut a program makes into a menu entry
        # of this machine's desktop (under $HOME/.local/share); it is kept from running.
        env["WINEDLLOVERRIDES"] = ";".join(filter(None, [env.get("WINEDLLOVERRIDES"), "winemenubuilder.exe=d"]))
        return env

    @property
    def drive_c(self) -> Path:
        return self.prefix / "drive_c"

    def windows_path(self, path: Path) -> str:
        """The Windows path (C:\\...) of a file or folder on this prefix's drive C:."""
        return "C:\\" + "\\".join(Path(path).relative_to(self.drive_c).parts)

    def unix_path(self, windows_path: str) -> Path:
        """Where a path on drive C: is on this machine."""
        if not is_windows_path(windows_path) or windows_path[0].upper() != "C":
            raise HarnessError(f"{windows_path!r} is not a path on drive C:")
        return self.drive_c.joinpath(*[part for part in windows_path[3:].split("\\") if part])

    def registry(self, hive: str = "system.reg") -> Dict[str, Dict[str, object]]:
        """The keys of one of the prefix's registry files (system.reg: HKEY_LOCAL_MACHINE,
        user.reg: HKEY_CURRENT_USER), as `parse_registry` reads them."""
        # NOTE: the server keeps the registry in memory and writes the files when it ends:
        # call wait_for_programs_to_end first.
        return parse_registry((self.prefix / hive).read_text(encoding="utf-8", errors="replace"))

    def start(
        self,
        program: Union[Path, str],
        *,
        working_directory: Path,
        stderr_path: Path,
        arguments=(),
        environment: Optional[Dict[str, str]] = None,
    ) -> "WineProgram":
        """Starts a program, given by its path on this machine or its Windows path on drive C:.
        `environment` adds variables for this program alone (for instance Mesa's settings)."""
        return WineProgram(self, program, working_directory, stderr_path, arguments, environment)

    def run(self, program: Path, *arguments: str, timeout: float = COMMAND_TIMEOUT) -> subprocess.CompletedProcess:
        """Runs a console program to its end; the caller looks at its exit code. The server must
        be running already (a program of the test is): see run_to_end."""
        return run_command(["wine", str(program), *arguments], env=self.environment(), timeout=timeout, check=False)

    def run_to_end(
        self,
        program: Union[Path, str],
        *arguments: str,
        working_directory: Path,
        stderr_path: Path,
        timeout: float = INSTALLER_TIMEOUT,
    ) -> "WineProgram":
        """Runs a program (an installer, an uninstaller) to its end and returns it, ended: its
        `exit_code`, and Wine's log in `stderr_path`."""
        # NOTE: the first program of a server starts Wine's own processes (services, explorer),
        # which inherit its output and live on after it; output captured through pipes would
        # only end with them, so Wine's log goes to a file.
        started = self.start(program, working_directory=working_directory, stderr_path=stderr_path, arguments=arguments)
        with started:
            started.wait(timeout)
        return started

    def wait_for_programs_to_end(self, timeout: float = SERVER_END_TIMEOUT) -> None:
        """Waits until every process of this server has ended, and the server with them (it then
        writes the registry files). The next program starts it again, in the same prefix."""
        run_command(["wineserver", "-w"], env=self.environment(), timeout=timeout, check=False)

    def wait_until_running(self, timeout: float = WINDOW_TIMEOUT, unless: Callable[[], bool] = lambda: False) -> bool:
        """Waits until the server that the first program started listens for more, or `unless()`
        holds (the first program has ended, say); returns whether it listens."""
        # NOTE: two Wine processes that both find no server both start one, and the loser ends
        # (its folder gone, or "chdir ... No such file or directory"); a second program is
        # started once the first one's server listens.
        wait_until(
            lambda: self._server_listens() or unless(), timeout=timeout, what=f"the Wine server of {self.prefix}"
        )
        return self._server_listens()

    def _server_listens(self) -> bool:
        # NOTE: the server's socket is server-DEV-INODE/socket (the prefix's device and inode)
        # in the folder that _server_folder names for Debian's Wine, or that is that folder.
        folder = self._server_folder()
        if folder is None:
            return False
        status = self.prefix.stat()
        server = f"server-{status.st_dev:x}-{status.st_ino:x}"
        return (folder / "socket").exists() or (folder / server / "socket").exists()

    def close(self) -> None:
        if self.prefix is None:
            return
        try:
            self._end_server()
        finally:
            self._remove_prefix()

    def _end_server(self) -> None:
        # NOTE: after the last program has gone, Wine's own processes (services, explorer,
        # winedevice) end a few seconds later; -w waits for that. Killing is the fallback, and
        # it reaches this prefix's server only.
        env = self.environment()
        try:
            run_command(["wineserver", "-w"], env=env, timeout=SERVER_END_TIMEOUT, check=False)
        except WaitTimeout:
            run_command(["wineserver", "-k"], env=env, timeout=COMMAND_TIMEOUT, check=False)
            run_command(["wineserver", "-w"], env=env, timeout=COMMAND_TIMEOUT, check=False)

    def _remove_prefix(self) -> None:
        server_folder = self._server_folder()
        if server_folder is not None:
            shutil.rmtree(server_folder, ignore_errors=True)
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.prefix = None

    def _server_folder(self) -> Optional[Path]:
        """The folder that held the ended server's socket, which Wine leaves behind."""
        # NOTE: Debian's Wine makes a folder /tmp/wine-XXXXXX for it and writes that name into
        # the prefix's file "wineserver"; upstream Wine uses /tmp/.wine-UID/server-DEV-INODE.
        name_file = self.prefix / "wineserver"
        if name_file.is_file():
            name = name_file.read_text(errors="replace").strip()
            return Path("/tmp") / name if re.fullmatch(r"wine-[A-Za-z0-9]+", name) else None
        status = self.prefix.stat()
        return Path(f"/tmp/.wine-{os.getuid()}") / f"server-{status.st_dev:x}-{status.st_ino:x}"


def is_windows_path(path: Union[Path, str]) -> bool:
    """Whether `path` is a Windows path with a drive letter (C:\\...), not one of this machine."""
    return isinstance(path, str) and re.match(r"[A-Za-z]:\\", path) is not None


class WineProgram(contextlib.AbstractContextManager):
    """A Windows program started under Wine; its stderr (Wine's log) goes to a file."""

    def __init__(
        self,
        server: WineServer,
        program: Union[Path, str],
        working_directory: Path,
        stderr_path: Path,
        arguments,
        environment: Optional[Dict[str, str]] = None,
    ):
        if not (server.unix_path(program) if is_windows_path(program) else Path(program)).is_file():
            raise HarnessError(f"no program at {program}")
        self.stderr_path = Path(stderr_path)
        self.stderr_path.parent.mkdir(parents=True, exist_ok=True)
        env = server.environment()
        env.update(environment or {})
        with open(self.stderr_path, "wb") as stderr:
            self._process = subprocess.Popen(
                ["wine", str(program), *arguments],
                cwd=working_directory,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=stderr,
            )
        self.started_at = time.monotonic()

    def __exit__(self, *exception) -> None:
        self.stop()

    @property
    def pid(self) -> int:
        return self._process.pid

    def is_running(self) -> bool:
        return self._process.poll() is None

    @property
    def exit_code(self) -> Optional[int]:
        """The exit code once the program has ended (as `wait` gives it), else None."""
        return self._process.poll()

    def wait(self, timeout: float = EXIT_TIMEOUT) -> int:
        """Waits for the program to end and returns its exit code (0 to 255: -1 shows as 255)."""
        try:
            return self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as expired:
            raise WaitTimeout(f"the program did not end within {timeout} s") from expired

    def wait_until_running_for(self, seconds: float) -> None:
        """Returns once `seconds` have passed since the start (at once if they have)."""
        time.sleep(max(0.0, self.started_at + seconds - time.monotonic()))

    def stop(self) -> None:
        end_process(self._process)

    def log(self) -> str:
        return self.stderr_path.read_text(encoding="latin-1")

    def debugger_output(self) -> List[DebugString]:
        """What the program has written with OutputDebugStringA so far."""
        return parse_debugger_output(self.log())


# ---------------------------------------------------------------------------------------------
# Asking the Wine server about windows


@dataclasses.dataclass
class WindowInfo:
    title: str
    class_name: str
    style: int
    ex_style: int
    visible: bool
    window_rect: Rect
    process_id: int
    client_rect: Optional[Rect] = None
    client_origin: Optional[Tuple[int, int]] = None

    @staticmethod
    def from_json(value: dict) -> "WindowInfo":
        origin = value.get("clientOrigin")
        return WindowInfo(
            title=value["title"],
            class_name=value["className"],
            style=value["style"],
            ex_style=value["exStyle"],
            visible=value["visible"],
            window_rect=Rect.from_json(value["windowRect"]),
            process_id=value["processId"],
            client_rect=Rect.from_json(value["clientRect"]) if "clientRect" in value else None,
            client_origin=(origin["x"], origin["y"]) if origin else None,
        )


@dataclasses.dataclass
class Control:
    id: int
    class_name: str
    text: str
    rect: Rect  # screen coordinates

    @property
    def label(self) -> str:
        """A button's text without the & that marks its access key."""
        return self.text.replace("&", "")


@dataclasses.dataclass
class DialogInfo:
    window: WindowInfo
    owner: Optional[WindowInfo]
    controls: List[Control]
    x_window: str = ""  # the box's X window, when it was found on the display
    handle: int = 0  # the box's window handle, when the probe listed every dialog box

    # NOTE: as on Windows, a message box shows its text in the static control 0xFFFF and its
    # icon in the static control 1088 (stc1). Wine keeps the icon control, shown, even for a
    # box without an icon: only its pixels tell which icon it is.
    MESSAGE_TEXT_ID = 0xFFFF
    ICON_ID = 1088

    @property
    def text(self) -> Optional[str]:
        return next((control.text for control in self.controls if control.id == self.MESSAGE_TEXT_ID), None)

    @property
    def icon(self) -> Optional[Control]:
        return next((control for control in self.controls if control.id == self.ICON_ID), None)

    @property
    def buttons(self) -> List[Control]:
        return [control for control in self.controls if control.class_name.lower() == "button"]

    def button(self, label: str) -> Control:
        for button in self.buttons:
            if button.label == label:
                return button
        raise HarnessError(f"the box {self.window.title!r} has no button {label!r}: {[b.label for b in self.buttons]}")


class WindowProbe:
    """Runs e2e_window_probe in the program's Wine server."""

    def __init__(self, server: WineServer, probe: Path):
        if not Path(probe).is_file():
            raise HarnessError(f"no window probe at {probe}")
        self.server = server
        self.probe = probe

    def _ask(self, *arguments: str) -> Optional[dict]:
        completed = self.server.run(self.probe, *arguments)
        if completed.returncode not in (0, 1):
            raise HarnessError(f"the window probe failed ({completed.returncode}): {completed.stderr.strip()}")
        try:
            answer = json.loads(completed.stdout)
        except ValueError as error:
            raise HarnessError(f"the window probe printed no JSON: {completed.stdout!r}") from error
        return answer if answer.get("found") else None

    def main_window(self) -> Optional[WindowInfo]:
        answer = self._ask("window")
        return WindowInfo.from_json(answer) if answer else None

    def foreground_window(self) -> Optional[WindowInfo]:
        """The window in front, which Windows gives the keyboard's input (GetForegroundWindow)."""
        answer = self._ask("foreground")
        return WindowInfo.from_json(answer) if answer else None

    def dialog(self, title: Optional[str] = None) -> Optional[DialogInfo]:
        """The dialog box (message box) titled `title`, or with no title given any one."""
        answer = self._ask("dialog", *([] if title is None else [title]))
        return self._dialog_from_json(answer) if answer else None

    def dialogs(self) -> List[DialogInfo]:
        """Every top-level dialog box of the Wine server, shown or not (`window.visible`), each
        with its `handle`."""
        answer = self._ask("dialogs")
        return [self._dialog_from_json(dialog) for dialog in answer["dialogs"]] if answer else []

    def watch_dialogs(self) -> "DialogWatch":
        """Starts the probe watching the dialog boxes; it ends with the returned context."""
        return DialogWatch(self.server, self.probe)

    @staticmethod
    def _dialog_from_json(answer: dict) -> DialogInfo:
        controls = [
            Control(c["id"], c["className"], c["title"], Rect.from_json(c["windowRect"])) for c in answer["controls"]
        ]
        owner = WindowInfo.from_json(answer["owner"]) if answer["owner"] else None
        return DialogInfo(WindowInfo.from_json(answer), owner, controls, handle=answer.get("handle", 0))


class DialogWatch(contextlib.AbstractContextManager):
    """e2e_window_probe watch-dialogs running in a Wine server: it reports the server's dialog
    boxes whenever they change, so that one process watches for as long as a program runs."""

    def __init__(self, server: WineServer, probe: Path):
        self._process = subprocess.Popen(
            ["wine", str(probe), "watch-dialogs"],
            env=server.environment(),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        os.set_blocking(self._process.stdout.fileno(), False)
        self._received = b""
        self._dialogs: Optional[List[DialogInfo]] = None

    def __exit__(self, *exception) -> None:
        end_process(self._process)
        self._process.stdout.close()

    def dialogs(self) -> Optional[List[DialogInfo]]:
        """The dialog boxes as last reported, or None before the first report."""
        # NOTE: reads only what has arrived: Wine's own processes may hold the pipe open after
        # the probe has gone, so its end is never waited for.
        while True:
            try:
                chunk = os.read(self._process.stdout.fileno(), 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            self._received += chunk
        *lines, self._received = self._received.split(b"\n")
        for line in filter(None, lines):
            answer = json.loads(line.decode("latin-1"))
            self._dialogs = [WindowProbe._dialog_from_json(dialog) for dialog in answer["dialogs"]]
        if self._process.poll() is not None:
            raise HarnessError(f"the dialog watch ended with exit code {self._process.returncode}")
        return self._dialogs

    def wait_for_first_report(self, timeout: float = WINDOW_TIMEOUT) -> List[DialogInfo]:
        wait_until(lambda: self.dialogs() is not None, timeout=timeout, what="the dialog watch's first report")
        return self._dialogs


# ---------------------------------------------------------------------------------------------
# One run of the program


class ProgramSession(contextlib.AbstractContextManager):
    """The program running on a private display with a private Wine server.

    `program` is the program to run: by default the built one; a copy elsewhere (unpacked from
    a package) by its path, an installed one by its path or its Windows path (C:\\...).
    `working_directory` is where it looks for data/; by default the program's folder, which the
    build fills. `wine` runs it in a Wine server (with its display) that the caller started and
    ends, for instance the one an installer ran in; by default the session has its own.
    `environment` adds variables for the program alone (Mesa's settings, for instance). Everything
    the run leaves (Wine's log, screenshots) goes to `artifacts`.
    """

    def __init__(
        self,
        artifacts: Path,
        working_directory: Optional[Path] = None,
        *,
        program: Union[Path, str, None] = None,
        wine: Optional[WineServer] = None,
        wait_for_main_window: bool = True,
        environment: Optional[Dict[str, str]] = None,
        settings: Settings = SETTINGS,
    ):
        self.settings = settings
        self._environment = environment
        self._waits_for_main_window = wait_for_main_window
        self.artifacts = Path(artifacts)
        self.program_path = program if program is not None else Path(settings.program)
        self._working_directory = working_directory
        self._given_wine = wine
        self._stack = contextlib.ExitStack()
        self.display: Optional[XDisplay] = None
        self.wine: Optional[WineServer] = None
        self.program: Optional[WineProgram] = None
        self.probe: Optional[WindowProbe] = None
        self.main_window = ""  # X window id, set by wait_for_main_window

    def __enter__(self) -> "ProgramSession":
        try:
            self.artifacts.mkdir(parents=True, exist_ok=True)
            if self._given_wine is None:
                self.display = self._stack.enter_context(XDisplay())
                self.wine = self._stack.enter_context(WineServer(self.display))
            else:
                self.wine = self._given_wine
                self.display = self._given_wine.display
            self.probe = WindowProbe(self.wine, self.settings.window_probe)
            self.program = self._stack.enter_context(
                self.wine.start(
                    self.program_path,
                    working_directory=self.working_directory,
                    stderr_path=self.artifacts / "wine-stderr.log",
                    environment=self._environment,
                )
            )
            if self._waits_for_main_window:
                self.wait_for_main_window()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exception) -> None:
        self._stack.close()

    @property
    def working_directory(self) -> Path:
        if self._working_directory is not None:
            return Path(self._working_directory)
        if is_windows_path(self.program_path):
            return self.wine.unix_path(self.program_path).parent
        return Path(self.program_path).parent

    def wait_for_main_window(self, timeout: float = WINDOW_TIMEOUT) -> str:
        """The main window's X id, once it is shown; fails at once when the program ends first."""

        def shown_main_window() -> Optional[str]:
            if not self.program.is_running():
                raise HarnessError(
                    f"the program ended with exit code {self.program.exit_code} before its main window was shown; "
                    f"Wine's log ends:\n{self.program.log()[-2000:]}"
                )
            return next(iter(self.display.viewable_windows(MAIN_WINDOW_TITLE)), None)

        self.main_window = wait_until(
            shown_main_window, timeout=timeout, what=f"the main window on {self.display.name}", interval=0.2
        )
        return self.main_window

    def main_window_info(self) -> WindowInfo:
        info = self.probe.main_window()
        if info is None:
            raise HarnessError(f"the Wine server has no window of the class {MAIN_WINDOW_CLASS!r}")
        return info

    def press_keys(self, *keys: str) -> None:
        self.display.press_keys(self.main_window, *keys)

    def hold_key(self, key: str, seconds: float) -> None:
        self.display.hold_key(self.main_window, key, seconds)

    def start_beside(self, program: Union[Path, str], window_title: str) -> Tuple["WineProgram", str]:
        """Starts another program (its path, or its Windows path such as NOTEPAD) in the session's
        Wine server and returns it, once its window titled `window_title` is shown, with that X
        window. It ends with the session at the latest."""
        name = Path(str(program).replace("\\", "/")).stem
        other = self._stack.enter_context(
            self.wine.start(
                program, working_directory=self.working_directory, stderr_path=self.artifacts / f"{name}-stderr.log"
            )
        )
        return other, self.display.wait_for_window(window_title)

    def foreground_class(self) -> Optional[str]:
        """The class of the window in front (the one that gets the keys), or None."""
        window = self.probe.foreground_window()
        return window.class_name if window else None

    def bring_to_front(self, timeout: float = 20.0) -> None:
        """Makes the main window the one in front again, after another program's window was."""

        # NOTE: with no window manager, giving an X window the focus does not change the window
        # that Wine has in front, which is the one that gets the keys; a click into a window
        # makes Wine bring it to the front.
        def in_front() -> bool:
            self.display.click(*self.client_area_on_screen().centre)
            return wait_or_false(lambda: self.foreground_class() == MAIN_WINDOW_CLASS, timeout=2.0)

        wait_until(in_front, timeout=timeout, what="the main window in front", interval=0)
        self.display.focus(self.main_window)

    def wait_for_message_box(self, title: str, timeout: float = WINDOW_TIMEOUT) -> DialogInfo:
        """The shown message box titled `title` ("Error" for a box without a caption), with its
        text, buttons, owner and X window."""
        x_window = self.display.wait_for_window(title, timeout)
        box = wait_until(lambda: self.probe.dialog(title), timeout=timeout, what=f"the box {title!r} in Wine")
        box.x_window = x_window
        return box

    def message_box_is_shown(self, title: str) -> bool:
        return bool(self.display.viewable_windows(title))

    def click_message_box_button(self, box: DialogInfo, label: str, timeout: float = 20.0) -> None:
        """Clicks the button `label` ("Yes", "No", "OK") of `box` until that box has gone; a box
        that opens after it, with the same title, is left alone."""
        x, y = box.button(label).rect.centre

        # NOTE: with no window manager, Wine takes the first click on a button of a box it has
        # just opened for activating the box (every time, here); the next click presses it.
        def clicked() -> bool:
            if not self.display.is_viewable(box.x_window):
                return True
            self.display.click(x, y)
            return wait_or_false(lambda: not self.display.is_viewable(box.x_window), timeout=1.5)

        what = f"the box {box.window.title!r} to close after clicking {label!r}"
        wait_until(clicked, timeout=timeout, what=what, interval=0)

    def answer_message_box(self, title: str, label: str) -> DialogInfo:
        """Waits for the box `title`, clicks its button `label` and returns what the box showed."""
        box = self.wait_for_message_box(title)
        self.click_message_box_button(box, label)
        return box

    def client_area_on_screen(self, info: Optional[WindowInfo] = None) -> Rect:
        """The main window's client area in screen (and screenshot) coordinates."""
        info = info or self.main_window_info()
        left, top = info.client_origin
        return Rect(left, top, left + info.client_rect.width, top + info.client_rect.height)

    def screenshot(self, name: str) -> Image:
        return self.display.screenshot(self.artifacts / f"{name}.png")

    def client_pixel(self, image: Image, x: int, y: int, info: Optional[WindowInfo] = None) -> Colour:
        """The colour at (x, y) of the main window's client area in a screenshot."""
        area = self.client_area_on_screen(info)
        return image.pixel(area.left + x, area.top + y)

    def wait_for_exit(self, timeout: float = EXIT_TIMEOUT) -> int:
        return self.program.wait(timeout)


def wait_or_false(condition: Callable[[], object], *, timeout: float) -> bool:
    try:
        wait_until(condition, timeout=timeout, what="")
        return True
    except WaitTimeout:
        return False


def copy_program_data(destination: Path, settings: Settings = SETTINGS) -> Path:
    """Copies the data/ folder that lies beside the program into `destination` (a working
    directory for a test that changes content) and returns the copy's path."""
    target = Path(destination) / "data"
    shutil.copytree(Path(settings.program).parent / "data", target)
    return target


# ---------------------------------------------------------------------------------------------
# Test cases


class ProgramTestCase(unittest.TestCase):
    """A test case that runs the program; each run gets its own display and Wine server, which
    end with the test. Artifacts go to <artifacts>/<test id>/<n>/, a folder for each run (see
    claim_artifacts_folder)."""

    def artifacts_folder(self) -> Path:
        """A new artifacts folder for one more run of the program in this test."""
        return claim_artifacts_folder(self.id())

    def start_program(self, working_directory: Optional[Path] = None, **options) -> ProgramSession:
        """Starts the program for this test (options as ProgramSession takes them); it ends, with
        its display and server if it has its own, after the test."""
        session = ProgramSession(self.artifacts_folder(), working_directory, **options)
        session.__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        return session

    @classmethod
    def class_artifacts_folder(cls) -> Path:
        """The artifacts folder of what runs for the whole class, claimed at its first use."""
        if "_class_artifacts" not in cls.__dict__:
            cls._class_artifacts = claim_artifacts_folder(f"{cls.__module__}.{cls.__qualname__}")
        return cls._class_artifacts

    @classmethod
    def start_program_for_class(cls, working_directory: Optional[Path] = None, **options) -> ProgramSession:
        """Starts the program once for all tests of the class (tests that only look at it)."""
        session = ProgramSession(cls.class_artifacts_folder(), working_directory, **options)
        session.__enter__()
        cls.addClassCleanup(session.__exit__, None, None, None)
        return session

    @classmethod
    def start_wine_for_class(cls, **options) -> WineServer:
        """A display and a Wine server (options as WineServer takes them) for all tests of the
        class, for tests that run several programs in one place: an installer, the program it
        installed (`start_program(wine=...)`), the uninstaller. Both end after the class."""
        with contextlib.ExitStack() as stack:
            display = stack.enter_context(XDisplay())
            wine = stack.enter_context(WineServer(display, **options))
            cls.addClassCleanup(stack.pop_all().close)
        return wine

    def temporary_folder(self) -> Path:
        folder = Path(tempfile.mkdtemp(prefix="krv-e2e-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def assertPixelNear(self, actual: Colour, expected: Colour, tolerance: int, message: str = "") -> None:
        if not colour_is_near(actual, expected, tolerance):
            self.fail(f"{message}: colour {actual} differs from {expected} by more than {tolerance}".lstrip(": "))
