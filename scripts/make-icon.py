#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

    make-icon.py OUTPUT.ico

The icon is a dark blue rounded square holding a white ring, the O of the
name, over an orange box standing for the packaged program. It is drawn at
16, 24, 32, 48 and 256 pixels (the sizes Windows asks for in its lists,
title bars, taskbar and Explorer views), each edge smoothed by sampling every
pixel 4 x 4 times. The small sizes are stored as 32-bit bitmaps, the large
one as PNG, as Windows expects. Only the standard library is used, so the
committed icon can be made again anywhere.
"""
import math
import struct
import sys
import zlib

BLUE = (0x1F, 0x4E, 0x99)
WHITE = (0xFF, 0xFF, 0xFF)
ORANGE = (0xF2, 0x9B, 0x1D)
SAMPLES = 4


def inside_rounded_square(x, y, radius):
    # The unit square [0, 1] with corners rounded by `radius`.
    if not (0.0 <= x <= 1.0 and 0.0 <= y <= 1.0):
        return False
    cx = min(max(x, radius), 1.0 - radius)
    cy = min(max(y, radius), 1.0 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour (r, g, b) at (x, y) of the unit square, or None outside."""
    margin = 1.0 / 32.0
    u = (x - margin) / (1.0 - 2 * margin)
    v = (y - margin) / (1.0 - 2 * margin)
    if not inside_rounded_square(u, v, 0.18):
        return None
    # The box: a square in the lower right, in front of the ring.
    if 0.56 <= u <= 0.86 and 0.56 <= v <= 0.86:
        return ORANGE
    distance = math.hypot(u - 0.45, v - 0.45)
    if 0.20 <= distance <= 0.32:
        return WHITE
    return BLUE


def draw(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                       (py + (sy + 0.5) / SAMPLES) / size)
                    if colour is None:
                        continue
                    covered += 1
                    r += colour[0]
                    g += colour[1]
                    b += colour[2]
            if covered:
                row.append((r // covered, g // covered, b // covered,
                            covered * 255 // (SAMPLES * SAMPLES)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap_entry(size, rows):
    # BITMAPINFOHEADER with twice the height (colour plus AND mask), the
    # colour rows bottom-up in BGRA, then a 1-bit mask (all clear: the alpha
    # channel decides), each of its rows padded to 4 bytes.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_row * size)


def png_entry(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def icon(sizes):
    images = []
    for size in sizes:
        rows = draw(size)
        images.append((size, png_entry(size, rows) if size >= 256 else bitmap_entry(size, rows)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        # A width or height of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as f:
        f.write(icon([16, 24, 32, 48, 256]))


if __name__ == "__main__":
    main()
