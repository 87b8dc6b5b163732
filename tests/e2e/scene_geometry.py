"""Where the scene's objects appear in the 800 x 600 client area, worked out from their geometry
(tools/content/README.md, tools/content/ContentParameters.h) and the program's camera and
projection, so that the end-to-end tests probe points they can name rather than guess.

Coordinates on screen are client pixels: x to the right, y down, pixel (i, j) covering
[i, i + 1) x [j, j + 1); OpenGL samples each pixel at its centre (i + 0.5, j + 0.5).
"""

import math
from typing import Optional, Tuple

Point = Tuple[float, float, float]

CLIENT_WIDTH, CLIENT_HEIGHT = 800, 600

# The projection: 60 degrees vertically, width over height 1.33 (not 800 / 600), looking along -z.
Y_SCALE = 1.0 / math.tan(math.radians(30.0))
X_SCALE = Y_SCALE / 1.33

# The camera starts at (0, 0, 10) with no rotation; A and D move it in x, S and W in z.
CAMERA_START: Point = (0.0, 0.0, 10.0)

# The torus, at the origin: a ring around the y axis, tilted about x so that its near side dips.
RING_RADIUS = 1.0
TUBE_RADIUS = 0.35
TILT_DEGREES = 30.0

# The transparent object, at the origin: a rounded box, i.e. every point within the corner
# radius of an inner box.
BOX_HALF_EXTENTS: Point = (1.6, 0.97, 1.6)
BOX_CORNER_RADIUS = 0.6

# The floor: 32 x 32 tiles of 1 x 1 at y = -1, from -16 to 16 in x and z; the tiles wholly
# beyond 15 from its middle, where its fade has ended, are merged in one dark grey.
FLOOR_Y = -1.0
FLOOR_HALF_SIZE = 16.0

# Key speeds: the arrow keys move the torus and A and D the camera, in units per second.
TORUS_SPEED = 2.2
CAMERA_SIDEWAYS_SPEED = 2.0


def project(point: Point, camera: Point = CAMERA_START) -> Tuple[float, float]:
    """The client position at which `point` (in front of the camera) appears."""
    x, y, z = (p - c for p, c in zip(point, camera))
    depth = -z
    if depth <= 0.0:
        raise ValueError(f"{point} is not in front of the camera at {camera}")
    return (1.0 + X_SCALE * x / depth) * CLIENT_WIDTH / 2, (1.0 - Y_SCALE * y / depth) * CLIENT_HEIGHT / 2


def pixel(point: Point, camera: Point = CAMERA_START) -> Tuple[int, int]:
    """The pixel that shows `point`."""
    x, y = project(point, camera)
    return math.floor(x), math.floor(y)


def pixels_per_unit(depth: float) -> float:
    """How many pixels one unit across (in x) covers at `depth` in front of the camera."""
    return X_SCALE * CLIENT_WIDTH / 2 / depth


def ray_direction(x: float, y: float) -> Point:
    """The direction of the camera's ray through the client position (x, y) (unrotated camera)."""
    return ((2.0 * x / CLIENT_WIDTH - 1.0) / X_SCALE, (1.0 - 2.0 * y / CLIENT_HEIGHT) / Y_SCALE, -1.0)


def _along(camera: Point, direction: Point, t: float) -> Point:
    return tuple(c + t * d for c, d in zip(camera, direction))


def tilt_about_x(point: Point, degrees: float) -> Point:
    """Turns `point` about the x axis as the content tool tilts the torus (+z towards -y)."""
    sine, cosine = math.sin(math.radians(degrees)), math.cos(math.radians(degrees))
    x, y, z = point
    return x, cosine * y - sine * z, sine * y + cosine * z


def torus_ring_point(degrees: float) -> Point:
    """The centre of the tube at `degrees` around the ring, from +x towards +z (where the hue is
    `degrees`: red at 0, yellow-green at 90, cyan at 180)."""
    angle = math.radians(degrees)
    return tilt_about_x((RING_RADIUS * math.cos(angle), 0.0, RING_RADIUS * math.sin(angle)), TILT_DEGREES)


def torus_surface_point(ring_degrees: float, tube_degrees: float) -> Point:
    """A point of the torus's surface: `ring_degrees` around the ring as in `torus_ring_point`,
    `tube_degrees` around the tube from outwards towards (untilted) up."""
    ring, tube = math.radians(ring_degrees), math.radians(tube_degrees)
    reach = RING_RADIUS + TUBE_RADIUS * math.cos(tube)
    untilted = (reach * math.cos(ring), TUBE_RADIUS * math.sin(tube), reach * math.sin(ring))
    return tilt_about_x(untilted, TILT_DEGREES)


def torus_screen_bounds(camera: Point = CAMERA_START) -> Tuple[float, float, float, float]:
    """Left, top, right and bottom of the torus's silhouette on screen: the outermost projections
    of its surface, sampled every degree around the ring and every 2 degrees around the tube."""
    positions = [project(torus_surface_point(ring, 2 * tube), camera) for ring in range(360) for tube in range(180)]
    xs, ys = [p[0] for p in positions], [p[1] for p in positions]
    return min(xs), min(ys), max(xs), max(ys)


def torus_distance(point: Point) -> float:
    """Signed distance from `point` to the torus's surface (negative inside the tube)."""
    x, y, z = tilt_about_x(point, -TILT_DEGREES)
    return math.hypot(math.hypot(x, z) - RING_RADIUS, y) - TUBE_RADIUS


def box_distance(point: Point) -> float:
    """Distance from `point` to the inner box whose points within the corner radius make up the
    transparent object (0 inside it)."""
    outside = [max(abs(p) - (h - BOX_CORNER_RADIUS), 0.0) for p, h in zip(point, BOX_HALF_EXTENTS)]
    return math.sqrt(sum(o * o for o in outside))


def shows_box(x: float, y: float, camera: Point = CAMERA_START) -> bool:
    """Whether the ray through (x, y) passes through the transparent object."""
    direction = ray_direction(x, y)
    # The distance to a convex set is convex along a line: a ternary search finds its minimum.
    low, high = 0.0, 4.0 * (abs(camera[2]) + 4.0)
    for _ in range(100):
        first, second = low + (high - low) / 3, high - (high - low) / 3
        if box_distance(_along(camera, direction, first)) < box_distance(_along(camera, direction, second)):
            high = second
        else:
            low = first
    return box_distance(_along(camera, direction, low)) <= BOX_CORNER_RADIUS


def shows_torus(x: float, y: float, camera: Point = CAMERA_START) -> bool:
    """Whether the ray through (x, y) meets the torus."""
    direction = ray_direction(x, y)
    # Only the part of the ray inside the torus's bounding sphere can meet it.
    bound = RING_RADIUS + TUBE_RADIUS
    a = sum(d * d for d in direction)
    b = 2.0 * sum(c * d for c, d in zip(camera, direction))
    c = sum(v * v for v in camera) - bound * bound
    discriminant = b * b - 4.0 * a * c
    if discriminant <= 0.0:
        return False
    near, far = (-b - math.sqrt(discriminant)) / (2 * a), (-b + math.sqrt(discriminant)) / (2 * a)
    steps = 600
    samples = (_along(camera, direction, near + (far - near) * i / steps) for i in range(steps + 1))
    return any(torus_distance(sample) <= 0.0 for sample in samples)


def _boundary(shows, outside: float, inside: float) -> float:
    """Where `shows` changes between the positions `outside` and `inside`, to 1/100 pixel."""
    while abs(inside - outside) > 0.01:
        middle = (inside + outside) / 2
        if shows(middle):
            inside = middle
        else:
            outside = middle
    return (inside + outside) / 2


def _extent(shows, length: int) -> Optional[Tuple[float, float]]:
    hits = [i + 0.5 for i in range(length) if shows(i + 0.5)]
    if not hits:
        return None
    return _boundary(shows, hits[0] - 1.0, hits[0]), _boundary(shows, hits[-1] + 1.0, hits[-1])


def row_extent(shows, y: float, camera: Point = CAMERA_START) -> Optional[Tuple[float, float]]:
    """The leftmost and rightmost x at which the row through y shows an object (`shows_box` or
    `shows_torus`), found from the pixel centres of that row; None if it shows none."""
    return _extent(lambda x: shows(x, y, camera), CLIENT_WIDTH)


def column_extent(shows, x: float, camera: Point = CAMERA_START) -> Optional[Tuple[float, float]]:
    """The topmost and lowest y at which the column through x shows an object."""
    return _extent(lambda y: shows(x, y, camera), CLIENT_HEIGHT)


def floor_point(x: float, y: float, camera: Point = CAMERA_START) -> Optional[Tuple[float, float]]:
    """The floor's (x, z) seen at the client position (x, y), or None where the ray misses it."""
    direction = ray_direction(x, y)
    if direction[1] >= 0.0:
        return None
    t = (FLOOR_Y - camera[1]) / direction[1]
    world_x, world_z = camera[0] + t * direction[0], camera[2] + t * direction[2]
    if max(abs(world_x), abs(world_z)) > FLOOR_HALF_SIZE:
        return None
    return world_x, world_z


def floor_depth(y: float) -> float:
    """How far in front of the camera lies the floor that the row through y shows (below the
    middle of the picture)."""
    return (FLOOR_Y - CAMERA_START[1]) / ray_direction(CLIENT_WIDTH / 2, y)[1]


def floor_row(world_z: float, camera: Point = CAMERA_START) -> int:
    """The pixel row that shows the floor at `world_z`."""
    return pixel((0.0, FLOOR_Y, world_z), camera)[1]
