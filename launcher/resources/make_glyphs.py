#!/usr/bin/env python3
"""Draws the logon form's two button glyphs as 24-bit BMP files (magenta is transparent):
Login.bmp, a key, and Quit.bmp, a door with an arrow leaving it. Run from this folder."""
import struct

SIZE = 20
MAGENTA = (255, 0, 255)


def write_bmp(name, pixels):
    row = SIZE * 3
    pad = (4 - row % 4) % 4
    data = b""
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        for x in range(SIZE):
            r, g, b = pixels[y][x]
            data += bytes((b, g, r))
        data += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + data)


def canvas():
    return [[MAGENTA for _ in range(SIZE)] for _ in range(SIZE)]


def key():
    p = canvas()
    gold, dark = (212, 160, 23), (120, 80, 0)
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - 6) ** 2 + (y - 10) ** 2) ** 0.5
            if d <= 5:
                p[y][x] = dark if d > 4 else gold
            if d <= 1.6:
                p[y][x] = MAGENTA
    for x in range(10, 19):
        for y in (9, 10, 11):
            p[y][x] = dark if y != 10 else gold
    for x, depth in ((14, 3), (17, 4)):
        for y in range(12, 12 + depth):
            p[y][x] = dark
    return p


def door():
    p = canvas()
    frame, panel, arrow = (90, 60, 30), (170, 120, 70), (200, 30, 30)
    for y in range(2, 18):
        for x in range(3, 11):
            p[y][x] = frame if x in (3, 10) or y in (2, 17) else panel
    p[10][8] = frame
    for x in range(9, 18):
        p[9][x] = arrow
        p[10][x] = arrow
    for i in range(4):
        p[9 - i][17 - i] = arrow
        p[10 + i][17 - i] = arrow
    return p


write_bmp("Login.bmp", key())
write_bmp("Quit.bmp", door())
