#!/usr/bin/env python3
"""usage: tools/icons/make_icons.py [OUTPUT.ico]

Generate the main window icon: a shaded, hue-graded torus ring.

Writes one .ico holding 8-bit (palette + AND mask) and 32-bit (BGRA) images,
by default src/app/resources/icons/MainWindow.ico.
The 256px 32-bit image is stored as PNG, everything else as a BMP DIB.
Standard library only, and the output is byte-for-byte reproducible.

  -h, --help  print this and exit
"""

import colorsys
import math
import os
import struct
import sys
import zlib

REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "src", "app", "resources", "icons", "MainWindow.ico")

# (size, bits per pixel) in directory order.
IMAGES = [
    (16, 8), (32, 8), (48, 8), (256, 8),
    (16, 32), (32, 32), (48, 32), (64, 32), (256, 32),
]

# Ring geometry as fractions of the icon size.
RING_RADIUS = 0.335
TUBE_RADIUS = 0.145

# Light from the upper left, towards the viewer (image y grows downwards).
_l = (-0.45, -0.6, 0.66)
_n = math.sqrt(sum(c * c for c in _l))
LIGHT = tuple(c / _n for c in _l)
_h = (LIGHT[0], LIGHT[1], LIGHT[2] + 1.0)
_n = math.sqrt(sum(c * c for c in _h))
HALF = tuple(c / _n for c in _h)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def to_byte(v):
    return int(clamp01(v) * 255.0 + 0.5)


def render(size):
    """Return rows (top-down) of (r, g, b, a) byte tuples."""
    ring = RING_RADIUS * size
    tube = TUBE_RADIUS * size
    c = size / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx = x + 0.5 - c
            dy = y + 0.5 - c
            r = math.hypot(dx, dy)
            # Analytic coverage from the signed distance to the tube edge,
            # which antialiases both circles without supersampling.
            alpha = clamp01(tube - abs(r - ring) + 0.5)
            if alpha <= 0.0:
                row.append((0, 0, 0, 0))
                continue
            ux, uy = (dx / r, dy / r) if r > 1e-9 else (1.0, 0.0)
            # Treat the annulus as a torus seen face-on: the tube normal tilts
            # outwards/inwards across the ring's width.
            t = max(-1.0, min(1.0, (r - ring) / tube))
            nz = math.sqrt(max(0.0, 1.0 - t * t))
            nx, ny = ux * t, uy * t
            diffuse = max(0.0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2])
            highlight = max(0.0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]) ** 36
            # Hue runs once around the ring; start red at the top.
            hue = (math.atan2(dx, -dy) / (2.0 * math.pi)) % 1.0
            base = colorsys.hsv_to_rgb(hue, 0.85, 1.0)
            shade = 0.22 + 0.78 * diffuse
            row.append(tuple(to_byte(ch * shade + 0.65 * highlight) for ch in base)
                       + (to_byte(alpha),))
        rows.append(row)
    return rows


def median_cut(counts, n_colours):
    """Deterministic median-cut palette; returns (palette, colour -> index)."""
    boxes = [sorted(counts)]
    while len(boxes) < n_colours:
        best, best_range, best_ch = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [col[ch] for col in box]
                rng = max(vals) - min(vals)
                if rng > best_range:
                    best, best_range, best_ch = i, rng, ch
        if best is None:
            break
        box = sorted(boxes[best], key=lambda col: (col[best_ch], col))
        total = sum(counts[col] for col in box)
        acc, split = 0, 1
        for j, col in enumerate(box):
            acc += counts[col]
            if acc * 2 >= total:
                split = max(1, min(len(box) - 1, j + 1))
                break
        boxes[best:best + 1] = [box[:split], box[split:]]
    palette, lookup = [], {}
    for box in boxes:
        total = sum(counts[col] for col in box)
        mean = tuple((sum(col[ch] * counts[col] for col in box) + total // 2) // total
                     for ch in range(3))
        for col in box:
            lookup[col] = len(palette)
        palette.append(mean)
    return palette, lookup


def and_mask(rows, size, transparent):
    """1-bit mask rows, bottom-up, each padded to 4 bytes; 1 = transparent."""
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if transparent(px):
                line[x >> 3] |= 0x80 >> (x & 7)
        out += line
    return bytes(out)


def bmp_header(size, bpp, image_bytes, colours_used):
    # Height is doubled: the XOR bitmap and the AND mask are stacked.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0,
                       image_bytes, 0, 0, colours_used, 0)


def dib_8bit(rows, size):
    opaque = lambda px: px[3] >= 128
    counts = {}
    for row in rows:
        for px in row:
            if opaque(px):
                counts[px[:3]] = counts.get(px[:3], 0) + 1
    # Index 0 stays black so masked-out pixels leave the screen untouched.
    palette, lookup = median_cut(counts, 255)
    palette = [(0, 0, 0)] + palette
    palette += [(0, 0, 0)] * (256 - len(palette))
    stride = (size + 3) & ~3
    xor = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if opaque(px):
                line[x] = lookup[px[:3]] + 1
        xor += line
    mask = and_mask(rows, size, lambda px: not opaque(px))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return bmp_header(size, 8, len(xor) + len(mask), 256) + pal + bytes(xor) + mask


def dib_32bit(rows, size):
    xor = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    # The mask is ignored when alpha is present, but old consumers still read it.
    mask = and_mask(rows, size, lambda px: px[3] == 0)
    return bmp_header(size, 32, len(xor) + len(mask), 0) + bytes(xor) + mask


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_rgba(rows, size):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for px in row:
            raw += bytes(px)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def build_ico():
    cache = {}
    entries = []
    for size, bpp in IMAGES:
        if size not in cache:
            cache[size] = render(size)
        rows = cache[size]
        if bpp == 8:
            data = dib_8bit(rows, size)
        elif size >= 256:
            data = png_rgba(rows, size)
        else:
            data = dib_32bit(rows, size)
        entries.append((size, bpp, data))

    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for size, bpp, data in entries:
        dim = 0 if size >= 256 else size  # 0 means 256
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    return bytes(out), entries


def misuse(problem):
    sys.stderr.write("tools/icons/make_icons.py: %s\nusage: tools/icons/make_icons.py [OUTPUT.ico] (--help says more)\n"
                     % problem)
    return 2


def main(argv):
    if any(argument in ("-h", "--help") for argument in argv[1:]):
        sys.stdout.write(__doc__)
        return 0
    for argument in argv[1:]:
        if argument.startswith("-"):
            return misuse("unknown option: %s (name a file that begins with a dash as ./%s)" % (argument, argument))
    if len(argv) > 2:
        return misuse("unexpected argument: %s" % argv[2])
    path = os.path.abspath(argv[1] if len(argv) == 2 else DEFAULT_OUTPUT)
    data, entries = build_ico()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (path, len(data)))
    for size, bpp, blob in entries:
        kind = "PNG" if blob.startswith(b"\x89PNG") else "DIB"
        print("  %3dx%-3d %2d-bit %s %6d bytes" % (size, size, bpp, kind, len(blob)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
