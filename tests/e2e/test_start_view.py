"""The start view against a reference: the client area as the program drew it from the camera's
start before its content was made from fewer triangles (reference/start-view.png), compared by
the measures of harness.image_difference, within the limits that a person looking at the two
would not notice (UNNOTICEABLE there, with the figures they come from).

The reference was taken with this harness, under Wine on Xvfb with Mesa's llvmpipe (22.3.6).
When the look changes on purpose, the start-view.png that a run leaves in its artifacts folder
is the new reference.
"""

import unittest
from pathlib import Path

import scene_view
from harness.image_difference import DIFFERENCE_GAIN, difference_picture, faults, measure
from harness.images import Image
from harness.program_test_case import ProgramTestCase

REFERENCE = Path(__file__).resolve().parent / "reference" / "start-view.png"


class StartViewTest(ProgramTestCase):
    def test_matches_the_reference(self):
        session = self.start_program()
        area = session.client_area_on_screen()
        scene_view.wait_for_first_frame(session, area)
        shown = session.screenshot("start").crop(area)
        shown.save(session.artifacts / "start-view.png")
        reference = Image.load(REFERENCE)
        difference_picture(reference, shown, DIFFERENCE_GAIN).save(
            session.artifacts / "difference.png"
        )

        difference = measure(reference, shown)
        self.assertEqual(faults(difference), [], f"{difference}; see {session.artifacts}")


class StartViewLimitsTest(unittest.TestCase):
    """The limits on pictures made from the reference: what the content's facets do passes, what
    a fault would do does not."""

    @classmethod
    def setUpClass(cls):
        cls.reference = Image.load(REFERENCE)

    def changed(self, change) -> Image:
        """The reference with change(pixels, offset of (x, y)) applied to a copy of its bytes."""
        pixels = bytearray(self.reference.rgb)
        change(pixels, lambda x, y: 3 * (y * self.reference.width + x))
        return Image(self.reference.width, self.reference.height, bytes(pixels))

    def test_the_reference_matches_itself(self):
        difference = measure(self.reference, self.reference)
        self.assertEqual(difference.pixels_beyond, 0)
        self.assertEqual(difference.worst_patch_mean, 0)
        self.assertEqual(faults(difference), [])

    def test_single_outline_pixels_pass(self):
        # As many pixels as the facets turn, 16 apart, each by 150 levels in one channel.
        def turn(pixels, offset):
            for n in range(40):
                at = offset(16 * (n % 20), 250 + 100 * (n // 20))
                pixels[at + 1] = (pixels[at + 1] + 150) % 256

        self.assertEqual(faults(measure(self.reference, self.changed(turn))), [])

    def test_a_crack_through_the_floor_fails(self):
        # A background line of 40 pixels across a light tile in front of the box.
        def crack(pixels, offset):
            for x in range(280, 320):
                at = offset(x, 420)
                pixels[at : at + 3] = bytes(3)

        self.assertNotEqual(faults(measure(self.reference, self.changed(crack))), [])

    def test_a_tile_in_the_wrong_grey_fails(self):
        def lighten(pixels, offset):
            for y in range(500, 520):
                for x in range(100, 120):
                    at = offset(x, y)
                    pixels[at : at + 3] = bytes(min(255, value + 30) for value in pixels[at : at + 3])

        self.assertNotEqual(faults(measure(self.reference, self.changed(lighten))), [])

    def test_a_slightly_darker_torus_fails(self):
        # 7 levels darker, within the pixel tolerance, over the torus's box.
        def darken(pixels, offset):
            for y in range(255, 355):
                for x in range(300, 500):
                    at = offset(x, y)
                    pixels[at : at + 3] = bytes(max(0, value - 7) for value in pixels[at : at + 3])

        self.assertNotEqual(faults(measure(self.reference, self.changed(darken))), [])


if __name__ == "__main__":
    unittest.main()
