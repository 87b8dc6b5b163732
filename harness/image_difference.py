"""How far a picture differs from a reference picture of the same size, in three measures:

- the peak signal-to-noise ratio over the three channels, which follows the overall amount of
  change, however it is spread;
- how many pixels differ by more than a tolerance in some channel, which counts changes that
  stand out where they are;
- the worst mean difference over the squares of a grid (patches), which finds changes that
  cover an area or form a line (a crack, a shifted edge), where isolated pixels stay small;

and the limits within which a person looking at the two would not notice the difference: strict
ones (UNNOTICEABLE), pixel by pixel, which the start view's end-to-end test holds, and ones with
a position tolerance (UNNOTICEABLE_WITHIN_A_PIXEL), for the host tools' test of the content from
other camera positions. With a position tolerance a pixel's difference is the least one to any
pixel within that many pixels of it in the other picture, taken both ways, as conformance suites
compare rasterised images: an outline that crosses pixel centres on the other side of its
reference's is the same picture to a person, an outline two pixels off is not.

Python 3 standard library only.
"""

import dataclasses
import math
import re
from typing import Iterator, List, Optional, Tuple

from harness.images import Image
from harness.waits import HarnessError


@dataclasses.dataclass(frozen=True)
class Limits:
    least_psnr: Optional[float]  # decibels; None: not a limit
    pixel_tolerance: int  # levels of one channel
    most_share_beyond: float  # of the pixels
    patch: int  # side of the squares, in pixels
    most_patch_mean: float  # levels
    position_tolerance: int = 0  # pixels either way, in x and in y


# Measured on the start view, the content against the program's picture before the content was
# made from fewer triangles:
# - The same program, run after run: the same picture to the bit.
# - The content made from fewer triangles (48 x 24 torus segments, 8 per quarter circle on the
#   box's edges, one cell on each flat part of the box, the floor's tiles beyond its fade
#   merged): PSNR 50.9 dB; 142 pixels (0.03 %) beyond 8 levels, single pixels on the outlines
#   of the torus and the box, whose facets pass a pixel centre on the other side, and a few in
#   the torus's highlight; the worst 8 x 8 patch 6.5 levels on average, in the highlight on the
#   torus's near side.
# - For comparison, a torus of 32 x 16 segments, whose highlight visibly smears and whose
#   outline shows corners: PSNR 46.6 dB, 809 pixels (0.17 %), worst patch 16.7.
UNNOTICEABLE = Limits(least_psnr=48.0, pixel_tolerance=8, most_share_beyond=0.0005, patch=8, most_patch_mean=10.0)

# The same limits on pixels and patches, each pixel compared with its best match within one
# pixel (and no PSNR, which counts every outline pixel that a shift of under a pixel explains).
# Measured from just outside the glass case, the content against the same shapes finely
# tessellated: the content of 6 670 triangles gave 83 pixels off and a worst patch of 6.8 at
# z = 2.5, 171 and 9.2 at z = 3 (pixel against pixel 445 and 13.8, 502 and 9.5); the even
# tessellation before it (4 974 triangles), whose highlight streaks sideways close up, 5 062 and
# 21.1 at z = 3; a lower edge of the hole two rows off the round one (camera at z = 3.2, the torus
# moved half a unit left and down) a patch of 16.0.
UNNOTICEABLE_WITHIN_A_PIXEL = dataclasses.replace(UNNOTICEABLE, least_psnr=None, position_tolerance=1)


@dataclasses.dataclass(frozen=True)
class Difference:
    psnr: float  # decibels; infinite for equal pictures
    pixels_beyond: int  # pixels whose largest channel difference exceeds the pixel tolerance
    pixel_count: int
    worst_patch_mean: float  # of each pixel's largest channel difference, over one patch
    worst_patch: Tuple[int, int]  # its left and top
    position_tolerance: int = 0  # pixels: how the last three were measured

    @property
    def share_beyond(self) -> float:
        return self.pixels_beyond / self.pixel_count

    def __str__(self) -> str:
        within = f" within {self.position_tolerance} pixel" if self.position_tolerance else ""
        return (
            f"PSNR {self.psnr:.2f} dB, {self.pixels_beyond} of {self.pixel_count} pixels "
            f"({100 * self.share_beyond:.3f} %) beyond the tolerance{within}, worst patch mean "
            f"{self.worst_patch_mean:.2f} at {self.worst_patch}"
        )


def largest_channel_differences(reference: Image, actual: Image) -> bytes:
    """Each pixel's largest difference of one channel, row by row."""
    if (reference.width, reference.height) != (actual.width, actual.height):
        raise HarnessError(
            f"a {actual.width} x {actual.height} picture cannot be compared with a "
            f"{reference.width} x {reference.height} one"
        )
    channels = [abs(a - b) for a, b in zip(reference.rgb, actual.rgb)]
    return bytes(max(channels[i], channels[i + 1], channels[i + 2]) for i in range(0, len(channels), 3))


def _least_difference_near(first: bytes, second: bytes, width: int, height: int, x: int, y: int, reach: int,
                           enough: int) -> int:
    """The least of the largest channel differences between `first`'s pixel (x, y) and `second`'s
    pixels up to `reach` from it in x and in y; once one is `enough` or below, that one."""
    at = 3 * (y * width + x)
    red, green, blue = first[at], first[at + 1], first[at + 2]
    least = 256
    for near_y in range(max(0, y - reach), min(height, y + reach + 1)):
        row = 3 * near_y * width
        for near_x in range(max(0, x - reach), min(width, x + reach + 1)):
            near = row + 3 * near_x
            value = max(abs(red - second[near]), abs(green - second[near + 1]), abs(blue - second[near + 2]))
            if value < least:
                least = value
                if least <= enough:
                    return least
    return least


def _within_reach(reference: Image, actual: Image, x: int, y: int, reach: int, enough: int = 0) -> int:
    """The difference of pixel (x, y) with a position tolerance of `reach`, both ways: the larger of
    the reference's pixel against the actual's near it and the actual's against the reference's.
    Exact where it is above `enough`; otherwise some value not above it (exact with 0)."""
    width, height = reference.width, reference.height
    one_way = _least_difference_near(reference.rgb, actual.rgb, width, height, x, y, reach, enough)
    other_way = _least_difference_near(actual.rgb, reference.rgb, width, height, x, y, reach, max(enough, one_way))
    return max(one_way, other_way)


def _beyond(values: bytes, tolerance: int) -> Iterator[int]:
    """The indices of the values above `tolerance` (0 to 254), found at C speed."""
    return (found.start() for found in re.finditer(b"[" + re.escape(bytes([tolerance + 1])) + b"-\xff]", values))


def channel_differences(reference: Image, actual: Image, position_tolerance: int = 0) -> bytes:
    """Each pixel's largest channel difference, row by row, with a position tolerance of that many
    pixels (0: pixel against pixel)."""
    largest = largest_channel_differences(reference, actual)
    if position_tolerance == 0:
        return largest
    # Against a neighbourhood that holds the pixel itself a difference can only shrink, so only
    # the pixels that differ at all are looked at again.
    tolerant = bytearray(largest)
    width = reference.width
    for index in _beyond(largest, 0):
        tolerant[index] = _within_reach(reference, actual, index % width, index // width, position_tolerance)
    return bytes(tolerant)


def _patch_boxes(width: int, height: int, patch: int) -> Iterator[Tuple[int, int, int, int]]:
    """The patches' left, top, right and bottom, row by row from the top left (those cut by the
    right and lower edges are smaller)."""
    for top in range(0, height, patch):
        for left in range(0, width, patch):
            yield left, top, min(left + patch, width), min(top + patch, height)


def _patch_mean(values: bytes, width: int, box: Tuple[int, int, int, int]) -> float:
    left, top, right, bottom = box
    total = sum(sum(values[y * width + left : y * width + right]) for y in range(top, bottom))
    return total / ((right - left) * (bottom - top))


def measure(reference: Image, actual: Image, limits: Limits = UNNOTICEABLE) -> Difference:
    """The three measures of `actual` against `reference`: pixels count as beyond when a channel
    differs by more than the limits' pixel tolerance, with their position tolerance; patches are
    squares of the limits' size from the top left (those cut by the right and lower edges are
    smaller). The PSNR is pixel against pixel, whatever the limits."""
    pixel_tolerance, patch, reach = limits.pixel_tolerance, limits.patch, limits.position_tolerance
    squares = sum((a - b) * (a - b) for a, b in zip(reference.rgb, actual.rgb))
    mean_square = squares / len(reference.rgb) if reference.rgb else 0.0
    psnr = math.inf if mean_square == 0 else 10.0 * math.log10(255.0 * 255.0 / mean_square)

    largest = largest_channel_differences(reference, actual)
    width, height = reference.width, reference.height
    boxes = list(_patch_boxes(width, height, patch))
    strict_means = [_patch_mean(largest, width, box) for box in boxes]
    if reach == 0:
        beyond = sum(1 for _ in _beyond(largest, pixel_tolerance))
        worst_index = max(range(len(boxes)), key=lambda index: (strict_means[index], -index), default=0)
        worst = strict_means[worst_index] if boxes else 0.0
    else:
        beyond = sum(
            1
            for index in _beyond(largest, pixel_tolerance)
            if _within_reach(reference, actual, index % width, index // width, reach, pixel_tolerance) > pixel_tolerance
        )
        # A patch's tolerant mean is at most its strict one: the patches are taken from the
        # largest strict mean down, until none left can beat the worst tolerant mean found.
        worst, worst_index = 0.0, 0
        for index in sorted(range(len(boxes)), key=lambda index: (-strict_means[index], index)):
            if strict_means[index] <= worst:
                break
            left, top, right, bottom = boxes[index]
            total = 0
            for y in range(top, bottom):
                for x in range(left, right):
                    if largest[y * width + x]:
                        total += _within_reach(reference, actual, x, y, reach)
            mean = total / ((right - left) * (bottom - top))
            if mean > worst or (mean == worst and index < worst_index):
                worst, worst_index = mean, index
    worst_at = boxes[worst_index][:2] if boxes else (0, 0)
    return Difference(psnr, beyond, width * height, worst, worst_at, reach)


# The difference pictures that the tests leave show each level of difference this much brighter.
DIFFERENCE_GAIN = 8


def difference_picture(
    reference: Image, actual: Image, gain: int = DIFFERENCE_GAIN, limits: Limits = UNNOTICEABLE
) -> Image:
    """A grey picture of each pixel's largest channel difference (with the limits' position
    tolerance) times `gain`, for a person to look at."""
    largest = channel_differences(reference, actual, limits.position_tolerance)
    grey = bytes(min(255, value * gain) for value in largest)
    return Image(reference.width, reference.height, bytes(value for g in grey for value in (g, g, g)))


def faults(difference: Difference, limits: Limits = UNNOTICEABLE) -> List[str]:
    """What a person would notice about a picture that differs from its reference so."""
    found = []
    if difference.position_tolerance != limits.position_tolerance:
        raise ValueError(
            f"a difference measured with a position tolerance of {difference.position_tolerance} pixels is judged "
            f"by limits with {limits.position_tolerance}"
        )
    if limits.least_psnr is not None and difference.psnr < limits.least_psnr:
        found.append(f"PSNR {difference.psnr:.2f} dB is below {limits.least_psnr} dB")
    if difference.share_beyond > limits.most_share_beyond:
        within = f" within {limits.position_tolerance} pixel" if limits.position_tolerance else ""
        found.append(
            f"{difference.pixels_beyond} pixels differ by more than {limits.pixel_tolerance} levels{within}, "
            f"more than {100 * limits.most_share_beyond:.2f} % of {difference.pixel_count}"
        )
    if difference.worst_patch_mean > limits.most_patch_mean:
        found.append(
            f"the {limits.patch} x {limits.patch} patch at {difference.worst_patch} differs by "
            f"{difference.worst_patch_mean:.2f} levels on average, more than {limits.most_patch_mean}"
        )
    return found
