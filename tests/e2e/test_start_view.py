"""The start view against a reference: the client area as the program drew it from the camera's
start before its content was made from fewer triangles (reference/start-view.png), compared by
the measures of image_difference, within limits that a person looking at the two would not
notice.

The reference was taken with this harness, under Wine on Xvfb with Mesa's llvmpipe (22.3.6).
When the look changes on purpose, the start-view.png that a run leaves in its artifacts folder
is the new reference.
"""

import unittest
from pathlib import Path
from typing import List

import image_difference
import scene_view
from harness.images import Image
from harness.program_test_case import ProgramTestCase

REFERENCE = Path(__file__).resolve().parent / "reference" / "start-view.png"

# Measured here:
# - The program of the reference against it, run after run: the same picture to the bit.
# - The content made from fewer triangles (48 x 24 torus segments, 8 per quarter circle on the
#   box's edges, one cell on each flat part of the box, the floor's tiles beyond its fade
#   merged): PSNR 50.9 dB; 142 pixels (0.03 %) beyond 8 levels, single pixels on the outlines
#   of the torus and the box, whose facets pass a pixel centre on the other side, and a few in
#   the torus's highlight; the worst 8 x 8 patch 6.5 levels on average, in the highlight on the
#   torus's near side.
# - For comparison, a torus of 32 x 16 segments, whose highlight visibly smears and whose
#   outline shows corners: PSNR 46.6 dB, 809 pixels (0.17 %), worst patch 16.7.
LEAST_PSNR = 48.0
PIXEL_TOLERANCE = 8
MOST_SHARE_BEYOND = 0.0005
PATCH = 8
MOST_PATCH_MEAN = 10.0

# The difference picture left in the artifacts shows each level of difference this much brighter.
DIFFERENCE_GAIN = 8


def measure(reference: Image, actual: Image) -> image_difference.Difference:
    return image_difference.measure(reference, actual, PIXEL_TOLERANCE, PATCH)


def faults(difference: image_difference.Difference) -> List[str]:
    """What a person would notice about a picture that differs from the reference so."""
    found = []
    if difference.psnr < LEAST_PSNR:
        found.append(f"PSNR {difference.psnr:.2f} dB is below {LEAST_PSNR} dB")
    if difference.share_beyond > MOST_SHARE_BEYOND:
        found.append(
            f"{difference.pixels_beyond} pixels differ by more than {PIXEL_TOLERANCE} levels, "
            f"more than {100 * MOST_SHARE_BEYOND:.2f} % of {difference.pixel_count}"
        )
    if difference.worst_patch_mean > MOST_PATCH_MEAN:
        found.append(
            f"the {PATCH} x {PATCH} patch at {difference.worst_patch} differs by {difference.worst_patch_mean:.2f} "
            f"levels on average, more than {MOST_PATCH_MEAN}"
        )
    return found


class StartViewTest(ProgramTestCase):
    def test_matches_the_reference(self):
        session = self.start_program()
        area = session.client_area_on_screen()
        scene_view.wait_for_first_frame(session, area)
        shown = session.screenshot("start").crop(area)
        shown.save(session.artifacts / "start-view.png")
        reference = Image.load(REFERENCE)
        image_difference.difference_picture(reference, shown, DIFFERENCE_GAIN).save(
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
