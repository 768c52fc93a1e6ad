#!/usr/bin/python3
"""Draws resources/default_logo.png (256 x 256): a house with a sprout on a rounded green tile.
Pure Python (zlib + struct) so that it runs without an imaging library. Run once; the PNG is
committed."""
import math
import struct
import sys
import zlib

SIZE = 256
SS = 3  # supersampling per axis


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def in_ellipse(x, y, cx, cy, rx, ry, angle):
    ca, sa = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u = dx * ca + dy * sa
    v = -dx * sa + dy * ca
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1


def colour_at(x, y):
    """RGBA of one sample, or None for transparent."""
    if not rounded_rect(x, y, 8, 8, 248, 248, 52):
        return None
    t = y / SIZE
    bg = (int(34 - 12 * t), int(160 - 40 * t), int(90 - 30 * t))
    white = (255, 255, 255)
    gold = (250, 204, 21)
    # roof
    if in_triangle(x, y, (128, 52), (48, 124), (208, 124)) and not in_triangle(
            x, y, (128, 76), (78, 118), (178, 118)):
        return white
    # walls with a door
    if 68 <= x <= 188 and 118 <= y <= 204 and not (74 <= x <= 182 and 124 <= y <= 198):
        return white
    if 110 <= x <= 146 and 150 <= y <= 204:
        return white
    # sprout on the roof ridge side
    if 174 <= x <= 180 and 56 <= y <= 96:
        return gold
    if in_ellipse(x, y, 192, 58, 16, 7, -0.6) or in_ellipse(x, y, 162, 62, 14, 6, 0.6):
        return gold
    return bg


def main(path):
    rows = []
    n = SS * SS
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SS):
                for sx in range(SS):
                    c = colour_at(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 255
            if a:
                cov = a // 255
                row += bytes((r // cov, g // cov, b // cov, a // n))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/default_logo.png")
