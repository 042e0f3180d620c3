#!/usr/bin/python3
"""Draws Lorvane's own images and writes them into the source tree.

The glyph is a dark rounded square holding a bright caret and a light bar: a prompt on a
launcher strip. Every image is drawn from the shapes below (supersampled for smooth edges),
so the outputs can be regenerated at any time:

    /usr/bin/python3 tools/make_images.py

Only the standard library is used (zlib and struct for PNG, ICO and ICNS containers).
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BACKGROUND = (0x0B, 0x12, 0x15)
CARET = (0x6F, 0xE8, 0xD5)  # bright mint
BAR = (0xEC, 0xF1, 0xF2)  # near white

# Shapes in unit coordinates of the square, y pointing down.
CORNER_RADIUS = 0.22
STROKE = 0.058  # half the width of the caret and the bar
CARET_POINTS = ((0.20, 0.32), (0.38, 0.50), (0.20, 0.68))
BAR_ENDS = ((0.55, 0.50), (0.80, 0.50))


def rounded_square_distance(x, y, radius):
    """Signed distance to the unit square with rounded corners (negative inside)."""
    qx = abs(x - 0.5) - (0.5 - radius)
    qy = abs(y - 0.5) - (0.5 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def glyph_colour(x, y):
    """The colour at a point of the unit square, or None where it is transparent."""
    if x < 0.0 or x > 1.0 or y < 0.0 or y > 1.0:
        return None
    if rounded_square_distance(x, y, CORNER_RADIUS) > 0.0:
        return None
    caret = min(segment_distance(x, y, CARET_POINTS[0], CARET_POINTS[1]),
                segment_distance(x, y, CARET_POINTS[1], CARET_POINTS[2]))
    if caret <= STROKE:
        return CARET
    if segment_distance(x, y, BAR_ENDS[0], BAR_ENDS[1]) <= STROKE:
        return BAR
    return BACKGROUND


def render(width, height, square_left, square_top, square_size):
    """RGBA rows (top first) of a canvas with the glyph's square at the given place."""
    samples = 8 if square_size <= 48 else 4
    step = 1.0 / samples
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            r = g = b = covered = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) * step - square_top) / square_size
                for sx in range(samples):
                    x = (px + (sx + 0.5) * step - square_left) / square_size
                    colour = glyph_colour(x, y)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered == 0:
                row += bytes(4)
            else:
                alpha = round(255 * covered / (samples * samples))
                row += bytes((round(r / covered), round(g / covered), round(b / covered), alpha))
        rows.append(bytes(row))
    return rows


def square_glyph(size):
    return render(size, size, 0, 0, size)


# ---------------------------------------------------------------- PNG


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, previous):
    out = bytearray(len(row))
    for i, value in enumerate(row):
        left = row[i - 4] if i >= 4 else 0
        up = previous[i]
        upper_left = previous[i - 4] if i >= 4 else 0
        if kind == 0:
            predicted = 0
        elif kind == 1:
            predicted = left
        elif kind == 2:
            predicted = up
        elif kind == 3:
            predicted = (left + up) // 2
        else:
            predicted = paeth(left, up, upper_left)
        out[i] = (value - predicted) & 0xFF
    return bytes(out)


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def encode_png(rows):
    """An 8-bit RGBA PNG; each row gets the filter with the smallest absolute sum."""
    height = len(rows)
    width = len(rows[0]) // 4
    previous = bytes(len(rows[0]))
    raw = bytearray()
    for row in rows:
        candidates = [filter_row(kind, row, previous) for kind in range(5)]
        scores = [sum(v if v < 128 else 256 - v for v in c) for c in candidates]
        best = scores.index(min(scores))
        raw.append(best)
        raw += candidates[best]
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


# ---------------------------------------------------------------- ICO and ICNS


def dib_icon(rows):
    """A 32-bit icon bitmap: header, bottom-up BGRA, then the 1-bit AND mask."""
    height = len(rows)
    width = len(rows[0]) // 4
    mask_stride = ((width + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        mask_row = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                mask_row[x // 8] |= 0x80 >> (x % 8)
        mask += mask_row
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_file(images):
    """images: (size, bytes) in directory order; a size of 256 is written as 0."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        edge = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + data


def icns_file(entries):
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print(f"{relative}: {len(data)} bytes")


def main():
    glyphs = {size: square_glyph(size) for size in (16, 32, 128, 256)}
    png = {size: encode_png(rows) for size, rows in glyphs.items()}

    write("host/icons/32x32.png", png[32])
    write("host/icons/128x128.png", png[128])
    write("host/icons/128x128@2x.png", png[256])
    write("host/icons/icon.ico", ico_file([
        (16, dib_icon(glyphs[16])),
        (32, dib_icon(glyphs[32])),
        (128, dib_icon(glyphs[128])),
        (256, png[256]),
    ]))
    write("host/icons/icon.icns", icns_file([(b"ic07", png[128]), (b"ic08", png[256])]))
    # The page's own logo: the glyph's square in a 32 by 35 canvas, one clear row above it.
    write("view/public/logo.png", encode_png(render(32, 35, 0, 1, 32)))


if __name__ == "__main__":
    main()
