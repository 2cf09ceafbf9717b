#!/usr/bin/env python3
"""Writes the skin library's five built-in glyphs (skins/glyphs/SF.png ... SC.png).

Each is a 48 x 16 RGBA PNG of three 16 x 16 states side by side (normal, hot, pressed): one shape
per glyph, anti-aliased by 4 x 4 supersampling, on full transparency. Standard library only.

    tools/skin/gen_glyphs.py [FOLDER]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 16
STATES = [(0x40, 0x50, 0x68), (0x20, 0x70, 0xC8), (0x18, 0x38, 0x70)]


def inside(shape, x, y):
    """Whether the point (in 0..16) lies in the shape."""
    cx, cy = x - 8.0, y - 8.0
    if shape == "SF":  # a disc
        return cx * cx + cy * cy <= 5.5 * 5.5
    if shape == "SR":  # a ring
        r = math.hypot(cx, cy)
        return 3.5 <= r <= 6.0
    if shape == "SD":  # an arrow pointing down
        return (cy >= -1 and abs(cx) <= 6 - (cy + 1) * 1.1 and cy <= 5) or (abs(cx) <= 1.5 and -6 <= cy < -1)
    if shape == "SE":  # a diamond
        return abs(cx) + abs(cy) <= 6.0
    if shape == "SC":  # a cross
        return (abs(cx - cy) <= 1.6 or abs(cx + cy) <= 1.6) and abs(cx) <= 5.5 and abs(cy) <= 5.5
    raise ValueError(shape)


def glyph_rows(shape):
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for state, (r, g, b) in enumerate(STATES):
            for x in range(SIZE):
                hits = sum(inside(shape, x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                alpha = round(hits * 255 / 16)
                row += bytes((r, g, b, alpha)) if alpha else bytes(4)
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows, width, height):
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "skins" / "glyphs"
    folder.mkdir(parents=True, exist_ok=True)
    for name in ("SF", "SR", "SD", "SE", "SC"):
        (folder / f"{name}.png").write_bytes(png(glyph_rows(name), 3 * SIZE, SIZE))


if __name__ == "__main__":
    main()
