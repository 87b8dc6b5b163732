"""The ways out of the program: Esc asks first and Yes quits with 1, No goes on; closing the
window (Alt+F4) asks nothing and quits with 0."""

import time
import unittest

from harness.images import Image, Rect
from harness.program_session import EXIT_QUESTION_TEXT, EXIT_QUESTION_TITLE, MAIN_WINDOW_CLASS, ProgramSession
from harness.program_test_case import ProgramTestCase
from harness.waits import EXIT_TIMEOUT
from harness.window_probe import DialogInfo

# How long the program must go on after No; long enough for a quit message to have been taken.
KEEPS_RUNNING_SECONDS = 3.0
# Long enough for the keyboard's repeat to start.
HELD_KEY_SECONDS = 1.0


class QuittingTest(ProgramTestCase):
    def ask_to_quit(self, session: ProgramSession) -> DialogInfo:
        """Presses Esc and checks the question box that it opens."""
        session.press_keys("Escape")
        box = session.wait_for_message_box(EXIT_QUESTION_TITLE)
        shot = session.screenshot("exit-question")
        self.assertEqual(box.text, EXIT_QUESTION_TEXT)
        self.assertEqual([button.label for button in box.buttons], ["Yes", "No"])
        self.assertIsNotNone(box.owner, "the question box has no owner")
        self.assertEqual(box.owner.class_name, MAIN_WINDOW_CLASS)
        self.assertEqual(box.owner.process_id, box.window.process_id)
        self.assertQuestionIcon(shot, box.icon.rect)
        return box

    def assertQuestionIcon(self, shot: Image, area: Rect) -> None:
        # Wine's question mark is a blue disc; its error icon is red, its warning icon yellow,
        # and a box without an icon shows the plain background there.
        blue = shot.count_pixels(area, lambda c: c[2] > c[0] + 40)
        red_or_yellow = shot.count_pixels(area, lambda c: c[0] > c[2] + 40)
        pixels = area.width * area.height
        self.assertGreater(blue, pixels // 4, f"{blue} of {pixels} icon pixels are blue")
        self.assertLess(red_or_yellow, pixels // 20, f"{red_or_yellow} of {pixels} icon pixels are red or yellow")

    def test_escape_yes_quits_with_1(self):
        session = self.start_program()
        box = self.ask_to_quit(session)
        session.click_message_box_button(box, "Yes")
        self.assertEqual(session.wait_for_exit(), 1)

    def test_escape_no_keeps_running(self):
        session = self.start_program()
        box = self.ask_to_quit(session)
        session.click_message_box_button(box, "No")

        time.sleep(KEEPS_RUNNING_SECONDS)
        if not session.program.is_running():
            self.fail(f"the program ended after No, with exit code {session.program.wait(0)}")
        self.assertTrue(session.display.is_viewable(session.main_window))
        self.assertFalse(session.message_box_is_shown(EXIT_QUESTION_TITLE))
        self.assertEqual(session.main_window_info().client_rect, Rect(0, 0, 800, 600))

        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)

    def test_alt_f4_quits_after_a_key_held_during_the_question(self):
        # An arrow key held while the question is open, then No: Alt+F4 still closes the window.
        session = self.start_program()
        box = self.ask_to_quit(session)
        session.hold_key("Right", HELD_KEY_SECONDS)
        self.assertTrue(session.message_box_is_shown(EXIT_QUESTION_TITLE), "the held key closed the question")
        session.click_message_box_button(box, "No")

        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)

    def test_alt_f4_quits_with_0_without_asking(self):
        session = self.start_program()
        session.press_keys("alt+F4")
        deadline = time.monotonic() + EXIT_TIMEOUT
        while session.program.is_running():
            self.assertFalse(session.message_box_is_shown(EXIT_QUESTION_TITLE), "Alt+F4 asked a question")
            self.assertLess(time.monotonic(), deadline, "the program did not end after Alt+F4")
            time.sleep(0.2)
        self.assertEqual(session.wait_for_exit(0), 0)


if __name__ == "__main__":
    unittest.main()
