#!/usr/bin/env python3
"""Writes the PNG reader's test fixtures: every colour type and bit depth, plain and Adam7, every
row filter, image data split over many chunks (empty ones among them), tRNS, gAMA, bKGD, and
damaged files. Standard library only.

    mkpng.py OUTDIR        writes OUTDIR/*.png, OUTDIR/*.rgba and OUTDIR/fixtures.txt
    mkpng.py --bench FILE  writes a 2048x2048 RGBA image for the benchmark

fixtures.txt has one line a fixture: "name ok" (name.rgba holds the expected pixels as 8-bit
R, G, B, A rows; alpha 255 where the picture keeps none) or "name error <message>".
"""

import struct
import sys
import zlib
from pathlib import Path

ADAM7 = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


class Rng:
    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def make_samples(width, height, ctype, depth, seed):
    """Rows of pixels, each pixel a tuple of samples; smooth areas and noise so filters matter."""
    rng = Rng(seed)
    top = (1 << depth) - 1
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            px = []
            for c in range(CHANNELS[ctype]):
                if ctype == 3:
                    px.append(rng.next(min(top + 1, 7 if depth > 2 else top + 1)))
                elif (x + y + c) % 3 == 0:
                    px.append(rng.next(top + 1))
                else:
                    px.append((x * 37 + y * 11 + c * 53) * top // max(1, (width * 37 + height * 11 + 200)) % (top + 1))
            row.append(tuple(px))
        rows.append(row)
    return rows


def pack_row(pixels, depth):
    if depth >= 8:
        out = bytearray()
        for px in pixels:
            for s in px:
                out += s.to_bytes(depth // 8, "big")
        return bytes(out)
    bits = 0
    nbits = 0
    out = bytearray()
    for px in pixels:
        bits = (bits << depth) | px[0]
        nbits += depth
        if nbits == 8:
            out.append(bits)
            bits = nbits = 0
    if nbits:
        out.append(bits << (8 - nbits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prior, bpp):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - pred) & 0xFF)
    return bytes(out)


def encode_rows(rows, ctype, depth, filter_of):
    """Filtered scan lines of the given pixel rows; filter_of(index) picks each row's filter."""
    bpp = max(1, CHANNELS[ctype] * depth // 8)
    out = bytearray()
    prior = None
    for i, pixels in enumerate(rows):
        raw = pack_row(pixels, depth)
        if prior is None:
            prior = bytes(len(raw))
        out += filter_row(filter_of(i), raw, prior, bpp)
        prior = raw
    return bytes(out)


def image_data(rows, ctype, depth, interlaced, filter_of):
    if not interlaced:
        return encode_rows(rows, ctype, depth, filter_of)
    height, width = len(rows), len(rows[0])
    out = bytearray()
    count = 0
    for y0, x0, dy, dx in ADAM7:
        sub = [row[x0::dx] for row in rows[y0::dy]]
        if not sub or not sub[0]:
            continue
        out += encode_rows(sub, ctype, depth, lambda i, base=count: filter_of(base + i))
        count += len(sub)
    return bytes(out)


def palette_of(count):
    return [((i * 73) % 256, (i * 151 + 40) % 256, (255 - i * 29) % 256) for i in range(count)]


def expected_rgba(rows, ctype, depth):
    out = bytearray()
    top = (1 << depth) - 1
    pal = palette_of(256)
    for row in rows:
        for px in row:
            if ctype == 3:
                r, g, b = pal[px[0]]
                a = 255
            elif ctype in (0, 4):
                v = px[0] * 255 // 65535 if depth == 16 else px[0] * 255 // top
                r = g = b = v
                a = 255
            else:
                s = [v * 255 // 65535 if depth == 16 else v for v in px]
                r, g, b = s[:3]
                a = s[3] if ctype == 6 else 255
            out += bytes((r, g, b, a))
    return bytes(out)


def png(width, height, ctype, depth, idat_parts, extra_before=b"", extra_after=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra_before
    if ctype == 3:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette_of(min(256, 1 << depth))))
    for part in idat_parts:
        out += chunk(b"IDAT", part)
    return out + extra_after + chunk(b"IEND", b"")


def split(data, pieces):
    step = max(1, len(data) // pieces)
    parts = []
    for i in range(0, len(data), step):
        parts.append(data[i:i + step])
        parts.append(b"")
    return parts


def write_fixtures(outdir):
    outdir.mkdir(parents=True, exist_ok=True)
    manifest = []

    def ok(name, data, rgba):
        (outdir / (name + ".png")).write_bytes(data)
        (outdir / (name + ".rgba")).write_bytes(rgba)
        manifest.append(name + " ok")

    def bad(name, data, message):
        (outdir / (name + ".png")).write_bytes(data)
        manifest.append(name + " error " + message)

    combos = [(0, d) for d in (1, 2, 4, 8, 16)] + [(2, 8), (2, 16)] + [(3, d) for d in (1, 2, 4, 8)] + \
        [(4, 8), (4, 16), (6, 8), (6, 16)]
    for ctype, depth in combos:
        w, h = 13, 11
        rows = make_samples(w, h, ctype, depth, ctype * 100 + depth)
        rgba = expected_rgba(rows, ctype, depth)
        for filt in range(5):
            for interlace in (0, 1):
                name = "c%d_d%d_f%d_%s" % (ctype, depth, filt, "adam7" if interlace else "plain")
                data = zlib.compress(image_data(rows, ctype, depth, interlace, lambda i, f=filt: f))
                ok(name, png(w, h, ctype, depth, [data], interlace=interlace), rgba)
        # Every filter in turn, the image data in many chunks with empty ones between.
        for interlace in (0, 1):
            name = "c%d_d%d_mixed_split_%s" % (ctype, depth, "adam7" if interlace else "plain")
            data = zlib.compress(image_data(rows, ctype, depth, interlace, lambda i: i % 5))
            ok(name, png(w, h, ctype, depth, [b""] + split(data, 7), interlace=interlace), rgba)

    # Narrow images skip the Adam7 passes whose first column lies outside them.
    for w in (1, 2, 3):
        for ctype, depth in ((6, 8), (0, 1), (3, 2)):
            rows = make_samples(w, 9, ctype, depth, w * 7 + ctype)
            data = zlib.compress(image_data(rows, ctype, depth, 1, lambda i: i % 5))
            ok("narrow_w%d_c%d_d%d" % (w, ctype, depth), png(w, 9, ctype, depth, [data], interlace=1),
               expected_rgba(rows, ctype, depth))

    # Ancillary chunks: tRNS (a palette image stays opaque), gAMA 1/2.2 (identity on this
    # display), bKGD, an unknown ancillary chunk; all must leave the pixels as they are.
    rows = make_samples(6, 5, 3, 8, 5)
    data = zlib.compress(image_data(rows, 3, 8, 0, lambda i: i % 5))
    ok("palette_trns", png_with_trns(rows, data), expected_rgba(rows, 3, 8))
    rows = make_samples(6, 5, 6, 8, 6)
    data = zlib.compress(image_data(rows, 6, 8, 0, lambda i: i % 5))
    extras = chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"bKGD", struct.pack(">HHH", 10, 20, 30))
    ok("rgba_ancillary", png(6, 5, 6, 8, [data], extras), expected_rgba(rows, 6, 8))
    rows = make_samples(6, 5, 2, 16, 7)
    data = zlib.compress(image_data(rows, 2, 16, 0, lambda i: i % 5))
    extras = chunk(b"tRNS", struct.pack(">HHH", 1, 2, 3)) + chunk(b"bKGD", struct.pack(">HHH", 65535, 0, 65535))
    ok("rgb16_trns_bkgd", png(6, 5, 2, 16, [data], extras), expected_rgba(rows, 2, 16))

    # For the drawing tests: the left half transparent, the right half opaque in colours that differ
    # from pixel to pixel.
    rows = [[(10, 20, 30, 0) if x < 4 else (x * 30, y * 40, 100, 255) for x in range(8)] for y in range(6)]
    data = zlib.compress(image_data(rows, 6, 8, 0, lambda i: i % 5))
    ok("half_transparent", png(8, 6, 6, 8, [data]), expected_rgba(rows, 6, 8))

    # Damaged and refused files.
    rows = make_samples(5, 4, 6, 8, 9)
    data = zlib.compress(image_data(rows, 6, 8, 0, lambda i: i % 5))
    good = png(5, 4, 6, 8, [data])
    crc_at = good.index(b"IDAT") + 4 + len(data)
    bad("bad_crc_idat", good[:crc_at] + bytes([good[crc_at] ^ 1]) + good[crc_at + 1:],
        "Cannot load image. CRC error found in PNG file.")
    bad("bad_crc_ihdr", good[:29] + bytes([good[29] ^ 0x80]) + good[30:],
        "Cannot load image. CRC error found in PNG file.")
    bad("critical_chunk", png(5, 4, 6, 8, [data], extra_after=chunk(b"CRIT", b"x")),
        "Cannot load PNG image. Unexpected but critical chunk detected.")
    bad("rgb_depth4", png(5, 4, 2, 4, [data]), "Invalid color format in PNG file.")
    bad("gray_depth3", png(5, 4, 0, 3, [data]), "Invalid color format in PNG file.")
    bad("bad_signature", b"\x89PNG\r\n\x1a\x0b" + good[8:], "Cannot load image. Invalid or unexpected PNG image format.")
    bad("zero_width", png(0, 4, 6, 8, [data]), "Cannot load image. Invalid or unexpected PNG image format.")
    bad("huge", png(30000, 30000, 6, 8, [data]), "Cannot load image. Invalid or unexpected PNG image format.")
    bad("compression_1", good[:8] + chunk(b"IHDR", struct.pack(">IIBBBBB", 5, 4, 8, 6, 1, 0, 0)) + good[33:],
        "Cannot load image. The compression scheme is not supported for PNG files.")
    bad("palette_len", png(5, 4, 3, 8, [data], chunk(b"PLTE", b"\1\2\3\4")),
        "Cannot load image. Palette in PNG file is invalid.")
    # The image data ends before the last row: a deflate stream cut short, and one whose rows run
    # out (a complete zlib stream of fewer rows).
    raw = image_data(rows, 6, 8, 0, lambda i: i % 5)
    bad("truncated_data", png(5, 4, 6, 8, [data[:len(data) // 2]]),
        "Cannot load image. Compression error found in PNG file.")
    bad("short_stream", png(5, 4, 6, 8, [zlib.compress(raw[:len(raw) // 2])]),
        "Cannot load image. Extra compressed data found in PNG file.")
    bad("damaged_deflate", png(5, 4, 6, 8, [data[:2] + b"\xff" * (len(data) - 2)]),
        "Cannot load image. Compression error found in PNG file.")
    bad("no_image_data", png(5, 4, 6, 8, []), "Cannot load image. Compression error found in PNG file.")
    bad("cut_file", good[:len(good) - 20], "Stream read error")
    bad("long_chunk", good[:33] + struct.pack(">I", 0x7FFFFFF0) + b"tEXt" + good[41:], "Stream read error")

    (outdir / "fixtures.txt").write_text("\n".join(manifest) + "\n")


def png_with_trns(rows, data):
    pal = b"".join(bytes(c) for c in palette_of(256))
    ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"gAMA", struct.pack(">I", 45455)) +
            chunk(b"PLTE", pal) + chunk(b"tRNS", bytes(range(0, 200, 2))) + chunk(b"xtRA", b"ignored") +
            chunk(b"IDAT", data) + chunk(b"tEXt", b"k\0v") + chunk(b"IEND", b""))


def write_bench(path):
    w = h = 2048
    raw = bytearray()
    for y in range(h):
        raw.append(y % 5)
        raw += bytes(((x * 3 + y) & 0xFF, (x ^ y) & 0xFF, (y * 7) & 0xFF, (x + y * 2) & 0xFF)[c] for x in range(w) for c in range(4))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    data = zlib.compress(bytes(raw), 6)
    parts = [data[i:i + 65536] for i in range(0, len(data), 65536)]
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + b"".join(chunk(b"IDAT", p) for p in parts) +
                           chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        write_bench(sys.argv[2])
    elif len(sys.argv) == 2:
        write_fixtures(Path(sys.argv[1]))
    else:
        sys.exit(__doc__)
