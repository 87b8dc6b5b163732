"""The compare with a position tolerance (UNNOTICEABLE_WITHIN_A_PIXEL in harness.image_difference),
on small pictures that show its rule and on altered copies of the start view's reference
screenshot: what a pixel's shift explains passes, what a person sees fails."""

import unittest
from pathlib import Path
from typing import Callable

from harness.image_difference import UNNOTICEABLE, UNNOTICEABLE_WITHIN_A_PIXEL, channel_differences, faults, measure
from harness.images import Image

REFERENCE = Path(__file__).resolve().parent / "reference" / "start-view.png"

Change = Callable[[bytearray, Image], None]


def grey(width: int, height: int, level: int) -> bytearray:
    return bytearray([level] * (3 * width * height))


def set_pixel(pixels: bytearray, width: int, x: int, y: int, colour) -> None:
    pixels[3 * (y * width + x) : 3 * (y * width + x) + 3] = bytes(colour)


def pixels_off(reference: bytearray, actual: bytearray, width: int, height: int) -> int:
    """How many pixels the compare within a pixel finds off."""
    first, second = Image(width, height, bytes(reference)), Image(width, height, bytes(actual))
    return measure(first, second, UNNOTICEABLE_WITHIN_A_PIXEL).pixels_beyond


def offset(image: Image, x: int, y: int) -> int:
    return 3 * (y * image.width + x)


def shifted(left: int, top: int, right: int, bottom: int, dx: int, dy: int) -> Change:
    """The pixels of a rectangle taken from dx, dy pixels before them (the picture's border
    repeated), as when what the rectangle shows is drawn that much off."""

    def change(pixels: bytearray, image: Image) -> None:
        source = bytes(pixels)
        for y in range(top, bottom):
            for x in range(left, right):
                near_x = min(max(x - dx, 0), image.width - 1)
                near_y = min(max(y - dy, 0), image.height - 1)
                pixels[offset(image, x, y) : offset(image, x, y) + 3] = source[
                    offset(image, near_x, near_y) : offset(image, near_x, near_y) + 3
                ]

    return change


def smeared(left: int, top: int, right: int, bottom: int, reach: int) -> Change:
    """Each pixel of a rectangle the mean of the row's pixels up to `reach` to either side."""

    def change(pixels: bytearray, image: Image) -> None:
        source = bytes(pixels)
        for y in range(top, bottom):
            for x in range(left, right):
                for channel in range(3):
                    total = sum(source[offset(image, k, y) + channel] for k in range(x - reach, x + reach + 1))
                    pixels[offset(image, x, y) + channel] = total // (2 * reach + 1)

    return change


def showing_behind(left: int, right: int, top: int, rows: int, behind_x: int) -> Change:
    """Rows from left to right in the colour the same row has at behind_x: what shows through
    where a row of facets is missing."""

    def change(pixels: bytearray, image: Image) -> None:
        for y in range(top, top + rows):
            colour = pixels[offset(image, behind_x, y) : offset(image, behind_x, y) + 3]
            for x in range(left, right):
                pixels[offset(image, x, y) : offset(image, x, y) + 3] = colour

    return change


def cracked(pixels: bytearray, image: Image) -> None:
    # A background line of 40 pixels across a light tile in front of the case.
    for x in range(280, 320):
        pixels[offset(image, x, 420) : offset(image, x, 420) + 3] = bytes(3)


class PositionToleranceRuleTest(unittest.TestCase):
    """A pixel is off only when no pixel within one pixel of it in the other picture is within 8
    levels in every channel, taken both ways."""

    def test_a_match_within_one_pixel_counts_and_one_two_away_does_not(self):
        # 5 x 5 grey pictures, each with one white pixel.
        cases = (
            ("the same place", (2, 2), 0),
            ("one pixel across", (3, 3), 0),
            ("two pixels along", (4, 2), 2),
        )
        for name, (x, y), off in cases:
            with self.subTest(name):
                reference, actual = grey(5, 5, 100), grey(5, 5, 100)
                set_pixel(reference, 5, 2, 2, (255, 255, 255))
                set_pixel(actual, 5, x, y, (255, 255, 255))
                self.assertEqual(pixels_off(reference, actual, 5, 5), off)

    def test_every_channel_must_be_within_the_tolerance(self):
        cases = (("8 levels in blue", (100, 100, 108), 0), ("9 levels in blue", (100, 100, 109), 1))
        for name, colour, off in cases:
            with self.subTest(name):
                actual = grey(3, 3, 100)
                set_pixel(actual, 3, 1, 1, colour)
                self.assertEqual(pixels_off(grey(3, 3, 100), actual, 3, 3), off)

    def test_a_line_in_either_picture_alone_is_off(self):
        # A white column in one of two grey pictures: its pixels find no match in the other.
        plain, lined = grey(9, 9, 100), grey(9, 9, 100)
        for y in range(9):
            set_pixel(lined, 9, 4, y, (255, 255, 255))
        for name, reference, actual in (("added", plain, lined), ("missing", lined, plain)):
            with self.subTest(name):
                self.assertEqual(pixels_off(reference, actual, 9, 9), 9)
                differences = channel_differences(Image(9, 9, bytes(reference)), Image(9, 9, bytes(actual)), 1)
                self.assertEqual(list(differences[:9]), [0, 0, 0, 0, 155, 0, 0, 0, 0])

    def test_a_difference_is_judged_by_the_limits_it_was_measured_with(self):
        picture = Image(3, 3, bytes(grey(3, 3, 100)))
        with self.assertRaises(ValueError):
            faults(measure(picture, picture, UNNOTICEABLE_WITHIN_A_PIXEL), UNNOTICEABLE)


class AlteredStartViewTest(unittest.TestCase):
    """Altered copies of the start view: the torus with its highlight, the hole, the glass case
    and the floor's tiles, as the program drew them."""

    @classmethod
    def setUpClass(cls):
        cls.reference = Image.load(REFERENCE)

    def changed(self, change: Change) -> Image:
        pixels = bytearray(self.reference.rgb)
        change(pixels, self.reference)
        return Image(self.reference.width, self.reference.height, bytes(pixels))

    def test_a_shift_of_one_pixel_passes(self):
        cases = (
            ("the whole picture right and down", shifted(0, 0, 800, 600, 1, 1)),
            ("the hole's lower edge a row up", shifted(360, 296, 440, 316, 0, -1)),
        )
        for name, change in cases:
            with self.subTest(name):
                altered = self.changed(change)
                difference = measure(self.reference, altered, UNNOTICEABLE_WITHIN_A_PIXEL)
                self.assertEqual(faults(difference, UNNOTICEABLE_WITHIN_A_PIXEL), [], str(difference))
                # Pixel against pixel the same shift fails: the tolerance is what passes it.
                self.assertNotEqual(faults(measure(self.reference, altered)), [])

    def test_what_a_person_sees_fails(self):
        cases = (
            ("the hole's lower edge two rows up", shifted(360, 296, 440, 316, 0, -2)),
            ("the whole picture two pixels right", shifted(0, 0, 800, 600, 2, 0)),
            ("the highlight smeared sideways", smeared(380, 255, 450, 285, 4)),
            ("a row of facets missing across the tube", showing_behind(330, 470, 334, 2, 318)),
            ("a crack through the floor", cracked),
        )
        for name, change in cases:
            altered = self.changed(change)
            ways = (("as drawn", self.reference, altered), ("the other way", altered, self.reference))
            for way, reference, actual in ways:
                with self.subTest(name, way=way):
                    difference = measure(reference, actual, UNNOTICEABLE_WITHIN_A_PIXEL)
                    self.assertNotEqual(faults(difference, UNNOTICEABLE_WITHIN_A_PIXEL), [], str(difference))


if __name__ == "__main__":
    unittest.main()
