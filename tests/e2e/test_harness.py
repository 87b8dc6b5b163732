"""The harness itself: what it reads from Wine's log and from screenshots, and that its waits
end. The scene and window tests rely on these readings, so they are checked against real
Wine and Xvfb output here."""

import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from harness.artifacts import claim_artifacts_folder
from harness.debugger_output import DebugString, parse_debugger_output
from harness.images import Image, Rect, colour_is_near
from harness.processes import run_command
from harness.program_test_case import ProgramTestCase
from harness.registry_files import parse_registry
from harness.settings import SETTINGS, Settings
from harness.shortcut_files import read_shell_link
from harness.waits import COMMAND_TIMEOUT, WINDOW_TIMEOUT, HarnessError, WaitTimeout, wait_until
from harness.wine_server import WINE_SYSTEM_FOLDER, WineServer, project_wine_environment
from harness.x_display import SCREEN_HEIGHT, SCREEN_WIDTH, XDisplay


class DebuggerOutputParsingTest(unittest.TestCase):
    CASES = (
        ('0024:warn:debugstr:OutputDebugStringA "plain"', "plain", True),
        ('warn:debugstr:OutputDebugStringA "no thread prefix"', "no thread prefix", True),
        (r'0024:warn:debugstr:OutputDebugStringA "File not found.\r\n"', "File not found.\r\n", True),
        (r'0024:warn:debugstr:OutputDebugStringA "a\tb \"q\" c\\d"', 'a\tb "q" c\\d', True),
        (r'0024:warn:debugstr:OutputDebugStringA "bell\x07 e\xe9"', "bell\x07 e\xe9", True),
        ('0024:warn:debugstr:OutputDebugStringA "cut off"...', "cut off", False),
        ('0024:warn:debugstr:OutputDebugStringA ""', "", True),
    )

    def test_each_line_form_decodes(self):
        for line, text, complete in self.CASES:
            with self.subTest(line=line):
                self.assertEqual(parse_debugger_output(line), [DebugString(text, complete)])

    def test_other_lines_are_left_out(self):
        log = "\n".join(
            [
                'fixme:ntdll:something "not a debug string"',
                '0024:warn:debugstr:OutputDebugStringA "first"',
                "err:module:import_dll Library X not found",
                '0024:warn:debugstr:OutputDebugStringA "second"',
            ]
        )
        expected = [DebugString("first", True), DebugString("second", True)]
        self.assertEqual(parse_debugger_output(log), expected)

    def test_an_unknown_escape_is_refused(self):
        with self.assertRaises(HarnessError):
            parse_debugger_output(r'0024:warn:debugstr:OutputDebugStringA "\q"')


class DebuggerOutputCaptureTest(unittest.TestCase):
    def test_texts_come_back_as_written(self):
        with XDisplay() as display, WineServer(display) as wine:
            log_path = claim_artifacts_folder(self.id()) / "wine-stderr.log"
            with wine.start(
                SETTINGS.debug_output_sample, working_directory=log_path.parent.parent, stderr_path=log_path
            ) as sample:
                self.assertEqual(sample.wait(), 0)
                output = sample.debugger_output()
        self.assertEqual(
            output[:3],
            [
                DebugString("plain text", True),
                DebugString("Windows failed to do it: File not found.\r\n", True),
                DebugString('tab\there, "quoted", back\\slash, bell\x07, e acute \xe9', True),
            ],
        )
        self.assertEqual(len(output), 4, output)
        long_text = output[3]
        self.assertFalse(long_text.complete, "Wine printed the 400 characters whole")
        self.assertTrue(0 < len(long_text.text) < 400 and set(long_text.text) == {"x"}, long_text)


class RegistryParsingTest(unittest.TestCase):
    # As Wine writes system.reg: a header, then keys with their time, options and values.
    REGISTRY = "\n".join(
        [
            "WINE REGISTRY Version 2",
            ";; All keys relative to \\\\Machine",
            "",
            "#arch=win64",
            "",
            "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\KRV1784] 1766371200",
            "#time=1dc72f1a2b3c4d5",
            '@="the default"',
            '"DisplayName"="KRV1784 1.0.0"',
            '"UninstallString"="\\"C:\\\\Program Files (x86)\\\\KRV1784\\\\Uninstall.exe\\""',
            '"NoModify"=dword:00000001',
            '"Expandable"=str(2):"%ProgramFiles%\\\\KRV1784"',
            '"Escapes"="tab\\there, line\\nbreak, e acute \\xe9"',
            '"Binary"=hex:01,02,\\',
            "  03,04",
            "",
            "[Software\\\\Bracket\\]Key] 1766371200",
            '"Empty"=""',
        ]
    )

    def test_values_decode_as_windows_sees_them(self):
        keys = parse_registry(self.REGISTRY)
        uninstall = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KRV1784"
        self.assertEqual(sorted(keys), sorted([uninstall, "Software\\Bracket]Key"]))
        self.assertEqual(
            keys[uninstall],
            {
                "": "the default",
                "DisplayName": "KRV1784 1.0.0",
                "UninstallString": '"C:\\Program Files (x86)\\KRV1784\\Uninstall.exe"',
                "NoModify": 1,
                "Expandable": "%ProgramFiles%\\KRV1784",
                "Escapes": "tab\there, line\nbreak, e acute \xe9",
                "Binary": "hex:01,02,03,04",
            },
        )
        self.assertEqual(keys["Software\\Bracket]Key"], {"Empty": ""})


class ShellLinkTest(unittest.TestCase):
    TARGET = "C:\\Program Files (x86)\\KRV1784\\KRV1784.exe"
    STRINGS = {"working_dir": "C:\\Program Files (x86)\\KRV1784", "arguments": "/quiet"}

    @staticmethod
    def shell_link(target: str, strings: dict, *, unicode: bool, counts_zero: bool) -> bytes:
        """A shortcut laid out as Windows (or, with `counts_zero`, Wine) writes one."""
        string_flags = {"name": 0x04, "relative_path": 0x08, "working_dir": 0x10, "arguments": 0x20}
        flags = 0x01 | 0x02 | (0x80 if unicode else 0)
        for name in strings:
            flags |= string_flags[name]
        header = struct.pack("<I16sI", 0x4C, bytes(16), flags).ljust(0x4C, b"\0")
        id_list = struct.pack("<H", 6) + b"\x04\x00ab\x00\x00"
        # The local base path and the common path suffix, which together are the target.
        base, suffix = target.rsplit("\\", 1)
        paths = base.encode("cp1252") + b"\\\0" + suffix.encode("cp1252") + b"\0"
        info_header_size = 28
        link_info = struct.pack(
            "<7I",
            info_header_size + len(paths),
            info_header_size,
            0x01,
            0,
            info_header_size,
            0,
            info_header_size + len(base) + 2,
        )
        string_data = b""
        for name, flag in string_flags.items():
            if name in strings:
                text = strings[name] + ("\0" if counts_zero else "")
                string_data += struct.pack("<H", len(text)) + text.encode("utf-16-le" if unicode else "cp1252")
        return header + id_list + link_info + paths + string_data

    def test_each_form_is_read(self):
        for unicode in (True, False):
            for counts_zero in (True, False):
                with self.subTest(unicode=unicode, counts_zero=counts_zero):
                    data = self.shell_link(self.TARGET, self.STRINGS, unicode=unicode, counts_zero=counts_zero)
                    link = read_shell_link(data)
                    self.assertEqual(link.target, self.TARGET)
                    self.assertEqual(link.strings, self.STRINGS)
                    self.assertEqual(link.working_directory, self.STRINGS["working_dir"])

    def test_other_files_are_refused(self):
        with self.assertRaises(HarnessError):
            read_shell_link(struct.pack("<I", 0x50) + bytes(0x50))


class OwnDriveCTest(unittest.TestCase):
    """A Wine server with a drive C: of its own keeps what its programs write, files and
    registry, to itself; the project prefix is left as it was."""

    FOLDER = "ProgramData\\krv-harness-check"
    KEY = "Software\\KRV1784 harness check"

    def test_writes_stay_in_the_own_prefix(self):
        artifacts = claim_artifacts_folder(self.id())
        project_prefix = Path(project_wine_environment()["WINEPREFIX"])
        with XDisplay() as display, WineServer(display, own_drive_c=True) as wine:
            self.assertTrue((wine.drive_c / WINE_SYSTEM_FOLDER).is_symlink())
            cmd = "C:\\windows\\system32\\cmd.exe"
            made = wine.run_to_end(
                cmd, "/c", f"mkdir C:\\{self.FOLDER}", working_directory=artifacts, stderr_path=artifacts / "mkdir.log"
            )
            self.assertEqual(made.exit_code, 0, made.log())
            value = 'a "quoted" C:\\path'
            added = wine.run_to_end(
                "C:\\windows\\system32\\reg.exe",
                *["add", f"HKLM\\{self.KEY}", "/v", "Name", "/t", "REG_SZ", "/d", value, "/f"],
                working_directory=artifacts,
                stderr_path=artifacts / "reg.log",
            )
            self.assertEqual(added.exit_code, 0, added.log())
            wine.wait_for_programs_to_end()

            folder = wine.unix_path(f"C:\\{self.FOLDER}")
            self.assertEqual(folder, wine.drive_c / "ProgramData" / "krv-harness-check")
            self.assertTrue(folder.is_dir())
            self.assertEqual(wine.windows_path(folder), f"C:\\{self.FOLDER}")
            self.assertFalse((project_prefix / "drive_c" / "ProgramData" / "krv-harness-check").exists())
            # A 32-bit reg.exe writes to the 32-bit view of the key.
            keys = [self.KEY, self.KEY.replace("Software\\", "Software\\Wow6432Node\\")]
            registry = wine.registry()
            self.assertEqual([registry[key] for key in keys if key in registry], [{"Name": value}])
            project_registry = (project_prefix / "system.reg").read_text(encoding="utf-8", errors="replace")
            self.assertEqual([key for key in keys if key in parse_registry(project_registry)], [])


class ThrowAwayPrefixTest(unittest.TestCase):
    """A test's prefix takes the project prefix's registry, whose automatic debugger is switched
    off (scripts/wine-environment.sh): a program that crashes in a test ends at once."""

    AEDEBUG_KEYS = [
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
        "Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
    ]

    def test_crashes_start_no_debugger(self):
        with XDisplay() as display, WineServer(display) as wine:
            registry = wine.registry()
        debuggers = {key: registry.get(key, {}).get("Debugger") for key in self.AEDEBUG_KEYS}
        self.assertEqual(debuggers, {key: "" for key in self.AEDEBUG_KEYS})


class ProgramSessionTest(ProgramTestCase):
    def test_an_early_end_fails_at_once(self):
        started = time.monotonic()
        with self.assertRaises(HarnessError) as raised:
            self.start_program(program=SETTINGS.debug_output_sample)
        self.assertIn("ended with exit code 0 before its main window was shown", str(raised.exception))
        self.assertNotIsInstance(raised.exception, WaitTimeout)
        self.assertLess(time.monotonic() - started, WINDOW_TIMEOUT)


class ImageTest(unittest.TestCase):
    # 3 x 2: red green blue / black white grey
    PPM = b"P6\n# comment\n3 2\n255\n" + bytes(
        [255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128]
    )

    def test_ppm_pixels_are_read_row_by_row(self):
        image = Image.from_ppm(self.PPM)
        self.assertEqual((image.width, image.height), (3, 2))
        self.assertEqual(image.pixel(0, 0), (255, 0, 0))
        self.assertEqual(image.pixel(2, 0), (0, 0, 255))
        self.assertEqual(image.pixel(1, 1), (255, 255, 255))
        self.assertEqual(image.pixel(2, 1), (128, 128, 128))
        with self.assertRaises(IndexError):
            image.pixel(3, 0)

    def test_pixels_are_counted_and_averaged(self):
        image = Image.from_ppm(self.PPM)
        whole = Rect(0, 0, 3, 2)
        self.assertEqual(image.count_pixels(whole, lambda c: c == (0, 0, 0)), 1)
        self.assertEqual(image.mean_colour(Rect(0, 1, 2, 2)), (127.5, 127.5, 127.5))

    @staticmethod
    def distinct_pixels() -> Image:
        """4 x 3, every pixel its own colour."""
        return Image(4, 3, bytes(value for n in range(12) for value in (n, 10 * n, 255 - n)))

    def test_a_crop_keeps_its_area(self):
        image = self.distinct_pixels()
        part = image.crop(Rect(1, 1, 3, 3))
        self.assertEqual((part.width, part.height), (2, 2))
        self.assertEqual(
            [part.pixel(0, 0), part.pixel(1, 0), part.pixel(0, 1)],
            [image.pixel(1, 1), image.pixel(2, 1), image.pixel(1, 2)],
        )
        with self.assertRaises(IndexError):
            image.crop(Rect(2, 0, 5, 1))

    def test_a_saved_picture_reads_back_the_same(self):
        image = self.distinct_pixels()
        path = claim_artifacts_folder(self.id()) / "saved.png"
        image.save(path)
        self.assertEqual(Image.load(path).rgb, image.rgb)

    def test_colour_tolerance_is_per_channel(self):
        self.assertTrue(colour_is_near((100, 100, 100), (104, 96, 100), 4))
        self.assertFalse(colour_is_near((100, 100, 100), (105, 100, 100), 4))


class XDisplayTest(unittest.TestCase):
    def test_each_display_is_private(self):
        with XDisplay() as first, XDisplay() as second:
            self.assertNotEqual(first.name, second.name)
            for display in (first, second):
                self.assertIn("screen #0", display.run("xdpyinfo"))

    def test_waiting_for_no_window_ends(self):
        with XDisplay() as display:
            with self.assertRaises(WaitTimeout):
                display.wait_for_window("no such window", timeout=1.0)
            # An empty id is refused instead of making xwininfo wait for a click.
            with self.assertRaises(HarnessError):
                display.is_viewable("")

    def test_a_screenshot_matches_the_screen(self):
        folder = claim_artifacts_folder(self.id())
        pattern = folder / "pattern.png"
        subprocess.run(
            ["convert", "-size", "1280x1024", "xc:rgb(16,32,48)", "-fill", "rgb(200,100,50)"]
            + ["-draw", "rectangle 100,200 109,209", str(pattern)],
            check=True,
            timeout=COMMAND_TIMEOUT,
        )
        with XDisplay() as display:
            # NOTE: display -window root sets the root's background and ends (with status 1).
            display.run("display", "-window", "root", str(pattern), check=False)
            shot = display.screenshot(folder / "shot.png")
        self.assertEqual((shot.width, shot.height), (SCREEN_WIDTH, SCREEN_HEIGHT))
        self.assertEqual(shot.pixel(100, 200), (200, 100, 50))
        self.assertEqual(shot.pixel(109, 209), (200, 100, 50))
        self.assertEqual(shot.pixel(99, 205), (16, 32, 48))
        self.assertEqual(shot.pixel(105, 210), (16, 32, 48))
        self.assertEqual(shot.count_pixels(Rect(90, 190, 120, 220), lambda c: c == (200, 100, 50)), 100)


class ArtifactsFolderTest(unittest.TestCase):
    CLAIM_IN_ANOTHER_PROCESS = """
import sys
from pathlib import Path
from harness.artifacts import claim_artifacts_folder
from harness.settings import SETTINGS
SETTINGS.artifacts = Path(sys.argv[1])
folder = claim_artifacts_folder("a test")
(folder / "left-by-another-run.txt").write_text("x")
print(folder.name)
"""

    def claim_in_another_process(self, artifacts) -> str:
        """Claims a folder in a process of its own, which ends holding it no longer."""
        completed = run_command([sys.executable, "-c", self.CLAIM_IN_ANOTHER_PROCESS, str(artifacts)])
        return completed.stdout.strip()

    def test_each_run_gets_a_folder_of_its_own(self):
        artifacts = Path(tempfile.mkdtemp(prefix="krv-e2e-artifacts-"))
        self.addCleanup(shutil.rmtree, artifacts, True)
        settings = Settings(artifacts=artifacts)

        # An ended run's folder is taken again, without what that run left there.
        self.assertEqual(self.claim_in_another_process(artifacts), "1")
        first = claim_artifacts_folder("a test", settings)
        self.assertEqual(first, artifacts / "a test" / "1")
        self.assertEqual(sorted(path.name for path in first.iterdir()), [".in-use"])
        # Folders held by a running process, this one, are left to it.
        self.assertEqual(claim_artifacts_folder("a test", settings), artifacts / "a test" / "2")
        self.assertEqual(self.claim_in_another_process(artifacts), "3")
        self.assertEqual(claim_artifacts_folder("another test", settings), artifacts / "another test" / "1")


class BoundedWaitTest(unittest.TestCase):
    def test_wait_until_gives_up_after_its_bound(self):
        started = time.monotonic()
        with self.assertRaises(WaitTimeout):
            wait_until(lambda: False, timeout=0.5, what="nothing")
        self.assertLess(time.monotonic() - started, 5.0)

    def test_a_command_that_hangs_is_ended(self):
        with self.assertRaises(WaitTimeout):
            run_command(["sleep", "30"], timeout=0.5)


if __name__ == "__main__":
    unittest.main()
