"""The main window as the running program shows it: title, class, style and client size."""

import unittest

from harness.images import Rect
from harness.program_session import MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE
from harness.program_test_case import ProgramTestCase
from harness.x_display import SCREEN_HEIGHT, SCREEN_WIDTH

# Window styles (winuser.h).
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_THICKFRAME = 0x00040000
WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_CLIENTEDGE = 0x00000200


class MainWindowTest(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.start_program_for_class()
        cls.window = cls.session.main_window_info()

    def test_title_is_the_game_name(self):
        self.assertEqual(self.window.title, MAIN_WINDOW_TITLE)
        self.assertEqual(self.session.display.window_name(self.session.main_window), MAIN_WINDOW_TITLE)

    def test_class_is_the_main_window_class(self):
        self.assertEqual(self.window.class_name, MAIN_WINDOW_CLASS)

    def test_style_is_caption_menu_and_minimize(self):
        style = self.window.style
        for name, bit in (("WS_CAPTION", WS_CAPTION), ("WS_SYSMENU", WS_SYSMENU), ("WS_MINIMIZEBOX", WS_MINIMIZEBOX)):
            with self.subTest(set=name):
                self.assertEqual(style & bit, bit, f"style {style:#010x} lacks {name}")
        for name, bit in (("WS_THICKFRAME", WS_THICKFRAME), ("WS_MAXIMIZEBOX", WS_MAXIMIZEBOX)):
            with self.subTest(clear=name):
                self.assertEqual(style & bit, 0, f"style {style:#010x} has {name}")
        # Besides the three, only what Windows adds: WS_VISIBLE once shown, WS_CLIPSIBLINGS for
        # every top-level window.
        extra = style & ~(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | WS_CLIPSIBLINGS)
        self.assertEqual(extra, 0, f"style {style:#010x} has further bits {extra:#010x}")

    def test_window_is_shown(self):
        self.assertTrue(self.window.visible)
        self.assertEqual(self.window.style & WS_VISIBLE, WS_VISIBLE)
        self.assertTrue(self.session.display.is_viewable(self.session.main_window))

    def test_extended_style_has_both_edges(self):
        wanted = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE
        self.assertEqual(self.window.ex_style & wanted, wanted, f"extended style {self.window.ex_style:#010x}")

    def test_client_area_is_800_by_600(self):
        self.assertEqual(self.window.client_rect, Rect(0, 0, 800, 600))
        left, top = self.window.client_origin
        self.assertGreaterEqual(left, 0)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(left + 800, SCREEN_WIDTH)
        self.assertLessEqual(top + 600, SCREEN_HEIGHT)
        # The client area lies inside the window's outer rectangle.
        outer = self.window.window_rect
        self.assertTrue(outer.left <= left and left + 800 <= outer.right, f"{outer} around x {left}")
        self.assertTrue(outer.top <= top and top + 600 <= outer.bottom, f"{outer} around y {top}")

    def test_start_up_reports_nothing(self):
        # Start-up runs once the window is there; give it a moment to report, if it would.
        self.session.program.wait_until_running_for(3.0)
        self.assertIsNone(self.session.probe.dialog(), "a message box is open")
        self.assertEqual(self.session.program.debugger_output(), [])
        self.assertTrue(self.session.program.is_running())


if __name__ == "__main__":
    unittest.main()
