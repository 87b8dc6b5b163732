"""Asks the Wine server about the program's windows through tests/e2e/probe/WindowProbe.cpp: their
style and rectangles, the window in front, and the controls of the dialog boxes."""

import contextlib
import dataclasses
import json
import os
import subprocess
from pathlib import Path
from typing import List, Optional, Tuple

from .images import Rect
from .processes import end_process
from .waits import WINDOW_TIMEOUT, HarnessError, wait_until
from .wine_server import WineServer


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
