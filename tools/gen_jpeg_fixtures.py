#!/usr/bin/env python3
"""Writes the JPEG decoder's test fixtures: pictures of our own drawn here, encoded with libjpeg's
cjpeg in the forms a JPEG may take (sampling factors, restart markers, progressive and arithmetic
coding, greyscale, RGB without colour transform), and the pixels libjpeg's djpeg decodes them
to, as the expected result.

    gen_jpeg_fixtures.py OUTDIR    writes OUTDIR/<name>.jpg, OUTDIR/<name>.pnm, OUTDIR/fixtures.txt

fixtures.txt has one line a fixture: "name width height channels" (channels 1 for grey, 3 for
colour). The .pnm is a binary PGM or PPM.
"""

import shutil
import subprocess
import sys
from pathlib import Path

# name: (width, height, grey, cjpeg options)
FIXTURES = {
    "colour420": (37, 23, False, ["-quality", "85"]),
    "colour444": (16, 16, False, ["-quality", "90", "-sample", "1x1"]),
    "colour422restart": (50, 30, False, ["-quality", "75", "-sample", "2x1", "-restart", "1"]),
    "progressive": (64, 48, False, ["-quality", "80", "-progressive"]),
    "arithmetic": (41, 19, False, ["-quality", "80", "-arithmetic"]),
    "rgb": (20, 12, False, ["-quality", "95", "-rgb"]),
    "grey": (33, 17, True, ["-quality", "85", "-grayscale"]),
    "greyprogressive": (40, 40, True, ["-quality", "70", "-grayscale", "-progressive"]),
    "onepixel": (1, 1, False, []),
}


def pixel(x, y, width, height, seed):
    """Smooth gradients with a sharp edge and a little noise: colour, edges and flat areas."""
    noise = ((x * 7919 + y * 104729 + seed * 31) * 2654435761 >> 7) & 0x0F
    r = (x * 255 // max(width - 1, 1) + noise) & 0xFF
    g = (y * 255 // max(height - 1, 1)) & 0xFF
    b = 230 if (x + y) % 11 < 5 else 40
    return r, g, b


def write_input(path, width, height, grey, seed):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y, width, height, seed)
            rows += bytes([(r * 77 + g * 150 + b * 29) >> 8]) if grey else bytes([r, g, b])
    magic = b"P5" if grey else b"P6"
    path.write_bytes(magic + b"\n%d %d\n255\n" % (width, height) + rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cjpeg, djpeg = shutil.which("cjpeg"), shutil.which("djpeg")
    if not cjpeg or not djpeg:
        sys.exit("gen_jpeg_fixtures.py: cjpeg and djpeg are needed (Debian package libjpeg-turbo-progs)")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for seed, (name, (width, height, grey, options)) in enumerate(FIXTURES.items()):
        source = out / (name + ".input.pnm")
        write_input(source, width, height, grey, seed)
        subprocess.run([cjpeg, *options, "-outfile", str(out / (name + ".jpg")), str(source)], check=True)
        subprocess.run([djpeg, "-pnm", "-outfile", str(out / (name + ".pnm")), str(out / (name + ".jpg"))],
                       check=True)
        source.unlink()
        lines.append("%s %d %d %d" % (name, width, height, 1 if grey else 3))
    (out / "fixtures.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
