"""A private Xvfb, and the X tools that find, focus, type into, click and photograph its windows."""

import contextlib
import os
import re
import select
import subprocess
import time
from pathlib import Path
from typing import Dict, List, Optional

from .images import Image, Rect
from .processes import end_process, run_command
from .waits import COMMAND_TIMEOUT, DISPLAY_START_TIMEOUT, WINDOW_TIMEOUT, HarnessError, WaitTimeout, wait_until

SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH = 1280, 1024, 24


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
