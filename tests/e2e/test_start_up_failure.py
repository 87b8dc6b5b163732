"""A failed graphics start-up: with data/floor.mesh missing the program reports it on the debugger
output and in a plain message box, opens its window all the same and draws nothing in it (it shows its class background), and
closing the window ends it with exit code 0."""

import time
import unittest

import scene_view
from harness.debugger_output import DebugString
from harness.images import Image, Rect
from harness.program_session import UNTITLED_MESSAGE_BOX_TITLE, ProgramSession, copy_program_data
from harness.program_test_case import ProgramTestCase
from harness.waits import wait_until
from harness.window_probe import DialogInfo

MISSING_FLOOR_REPORT = 'The mesh file "data/floor.mesh" couldn\'t be opened for reading'

# How long the program runs its (empty) frames before the window is looked at again.
RUNNING_SECONDS = 2.0


class MissingFloorMeshTest(ProgramTestCase):
    def start_without_the_floor_mesh(self) -> ProgramSession:
        work = self.temporary_folder()
        (copy_program_data(work) / "floor.mesh").unlink()
        return self.start_program(work)

    def test_the_report_is_a_plain_box(self):
        session = self.start_without_the_floor_mesh()
        box = session.wait_for_message_box(UNTITLED_MESSAGE_BOX_TITLE)
        self.assertEqual(session.program.debugger_output(), [DebugString(MISSING_FLOOR_REPORT, True)])
        self.assertEqual(box.text, MISSING_FLOOR_REPORT)
        self.assertEqual([button.label for button in box.buttons], ["OK"])
        self.assertIsNone(box.owner, "the report's box has an owner")
        self.assertNoIcon(self.painted_box(session, box), box.icon.rect)

    def test_the_window_stays_until_closed_with_0(self):
        session = self.start_without_the_floor_mesh()
        session.answer_message_box(UNTITLED_MESSAGE_BOX_TITLE, "OK")
        time.sleep(RUNNING_SECONDS)
        self.assertTrue(session.program.is_running(), "the program ended after the report")
        self.assertIsNone(session.probe.dialog(), "a second message box opened")
        self.assertTrue(session.display.is_viewable(session.main_window))
        self.assertEqual(session.main_window_info().client_rect, Rect(0, 0, 800, 600))

        session.press_keys("alt+F4")
        self.assertEqual(session.wait_for_exit(), 0)
        # Shutting down again at the end reports nothing more.
        self.assertEqual(session.program.debugger_output(), [DebugString(MISSING_FLOOR_REPORT, True)])

    def test_nothing_is_drawn_in_the_window(self):
        # With no context no frame reaches the window, so it shows its class brush, the system's
        # desktop colour (COLOR_BACKGROUND + 1): black on a default Windows 10 or 11, the
        # prefix's own colour under Wine.
        session = self.start_without_the_floor_mesh()
        session.answer_message_box(UNTITLED_MESSAGE_BOX_TITLE, "OK")
        background = self.desktop_colour(session)
        self.assertIsNotNone(background, "the desktop colour could not be read")
        area = session.client_area_on_screen()
        for look in range(2):
            time.sleep(RUNNING_SECONDS)
            view = scene_view.look(session, f"after-report-{look}", area)
            colours = view.colour_counts()
            other = sum(count for colour, count in colours.items() if colour != background)
            with self.subTest(look=look):
                self.assertEqual(
                    other,
                    0,
                    f"{other} of {area.width * area.height} pixels are not the desktop colour {background}; "
                    f"most common colours {colours.most_common(3)}",
                )

    @staticmethod
    def painted_box(session: ProgramSession, box: DialogInfo) -> Image:
        """A screenshot once the box has been painted: its face shows at its client area's corner,
        and it looks the same in two screenshots in a row."""
        left, top = box.window.client_origin
        shots = iter(range(1_000_000))
        last = {"pixels": None}

        def painted():
            shot = session.screenshot(f"report-{next(shots)}")
            face = shot.pixel(left + 2, top + 2)
            pixels = [colour for _, _, colour in shot.pixels(box.window.window_rect)]
            same, last["pixels"] = pixels == last["pixels"], pixels
            return shot if same and min(face) >= 200 and scene_view.spread(face) <= 8 else None

        return wait_until(painted, timeout=20.0, what="the report's box to be painted", interval=0.3)

    def assertNoIcon(self, shot: Image, area: Rect) -> None:
        # Wine's icons are a blue disc (question, information), a red one (error) and a yellow
        # triangle (warning); without one, the box's grey background and its black text, which
        # starts there, show in that place.
        coloured = shot.count_pixels(area, lambda colour: scene_view.spread(colour) > 40)
        self.assertEqual(coloured, 0, f"{coloured} coloured pixels of an icon at {area}")

    @staticmethod
    def desktop_colour(session: ProgramSession):
        """The system colour COLOR_BACKGROUND as Wine's registry holds it, as (r, g, b), or None."""
        answer = session.wine.run("reg", "query", r"HKCU\Control Panel\Colors", "/v", "Background")
        if answer.returncode != 0:
            return None
        try:
            return tuple(int(part) for part in answer.stdout.split()[-3:])
        except ValueError:
            return None


if __name__ == "__main__":
    unittest.main()
