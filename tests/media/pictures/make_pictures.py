#!/usr/bin/env python3
"""Writes the reference pictures of the media tests: each picture file is assembled byte by byte
from a known image, and the expected screen (the whole 640 x 400 plane after drawing it on a
cleared plane in the standard palette) is written as a palette PNG beside it. Nothing here uses
the decoders under test. Run it in this folder to rewrite the files."""
import struct
import zlib

W, H = 640, 400
# The standard palette of the graphics plane (red, green, blue levels 0-15).
STANDARD = [(0, 0, 0), (0, 0, 15), (15, 0, 0), (15, 0, 15), (0, 15, 0), (0, 15, 15),
            (15, 15, 0), (15, 15, 15), (7, 7, 7), (0, 0, 10), (10, 0, 0), (10, 0, 10),
            (0, 10, 0), (0, 10, 10), (10, 10, 0), (10, 10, 10)]

# MAG copy vectors: (units of 4 pixels to the left, lines up) for flag nibbles 1 to 15.
VECTORS = [None, (1, 0), (2, 0), (4, 0), (0, 1), (1, 1), (0, 2), (1, 2), (2, 2),
           (0, 4), (1, 4), (2, 4), (0, 8), (1, 8), (2, 8), (0, 16)]


def colour_of(m):
    """The colour number of MAG value m: bits 1 and 2 exchanged."""
    return (m & 9) | ((m & 2) << 1) | ((m & 4) >> 1)


def write_png(name, plane, palette):
    raw = b"".join(b"\0" + bytes(plane[y * W:(y + 1) * W]) for y in range(H))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", bytes(v * 17 for rgb in palette for v in rgb))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    open(name, "wb").write(png)


def draw(plane, x0, y0, image):
    """Puts the image's colour numbers on the plane, cut at its edges."""
    for y, row in enumerate(image):
        for x, c in enumerate(row):
            if x0 + x < W and y0 + y < H:
                plane[(y0 + y) * W + x0 + x] = c


def planes(image, weights):
    """For each row, (width - 1) // 8 + 1 bytes of each plane in the order of weights."""
    width = len(image[0])
    b = (width - 1) // 8 + 1
    out = bytearray()
    for row in image:
        for weight in weights:
            for byte in range(b):
                bits = 0
                for bit in range(8):
                    x = byte * 8 + bit
                    if x < width and row[x] & weight:
                        bits |= 0x80 >> bit
                out.append(bits)
    return out


def header(image):
    return struct.pack("<HH", len(image[0]) - 1, len(image) - 1)


def planar_case(name, x0, y0, image, weights, tail=b"", palette=STANDARD):
    open(name, "wb").write(header(image) + planes(image, weights) + tail)
    plane = [0] * (W * H)
    draw(plane, x0, y0, image)
    write_png(name.replace(".", "_") + ".png", plane, palette)


def pattern(width, height, f):
    return [[f(x, y) for x in range(width)] for y in range(height)]


class Random:
    def __init__(self, seed):
        self.state = seed

    def nibble(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 16) & 15


def mag_case(name, x0, y0, x_start, x_end, nibbles, seed):
    """nibbles[y][u]: the flag nibble of each 4-pixel unit (0 = from the pixel data)."""
    n = x_end // 8 - x_start // 8 + 1
    lines = len(nibbles)
    rnd = Random(seed)
    ox = x0 // 8 * 8
    plane = [0] * (W * H)
    pixels = bytearray()
    for y, row in enumerate(nibbles):
        assert len(row) == 2 * n
        if y0 + y >= H:
            break
        for u, v in enumerate(row):
            px = ox + 4 * u
            if v == 0:
                values = [rnd.nibble() for _ in range(4)]
                pixels += bytes([values[0] << 4 | values[1], values[2] << 4 | values[3]])
                unit = [colour_of(m) for m in values]
            else:
                dx, dy = VECTORS[v]
                sx, sy = px - 4 * dx, y0 + y - dy
                unit = [plane[sy * W + sx + k] if 0 <= sx + k < W and 0 <= sy < H else 0
                        for k in range(4)]
            for k in range(4):
                if px + k < W:
                    plane[(y0 + y) * W + px + k] = unit[k]
    # Flags: pairs of nibbles, exclusive-ored with the line above; flag A marks the non-zero ones.
    flag_a, flag_b, bit = bytearray(), bytearray(), 0
    above = [0] * n
    for y, row in enumerate(nibbles):
        flags = [row[2 * p] << 4 | row[2 * p + 1] for p in range(n)]
        for p in range(n):
            stored = flags[p] ^ above[p] if y else flags[p]
            if bit % 8 == 0:
                flag_a.append(0)
            if stored:
                flag_a[-1] |= 0x80 >> (bit % 8)
                flag_b.append(stored)
            bit += 1
        above = flags
    mag_palette = [(((m * 11) % 16) * 16 + 3, ((m * 5) % 16) * 16 + 9, (15 - m) * 16 + 15)
                   for m in range(16)]  # green, red, blue with low bits that must be dropped
    palette = [None] * 16
    for m, (g, r, b) in enumerate(mag_palette):
        palette[colour_of(m)] = (r >> 4, g >> 4, b >> 4)
    a_off = 32 + 48
    b_off = a_off + len(flag_a)
    p_off = b_off + len(flag_b)
    head = bytes([0, 0, 0, 0]) + struct.pack("<HHHHIIIII", x_start, 0, x_end, lines - 1 + 0,
                                             a_off, b_off, len(flag_b), p_off, len(pixels))
    text = b"MAKI02  TEST" + b"reference picture " + b"\x1a"
    body = head + bytes(v for e in mag_palette for v in e) + flag_a + flag_b + pixels
    open(name, "wb").write(text + body)
    write_png(name.replace(".", "_") + ".png", plane, palette)


def vector_nibbles():
    """20 lines of 16 units that use every copy vector, lines 8 and 9 alike (their exclusive-or is
    zero) and the rest from the pixel data."""
    rows = []
    for y in range(20):
        row = []
        for u in range(16):
            if y in (8, 9):
                v = 4
            elif y >= 16:
                v = (u + y) % 15 + 1
            else:
                v = 0
            if v and (u < VECTORS[v][0] or y < VECTORS[v][1]):
                v = 0
            row.append(v)
        rows.append(row)
    return rows


def cut_nibbles():
    """30 lines of 6 units (3 flag bytes, so flag A runs on across bytes): raw, left and up."""
    return [[0 if (u + y) % 3 == 0 or y == 0 or u == 0 else (1 if y % 2 else 4) for u in range(6)]
            for y in range(30)]


planar_case("odd_x.pck", 3, 7, pattern(13, 5, lambda x, y: (x * 3 + y * 5) % 8), (1, 2, 4))
planar_case("clipped.pck", 600, 390, pattern(60, 20, lambda x, y: (x ^ y) % 8), (1, 2, 4))
krc_palette = [(i, 15 - i, (i * 7) % 16) for i in range(16)]
planar_case("colours16.krc", 5, 0, pattern(21, 6, lambda x, y: (x + 2 * y) % 16), (8, 2, 4, 1),
            b"\0\0" + bytes(v for rgb in krc_palette for v in rgb), krc_palette)
planar_case("colours8.krc", 630, 398, pattern(10, 3, lambda x, y: (x * y + x) % 8), (2, 4, 1))
mag_case("vectors.mag", 13, 2, 0, 63, vector_nibbles(), 7)
mag_case("cut.mag", 100, 385, 4, 23, cut_nibbles(), 11)
