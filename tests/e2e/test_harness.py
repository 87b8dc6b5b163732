"""The harness itself: what it reads from Wine's log and from screenshots, and that its waits
end. The scene and window tests rely on these readings, so they are checked against real
Wine and Xvfb output here."""

import subprocess
import time
import unittest

import harness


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

    def test_each_line_form_decodes_to_the_text_written(self):
        for line, text, complete in self.CASES:
            with self.subTest(line=line):
                self.assertEqual(harness.parse_debugger_output(line), [harness.DebugString(text, complete)])

    def test_other_lines_are_left_out_and_order_is_kept(self):
        log = "\n".join(
            [
                'fixme:ntdll:something "not a debug string"',
                '0024:warn:debugstr:OutputDebugStringA "first"',
                "err:module:import_dll Library X not found",
                '0024:warn:debugstr:OutputDebugStringA "second"',
            ]
        )
        expected = [harness.DebugString("first", True), harness.DebugString("second", True)]
        self.assertEqual(harness.parse_debugger_output(log), expected)

    def test_unknown_escape_is_an_error_not_a_guess(self):
        with self.assertRaises(harness.HarnessError):
            harness.parse_debugger_output(r'0024:warn:debugstr:OutputDebugStringA "\q"')


class DebuggerOutputCaptureTest(unittest.TestCase):
    def test_texts_written_under_wine_come_back_as_written(self):
        with harness.XDisplay() as display, harness.WineServer(display) as wine:
            log_path = harness.Path(harness.SETTINGS.artifacts) / self.id() / "wine-stderr.log"
            with wine.start(
                harness.SETTINGS.debug_output_sample, working_directory=log_path.parent.parent, stderr_path=log_path
            ) as sample:
                self.assertEqual(sample.wait(), 0)
                output = sample.debugger_output()
        self.assertEqual(
            output[:3],
            [
                harness.DebugString("plain text", True),
                harness.DebugString("Windows failed to do it: File not found.\r\n", True),
                harness.DebugString('tab\there, "quoted", back\\slash, bell\x07, e acute \xe9', True),
            ],
        )
        self.assertEqual(len(output), 4, output)
        long_text = output[3]
        self.assertFalse(long_text.complete, "Wine printed the 400 characters whole")
        self.assertTrue(0 < len(long_text.text) < 400 and set(long_text.text) == {"x"}, long_text)


class ImageTest(unittest.TestCase):
    def test_ppm_pixels_are_read_row_by_row(self):
        # 3 x 2: red green blue / black white grey
        ppm = b"P6\n# comment\n3 2\n255\n" + bytes(
            [255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128]
        )
        image = harness.Image.from_ppm(ppm)
        self.assertEqual((image.width, image.height), (3, 2))
        self.assertEqual(image.pixel(0, 0), (255, 0, 0))
        self.assertEqual(image.pixel(2, 0), (0, 0, 255))
        self.assertEqual(image.pixel(1, 1), (255, 255, 255))
        self.assertEqual(image.pixel(2, 1), (128, 128, 128))
        with self.assertRaises(IndexError):
            image.pixel(3, 0)
        whole = harness.Rect(0, 0, 3, 2)
        self.assertEqual(image.count_pixels(whole, lambda c: c == (0, 0, 0)), 1)
        self.assertEqual(image.mean_colour(harness.Rect(0, 1, 2, 2)), (127.5, 127.5, 127.5))

    def test_colour_tolerance_is_per_channel(self):
        self.assertTrue(harness.colour_is_near((100, 100, 100), (104, 96, 100), 4))
        self.assertFalse(harness.colour_is_near((100, 100, 100), (105, 100, 100), 4))

    def test_screenshot_shows_what_is_on_screen_at_its_coordinates(self):
        folder = harness.Path(harness.SETTINGS.artifacts) / self.id()
        folder.mkdir(parents=True, exist_ok=True)
        pattern = folder / "pattern.png"
        subprocess.run(
            ["convert", "-size", "1280x1024", "xc:rgb(16,32,48)", "-fill", "rgb(200,100,50)"]
            + ["-draw", "rectangle 100,200 109,209", str(pattern)],
            check=True,
            timeout=harness.COMMAND_TIMEOUT,
        )
        with harness.XDisplay() as display:
            # NOTE: display -window root sets the root's background and ends (with status 1).
            display.run("display", "-window", "root", str(pattern), check=False)
            shot = display.screenshot(folder / "shot.png")
        self.assertEqual((shot.width, shot.height), (harness.SCREEN_WIDTH, harness.SCREEN_HEIGHT))
        self.assertEqual(shot.pixel(100, 200), (200, 100, 50))
        self.assertEqual(shot.pixel(109, 209), (200, 100, 50))
        self.assertEqual(shot.pixel(99, 205), (16, 32, 48))
        self.assertEqual(shot.pixel(105, 210), (16, 32, 48))
        self.assertEqual(shot.count_pixels(harness.Rect(90, 190, 120, 220), lambda c: c == (200, 100, 50)), 100)


class BoundedWaitTest(unittest.TestCase):
    def test_wait_until_gives_up_after_its_bound(self):
        started = time.monotonic()
        with self.assertRaises(harness.WaitTimeout):
            harness.wait_until(lambda: False, timeout=0.5, what="nothing")
        self.assertLess(time.monotonic() - started, 5.0)

    def test_waiting_for_a_window_that_never_comes_ends(self):
        with harness.XDisplay() as display:
            with self.assertRaises(harness.WaitTimeout):
                display.wait_for_window("no such window", timeout=1.0)
            # An empty id is refused instead of making xwininfo wait for a click.
            with self.assertRaises(harness.HarnessError):
                display.is_viewable("")

    def test_a_command_that_hangs_is_ended(self):
        with self.assertRaises(harness.WaitTimeout):
            harness.run_command(["sleep", "30"], timeout=0.5)

    def test_each_display_is_private(self):
        with harness.XDisplay() as first, harness.XDisplay() as second:
            self.assertNotEqual(first.name, second.name)
            for display in (first, second):
                self.assertIn("screen #0", display.run("xdpyinfo"))


if __name__ == "__main__":
    unittest.main()
