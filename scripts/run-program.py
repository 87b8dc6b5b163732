"""Runs the program under Wine for scripts/run.sh and says on the terminal what it does, as it
happens: each report on the debugger output, and each report box with its title and text.

With --display the program runs on that display until the user quits it; the boxes are left to
the user. Without it, the program runs on a private Xvfb: every report box is photographed and
closed, then, once the main window has been shown for --show-seconds with no box open, the window
is photographed and closed with Alt+F4. Screenshots and Wine's log go to --output. Each run has a
Wine server of its own (harness/wine_server.py), so runs side by side never wait on each other.

The exit code is the program's (Wine gives -1 as 255); 1 with "FAILED: ..." when the run could
not be carried out. Ctrl+C, SIGTERM and SIGHUP end the program, its Wine server and the private
Xvfb, and the run with 128 + the signal's number (130, 143, 129).
"""

import argparse
import contextlib
import math
import os
import signal
import sys
import time
from pathlib import Path
from typing import List, Optional

# The harness lives at the top of the tree: found from here, the script runs as
# `python3 scripts/run-program.py` from any folder, with no PYTHONPATH.
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness.debugger_output import parse_debugger_output
from harness.images import Rect
from harness.program_session import EXIT_QUESTION_TITLE, MAIN_WINDOW_TITLE
from harness.waits import EXIT_TIMEOUT, WINDOW_TIMEOUT, HarnessError
from harness.window_probe import DialogInfo, DialogWatch, WindowProbe
from harness.wine_program import EXIT_CODE_MINUS_ONE
from harness.wine_server import WineServer
from harness.x_display import SCREEN_HEIGHT, SCREEN_WIDTH, XDisplay

POLL_SECONDS = 0.1
BOX_CLOSE_TIMEOUT = 20.0
# NOTE: with no window manager, Wine takes the first click on a box it has just opened for
# activating it; the next one presses the button (see harness/program_session.py).
CLICK_SETTLE_SECONDS = 1.5
EXIT_CODE_FAILED = 1
# What the run says when a signal ends it; it then ends with 128 + the signal's number.
SIGNAL_ENDINGS = {
    signal.SIGINT: "Interrupted: the program and its Wine server have been ended.",
    signal.SIGTERM: "Terminated (SIGTERM): the program and its Wine server have been ended.",
    signal.SIGHUP: "Hung up (SIGHUP): the program and its Wine server have been ended.",
}


class RunFailed(Exception):
    """The run could not be carried out as planned."""


class EndedBySignal(BaseException):
    """A signal asked the run to end (Ctrl+C, kill, timeout, a closed terminal)."""

    def __init__(self, number: int):
        super().__init__(signal.Signals(number).name)
        self.number = number


def end_on_signal(number: int, frame) -> None:
    # NOTE: only the first signal ends the run: a terminal signals the whole process group and
    # scripts/run.sh passes its own on too, and a second one would break off the clean-up.
    for each in SIGNAL_ENDINGS:
        signal.signal(each, signal.SIG_IGN)
    raise EndedBySignal(number)


class GivenDisplay(XDisplay):
    """The user's display: nothing to start or end, and its authority stays."""

    def __init__(self, name: str):
        super().__init__()
        self.name = name

    def __enter__(self) -> "GivenDisplay":
        return self

    def close(self) -> None:
        pass

    def environment(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env


def say(label: str, text: str) -> None:
    """Prints `label: text`, the text's further lines indented under it."""
    lines = text.rstrip().splitlines() or [""]
    print(f"{label}: {lines[0]}" + "".join(f"\n    {line}" for line in lines[1:]), flush=True)


class WineLog:
    """Follows Wine's log as the program writes it and prints each new line: a debugger output
    line as its decoded text, anything else (Wine's own messages) as it stands."""

    def __init__(self, path: Path):
        self.path = path
        self._offset = 0
        self._partial = b""

    def print_new_lines(self, *, to_the_end: bool = False) -> None:
        try:
            with open(self.path, "rb") as log:
                log.seek(self._offset)
                data = log.read()
        except FileNotFoundError:
            return
        self._offset += len(data)
        *lines, self._partial = (self._partial + data).split(b"\n")
        if to_the_end and self._partial:
            lines.append(self._partial)
            self._partial = b""
        for line in lines:
            self._print(line.decode("latin-1").rstrip("\r"))

    @staticmethod
    def _print(line: str) -> None:
        reports = parse_debugger_output(line)
        if not reports:
            print(line, flush=True)
        for report in reports:
            say("Report on the debugger output", report.text + ("" if report.complete else " [cut by Wine]"))


class ProgramRun:
    """One run of the program in its own Wine server, watched for report boxes."""

    def __init__(self, options: argparse.Namespace, display: XDisplay, wine: WineServer, stack):
        """Starts the program, and the watch for its boxes; both end with `stack`."""
        self.options = options
        self.display = display
        self.output = Path(options.output)
        self.log = WineLog(self.output / "wine.log")
        self.program = stack.enter_context(
            wine.start(options.program, working_directory=Path(options.working_directory), stderr_path=self.log.path)
        )
        # No watch for a program that ended before its Wine server was up (it could not start).
        self.watch: Optional[DialogWatch] = None
        if wine.wait_until_running(unless=lambda: not self.program.is_running()):
            self.watch = stack.enter_context(WindowProbe(wine, options.window_probe).watch_dialogs())
        self.reported_boxes: List[int] = []
        self.main_window = ""
        self.quiet_since = 0.0  # when the last report box closed

    # What is on screen

    def report_boxes(self) -> List[DialogInfo]:
        """The report boxes shown now, after printing what is new in the log and every box that
        was not shown before. Every box but the Esc question is a report."""
        self.log.print_new_lines()
        boxes = [
            box
            for box in self.watch.dialogs() or []
            if box.window.visible and box.window.title != EXIT_QUESTION_TITLE
        ]
        for box in boxes:
            if box.handle not in self.reported_boxes:
                self.reported_boxes.append(box.handle)
                say(f'Report box "{box.window.title}"', box.text or "")
        return boxes

    def box_is_shown(self, box: DialogInfo) -> bool:
        return any(shown.handle == box.handle and shown.window.visible for shown in self.watch.dialogs() or [])

    def find_main_window(self) -> str:
        if not self.main_window:
            self.main_window = next(iter(self.display.viewable_windows(MAIN_WINDOW_TITLE)), "")
        return self.main_window

    def main_window_is_shown(self) -> bool:
        return bool(self.main_window) and self.display.is_viewable(self.main_window)

    def screenshot(self, name: str, areas: List[Rect]) -> Path:
        """The part of the screen that holds `areas` (the main window and any box) as a PNG."""
        if self.main_window_is_shown():
            areas = [self.display.window_geometry(self.main_window)] + areas
        left = max(0, min(area.left for area in areas))
        top = max(0, min(area.top for area in areas))
        right = min(SCREEN_WIDTH, max(area.right for area in areas))
        bottom = min(SCREEN_HEIGHT, max(area.bottom for area in areas))
        path = self.output / f"{name}.png"
        crop = f"{right - left}x{bottom - top}+{left}+{top}"
        self.display.run("import", "-window", "root", "-crop", crop, "+repage", str(path))
        return path

    # What the script does

    def close_box(self, box: DialogInfo) -> None:
        """Photographs a report box, then clicks its OK button until it has gone."""
        shot = self.screenshot(f"report-{len(self.reported_boxes)}", [box.window.window_rect])
        print(f"Screenshot of the report box: {shot}", flush=True)
        if not box.buttons:
            raise RunFailed(f'the report box "{box.window.title}" has no button to close it with')
        button = next((button for button in box.buttons if button.label == "OK"), box.buttons[0])
        deadline = time.monotonic() + BOX_CLOSE_TIMEOUT
        while self.program.is_running() and self.box_is_shown(box):
            if time.monotonic() > deadline:
                raise RunFailed(f'the report box "{box.window.title}" did not close within {BOX_CLOSE_TIMEOUT:.0f} s')
            self.display.click(*button.rect.centre)
            settle = time.monotonic() + CLICK_SETTLE_SECONDS
            while time.monotonic() < settle and self.program.is_running() and self.box_is_shown(box):
                time.sleep(POLL_SECONDS)
        print(f"Closed the report box with its {button.label} button.", flush=True)
        self.quiet_since = time.monotonic()

    def close_boxes_until(self, condition, timeout: float, what: str) -> None:
        """Closes every report box that opens until `condition()` holds or the program ends;
        fails when `timeout` seconds pass with no box open and the condition still false."""
        deadline = time.monotonic() + timeout
        while self.program.is_running():
            boxes = self.report_boxes()
            if boxes:
                self.close_box(boxes[0])
                deadline = time.monotonic() + timeout
            elif condition():
                return
            elif time.monotonic() > deadline:
                raise RunFailed(f"{what} within {timeout:g} seconds")
            else:
                time.sleep(POLL_SECONDS)

    def run_unattended(self) -> str:
        """Runs the program to its end on a private display; returns how it ended."""
        if self.watch is None:
            return "by itself, before its window was shown"
        self.watch.wait_for_first_report()
        self.close_boxes_until(self.find_main_window, WINDOW_TIMEOUT, "the program's window did not appear")
        if not self.program.is_running():
            return "by itself, before its window was shown" if not self.main_window else "by itself"
        # The window is photographed once it has been shown for the time asked with no box in
        # front of it: a window that a box covered repaints only once the box has gone.
        self.quiet_since = max(self.quiet_since, time.monotonic())

        def shown_long_enough() -> bool:
            return time.monotonic() - self.quiet_since >= self.options.show_seconds

        self.close_boxes_until(shown_long_enough, math.inf, "")
        if not self.program.is_running():
            return "by itself"
        if not self.main_window_is_shown():
            what = "the program did not end after its window had gone"
            self.close_boxes_until(lambda: False, self.options.exit_seconds, what)
            return "by itself, after its window had gone"
        print(f"Screenshot of the window: {self.screenshot('window', [])}", flush=True)
        print("Closing the program with Alt+F4", flush=True)
        self.display.press_keys(self.main_window, "alt+F4")
        self.close_boxes_until(lambda: False, self.options.exit_seconds, "the program did not end after Alt+F4")
        return "after Alt+F4"

    def run_attended(self) -> str:
        """Runs the program until the user quits it, printing each report box as it opens."""
        if self.watch is None:
            return ""
        self.watch.wait_for_first_report()
        while self.program.is_running():
            self.report_boxes()
            time.sleep(POLL_SECONDS)
        return ""

    def outcome(self, how: str) -> int:
        code = self.program.wait()
        self.log.print_new_lines(to_the_end=True)
        count = len(self.reported_boxes)
        boxes = "no report box" if count == 0 else f"{count} report box{'es' if count > 1 else ''} (see above)"
        shown_code = f"{code} (-1)" if code == EXIT_CODE_MINUS_ONE else str(code)
        ending = f" {how}" if how else ""
        print(f"The program showed {boxes} and ended with exit code {shown_code}{ending}.", flush=True)
        return code


USAGE = """%(prog)s --program EXE --window-probe EXE --working-directory DIR --output DIR
       [--display NAME] [--wine-debug CHANNELS] [--show-seconds S] [--exit-seconds S]"""
REQUIRED_OPTIONS = ("program", "window_probe", "working_directory", "output")


def parse_options() -> argparse.Namespace:
    parser = argparse.ArgumentParser(prog="scripts/run-program.py", usage=USAGE, description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=Path, metavar="EXE", help="the program")
    parser.add_argument("--window-probe", type=Path, metavar="EXE", help="the probe that finds its report boxes")
    parser.add_argument("--working-directory", type=Path, metavar="DIR", help="where the program runs, with data/")
    parser.add_argument("--output", type=Path, metavar="DIR", help="where the screenshots and Wine's log go")
    parser.add_argument("--display", metavar="NAME",
                        help="the display to run on until the user quits; by default a private Xvfb")
    parser.add_argument("--wine-debug", default="-all,+debugstr", metavar="CHANNELS", help="WINEDEBUG for the program")
    parser.add_argument("--show-seconds", type=float, default=3.0, metavar="S",
                        help="how long the window is shown, no box open, before it is closed")
    parser.add_argument("--exit-seconds", type=float, default=EXIT_TIMEOUT, metavar="S",
                        help="the bound on the program's end after Alt+F4")
    # NOTE: argparse names missing required options before unknown ones, so an unknown option
    # alone would be answered with the list of required ones: they are checked afterwards.
    options = parser.parse_args()
    missing = [f"--{name.replace('_', '-')}" for name in REQUIRED_OPTIONS if getattr(options, name) is None]
    if missing:
        parser.error(f"the following arguments are required: {', '.join(missing)}")
    return options


def main() -> int:
    options = parse_options()
    for path in REQUIRED_OPTIONS:
        setattr(options, path, getattr(options, path).resolve())
    options.output.mkdir(parents=True, exist_ok=True)
    # Each ends the run like Ctrl+C: the program, its Wine server and Xvfb are ended on the way
    # out. NOTE: SIGINT too is set here: a shell starts a program in the background with SIGINT
    # ignored, as scripts/run.sh starts this one.
    for number in SIGNAL_ENDINGS:
        signal.signal(number, end_on_signal)
    try:
        with contextlib.ExitStack() as stack:
            if options.display:
                display = stack.enter_context(GivenDisplay(options.display))
            else:
                display = stack.enter_context(XDisplay())
                print(f"Xvfb is running on {display.name}", flush=True)
            wine = stack.enter_context(WineServer(display, options.wine_debug))
            run = ProgramRun(options, display, wine, stack)
            how = run.run_attended() if options.display else run.run_unattended()
            return run.outcome(how)
    except EndedBySignal as ended:
        # NOTE: after a hang-up the terminal may be gone, and writing to it fails.
        with contextlib.suppress(OSError):
            print(f"\n{SIGNAL_ENDINGS[ended.number]}", file=sys.stderr, flush=True)
        return 128 + ended.number
    except (RunFailed, HarnessError) as failure:
        print(f"\nFAILED: {failure} (Wine's log: {options.output / 'wine.log'})", file=sys.stderr, flush=True)
        return EXIT_CODE_FAILED


if __name__ == "__main__":
    sys.exit(main())
