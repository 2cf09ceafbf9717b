#!/usr/bin/env python3
"""Writes the flat test skin skins/test-flat/ and the built-in shadow images, or the skin's variants.
Standard library only.

    gen_test_flat.py [<skins folder>]            test-flat/ and shadows/ (default: the project's skins/)
    gen_test_flat.py --variants <folder>         the variants, into <folder> (the build does this)

Every section of the table SECTIONS gets its own flat colour per state, in the description and in
its mask on the master bitmap, and every mask state has staircase corners in the key colour, so
that tests compute the pixels they expect from the same table. Only test-flat/ and shadows/ are
kept in the source tree; the variants differ from test-flat in a few lines and are made at build
time, each a folder of <folder>:

    test-flat-noexborder    without EXBORDER (the built-in shadows serve)
    test-flat-v800, -v650   VERSION 8.00 and 6.50 (the version notices)
    test-flat-jpeg          a JPEG pattern of 1000 x 900 pixels and a texture of 999 x 900
    test-flat-bad-number    SHADOW1OFFSET is not a number
    test-flat-bad-column    a "^" value with a letter in a fixed column
    test-flat-bad-divisor   a "!" value with an image count of 0 and no borders
    test-flat-caption       a glowing "CAPTION" section and halos for the close button
    test-flat-noclose       no close button picture ("BICONCLOSE" left out)

The built-in shadows, shadows/acSHDA.png (32 x 32) and acSHDI.png (31 x 31), are soft shadows with
alpha.

File names on disk mix letter case on purpose; the description names them in upper case.
"""

import colorsys
import pathlib
import shutil
import struct
import sys
import zlib

KEY = (255, 0, 255)

# Mask geometry: every state STATE_W x STATE_H, border BORDER, staircase corners of STAIR steps.
STATE_W, STATE_H, BORDER, STAIR = 8, 8, 3, 2
MASKS_PER_ROW = 4
MASK_ROWS_ABOVE_ICONS = 8
MASTER_W = MASKS_PER_ROW * 2 * STATE_W  # two states per mask
ICON_ROW_H = 8

# The table: section, parent, states, whether it has a mask of its own, extra keys.
SECTIONS = [
    ("GLOBALINFO", None, 2, False, {}),
    ("FORM", None, 2, True, {}),
    ("FORMTITLE", None, 1, True, {"GRADIENTDATA": "{normal};{hot};100;0;0", "GRADIENTPERCENT": "100"}),
    ("DIALOG", "FORM", 2, False, {}),
    ("BUTTON", None, 2, True, {"SHOWFOCUS": "1", "FADINGENABLED": "1", "FADINGITERATIONS": "4"}),
    ("BUTTON_HUGE", "BUTTON", 2, True, {}),
    ("EDIT", None, 2, True, {}),
    ("COMBOBOX", "EDIT", 2, False, {}),
    ("COMBOBTN", None, 2, True, {}),
    ("PANEL", None, 1, True, {}),
    ("CHECKBOX", "PANEL", 2, False, {"TRANSPARENCY": "100", "HOTTRANSPARENCY": "100"}),
    ("RADIOBUTTON", "CHECKBOX", 2, False, {}),
    ("GROUPBOX", None, 2, True, {}),
    ("TABTOP", None, 2, True, {}),
    ("TABBOTTOM", "TABTOP", 2, True, {}),
    ("TABLEFT", "TABTOP", 2, True, {}),
    ("TABRIGHT", "TABTOP", 2, True, {}),
    ("PAGECONTROL", None, 1, True, {}),
    ("SCROLLBTNTOP", None, 2, True, {}),
    ("SCROLLBTNBOTTOM", "SCROLLBTNTOP", 2, True, {}),
    ("SCROLLBTNLEFT", "SCROLLBTNTOP", 2, True, {}),
    ("SCROLLBTNRIGHT", "SCROLLBTNTOP", 2, True, {}),
    ("SCROLLSLIDERV", None, 2, True, {}),
    ("SCROLLSLIDERH", "SCROLLSLIDERV", 2, True, {}),
    ("SCROLLBAR1H", None, 2, True, {}),
    ("SCROLLBAR1V", "SCROLLBAR1H", 2, True, {}),
    ("SCROLLBAR2H", None, 2, True, {}),
    ("SCROLLBAR2V", "SCROLLBAR2H", 2, True, {}),
    ("MENULINE", None, 2, True, {}),
    ("MENUITEM", None, 2, True, {}),
    ("SELECTION", None, 2, True, {}),
    ("STATUSBAR", None, 1, True, {}),
    ("WEBBUTTON", None, 2, True, {}),
    ("MAINMENU", None, 1, True, {}),
    ("ICOLINE", None, 1, False, {}),
    ("DIVIDERV", None, 1, False, {}),
    ("MENUCAPTION", None, 1, False, {}),
    ("EXTRALINE", None, 1, False, {}),
    ("SPEEDBUTTON_SMALL", None, 2, False, {}),
    ("TOOLBUTTON", None, 2, True, {}),
    ("DIVIDER", None, 1, True, {}),
    ("BAR", None, 1, True, {}),
    ("PANEL_LOW", None, 1, True, {}),
    ("SPEEDBUTTON", None, 2, True, {}),
    ("PAGECONTROLBOTTOM", "PAGECONTROL", 1, True, {}),
    ("PAGECONTROLLEFT", "PAGECONTROL", 1, True, {}),
    ("PAGECONTROLRIGHT", "PAGECONTROL", 1, True, {}),
    ("TOOLBAR", None, 1, True, {}),
    ("STATUSBARFRAMED", "STATUSBAR", 1, True, {}),
    ("TRACKBAR", None, 2, False, {}),
    ("DIALOGTITLE", None, 2, True, {}),
    ("MDIAREA", None, 1, False, {}),
]

# Images of GLOBALINFO cut from the icon rows below the masks: key, frame count.
ICONS = [
    ("BOXCHECKED", 1), ("BOXUNCHECKED", 1), ("BOXGRAYED", 1), ("RADIOCHECKED", 1),
    ("RADIOUNCHECKED", 1), ("RADIOGRAYED", 1), ("SMALLCHECKED", 1), ("SMALLUNCHECKED", 1),
    ("GRIPIMAGE", 1), ("BICONCLOSE", 3), ("BICONMAX", 3), ("BICONMIN", 3),
]
ICON_W = 8

# Images of TRACKBAR, in a row of their own below the icons: key, form ("^" a border mask, "@" a
# plain image), width and height of one state. Two states each, every state one flat colour
# (track_colour); nothing of the row is key colour but what lies between them.
TRACK_IMAGES = [("SLIDERCHANNEL", "^", 8, 8), ("SLIDERMASK", "@", 8, 8), ("TICKHORZ", "@", 2, 4),
                ("TICKVERT", "@", 4, 2)]
TRACK_ROW_H = 8


def colours(index):
    """The normal and hot colours of section `index`: saturated, never grey, never the key."""
    hue = (index * 0.618034) % 1.0
    normal = tuple(round(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.7, 0.75))
    hot = tuple(round(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.5, 0.95))
    return normal, hot


def icon_colour(index, state):
    hue = (0.05 + index * 0.37 + state * 0.11) % 1.0
    return tuple(round(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.9, 0.6))


def track_colour(position, state):
    """The colour of state `state` of TRACK_IMAGES[position]."""
    return icon_colour(30 + position, state)


def tcolor(rgb):
    """A colour as the description writes it: 0x00BBGGRR in decimal."""
    r, g, b = rgb
    return str(r | g << 8 | b << 16)


def mask_sections():
    return [s for s in SECTIONS if s[3]]


def mask_place(position):
    """Left and top of mask number `position` on the master bitmap: the first MASK_ROWS_ABOVE_ICONS
    rows of masks lie above the icon rows, later ones below them (so that sections added to the
    table leave the places of the earlier masks and icons as they were)."""
    row = position // MASKS_PER_ROW
    top = row * STATE_H if row < MASK_ROWS_ABOVE_ICONS else \
        MASK_ROWS_ABOVE_ICONS * STATE_H + icon_rows() * ICON_ROW_H + (row - MASK_ROWS_ABOVE_ICONS) * STATE_H
    return (position % MASKS_PER_ROW) * 2 * STATE_W, top


def master_height():
    return track_row_top() + TRACK_ROW_H


def track_row_top():
    rows = (len(mask_sections()) + MASKS_PER_ROW - 1) // MASKS_PER_ROW
    return max(rows, MASK_ROWS_ABOVE_ICONS) * STATE_H + icon_rows() * ICON_ROW_H


def track_places():
    """key -> (left, top, form, state width, state height), left to right in TRACK_IMAGES' order."""
    x, places = 0, {}
    for key, form, width, height in TRACK_IMAGES:
        places[key] = (x, track_row_top(), form, width, height)
        x += 2 * width
    return places


def icon_rows():
    return (sum(count for _, count in ICONS) * ICON_W + MASTER_W - 1) // MASTER_W


def icon_places():
    """key -> (left, top, frame count); icons fill rows below the masks, never across a row end."""
    top = MASK_ROWS_ABOVE_ICONS * STATE_H
    x, places = 0, {}
    for key, count in ICONS:
        if x + count * ICON_W > MASTER_W:
            x, top = 0, top + ICON_ROW_H
        places[key] = (x, top, count)
        x += count * ICON_W
    return places


# ---- pixels -------------------------------------------------------------------------------------

class Image:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [tuple(fill)] * (width * height)

    def put(self, x, y, colour):
        self.pixels[y * self.width + x] = tuple(colour)

    def fill(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)


def staircase(image, left, top, width, height):
    """Key-colour steps in the four corners: STAIR pixels on the outer row, one less below."""
    for step in range(STAIR):
        for x in range(STAIR - step):
            for cx, cy in ((left + x, top + step), (left + width - 1 - x, top + step),
                           (left + x, top + height - 1 - step), (left + width - 1 - x, top + height - 1 - step)):
                image.put(cx, cy, KEY)


def master_bitmap():
    master = Image(MASTER_W, master_height(), KEY)
    for position, (name, *_rest) in enumerate(mask_sections()):
        left, top = mask_place(position)
        for state, colour in enumerate(colours(section_index(name))):
            x0 = left + state * STATE_W
            master.fill(x0, top, x0 + STATE_W, top + STATE_H, colour)
            staircase(master, x0, top, STATE_W, STATE_H)
    for index, (key, (left, top, count)) in enumerate(icon_places().items()):
        for state in range(count):
            x0 = left + state * ICON_W
            master.fill(x0 + 1, top + 1, x0 + ICON_W - 1, top + ICON_ROW_H - 1, icon_colour(index, state))
    for position, (left, top, _form, width, height) in enumerate(track_places().values()):
        for state in range(2):
            x0 = left + state * width
            master.fill(x0, top, x0 + width, top + height, track_colour(position, state))
    return master


def section_index(name):
    return [s[0] for s in SECTIONS].index(name)


def bmp8(image):
    """An 8-bit bitmap with a palette of the image's colours, bottom-up, rows padded to 4 bytes."""
    palette = sorted(set(image.pixels))
    if len(palette) > 256:
        raise SystemExit("the master bitmap has more than 256 colours")
    lookup = {colour: i for i, colour in enumerate(palette)}
    row_bytes = (image.width + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(image.height)):
        row = bytes(lookup[image.pixels[y * image.width + x]] for x in range(image.width))
        data += row + bytes(row_bytes - len(row))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 8, 0, len(data), 2835, 2835,
                         len(palette), 0)
    offset = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data


def bmp24(image):
    row_bytes = (image.width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(image.height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in image.pixels[y * image.width:(y + 1) * image.width])
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + header + data


def png_rgba(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")


def soft_shadow(size, strength):
    """A square whose alpha rises from the edges towards the middle, black."""
    def pixel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        alpha = round(strength * min(1.0, (edge + 1) / (size / 2)) ** 2)
        return (0, 0, 0, alpha)
    return png_rgba(size, size, pixel)


# ---- a flat JPEG --------------------------------------------------------------------------------

def flat_jpeg(width, height, rgb):
    """A baseline JPEG of one colour, 4:2:0, every block only its DC term: a few bytes per block.
    Its own Huffman tables: twelve DC categories of 4 bits, and an AC table that holds only the end
    of block (one bit)."""
    r, g, b = rgb
    y = round(0.299 * r + 0.587 * g + 0.114 * b)
    cb = round(-0.168736 * r - 0.331264 * g + 0.5 * b + 128)
    cr = round(0.5 * r - 0.418688 * g - 0.081312 * b + 128)

    def segment(marker, body):
        return bytes((0xFF, marker)) + struct.pack(">H", len(body) + 2) + body

    out = bytearray(b"\xFF\xD8")
    out += segment(0xDB, bytes([0]) + bytes([8] * 64))  # quantiser 8: the DC term is the level - 128
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes((1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0)))
    dc_bits = bytes([0, 0, 0, 12] + [0] * 12)
    out += segment(0xC4, bytes([0x00]) + dc_bits + bytes(range(12)))
    out += segment(0xC4, bytes([0x10]) + bytes([1] + [0] * 15) + bytes([0]))
    out += segment(0xDA, bytes((3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0)))

    bits = []

    def put(value, length):
        bits.extend((value >> (length - 1 - i)) & 1 for i in range(length))

    def block(diff):
        magnitude = abs(diff)
        category = magnitude.bit_length()
        put(category, 4)
        if category:
            put(diff if diff > 0 else diff + (1 << category) - 1, category)
        put(0, 1)  # end of block

    mcus = ((width + 15) // 16) * ((height + 15) // 16)
    previous = [0, 0, 0]
    for _ in range(mcus):
        for component, level, blocks in ((0, y, 4), (1, cb, 1), (2, cr, 1)):
            for _ in range(blocks):
                block(level - 128 - previous[component])
                previous[component] = level - 128
    while len(bits) % 8:
        bits.append(1)
    for i in range(0, len(bits), 8):
        byte = int("".join(map(str, bits[i:i + 8])), 2)
        out.append(byte)
        if byte == 0xFF:
            out.append(0)
    out += b"\xFF\xD9"
    return bytes(out)


# ---- the description ----------------------------------------------------------------------------

def fixed(n):
    return "%04d" % n


def description(version="7.00", exborder=True, extra_global=None, extra=None, extra_sections=None):
    lines = ["; Tervane flat test skin: every section and state its own flat colour.",
             "; Written by tools/skin/gen_test_flat.py from its table; do not edit.", ""]
    positions = {s[0]: i for i, s in enumerate(mask_sections())}
    places = icon_places()
    for index, (name, parent, states, has_mask, keys) in enumerate(SECTIONS):
        normal, hot = colours(index)
        lines.append("[%s]" % name)
        if name == "GLOBALINFO":
            lines += ["MASTERBITMAP=MASTER.BMP", "VERSION=%s" % version, "AUTHOR=Tervane test suite",
                      "DESCRIPTION=Flat colours for computed pixels", "TITLEHEIGHT=24", "BORDERWIDTH=5",
                      "FORMOFFSET=2", "BIKEEPHUE=1", "SHADOW1COLOR=0x202020", "SHADOW1OFFSET=1",
                      "BORDERCOLOR=$404040"]
            for key, (left, top, count) in places.items():
                lines.append("%s=@%s@%s@%s@%s@%d@0" % (key, fixed(left), fixed(top), fixed(left + count * ICON_W),
                                                      fixed(top + ICON_ROW_H), count))
            if exborder:
                lines.append("EXBORDER=!EXBORDER.PNG!2!0!3!0006!0008!0006!0006!0")
            lines += extra_global or []
        if parent:
            lines.append("PARENTCLASS=%s" % parent)
        if name not in ("DIALOG", "RADIOBUTTON"):  # these two take their colours from the parent chain
            lines += ["COLOR=%s" % tcolor(normal), "FONTCOLOR=%s" % tcolor(hot), "STATES=%d" % states]
            if states >= 2:
                lines += ["HOTCOLOR=%s" % tcolor(hot), "HOTFONTCOLOR=%s" % tcolor(normal)]
        for key, value in keys.items():
            lines.append("%s=%s" % (key, value.format(normal=tcolor(normal), hot=tcolor(hot))))
        if has_mask:
            left, top = mask_place(positions[name])
            if name == "STATUSBAR":  # the legacy notation
                lines.append("BORDERSMASK=#STATUS (%d,%d,%d,%d) (2,0,%d,0)" % (left, top, left + 2 * STATE_W,
                                                                               top + STATE_H, BORDER))
            else:
                b = fixed(BORDER)
                lines.append("BORDERSMASK=^%s^%s^%s^%s^%s^%s^%s^%s^2^0^0^0" % (
                    fixed(left), fixed(top), fixed(left + 2 * STATE_W), fixed(top + STATE_H), b, b, b, b))
        if name == "SCROLLSLIDERH":
            left, top = mask_place(positions[name])
            lines.append("PATTERN=~%s~%s~%s~%s~00" % (fixed(left), fixed(top), fixed(left + STATE_W), fixed(top + STATE_H)))
        if name == "COMBOBOX":
            left, top, _ = places["GRIPIMAGE"]
            lines.append("GLYPHMASK=@%s@%s@%s@%s@1@0" % (fixed(left), fixed(top), fixed(left + ICON_W),
                                                         fixed(top + ICON_ROW_H)))
        if name == "GROUPBOX":
            lines.append("IMGTOPLEFT=Corner.bmp")
        if name == "STATUSBARFRAMED":  # its panels framed in the DIVIDER colour
            left, top = mask_place(positions["DIVIDER"])
            b = fixed(BORDER)
            lines.append("STATUSPANELMASK=^%s^%s^%s^%s^%s^%s^%s^%s^2^0^0^0" % (
                fixed(left), fixed(top), fixed(left + 2 * STATE_W), fixed(top + STATE_H), b, b, b, b))
        if name == "TRACKBAR":
            for key, (left, top, form, width, height) in track_places().items():
                corners = (fixed(left), fixed(top), fixed(left + 2 * width), fixed(top + height))
                if form == "^":  # borders of 3, stretched, the centre painted
                    lines.append("%s=^%s^%s^%s^%s^0003^0003^0003^0003^2^0^5^0" % ((key,) + corners))
                else:
                    lines.append("%s=@%s@%s@%s@%s@2@0" % ((key,) + corners))
        lines += (extra or {}).get(name, [])
        lines.append("")
    for name, keys in extra_sections or []:
        lines.append("[%s]" % name)
        lines += keys
        lines.append("")
    return "\r\n".join(lines)


def exborder_png():
    """Two states 18 x 20: a frame in the state's colour, a soft shadow outside, key colour nowhere."""
    def pixel(x, y):
        state, x = divmod(x, 18)
        edge = min(x, y, 17 - x, 19 - y)
        if edge >= 3:
            return (0, 0, 0, 0)
        r, g, b = colours(1)[state]
        return (r, g, b, 255) if edge == 2 else (0, 0, 0, 60 + 60 * edge)
    return png_rgba(36, 20, pixel)


def corner_bmp():
    """The GROUPBOX corner: 9 x 6, three states over two bands, each band a flat colour."""
    image = Image(9, 6, KEY)
    for state in range(3):
        image.fill(state * 3, 0, state * 3 + 3, 3, icon_colour(20 + state, 0))
        image.fill(state * 3, 3, state * 3 + 3, 6, (0, 0, 0))
    image.put(0, 0, KEY)
    return bmp24(image)


def write_skin(folder, text, extra_files=None):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    (folder / "Options.dat").write_bytes(text.encode("ascii"))
    (folder / "Master.bmp").write_bytes(bmp8(master_bitmap()))
    (folder / "ExBorder.png").write_bytes(exborder_png())
    (folder / "corner.BMP").write_bytes(corner_bmp())
    for name, data in (extra_files or {}).items():
        (folder / name).write_bytes(data)


# The colour place of the caption variant's "CAPTION" section: past the table's rows, and fixed, so
# rows appended to the table do not change it.
CAPTION_VARIANT_COLOURS = 200


def caption_variant():
    """A "CAPTION" section, in the colours of place CAPTION_VARIANT_COLOURS, whose text glows
    (GSIZE 3 in GCOL while inactive, HGSIZE 5 in HGCOL while active), and halos for the close
    button (the EXBORDER picture as the halo, 4 pixels around it)."""
    normal, hot = colours(CAPTION_VARIANT_COLOURS)
    caption = ["COLOR=%s" % tcolor(normal), "FONTCOLOR=%s" % tcolor(hot), "STATES=2",
               "HOTCOLOR=%s" % tcolor(hot), "HOTFONTCOLOR=%s" % tcolor(normal),
               "GSIZE=3", "GCOL=%s" % tcolor((255, 255, 0)), "HGSIZE=5", "HGCOL=%s" % tcolor((0, 255, 255))]
    halo = ["BICONCLOSEGLOW=1", "BICONCLOSEGLOWMARGIN=4", "BICONCLOSEGLOW0=!EXBORDER.PNG!1!0!4"]
    return description(extra_global=halo, extra_sections=[("CAPTION", caption)])


def write_variants(folder):
    write_skin(folder / "test-flat-noexborder", description(exborder=False))
    write_skin(folder / "test-flat-v800", description(version="8.00"))
    write_skin(folder / "test-flat-v650", description(version="6.50"))
    write_skin(folder / "test-flat-jpeg",
               description(extra={"FORM": ["PATTERN=PATTERN1000.JPG"], "PANEL": ["PATTERN=Texture999.jpg"]}),
               {"pattern1000.jpg": flat_jpeg(1000, 900, colours(1)[0]),
                "TEXTURE999.JPG": flat_jpeg(999, 900, colours(9)[0])})
    write_skin(folder / "test-flat-bad-number", description().replace(
        "SHADOW1OFFSET=1", "SHADOW1OFFSET=one"))
    write_skin(folder / "test-flat-bad-column", description(extra={"PANEL": ["HOTPATTERN=^0000^00x0^0008^0008^0000"
                                                                            "^0000^0000^0000^1^0^0^0"]}))
    write_skin(folder / "test-flat-bad-divisor", description(extra={"EDIT": ["GLYPHMASK=!EXBORDER.PNG!0!0!2"]}))
    write_skin(folder / "test-flat-caption", caption_variant())
    write_skin(folder / "test-flat-noclose", "".join(
        line for line in description().splitlines(keepends=True) if not line.startswith("BICONCLOSE=")))
    # A form background that is a vertical gradient in both states (so it never answers a colour).
    top, bottom = colours(1)
    gradient = "%s;%s;100;0;0" % (tcolor(top), tcolor(bottom))
    hot_gradient = "%s;%s;100;0;0" % (tcolor(bottom), tcolor(top))
    write_skin(folder / "test-flat-gradient",
               description(extra={"FORM": ["GRADIENTDATA=" + gradient, "GRADIENTPERCENT=100",
                                           "HOTGRADIENTDATA=" + hot_gradient, "HOTGRADIENTPERCENT=100"]}))
    # A form background that is a picture, not a plain colour: it changes with the state.
    write_skin(folder / "test-flat-textured",
               description(extra={"FORM": ["PATTERN=PATTERN1000.JPG", "IMAGEPERCENT=100"]}),
               {"pattern1000.jpg": flat_jpeg(1000, 900, colours(1)[0])})


def main(argv):
    if len(argv) == 3 and argv[1] == "--variants":
        write_variants(pathlib.Path(argv[2]))
        return
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        sys.exit(__doc__)
    skins = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "skins"
    write_skin(skins / "test-flat", description())
    shadows = skins / "shadows"
    shadows.mkdir(parents=True, exist_ok=True)
    (shadows / "acSHDA.png").write_bytes(soft_shadow(32, 200))
    (shadows / "acSHDI.png").write_bytes(soft_shadow(31, 120))


if __name__ == "__main__":
    main(sys.argv)
