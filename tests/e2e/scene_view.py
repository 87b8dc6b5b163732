"""Looking at the program's client area in screenshots: what the scene tests measure.

The background is cleared to exact black; the floor and the transparent object show greys and a
faint pale blue of little saturation, so strongly saturated pixels belong to the torus alone.
"""

import collections
import dataclasses
from typing import Callable, Iterable, Optional

from harness.images import Colour, Image, Rect
from harness.program_session import ProgramSession
from harness.waits import wait_until

BLACK = (0, 0, 0)

# The content's colours (tools/content/ContentParameters.h), each channel 0 to 1. The light is
# baked into the vertex colours: every surface gets at least the ambient share of its colour.
BOX_COLOUR = (0.62, 0.86, 1.0)
BOX_AMBIENT = 0.7
BOX_ALPHA = 97 / 255  # the alpha byte of every vertex of the transparent object
FLOOR_FIRST_COLOUR = (0.50, 0.51, 0.55)
FLOOR_SECOND_COLOUR = (0.29, 0.30, 0.34)

# The torus's colours have a saturation of 0.8: over most of it, also where the box tints it,
# their largest and smallest channels lie 60 or more apart (less only in its deepest shade). The
# floor's greys, and the box's pale blue at its alpha over the background or the floor, stay
# below 40.
TORUS_SPREAD = 60

# Before the first frame the window shows its class's background brush; every frame starts by
# clearing to black.
FIRST_FRAME_TIMEOUT = 30.0


def spread(colour: Colour) -> int:
    return max(colour) - min(colour)


def is_torus_colour(colour: Colour) -> bool:
    return spread(colour) >= TORUS_SPREAD


def is_lit(colour: Colour) -> bool:
    """Anything but the black that each frame is cleared to."""
    return colour != BLACK


@dataclasses.dataclass(frozen=True)
class Extent:
    """The bounding box of some pixels (right and bottom included) and how many there are."""

    left: int
    top: int
    right: int
    bottom: int
    count: int

    @property
    def width(self) -> int:
        return self.right - self.left + 1

    @property
    def centre_x(self) -> float:
        return (self.left + self.right) / 2


class ClientView:
    """One screenshot of the main window's client area, in client coordinates."""

    def __init__(self, image: Image, area: Rect):
        self.image = image
        self.area = area
        self.width = area.width
        self.height = area.height

    def pixel(self, x: int, y: int) -> Colour:
        return self.image.pixel(self.area.left + x, self.area.top + y)

    def extent(self, predicate: Callable[[Colour], bool]) -> Optional[Extent]:
        """Where the pixels for which `predicate` holds lie; None if there are none."""
        left, top, right, bottom, count = self.width, self.height, -1, -1, 0
        for y in range(self.height):
            for x in range(self.width):
                if predicate(self.pixel(x, y)):
                    left, right = min(left, x), max(right, x)
                    top, bottom = min(top, y), max(bottom, y)
                    count += 1
        return Extent(left, top, right, bottom, count) if count else None

    def first_along_row(self, y: int, xs: Iterable[int], predicate: Callable[[Colour], bool]) -> Optional[int]:
        return next((x for x in xs if predicate(self.pixel(x, y))), None)

    def first_along_column(
        self, x: int, ys: Iterable[int], predicate: Callable[[Colour], bool]
    ) -> Optional[int]:
        return next((y for y in ys if predicate(self.pixel(x, y))), None)

    def colour_counts(self) -> collections.Counter:
        return collections.Counter(self.pixel(x, y) for y in range(self.height) for x in range(self.width))


def look(session: ProgramSession, name: str, area: Rect) -> ClientView:
    """A screenshot (kept as `name`.png in the artifacts) of the client area at `area`."""
    return ClientView(session.screenshot(name), area)


def wait_for_first_frame(session: ProgramSession, area: Rect, name: str = "first-frame") -> ClientView:
    """The client area once a frame has been drawn: its corner is the clear colour."""
    shots = iter(range(1_000_000))

    def drawn() -> Optional[ClientView]:
        view = look(session, f"{name}-{next(shots)}", area)
        return view if view.pixel(0, 0) == BLACK else None

    return wait_until(drawn, timeout=FIRST_FRAME_TIMEOUT, what="the first frame (a black corner)", interval=0.3)
