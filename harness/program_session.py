"""One run of the program on a private display with a private Wine server, as the tests use it."""

import contextlib
import shutil
from pathlib import Path
from typing import Dict, Optional, Tuple, Union

from .images import Colour, Image, Rect
from .settings import SETTINGS, Settings
from .waits import EXIT_TIMEOUT, WINDOW_TIMEOUT, HarnessError, wait_or_false, wait_until
from .window_probe import DialogInfo, WindowInfo, WindowProbe
from .wine_program import WineProgram, is_windows_path
from .wine_server import WineServer
from .x_display import XDisplay

MAIN_WINDOW_TITLE = "ondrel_vask's KRV1784 Game"
MAIN_WINDOW_CLASS = "ondrel_vask's Main Window Class"
EXIT_QUESTION_TITLE = "Exit Program?"
EXIT_QUESTION_TEXT = "Are you sure you want to quit?"
# The title Windows gives a message box that has no caption (every error report of the renderer).
UNTITLED_MESSAGE_BOX_TITLE = "Error"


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


def copy_program_data(destination: Path, settings: Settings = SETTINGS) -> Path:
    """Copies the data/ folder that lies beside the program into `destination` (a working
    directory for a test that changes content) and returns the copy's path."""
    target = Path(destination) / "data"
    shutil.copytree(Path(settings.program).parent / "data", target)
    return target
