"""The ways out of the program: Esc asks first and Yes quits with 1, No goes on; closing the
window (Alt+F4) asks nothing and quits with 0."""

import time
import unittest

import harness

# How long the program must go on after No; long enough for a quit message to have been taken.
KEEPS_RUNNING_SECONDS = 3.0


class QuittingTest(harness.ProgramTestCase):
    def ask_to_quit(self, session: harness.ProgramSession) -> harness.DialogInfo:
        """Presses Esc and checks the question box that it opens."""
        session.press_keys("Escape")
        box = session.wait_for_message_box(harness.EXIT_QUESTION_TITLE)
        session.screenshot("exit-question")
        self.assertEqual(box.text, harness.EXIT_QUESTION_TEXT)
        self.assertEqual([button.label for button in box.buttons], ["Yes", "No"])
        self.assertTrue(any(c.class_name == "Static" and c.id == 1088 for c in box.controls), "no icon")
        self.assertIsNotNone(box.owner, "the question box has no owner")
        self.assertEqual(box.owner.class_name, harness.MAIN_WINDOW_CLASS)
        self.assertEqual(box.owner.process_id, box.window.process_id)
        return box

    def test_escape_answered_yes_ends_the_program_with_exit_code_1(self):
        session = self.start_program()
        self.ask_to_quit(session)
        session.click_message_box_button(harness.EXIT_QUESTION_TITLE, "Yes")
        self.assertEqual(session.wait_for_exit(), 1)

    def test_escape_answered_no_keeps_the_program_running_until_alt_f4_ends_it_with_0(self):
        session = self.start_program()
        self.ask_to_quit(session)
        session.click_message_box_button(harness.EXIT_QUESTION_TITLE, "No")

        time.sleep(KEEPS_RUNNING_SECONDS)
        if not session.program.is_running():
            self.fail(f"the program ended after No, with exit code {session.program.wait(0)}")
        self.assertTrue(session.display.is_viewable(session.main_window))
        self.assertFalse(session.message_box_is_shown(harness.EXIT_QUESTION_TITLE))
        self.assertEqual(session.main_window_info().client_rect, harness.Rect(0, 0, 800, 600))

        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)

    def test_alt_f4_ends_the_program_with_exit_code_0_without_asking(self):
        session = self.start_program()
        session.press_keys("alt+F4")
        deadline = time.monotonic() + harness.EXIT_TIMEOUT
        while session.program.is_running():
            self.assertFalse(session.message_box_is_shown(harness.EXIT_QUESTION_TITLE), "Alt+F4 asked a question")
            self.assertLess(time.monotonic(), deadline, "the program did not end after Alt+F4")
            time.sleep(0.2)
        self.assertEqual(session.wait_for_exit(0), 0)


if __name__ == "__main__":
    unittest.main()
