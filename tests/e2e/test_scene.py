"""The scene as the camera sees it from its start: black where nothing is drawn, the rainbow torus
where the projection puts it, the grey checkerboard floor below, and the pale blue box blended
over what lies behind it. Every probe point is worked out from the content's geometry
(scene_geometry), with a margin to the nearest edge.
"""

import unittest
from typing import Dict, Optional

import scene_geometry as geometry
import scene_view
from harness.images import Colour
from harness.program_test_case import ProgramTestCase
from scene_view import BLACK

# The clear colour is exact; the tolerance only allows for the screenshot's conversion.
BACKGROUND_TOLERANCE = 3

# Where the torus's saturated colours end and its silhouette ends may differ by this much: the
# mesh has flat facets, and pixels are sampled at their centres.
SILHOUETTE_TOLERANCE = 2

# The largest spread of a floor grey (its blue is 0.05 above its red at full brightness).
FLOOR_GREY_SPREAD = 16

# How much the box raises blue over red at least, where it lies over the floor.
BOX_TINT = 10

# How closely the floor's checkerboard contrast shows through the box, per channel.
BLEND_TOLERANCE = 5

RED, GREEN, BLUE = 0, 1, 2
CHANNEL_NAMES = ("red", "green", "blue")


def midpoint(first: float, second: float) -> int:
    """The pixel halfway between two edges on screen."""
    return int((first + second) / 2)


class SceneTest(ProgramTestCase):
    # Variables for the program alone: the same tests then run on another OpenGL context.
    ENVIRONMENT: Optional[Dict[str, str]] = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.start_program_for_class(environment=cls.ENVIRONMENT)
        cls.view = scene_view.wait_for_first_frame(cls.session, cls.session.client_area_on_screen(), "scene")

    def colour_at(self, x: int, y: int) -> Colour:
        return self.view.pixel(x, y)

    def assertFaintBoxBlue(self, colour, where: str) -> None:
        """The box's pale blue at its alpha over black: every channel at most alpha of full, the
        blue at least alpha of the ambient share of the box's blue, red the smallest channel."""
        red, green, blue = colour
        most = round(scene_view.BOX_ALPHA * 255) + BACKGROUND_TOLERANCE
        least_blue = scene_view.BOX_ALPHA * scene_view.BOX_AMBIENT * scene_view.BOX_COLOUR[BLUE] * 255 - 3
        self.assertLessEqual(max(colour), most, f"{where}: {colour} is brighter than the box's alpha over black")
        self.assertGreaterEqual(blue, least_blue, f"{where}: {colour} has less blue than the box's alpha gives")
        self.assertGreaterEqual(blue - red, 15, f"{where}: {colour} is not blue")
        self.assertGreaterEqual(green - red, 10, f"{where}: {colour} is not a pale blue")

    def test_background_is_black(self):
        # The top corners, the top middle (above the box), and just above the floor's far edge at
        # the sides, where the rays pass over the floor.
        far_edge_row = geometry.floor_row(-geometry.FLOOR_HALF_SIZE)
        points = [(4, 4), (795, 4), (400, 120), (100, far_edge_row - 3), (700, far_edge_row - 3)]
        for x, y in points:
            with self.subTest(point=(x, y)):
                self.assertPixelNear(self.colour_at(x, y), BLACK, BACKGROUND_TOLERANCE, f"({x}, {y})")

    def test_torus_hues_follow_the_ring(self):
        # The middle of the tube at three places around the ring: the hue runs with the angle
        # around it (red on +x, yellow-green towards the camera); the surface seen there lies a
        # little nearer the camera, towards +z, which turns the cyan at -x towards green.
        cases = [(0, RED), (90, GREEN), (180, GREEN)]
        for degrees, largest in cases:
            x, y = geometry.pixel(geometry.torus_ring_point(degrees))
            colour = self.colour_at(x, y)
            with self.subTest(ring_degrees=degrees, point=(x, y), colour=colour):
                self.assertGreaterEqual(scene_view.spread(colour), scene_view.TORUS_SPREAD, "not saturated")
                self.assertEqual(
                    CHANNEL_NAMES[colour.index(max(colour))], CHANNEL_NAMES[largest], "wrong largest channel"
                )

    def test_torus_colours_fill_its_silhouette(self):
        # The saturated colours lie within the torus's silhouette and reach its left and top
        # edges; its right and lower parts lie in shade, which takes some of their colour.
        left, top, right, bottom = geometry.torus_screen_bounds()
        seen = self.view.extent(scene_view.is_torus_colour)
        self.assertIsNotNone(seen, "no saturated colour anywhere")
        self.assertLessEqual(abs(seen.left - left), SILHOUETTE_TOLERANCE, f"left edge {seen} of {left:.1f}")
        self.assertLessEqual(abs(seen.top - top), SILHOUETTE_TOLERANCE, f"top edge {seen} of {top:.1f}")
        self.assertLessEqual(seen.right, right + SILHOUETTE_TOLERANCE, f"{seen} beyond {right:.1f}")
        self.assertLessEqual(seen.bottom, bottom + SILHOUETTE_TOLERANCE, f"{seen} beyond {bottom:.1f}")
        self.assertGreaterEqual(seen.width, 0.85 * (right - left), f"{seen} within {left:.1f} to {right:.1f}")
        self.assertGreaterEqual(
            seen.bottom - seen.top, 0.8 * (bottom - top), f"{seen} within {top:.1f} to {bottom:.1f}"
        )

    def test_floor_shows_two_greys(self):
        # The middles of the two tiles on either side of x = 0, 7 to 8 in front of the origin, in
        # the lower part of the picture: the same distance from the floor's middle and the same
        # depth, so the same fade and light; only their colours differ.
        first = self.colour_at(*geometry.pixel((-0.5, geometry.FLOOR_Y, 7.5)))
        second = self.colour_at(*geometry.pixel((0.5, geometry.FLOOR_Y, 7.5)))
        for colour in (first, second):
            with self.subTest(colour=colour):
                self.assertLessEqual(scene_view.spread(colour), FLOOR_GREY_SPREAD, "not grey")
                self.assertGreaterEqual(min(colour), 30, "too dark for a lit floor")

        lighter, darker = sorted((first, second), key=sum, reverse=True)
        self.assertGreaterEqual(sum(lighter) - sum(darker), 60, f"{first} and {second} are one grey")
        for channel in (RED, GREEN, BLUE):
            expected = scene_view.FLOOR_SECOND_COLOUR[channel] / scene_view.FLOOR_FIRST_COLOUR[channel]
            with self.subTest(channel=CHANNEL_NAMES[channel], lighter=lighter, darker=darker):
                self.assertAlmostEqual(darker[channel] / lighter[channel], expected, delta=0.05)

    def test_box_over_black_is_faint_blue(self):
        # Inside the box's silhouette, outside the torus's, above the floor's far edge: halfway
        # between the two silhouettes on a row through the box's upper half, on both sides, and
        # in the middle column between the box's top and the torus's.
        row = geometry.pixel((0.0, 0.25, 1.0))[1]
        box = geometry.row_extent(geometry.shows_box, row + 0.5)
        torus = geometry.row_extent(geometry.shows_torus, row + 0.5)
        box_top = geometry.column_extent(geometry.shows_box, 400.5)[0]
        torus_top = geometry.column_extent(geometry.shows_torus, 400.5)[0]
        points = [
            (midpoint(box[0], torus[0]), row),
            (midpoint(torus[1], box[1]), row),
            (400, midpoint(box_top, torus_top)),
        ]
        for x, y in points:
            colour = self.colour_at(x, y)
            with self.subTest(point=(x, y), colour=colour):
                self.assertFaintBoxBlue(colour, f"({x}, {y})")

    def test_box_over_the_floor_blends(self):
        # The floor row that passes below the torus through the box (tiles from z = -1 to 0, seen
        # from 10 to 11 away), and on it the two tiles that the box's silhouette cuts on its left
        # and right: each probed halfway between a tile edge and the silhouette, inside and out.
        row = geometry.floor_row(-0.5)
        box_left, box_right = geometry.row_extent(geometry.shows_box, row + 0.5)
        edge = {k: geometry.project((k, geometry.FLOOR_Y, -0.5))[0] for k in (-2, -1, 1, 2)}
        tiles = [
            ("left", (midpoint(box_left, edge[-1]), row), (midpoint(edge[-2], box_left), row)),
            ("right", (midpoint(edge[1], box_right), row), (midpoint(box_right, edge[2]), row)),
        ]
        seen = {}
        for name, inside, outside in tiles:
            through, plain = self.colour_at(*inside), self.colour_at(*outside)
            seen[name] = (through, plain)
            with self.subTest(tile=name, inside=inside, through=through, outside=outside, plain=plain):
                self.assertGreaterEqual(
                    (through[BLUE] - through[RED]) - (plain[BLUE] - plain[RED]), BOX_TINT, "not tinted blue"
                )

        # The two tiles differ in grey; through the box their difference keeps the share that the
        # box lets through (one minus its alpha), and what the box adds is its faint blue, the
        # same on both.
        (through_left, plain_left), (through_right, plain_right) = seen["left"], seen["right"]
        self.assertGreaterEqual(abs(sum(plain_left) - sum(plain_right)), 60, "the two tiles are one grey")
        let_through = 1.0 - scene_view.BOX_ALPHA
        for channel in (RED, GREEN, BLUE):
            with self.subTest(channel=CHANNEL_NAMES[channel], left=seen["left"], right=seen["right"]):
                expected = let_through * (plain_left[channel] - plain_right[channel])
                self.assertAlmostEqual(through_left[channel] - through_right[channel], expected, delta=BLEND_TOLERANCE)
        for name, (through, plain) in seen.items():
            added = tuple(round(t - let_through * p) for t, p in zip(through, plain))
            with self.subTest(tile=name, added=added):
                self.assertFaintBoxBlue(added, f"what the box adds over the {name} tile")


if __name__ == "__main__":
    unittest.main()
