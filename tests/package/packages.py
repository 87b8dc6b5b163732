"""What the package tests share: making the packages from the build tree with cpack, what they
should hold, the command line, and the checks of the program started from a package. The
program is run with the end-to-end harness (harness/ at the top of the tree)."""

import argparse
import subprocess
import sys
import time
import unittest
from pathlib import Path
from typing import Tuple

from harness.images import Image, Rect, colour_is_near
from harness.program_session import ProgramSession
from harness.program_test_case import ProgramTestCase
from harness.settings import SETTINGS

CPACK_SECONDS = 120
PACKAGE_EXTENSIONS = {"ZIP": "zip", "NSIS": "exe"}
# Files that only keep an empty folder in the repository; the install rule leaves them out.
REPOSITORY_PLACEHOLDERS = {".gitkeep"}
# How long the program runs, at least, before it is closed.
SHOWN_SECONDS = 2.0
# The bound on start-up, until the first frame is on screen (generous: the machines are shared).
FIRST_FRAME_TIMEOUT = 30.0


def build_package(cpack, config, generator, output_folder, package_name):
    """Runs cpack on the build tree into a folder of its own and returns the package's path."""
    result = subprocess.run(
        [cpack, "-G", generator, "--config", config, "-B", str(output_folder)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        timeout=CPACK_SECONDS,
    )
    if result.returncode != 0:
        raise AssertionError(f"cpack -G {generator} failed:\n{result.stdout}\n{result.stderr}")
    package = Path(output_folder) / f"{package_name}.{PACKAGE_EXTENSIONS[generator]}"
    if not package.is_file():
        raise AssertionError(f"cpack did not write {package}:\n{result.stdout}")
    return package


def files_under(folder):
    """The files under a folder, as paths relative to it."""
    return {path.relative_to(folder).as_posix() for path in Path(folder).rglob("*") if path.is_file()}


def content_files(data_dir):
    """The content files that the packages ship under data/."""
    return {path for path in files_under(data_dir) if Path(path).name not in REPOSITORY_PLACEHOLDERS}


def program_and_content_files(file_name, data_dir):
    """The files that a package puts into the program's folder: the program and its data/."""
    return {file_name} | {f"data/{path}" for path in content_files(data_dir)}


class PackagedProgramTestCase(ProgramTestCase):
    """Checks of the program as a package leaves it, started the way a user starts it."""

    def assertHoldsTheContent(self, data_folder, data_dir) -> None:
        """Each content file of the project's `data_dir` is in `data_folder`, byte for byte."""
        for path in sorted(content_files(data_dir)):
            with self.subTest(file=path):
                self.assertEqual((Path(data_folder) / path).read_bytes(), (Path(data_dir) / path).read_bytes())

    def assertRunsShowingTheSceneUntilAltF4(self, session: ProgramSession) -> None:
        """The program found its data where it was started: its window stays up and shows the
        scene, it reports nothing, and Alt+F4 ends it with exit code 0."""
        shot = self.wait_for_the_first_frame(session)
        session.program.wait_until_running_for(SHOWN_SECONDS)
        self.assertTrue(
            session.program.is_running() and session.display.is_viewable(session.main_window),
            "the window was gone or the program had ended before Alt+F4",
        )
        self.assertEqual(session.program.debugger_output(), [], "start-up reported an error")
        self.assertShowsTheScene(shot, session.client_area_on_screen())
        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0, session.program.log())
        self.assertEqual(session.program.debugger_output(), [])

    @staticmethod
    def sky(client_area: Rect) -> Rect:
        """The top tenth of the client area, where the scene shows nothing but the clear colour."""
        left, top, right = client_area.left, client_area.top, client_area.right
        return Rect(left, top, right, top + client_area.height // 10)

    @staticmethod
    def black_sky_pixels(shot: Image, sky: Rect) -> Tuple[int, int]:
        """How many of the sky's pixels are black, and the least that a drawn frame shows."""
        black = shot.count_pixels(sky, lambda colour: colour_is_near(colour, (0, 0, 0), 8))
        return black, sky.width * sky.height * 99 // 100

    def wait_for_the_first_frame(self, session: ProgramSession) -> Image:
        """Takes screenshots until one shows a drawn frame (the sky black), the program reports
        something or ends, or FIRST_FRAME_TIMEOUT has passed, and returns the last one."""
        sky = self.sky(session.client_area_on_screen())
        deadline = time.monotonic() + FIRST_FRAME_TIMEOUT
        while True:
            shot = session.screenshot("scene")
            black, drawn = self.black_sky_pixels(shot, sky)
            reported = session.program.debugger_output() or not session.program.is_running()
            if black >= drawn or reported or time.monotonic() >= deadline:
                return shot
            time.sleep(0.2)

    def assertShowsTheScene(self, shot: Image, client_area: Rect) -> None:
        """The scene before anything moves: the clear colour, black, at the top of the client
        area, and the chequered floor across the bottom quarter. A program that found no data
        shows the window's plain background instead, one colour from top to bottom."""
        sky = self.sky(client_area)
        black, drawn = self.black_sky_pixels(shot, sky)
        self.assertGreaterEqual(black, drawn, f"{black} of {sky.width * sky.height} pixels of the sky are black")

        left, right, bottom = client_area.left, client_area.right, client_area.bottom
        floor = Rect(left, bottom - client_area.height // 4, right, bottom)
        floor_pixels = floor.width * floor.height
        lit = shot.count_pixels(floor, lambda colour: max(colour) > 24)
        self.assertGreaterEqual(lit, floor_pixels * 9 // 10, f"{lit} of {floor_pixels} pixels of the floor are lit")
        # Both kinds of squares of the chequered floor: darker and lighter than the floor's mean.
        mean = sum(shot.mean_colour(floor)) / 3
        darker = shot.count_pixels(floor, lambda colour: sum(colour) / 3 < mean - 10)
        lighter = shot.count_pixels(floor, lambda colour: sum(colour) / 3 > mean + 10)
        self.assertGreater(darker, floor_pixels // 4, f"{darker} of {floor_pixels} floor pixels are dark squares")
        self.assertGreater(lighter, floor_pixels // 4, f"{lighter} of {floor_pixels} floor pixels are light squares")


def package_test_options(description: str) -> argparse.ArgumentParser:
    """A command line with the options that every test of a package takes: how to make the
    package, and what it should hold."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="CPackConfig.cmake of the build tree")
    parser.add_argument("--package-name", required=True)
    parser.add_argument("--file-name", required=True, help="the program's file name")
    parser.add_argument("--data-dir", required=True, help="the project's data/ folder")
    return parser


def run_tests(parser: argparse.ArgumentParser, arguments: argparse.Namespace) -> None:
    """Reads the command line into `arguments` and runs the test module's tests: the harness's
    options (--window-probe, --artifacts) and the module's own, then unittest's."""
    parser.add_argument("--window-probe", type=Path, default=SETTINGS.window_probe)
    parser.add_argument("--artifacts", type=Path, default=SETTINGS.artifacts)
    known, unittest_arguments = parser.parse_known_args()
    vars(arguments).update(vars(known))
    SETTINGS.window_probe = known.window_probe
    SETTINGS.artifacts = known.artifacts
    unittest.main(argv=[sys.argv[0]] + unittest_arguments, verbosity=2)
