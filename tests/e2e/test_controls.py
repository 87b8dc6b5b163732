"""The keys as the scene shows them: the right arrow moves the torus to the right and nothing else;
A and D move the camera sideways, so that the whole scene shifts the other way; W moves the
camera forward, so that the torus grows.

The frame rate is not fixed, so distances are checked for their direction and rough size only.
Sideways speeds are per second: the distance is the speed times the time the key was down, which
the program sees only roughly as long as the test held it. W moves the camera a fixed 0.3 per
frame, at a hundred frames a second or (with little to draw) many more: it is tapped, not held.

Keys count only while the program's window is in front: typed into Wine's Notepad beside it,
they move nothing.
"""

import time
import unittest
from typing import Dict, Optional, Tuple

import scene_geometry as geometry
import scene_view
from harness.images import Rect, colour_is_near
from harness.program_session import ProgramSession
from harness.program_test_case import ProgramTestCase

HOLD_SECONDS = 0.5

# The distance a held key covers, as a share of its speed times the time it was held: at least
# LEAST_SHARE of that for the time the test slept with it down, and at most MOST_SHARE of that
# for the whole time that pressing, holding and letting go took.
LEAST_SHARE = 0.4
MOST_SHARE = 2.5

# Landmarks that must not move may move this much (pixels); landmarks that move together must
# give the same distance within this much (units).
STILL_TOLERANCE = 1
TOGETHER_TOLERANCE = 0.1

# W taps until the torus has grown by a tenth (a few frames' steps), at most this many times:
# a tap is down for a frame or two, or none at all when both events reach the program between
# two frames.
FORWARD_GROWTH = 1.1
MOST_TAPS = 15
SETTLE_SECONDS = 0.2

# The camera moves along its viewing axis: the torus's middle stays where it is on screen, within
# this much, as it grows (its shaded right part keeps less colour than its left).
CENTRE_TOLERANCE = 8

# Another program in front: Wine's Notepad, placed right of the main window so that the picture
# stays in view. While it is in front the picture stays as it was, pixel for pixel within this
# much per channel.
NOTEPAD = "C:\\windows\\system32\\notepad.exe"
NOTEPAD_TITLE = "Untitled - Notepad"
NOTEPAD_CLASS = "Notepad"
BESIDE_GAP = 10
UNCHANGED_TOLERANCE = 2

# The row through the box's upper half, where only the box is drawn left of the torus; the row
# showing the floor 3 units before its far edge, whose left end lies well inside the picture.
BOX_ROW = geometry.pixel((0.0, 0.25, 1.0))[1]
FLOOR_END_ROW = geometry.floor_row(-geometry.FLOOR_HALF_SIZE + 3.0)
FLOOR_FAR_EDGE_ROW = geometry.floor_row(-geometry.FLOOR_HALF_SIZE)


def landmarks(view: scene_view.ClientView) -> Dict[str, Optional[float]]:
    """Where the torus's left edge, the box's left edge and the floor's left end are on screen,
    and the torus's top."""
    torus = view.extent(scene_view.is_torus_colour)
    return {
        "torus": torus.left if torus else None,
        "torus top": torus.top if torus else None,
        "box": view.first_along_row(BOX_ROW, range(view.width), scene_view.is_lit),
        "floor": view.first_along_row(FLOOR_END_ROW, range(view.width), scene_view.is_lit),
    }


def shift_when_the_camera_moves(camera_x: float) -> Dict[str, float]:
    """How far (pixels) each landmark moves on screen when the camera moves `camera_x` units
    sideways, or the torus moves -`camera_x`, from the geometry."""
    moved = (geometry.CAMERA_START[0] + camera_x, geometry.CAMERA_START[1], geometry.CAMERA_START[2])
    box_row = BOX_ROW + 0.5
    return {
        "torus": geometry.torus_screen_bounds(moved)[0] - geometry.torus_screen_bounds()[0],
        "box": geometry.row_extent(geometry.shows_box, box_row, moved)[0]
        - geometry.row_extent(geometry.shows_box, box_row)[0],
        "floor": -camera_x * geometry.pixels_per_unit(geometry.floor_depth(FLOOR_END_ROW + 0.5)),
    }


class ControlsTest(ProgramTestCase):
    def start_scene(self):
        session = self.start_program()
        area = session.client_area_on_screen()
        return session, area, scene_view.wait_for_first_frame(session, area, "start")

    def hold(self, session: ProgramSession, key: str, area: Rect) -> Tuple[float, scene_view.ClientView]:
        """Holds `key` for HOLD_SECONDS and returns how long that took in all, and the client area
        once the scene has settled."""
        started = time.monotonic()
        session.hold_key(key, HOLD_SECONDS)
        took = time.monotonic() - started
        time.sleep(SETTLE_SECONDS)
        return took, scene_view.look(session, f"after-{key.lower()}", area)

    def tap(self, session: ProgramSession, key: str, area: Rect, tap: int) -> scene_view.ClientView:
        """Taps `key` once, as quickly as it goes down and up, and returns the client area once the
        scene has settled."""
        session.display.focus(session.main_window)
        session.display.run("xdotool", "keydown", key, "keyup", key)
        time.sleep(SETTLE_SECONDS)
        return scene_view.look(session, f"after-{key}-{tap}", area)

    def assertDistance(self, units: float, speed: float, took: float, what: str) -> None:
        least, most = LEAST_SHARE * speed * HOLD_SECONDS, MOST_SHARE * speed * took
        self.assertGreaterEqual(units, least, f"{what} moved {units:.2f} units, less than {least:.2f}")
        self.assertLessEqual(units, most, f"{what} moved {units:.2f} units, more than {most:.2f}")

    def test_right_arrow_moves_only_the_torus(self):
        session, area, before = self.start_scene()
        took, after = self.hold(session, "Right", area)

        start, end = landmarks(before), landmarks(after)
        self.assertNotIn(None, end.values(), f"a landmark has gone: {end}")
        units = (end["torus"] - start["torus"]) / shift_when_the_camera_moves(-1.0)["torus"]
        self.assertDistance(units, geometry.TORUS_SPEED, took, "the torus")
        self.assertLessEqual(abs(end["torus top"] - start["torus top"]), STILL_TOLERANCE, f"{start} -> {end}")
        for name in ("box", "floor"):
            with self.subTest(landmark=name):
                self.assertLessEqual(abs(end[name] - start[name]), STILL_TOLERANCE, f"{start} -> {end}")
        # The floor's tiles below, away from the torus, keep their colours.
        for x, z in ((-0.5, 7.5), (0.5, 7.5), (-3.5, 3.5)):
            x_pixel, y_pixel = geometry.pixel((x, geometry.FLOOR_Y, z))
            with self.subTest(floor=(x_pixel, y_pixel)):
                self.assertPixelNear(after.pixel(x_pixel, y_pixel), before.pixel(x_pixel, y_pixel), 2)

    def test_a_and_d_move_the_camera_sideways(self):
        # (key, the direction in x the camera moves)
        for key, direction in (("d", 1.0), ("a", -1.0)):
            with self.subTest(key=key):
                session, area, before = self.start_scene()
                took, after = self.hold(session, key, area)

                start, end = landmarks(before), landmarks(after)
                self.assertNotIn(None, end.values(), f"a landmark has gone: {end}")
                per_unit = shift_when_the_camera_moves(direction)
                # Each landmark shifts against the camera, by as much as its depth gives for one
                # and the same distance the camera moved.
                units = {name: (end[name] - start[name]) / per_unit[name] for name in per_unit}
                self.assertDistance(units["torus"], geometry.CAMERA_SIDEWAYS_SPEED, took, "the camera")
                for name in ("box", "floor"):
                    self.assertAlmostEqual(
                        units[name], units["torus"], delta=TOGETHER_TOLERANCE, msg=f"{name}: {start} -> {end}"
                    )
                self.assertLessEqual(abs(end["torus top"] - start["torus top"]), STILL_TOLERANCE, f"{start} -> {end}")
                # The next case starts the program afresh; this one need not go on beside it.
                session.__exit__(None, None, None)

    def test_w_moves_the_camera_forward(self):
        session, area, before = self.start_scene()
        start = before.extent(scene_view.is_torus_colour)
        seen = [start]
        for tap in range(1, MOST_TAPS + 1):
            view = self.tap(session, "w", area, tap)
            now = view.extent(scene_view.is_torus_colour)
            seen.append(now)
            if now is None or self.fills_the_picture(now, view) or now.width >= FORWARD_GROWTH * start.width:
                break
        self.assertCameraCameForward(before, view, seen)

    def assertCameraCameForward(self, before: scene_view.ClientView, view: scene_view.ClientView, seen) -> None:
        """`seen` holds the torus's extent at the start and after each tap, the last in `view`."""
        start, now = seen[0], seen[-1]
        widths = [extent.width if extent else None for extent in seen]
        if now is None:
            # The camera went past the torus (the box's faces are culled when seen from inside):
            # the floor's far edge, seen from nearer, lies lower in the picture. The picture's
            # lower edge looks 30 degrees down, at the floor 1.7 ahead: from less than that before
            # the floor's far edge, or beyond it, nothing at all is in view.
            column = 200
            edge_before = before.first_along_column(column, range(before.height), scene_view.is_lit)
            edge_now = view.first_along_column(column, range(view.height), scene_view.is_lit)
            self.assertLessEqual(abs(edge_before - FLOOR_FAR_EDGE_ROW), 1, "the floor's far edge at the start")
            if edge_now is None:
                self.assertIsNone(view.extent(scene_view.is_lit), f"the torus has gone, widths {widths}")
            else:
                self.assertGreater(edge_now, edge_before + 5, f"the torus has gone, widths {widths}")
        elif self.fills_the_picture(now, view):
            self.assertGreater(now.count, 2 * start.count, f"the torus reaches the border, widths {widths}")
        else:
            self.assertGreaterEqual(now.width, FORWARD_GROWTH * start.width, f"widths after each tap: {widths}")
            self.assertEqual(widths, sorted(widths), f"the torus shrank: widths {widths}")
            self.assertLessEqual(abs(now.centre_x - start.centre_x), CENTRE_TOLERANCE, f"{start} -> {now}")
            self.assertLess(now.top, start.top, f"{start} -> {now}")
            self.assertGreater(now.bottom, start.bottom, f"{start} -> {now}")

    def test_keys_count_only_while_in_front(self):
        session, area, before = self.start_scene()
        _, notepad = session.start_beside(NOTEPAD, NOTEPAD_TITLE)
        session.display.move_window(notepad, session.display.window_geometry(session.main_window).right + BESIDE_GAP, 0)
        self.assertEqual(session.foreground_class(), NOTEPAD_CLASS, "Notepad is not in front")

        for key in ("Left", "s"):
            session.display.hold_key(notepad, key, HOLD_SECONDS)
        time.sleep(SETTLE_SECONDS)
        unmoved = scene_view.look(session, "notepad-in-front", area)
        self.assertEqual(session.foreground_class(), NOTEPAD_CLASS, "Notepad did not stay in front")
        changed = sum(
            1
            for y in range(area.height)
            for x in range(area.width)
            if not colour_is_near(unmoved.pixel(x, y), before.pixel(x, y), UNCHANGED_TOLERANCE)
        )
        self.assertEqual(changed, 0, f"{changed} of {area.width * area.height} pixels changed")

        # The same keys, with the program in front again.
        session.bring_to_front()
        took, moved = self.hold(session, "Left", area)
        start, end = landmarks(unmoved), landmarks(moved)
        self.assertNotIn(None, end.values(), f"a landmark has gone: {end}")
        units = (start["torus"] - end["torus"]) / shift_when_the_camera_moves(-1.0)["torus"]
        self.assertDistance(units, geometry.TORUS_SPEED, took, "the torus")
        # Only the torus moved (it passes the box's left edge, which then no longer shows).
        for name in ("torus top", "floor"):
            with self.subTest(landmark=name):
                self.assertLessEqual(abs(end[name] - start[name]), STILL_TOLERANCE, f"{start} -> {end}")

        # S moves the camera back, so that the torus shrinks.
        width = end_width = moved.extent(scene_view.is_torus_colour).width
        for tap in range(1, MOST_TAPS + 1):
            torus = self.tap(session, "s", area, tap).extent(scene_view.is_torus_colour)
            end_width = torus.width if torus else 0
            if end_width < width:
                break
        self.assertLess(end_width, width, f"S did not move the camera back in {MOST_TAPS} taps")

    @staticmethod
    def fills_the_picture(extent: scene_view.Extent, view: scene_view.ClientView) -> bool:
        return extent.left == 0 or extent.top == 0 or extent.right == view.width - 1 or extent.bottom == view.height - 1


if __name__ == "__main__":
    unittest.main()
