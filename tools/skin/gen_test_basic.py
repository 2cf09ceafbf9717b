#!/usr/bin/env python3
"""Writes the project's test skin skins/test-basic/: its description Options.dat, the master
bitmap and the images it names. One table of rectangles places every piece in the master bitmap
and gives the description its coordinates, so the two cannot drift apart.

    gen_test_basic.py [<folder>]      default: skins/test-basic beside this script's tools/

The file names mix letter case on purpose (the description names them in upper case); the grain
texture is noise, so its packed entry stays larger than 64 KiB.
"""

import pathlib
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)  # the key colour: transparent in skin bitmaps
WHITE = (255, 255, 255)

MASTER_SIZE = (256, 128)

# name: (left, top, state width, state count, band height, mask type)
PIECES = {
    "button": (0, 0, 24, 4, 24, 1),
    "edit": (96, 0, 16, 2, 16, 0),
    "form": (128, 0, 24, 2, 24, 0),
    "boxchecked": (0, 48, 14, 4, 14, 0),
    "boxunchecked": (0, 62, 14, 4, 14, 0),
    "boxgrayed": (0, 76, 14, 4, 14, 0),
    "radiochecked": (56, 48, 14, 4, 14, 0),
    "radiounchecked": (56, 62, 14, 4, 14, 0),
    "panel": (112, 48, 16, 1, 16, 0),
    "grip": (128, 48, 12, 1, 12, 0),
}


def rect(name):
    left, top, width, count, band, mask = PIECES[name]
    return left, top, left + width * count, top + band * (mask + 1)


# ---- pixels -------------------------------------------------------------------------------------

class Image:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [list(fill) for _ in range(width * height)]

    def put(self, x, y, colour):
        self.pixels[y * self.width + x] = list(colour)

    def fill(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)


def mix(a, b, share):
    return tuple(round(x + (y - x) * share) for x, y in zip(a, b))


def bmp24(image):
    """A 24-bit BI_RGB bitmap, bottom-up, rows padded to 4 bytes."""
    row_bytes = (image.width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(image.height)):
        row = bytearray()
        for x in range(image.width):
            r, g, b = image.pixels[y * image.width + x][:3]
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data


def png_rgba(image):
    """An 8-bit RGBA PNG, not interlaced, straight alpha."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        for x in range(image.width):
            raw += bytes(image.pixels[y * image.width + x])
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


# ---- the master bitmap --------------------------------------------------------------------------

# Per state: normal, hot, pressed, disabled.
BUTTON_FACES = [(226, 232, 240), (205, 225, 250), (180, 200, 230), (235, 235, 235)]
BUTTON_EDGES = [(110, 125, 150), (60, 110, 190), (50, 80, 140), (170, 170, 170)]


def rounded_outside(x, y, width, height, radius):
    """True for the pixels of a rounded rectangle's cut corners."""
    for cx, cy in ((radius, radius), (width - 1 - radius, radius), (radius, height - 1 - radius),
                   (width - 1 - radius, height - 1 - radius)):
        if (x < radius and cx == radius or x > width - 1 - radius and cx != radius) and \
           (y < radius and cy == radius or y > height - 1 - radius and cy != radius):
            return (x - cx) ** 2 + (y - cy) ** 2 > radius * radius
    return False


def draw_button(master):
    left, top, width, count, band, _ = PIECES["button"]
    for state in range(count):
        x0 = left + state * width
        for y in range(band):
            for x in range(width):
                face = mix(BUTTON_FACES[state], WHITE, 0.5 * (1 - y / band))
                master.put(x0 + x, top + y, face)
                # The mask band below: 255 keeps the background, 0 shows the image.
                master.put(x0 + x, top + band + y, (255, 255, 255) if rounded_outside(x, y, width, band, 3) else (0, 0, 0))
        master.frame(x0, top, x0 + width, top + band, BUTTON_EDGES[state])


def draw_edit(master):
    left, top, width, count, band, _ = PIECES["edit"]
    for state, edge in enumerate(((150, 160, 175), (70, 120, 200))):
        x0 = left + state * width
        master.fill(x0, top, x0 + width, top + band, WHITE)
        master.frame(x0, top, x0 + width, top + band, edge)
        for x, y in ((0, 0), (width - 1, 0), (0, band - 1), (width - 1, band - 1)):
            master.put(x0 + x, top + y, MAGENTA)


def draw_form(master):
    left, top, width, count, band, _ = PIECES["form"]
    for state, edge in enumerate(((70, 90, 130), (140, 150, 165))):
        x0 = left + state * width
        master.fill(x0, top, x0 + width, top + band, (236, 239, 244))
        for ring in range(6):
            master.frame(x0 + ring, top + ring, x0 + width - ring, top + band - ring, mix(edge, (236, 239, 244), ring / 6))
        for x, y in ((0, 0), (1, 0), (0, 1), (width - 1, 0), (width - 2, 0), (width - 1, 1)):
            master.put(x0 + x, top + y, MAGENTA)


def draw_boxes(master):
    marks = {"boxchecked": "check", "boxunchecked": None, "boxgrayed": "square",
             "radiochecked": "dot", "radiounchecked": None}
    for name, mark in marks.items():
        left, top, width, count, band, _ = PIECES[name]
        round_box = name.startswith("radio")
        for state in range(count):
            x0 = left + state * width
            edge = BUTTON_EDGES[state]
            for y in range(band):
                for x in range(width):
                    d2 = (x - 6.5) ** 2 + (y - 6.5) ** 2
                    if round_box and d2 > 6.5 ** 2:
                        colour = MAGENTA
                    elif round_box and d2 > 5.3 ** 2 or not round_box and (x in (0, width - 1) or y in (0, band - 1)):
                        colour = edge
                    else:
                        colour = mix(BUTTON_FACES[state], WHITE, 0.6)
                    if mark == "check" and 3 <= x <= 10 and (y == x + 2 and x <= 5 or y == 13 - x and x >= 5):
                        colour = (30, 60, 110)
                    if mark == "square" and 4 <= x <= 9 and 4 <= y <= 9:
                        colour = (150, 150, 150)
                    if mark == "dot" and d2 <= 2.6 ** 2:
                        colour = (30, 60, 110)
                    master.put(x0 + x, top + y, colour)


def draw_panel(master):
    left, top, width, _, band, _ = PIECES["panel"]
    for y in range(band):
        for x in range(width):
            master.put(left + x, top + y, (232, 235, 240) if (x // 4 + y // 4) % 2 else (226, 230, 236))


def draw_grip(master):
    left, top, width, _, band, _ = PIECES["grip"]
    master.fill(left, top, left + width, top + band, MAGENTA)
    for y in range(band):
        for x in range(width):
            if x + y >= width - 1 and (x + y) % 3 == 0:
                master.put(left + x, top + y, (120, 130, 150))


def master_bitmap():
    master = Image(*MASTER_SIZE, MAGENTA)
    draw_button(master)
    draw_edit(master)
    draw_form(master)
    draw_boxes(master)
    draw_panel(master)
    draw_grip(master)
    return master


# ---- own images ---------------------------------------------------------------------------------

def grain():
    """A paper grain: noise around a light grey, from a fixed xorshift sequence."""
    image = Image(192, 192, (0, 0, 0))
    state = 0x2545F491
    for i in range(image.width * image.height):
        pixel = []
        for _ in range(3):
            state ^= (state << 13) & 0xFFFFFFFF
            state ^= state >> 17
            state ^= (state << 5) & 0xFFFFFFFF
            pixel.append(180 + (state & 63))
        image.pixels[i] = pixel
    return image


def close_button():
    """Three states of a close button, 18 by 18 each, on transparent pixels."""
    image = Image(54, 18, (0, 0, 0, 0))
    for state, face in enumerate(((200, 70, 60), (230, 90, 75), (160, 45, 40))):
        for y in range(18):
            for x in range(18):
                d2 = (x - 8.5) ** 2 + (y - 8.5) ** 2
                if d2 <= 8 ** 2:
                    cross = abs(x - y) <= 1 or abs(x + y - 17) <= 1
                    inner = 4 <= x <= 13 and 4 <= y <= 13
                    image.put(state * 18 + x, y, (255, 255, 255, 255) if cross and inner else face + (255,))
    return image


def glow():
    """A dark red glow fading out from the middle; dark so that straight alpha looks right."""
    image = Image(32, 32, (0, 0, 0, 0))
    for y in range(32):
        for x in range(32):
            d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
            alpha = max(0, round(200 * (1 - d / 16)))
            if alpha:
                image.put(x, y, (90, 10, 10, alpha))
    return image


# ---- the description ----------------------------------------------------------------------------

def border_mask(name, borders, draw_mode):
    left, top, right, bottom = rect(name)
    _, _, _, count, _, mask = PIECES[name]
    return "^" + "^".join(f"{v:04}" for v in (left, top, right, bottom, *borders)) + f"^{count}^{mask}^{draw_mode}^0"


def image_cut(name):
    left, top, right, bottom = rect(name)
    _, _, _, count, _, mask = PIECES[name]
    return "@" + "@".join(f"{v:04}" for v in (left, top, right, bottom)) + f"@{count}@{mask}"


def texture(name, draw_mode):
    left, top, right, bottom = rect(name)
    return "~" + "~".join(f"{v:04}" for v in (left, top, right, bottom)) + f"~{draw_mode:02}"


def description():
    sections = [
        ("GLOBALINFO", [
            ("MASTERBITMAP", "MASTER.BMP"),
            ("VERSION", "7.00"),
            ("AUTHOR", "Tervane test suite"),
            ("DESCRIPTION", "Basic skin for the tests of the skin engine"),
            ("BORDERWIDTH", "4"),
            ("TITLEHEIGHT", "26"),
            ("COLOR", "15987440"),
            ("FONTCOLOR", "3355443"),
            ("BOXCHECKED", image_cut("boxchecked")),
            ("BOXUNCHECKED", image_cut("boxunchecked")),
            ("BOXGRAYED", image_cut("boxgrayed")),
            ("RADIOCHECKED", image_cut("radiochecked")),
            ("RADIOUNCHECKED", image_cut("radiounchecked")),
            ("GRIPIMAGE", image_cut("grip")),
            ("BICONCLOSE", "!CLOSEBTN.PNG!3!0!2"),
            ("BICONCLOSEGLOW", "1"),
            ("BICONCLOSEGLOWMARGIN", "6"),
            ("BICONCLOSEGLOW0", "!GLOWCLOSE.PNG!1!0!4"),
        ]),
        ("FORM", [
            ("COLOR", "15987440"),
            ("FONTCOLOR", "3355443"),
            ("STATES", "2"),
            ("HOTCOLOR", "15987440"),
            ("BORDERSMASK", border_mask("form", (6, 6, 6, 6), 1)),
            ("PATTERN", "!GRAIN.BMP!1!0!1"),
            ("IMAGEPERCENT", "20"),
        ]),
        ("FORMTITLE", [
            ("COLOR", "13145210"),
            ("FONTCOLOR", "16777215"),
            ("GRADIENTDATA", "14197640;11239760;100;0;0"),
            ("GRADIENTPERCENT", "100"),
            ("STATES", "1"),
        ]),
        ("DIALOG", [
            ("PARENTCLASS", "FORM"),
        ]),
        ("PANEL", [
            ("COLOR", "15790320"),
            ("FONTCOLOR", "3355443"),
            ("STATES", "1"),
            ("PATTERN", texture("panel", 0)),
            ("IMAGEPERCENT", "100"),
        ]),
        ("BUTTON", [
            ("COLOR", "15787234"),
            ("FONTCOLOR", "2236962"),
            ("HOTCOLOR", "16441805"),
            ("HOTFONTCOLOR", "1118481"),
            ("SHOWFOCUS", "1"),
            ("FADINGENABLED", "1"),
            ("FADINGITERATIONS", "4"),
            ("BORDERSMASK", border_mask("button", (4, 4, 4, 4), 1)),
        ]),
        ("EDIT", [
            ("COLOR", "16777215"),
            ("FONTCOLOR", "0"),
            ("HOTCOLOR", "16777215"),
            ("BORDERSMASK", border_mask("edit", (3, 3, 3, 3), 0)),
        ]),
        ("COMBOBOX", [
            ("PARENTCLASS", "EDIT"),
        ]),
        ("CHECKBOX", [
            ("PARENTCLASS", "PANEL"),
            ("TRANSPARENCY", "100"),
            ("HOTTRANSPARENCY", "100"),
        ]),
        ("RADIOBUTTON", [
            ("PARENTCLASS", "CHECKBOX"),
        ]),
    ]
    lines = ["; Tervane test skin: a small, complete description for the engine's tests.", ""]
    for name, keys in sections:
        lines.append(f"[{name}]")
        lines += [f"{key}={value}" for key, value in keys]
        lines.append("")
    return "\r\n".join(lines).encode("ascii")


def main(argv):
    folder = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "skins" / "test-basic"
    folder.mkdir(parents=True, exist_ok=True)
    files = {
        "Options.dat": description(),
        "Master.bmp": bmp24(master_bitmap()),
        "Grain.BMP": bmp24(grain()),
        "closebtn.png": png_rgba(close_button()),
        "GlowClose.PNG": png_rgba(glow()),
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
