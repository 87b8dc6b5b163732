"""How far a picture differs from a reference picture of the same size, in three measures:

- the peak signal-to-noise ratio over the three channels, which follows the overall amount of
  change, however it is spread;
- how many pixels differ by more than a tolerance in some channel, which counts changes that
  stand out where they are;
- the worst mean difference over the squares of a grid (patches), which finds changes that
  cover an area or form a line (a crack, a shifted edge), where isolated pixels stay small.

Python 3 standard library only.
"""

import dataclasses
import math
from typing import Tuple

from harness.images import Image
from harness.waits import HarnessError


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


def measure(reference: Image, actual: Image, pixel_tolerance: int, patch: int) -> Difference:
    """The three measures of `actual` against `reference`: pixels count as beyond when a channel
    differs by more than `pixel_tolerance`; patches are `patch` x `patch` squares from the top
    left (those cut by the right and lower edges are smaller)."""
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


def difference_picture(reference: Image, actual: Image, gain: int) -> Image:
    """A grey picture of each pixel's largest channel difference times `gain`, for a person to
    look at."""
    largest = largest_channel_differences(reference, actual)
    grey = bytes(min(255, value * gain) for value in largest)
    return Image(reference.width, reference.height, bytes(value for g in grey for value in (g, g, g)))
