"""How far a picture differs from a reference picture of the same size, in three measures:

- the peak signal-to-noise ratio over the three channels, which follows the overall amount of
  change, however it is spread;
- how many pixels differ by more than a tolerance in some channel, which counts changes that
  stand out where they are;
- the worst mean difference over the squares of a grid (patches), which finds changes that
  cover an area or form a line (a crack, a shifted edge), where isolated pixels stay small;

and the limits within which a person looking at the two would not notice the difference, which
the start view's end-to-end test and the host tools' test of the content from other camera
positions share.

Python 3 standard library only.
"""

import dataclasses
import math
from typing import List, Tuple

from harness.images import Image
from harness.waits import HarnessError


@dataclasses.dataclass(frozen=True)
class Limits:
    least_psnr: float  # decibels
    pixel_tolerance: int  # levels of one channel
    most_share_beyond: float  # of the pixels
    patch: int  # side of the squares, in pixels
    most_patch_mean: float  # levels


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


@dataclasses.dataclass(frozen=True)
class Difference:
    psnr: float  # decibels; infinite for equal pictures
    pixels_beyond: int  # pixels whose largest channel difference exceeds the pixel tolerance
    pixel_count: int
    worst_patch_mean: float  # of each pixel's largest channel difference, over one patch
    worst_patch: Tuple[int, int]  # its left and top

    @property
    def share_beyond(self) -> float:
        return self.pixels_beyond / self.pixel_count

    def __str__(self) -> str:
        return (
            f"PSNR {self.psnr:.2f} dB, {self.pixels_beyond} of {self.pixel_count} pixels "
            f"({100 * self.share_beyond:.3f} %) beyond the tolerance, worst patch mean {self.worst_patch_mean:.2f} "
            f"at {self.worst_patch}"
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


def measure(reference: Image, actual: Image, limits: Limits = UNNOTICEABLE) -> Difference:
    """The three measures of `actual` against `reference`: pixels count as beyond when a channel
    differs by more than the limits' pixel tolerance; patches are squares of the limits' size
    from the top left (those cut by the right and lower edges are smaller)."""
    pixel_tolerance, patch = limits.pixel_tolerance, limits.patch
    squares = sum((a - b) * (a - b) for a, b in zip(reference.rgb, actual.rgb))
    mean_square = squares / len(reference.rgb) if reference.rgb else 0.0
    psnr = math.inf if mean_square == 0 else 10.0 * math.log10(255.0 * 255.0 / mean_square)

    largest = largest_channel_differences(reference, actual)
    beyond = sum(1 for value in largest if value > pixel_tolerance)

    width, height = reference.width, reference.height
    worst, worst_at = 0.0, (0, 0)
    for top in range(0, height, patch):
        bottom = min(top + patch, height)
        for left in range(0, width, patch):
            right = min(left + patch, width)
            total = sum(sum(largest[y * width + left : y * width + right]) for y in range(top, bottom))
            mean = total / ((right - left) * (bottom - top))
            if mean > worst:
                worst, worst_at = mean, (left, top)
    return Difference(psnr, beyond, width * height, worst, worst_at)


# The difference pictures that the tests leave show each level of difference this much brighter.
DIFFERENCE_GAIN = 8


def difference_picture(reference: Image, actual: Image, gain: int = DIFFERENCE_GAIN) -> Image:
    """A grey picture of each pixel's largest channel difference times `gain`, for a person to
    look at."""
    largest = largest_channel_differences(reference, actual)
    grey = bytes(min(255, value * gain) for value in largest)
    return Image(reference.width, reference.height, bytes(value for g in grey for value in (g, g, g)))


def faults(difference: Difference, limits: Limits = UNNOTICEABLE) -> List[str]:
    """What a person would notice about a picture that differs from its reference so."""
    found = []
    if difference.psnr < limits.least_psnr:
        found.append(f"PSNR {difference.psnr:.2f} dB is below {limits.least_psnr} dB")
    if difference.share_beyond > limits.most_share_beyond:
        found.append(
            f"{difference.pixels_beyond} pixels differ by more than {limits.pixel_tolerance} levels, "
            f"more than {100 * limits.most_share_beyond:.2f} % of {difference.pixel_count}"
        )
    if difference.worst_patch_mean > limits.most_patch_mean:
        found.append(
            f"the {limits.patch} x {limits.patch} patch at {difference.worst_patch} differs by "
            f"{difference.worst_patch_mean:.2f} levels on average, more than {limits.most_patch_mean}"
        )
    return found
