"""Rectangles, colours and RGB pictures, with the pixel probes that the tests look through."""

import dataclasses
import re
import subprocess
from pathlib import Path
from typing import Callable, Dict, Tuple

from .waits import COMMAND_TIMEOUT, HarnessError

Colour = Tuple[int, int, int]


@dataclasses.dataclass(frozen=True)
class Rect:
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self) -> int:
        return self.right - self.left

    @property
    def height(self) -> int:
        return self.bottom - self.top

    @property
    def centre(self) -> Tuple[int, int]:
        return (self.left + self.right) // 2, (self.top + self.bottom) // 2

    @staticmethod
    def from_json(value: Dict[str, int]) -> "Rect":
        return Rect(value["left"], value["top"], value["right"], value["bottom"])


def colour_distance(first: Colour, second: Colour) -> int:
    """The largest difference of one channel between two colours."""
    return max(abs(a - b) for a, b in zip(first, second))


def colour_is_near(actual: Colour, expected: Colour, tolerance: int) -> bool:
    return colour_distance(actual, expected) <= tolerance


class Image:
    """An RGB picture (8 bits a channel), read from any file ImageMagick reads."""

    def __init__(self, width: int, height: int, rgb: bytes):
        if len(rgb) != width * height * 3:
            raise HarnessError(f"an image of {width} x {height} needs {width * height * 3} bytes, not {len(rgb)}")
        self.width = width
        self.height = height
        self._rgb = rgb

    @staticmethod
    def load(path: Path) -> "Image":
        converted = subprocess.run(
            ["convert", str(path), "-depth", "8", "-alpha", "off", "ppm:-"],
            capture_output=True,
            timeout=COMMAND_TIMEOUT,
        )
        if converted.returncode != 0:
            raise HarnessError(f"convert could not read {path}: {converted.stderr.decode(errors='replace')}")
        return Image.from_ppm(converted.stdout)

    @staticmethod
    def from_ppm(data: bytes) -> "Image":
        """Reads a binary PPM (P6, maximum value 255)."""
        header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
        if header is None or int(header.group(3)) != 255:
            raise HarnessError("not a binary PPM with 8 bits a channel")
        width, height = int(header.group(1)), int(header.group(2))
        return Image(width, height, data[header.end() : header.end() + width * height * 3])

    @property
    def rgb(self) -> bytes:
        """The pixels row by row from the top, three bytes (red, green, blue) each."""
        return self._rgb

    def crop(self, area: Rect) -> "Image":
        """The part of the picture within `area` (right and bottom excluded)."""
        if not (0 <= area.left <= area.right <= self.width and 0 <= area.top <= area.bottom <= self.height):
            raise IndexError(f"{area} is not within the {self.width} x {self.height} image")
        rows = (
            self._rgb[(y * self.width + area.left) * 3 : (y * self.width + area.right) * 3]
            for y in range(area.top, area.bottom)
        )
        return Image(area.width, area.height, b"".join(rows))

    def to_ppm(self) -> bytes:
        """The picture as the bytes of a binary PPM file (P6, maximum value 255)."""
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self._rgb

    def save(self, path: Path) -> None:
        """Writes the picture to `path` in the format its name gives (PNG, PPM, ...)."""
        converted = subprocess.run(
            ["convert", "ppm:-", str(path)], input=self.to_ppm(), capture_output=True, timeout=COMMAND_TIMEOUT
        )
        if converted.returncode != 0:
            raise HarnessError(f"convert could not write {path}: {converted.stderr.decode(errors='replace')}")

    def pixel(self, x: int, y: int) -> Colour:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is outside the {self.width} x {self.height} image")
        offset = (y * self.width + x) * 3
        return self._rgb[offset], self._rgb[offset + 1], self._rgb[offset + 2]

    def pixels(self, area: Rect):
        """Yields (x, y, colour) for every pixel of `area` (right and bottom excluded)."""
        for y in range(area.top, area.bottom):
            for x in range(area.left, area.right):
                yield x, y, self.pixel(x, y)

    def count_pixels(self, area: Rect, predicate: Callable[[Colour], bool]) -> int:
        return sum(1 for _, _, colour in self.pixels(area) if predicate(colour))

    def mean_colour(self, area: Rect) -> Tuple[float, float, float]:
        count = area.width * area.height
        totals = [0, 0, 0]
        for _, _, colour in self.pixels(area):
            for channel in range(3):
                totals[channel] += colour[channel]
        return tuple(total / count for total in totals)
