#!/usr/bin/env python3
"""Writes the launcher's own skin, "Tervane (internal)", into skins/tervane/: its description
Options.dat, the master bitmap and the images of their own. Every pixel is drawn here.

    gen_tervane.py [<folder>] [--sheet <contact-sheet.png>]
        default folder: skins/tervane beside this script's tools/

The look: a dark title bar over a light client area, one blue accent for focus, hot and checked
states, flat frames one pixel wide with small key-colour corners (crisp at 96 DPI), and metrics
that leave room for Hangul text (title 32 pixels, buttons and edits sized for 12-pixel glyphs).

One table places every piece in the master bitmap and gives the description its coordinates, so
the two cannot drift apart. The contact sheet shows every image with its states side by side (and
the dimmed look the painters give a disabled control), every section's colours as swatches, and a
small window put together from the pieces.
"""

import math
import pathlib
import struct
import sys
import zlib

# ---- colours (R, G, B) --------------------------------------------------------------------------

KEY = (255, 0, 255)           # transparent in skin bitmaps
WHITE = (255, 255, 255)
INK = (31, 37, 45)            # text
INK_SOFT = (88, 96, 108)      # secondary text, glyphs at rest
MUTED = (150, 157, 167)       # disabled glyphs
CANVAS = (243, 245, 248)      # client area of forms and dialogs
FIELD = (255, 255, 255)       # edits, lists, menus
FACE = (230, 234, 239)        # push buttons at rest
FACE_HOT = (221, 233, 251)
FACE_PRESSED = (198, 218, 247)
LINE = (207, 212, 219)        # quiet frames
LINE_STRONG = (165, 173, 184)  # frames of fields and buttons
ACCENT = (33, 110, 224)       # focus, hot, checked, selection
ACCENT_DARK = (22, 84, 181)
ACCENT_TINT = (226, 237, 253)
TITLE = (30, 36, 44)          # active title bar
TITLE_IDLE = (62, 69, 80)     # inactive title bar
TITLE_TEXT = (241, 244, 247)
TITLE_TEXT_IDLE = (184, 190, 199)
CLOSE = (214, 48, 49)
CLOSE_PRESSED = (168, 32, 36)
TRACK = (236, 239, 243)       # scroll bar tracks, gauges
THUMB = (190, 197, 207)
HINT_BACK = (45, 52, 62)


def mix(a, b, share):
    """a moved toward b by share (0..1)."""
    return tuple(round(x + (y - x) * share) for x, y in zip(a, b))


def colour(rgb):
    """The description's colour integer, 0x00BBGGRR, in decimal."""
    r, g, b = rgb
    return str(r | g << 8 | b << 16)


# ---- pixels -------------------------------------------------------------------------------------

class Image:
    """RGBA pixels, rows top-down. BMP output drops alpha."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        fill = tuple(fill) + (255,) * (4 - len(fill))
        self.pixels = [fill] * (width * height)

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def put(self, x, y, rgb, alpha=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = tuple(rgb[:3]) + (alpha,)

    def fill(self, left, top, right, bottom, rgb, alpha=255):
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                self.put(x, y, rgb, alpha)

    def frame(self, left, top, right, bottom, rgb):
        for x in range(left, right):
            self.put(x, top, rgb)
            self.put(x, bottom - 1, rgb)
        for y in range(top, bottom):
            self.put(left, y, rgb)
            self.put(right - 1, y, rgb)

    def blend(self, x, y, rgb, alpha):
        """Straight-alpha 'over' of one pixel."""
        if not (0 <= x < self.width and 0 <= y < self.height) or alpha <= 0:
            return
        r, g, b, a = self.get(x, y)
        a0 = alpha / 255
        a1 = a / 255
        out = a0 + a1 * (1 - a0)
        if out <= 0:
            return
        c = tuple(round((s * a0 + d * a1 * (1 - a0)) / out) for s, d in zip(rgb, (r, g, b)))
        self.put(x, y, c, round(out * 255))

    def paste(self, source, x0, y0, scale=1, over=False):
        for y in range(source.height * scale):
            for x in range(source.width * scale):
                pixel = source.get(x // scale, y // scale)
                if over:
                    self.blend(x0 + x, y0 + y, pixel[:3], pixel[3])
                else:
                    self.put(x0 + x, y0 + y, pixel[:3], pixel[3])


def coverage(inside, x, y, samples=4):
    """The share of pixel (x, y) for which inside(px, py) holds, sampled on a grid."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def in_round_rect(left, top, right, bottom, radius):
    def inside(px, py):
        if not (left <= px <= right and top <= py <= bottom):
            return False
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py, top + radius), bottom - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius
    return inside


def in_segment(x0, y0, x1, y1, half_width):
    def inside(px, py):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
        return (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= half_width ** 2
    return inside


def paint_shape(image, inside, rgb, box, alpha=255):
    """Anti-aliased fill of a shape over the pixels of box (left, top, right, bottom)."""
    left, top, right, bottom = box
    for y in range(top, bottom):
        for x in range(left, right):
            share = coverage(inside, x, y)
            if share:
                image.blend(x, y, rgb, round(alpha * share))


def flatten(image, background):
    """The image laid over an opaque colour (for bitmaps whose edges blend into a known fill)."""
    out = Image(image.width, image.height, background)
    out.paste(image, 0, 0, over=True)
    return out


def bmp24(image):
    """A 24-bit BI_RGB bitmap, bottom-up, rows padded to 4 bytes."""
    row_bytes = (image.width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(image.height)):
        row = bytearray()
        for x in range(image.width):
            r, g, b = image.get(x, y)[:3]
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data


def png_rgba(image):
    """An 8-bit RGBA PNG, straight alpha; fully transparent pixels are black so that no reader's
    clean-up of transparent white changes them."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        for x in range(image.width):
            r, g, b, a = image.get(x, y)
            raw += bytes((r, g, b, a) if a else (0, 0, 0, 0))
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


# ---- drawing of frames on the key colour ---------------------------------------------------------

def key_frame(image, x0, y0, width, height, edge, fill, radius=2, inner=None):
    """A flat frame: 1-pixel edge, optional second inner edge, fill inside; corners cut in the key
    colour on a quarter circle of `radius`, the edge pixels next to the cut blended into the fill
    so the curve reads smooth without touching the key pixels."""
    shape = in_round_rect(0, 0, width, height, radius)
    for y in range(height):
        for x in range(width):
            share = coverage(shape, x, y)
            if share < 0.5:
                image.put(x0 + x, y0 + y, KEY)
                continue
            on_edge = x in (0, width - 1) or y in (0, height - 1) or share < 1
            if not on_edge and radius > 1:
                # the pixel diagonal to a cut corner belongs to the edge too
                corner = (x in (1, width - 2)) and (y in (1, height - 2))
                on_edge = corner and coverage(shape, x - 1 if x == 1 else x + 1, y) < 0.5
            if on_edge:
                image.put(x0 + x, y0 + y, edge)
            elif inner is not None and (x in (1, width - 2) or y in (1, height - 2)):
                image.put(x0 + x, y0 + y, inner)
            else:
                image.put(x0 + x, y0 + y, fill)


def chevron(image, x0, y0, width, height, direction, rgb):
    """A crisp 1-pixel-stroke chevron (7 by 4 pixels) centred in the box, pointing down, up, left
    or right."""
    points = [(i, i) for i in range(4)] + [(6 - i, i) for i in range(3)]
    points += [(i, i - 1) for i in range(1, 4)] + [(6 - i, i - 1) for i in range(1, 4)]  # 2 px thick
    for px, py in points:
        if direction == "down":
            x, y = px, py
        elif direction == "up":
            x, y = px, 3 - py
        elif direction == "right":
            x, y = py, px
        else:
            x, y = 3 - py, px
        w, h = (7, 4) if direction in ("down", "up") else (4, 7)
        image.put(x0 + (width - w) // 2 + x, y0 + (height - h) // 2 + y, rgb)


# ---- the master bitmap ---------------------------------------------------------------------------

class Piece:
    """One image cut from the master bitmap: `states` frames of width by height side by side. A
    masked piece has a mask row of the same size under its image (mask type 1): white where the
    image is see-through, black where it is opaque. The painters copy an unmasked piece's edges
    and centre pixel for pixel, key colour included, and make only its corners see-through; a
    frame with see-through pixels beside its edge lines needs the mask."""

    def __init__(self, name, width, height, states, draw, masked=False):
        self.name, self.width, self.height, self.states, self.draw = name, width, height, states, draw
        self.masked = masked
        self.left = self.top = 0

    @property
    def rows(self):
        return 2 if self.masked else 1

    @property
    def rect(self):
        return self.left, self.top, self.left + self.width * self.states, self.top + self.height * self.rows


def draw_button(edges, fills, radius=3):
    def draw(image, x, y, state, w, h):
        key_frame(image, x, y, w, h, edges[state], fills[state], radius)
    return draw


def draw_flat_button(edges, fills):
    """Tool and speed buttons: nothing at rest (key colour all over, so state 0 is skipped), a
    tinted rounded face when hot or pressed."""
    def draw(image, x, y, state, w, h):
        if state == 0:
            image.fill(x, y, x + w, y + h, KEY)
        else:
            key_frame(image, x, y, w, h, edges[state], fills[state], 3)
    return draw


def draw_field(edges, inner=None):
    def draw(image, x, y, state, w, h):
        key_frame(image, x, y, w, h, edges[state], FIELD, 2, inner[state] if inner else None)
    return draw


def draw_plain_frame(edge, fill, radius=0):
    def draw(image, x, y, state, w, h):
        key_frame(image, x, y, w, h, edge, fill, radius)
    return draw


def draw_form_frame(image, x, y, state, w, h):
    """Window frame: a one-pixel outline, the client colour inside; top corners rounded."""
    edge = (20, 25, 31) if state else (96, 104, 116)
    for yy in range(h):
        for xx in range(w):
            image.put(x + xx, y + yy, CANVAS)
    image.frame(x, y, x + w, y + h, edge)
    for cx, cy in ((0, 0), (1, 0), (0, 1), (w - 1, 0), (w - 2, 0), (w - 1, 1)):
        image.put(x + cx, y + cy, KEY)
    image.put(x + 1, y + 1, edge)
    image.put(x + w - 2, y + 1, edge)


def draw_title_frame(image, x, y, state, w, h):
    """Title band: the title colour with the window outline on top and at the sides."""
    back = TITLE if state else TITLE_IDLE
    edge = (20, 25, 31) if state else (96, 104, 116)
    image.fill(x, y, x + w, y + h, back)
    for xx in range(w):
        image.put(x + xx, y, edge)
    for yy in range(h):
        image.put(x, y + yy, edge)
        image.put(x + w - 1, y + yy, edge)
    for cx, cy in ((0, 0), (1, 0), (0, 1), (w - 1, 0), (w - 2, 0), (w - 1, 1)):
        image.put(x + cx, y + cy, KEY)
    image.put(x + 1, y + 1, edge)
    image.put(x + w - 2, y + 1, edge)


def draw_tab(side):
    fills = [CANVAS, mix(CANVAS, ACCENT_TINT, 0.7), FIELD]
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        # a tab is a frame open toward its page; the active one carries an accent bar on the far side
        key_frame(image, x, y, w, h, LINE_STRONG if state == 2 else LINE, fills[state], 3)
        open_rows = {"top": [(xx, h - 1) for xx in range(1, w - 1)],
                     "bottom": [(xx, 0) for xx in range(1, w - 1)],
                     "left": [(w - 1, yy) for yy in range(1, h - 1)],
                     "right": [(0, yy) for yy in range(1, h - 1)]}[side]
        for px, py in open_rows:
            image.put(x + px, y + py, fills[state])
        if state:
            bar = ACCENT if state == 2 else mix(ACCENT, FIELD, 0.55)
            for i in range(3, (w if side in ("top", "bottom") else h) - 3):
                for t in (1, 2):
                    px, py = {"top": (i, t - 1), "bottom": (i, h - t), "left": (t - 1, i), "right": (w - t, i)}[side]
                    image.put(x + px, y + py, bar)
    return draw


def draw_scroll_button(direction):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, [TRACK, mix(TRACK, THUMB, 0.45), THUMB][state])
        chevron(image, x, y, w, h, direction, [INK_SOFT, INK, INK][state])
    return draw


def draw_thumb(vertical):
    fills = [THUMB, (160, 168, 180), (128, 137, 150)]
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, TRACK)
        if vertical:
            inner = in_round_rect(3, 1, w - 3, h - 1, (w - 6) / 2)
        else:
            inner = in_round_rect(1, 3, w - 1, h - 3, (h - 6) / 2)
        tile = Image(w, h, TRACK)
        paint_shape(tile, inner, fills[state], (0, 0, w, h))
        image.paste(tile, x, y)
    return draw


def draw_thumb_grip(vertical):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        shade = [(236, 239, 243), (225, 229, 235), (210, 215, 223)][state]
        for i in range(3):
            if vertical:
                for xx in range(2, w - 2):
                    image.put(x + xx, y + 1 + i * 2, shade)
            else:
                for yy in range(2, h - 2):
                    image.put(x + 1 + i * 2, y + yy, shade)
    return draw


def draw_track(image, x, y, state, w, h):
    image.fill(x, y, x + w, y + h, [TRACK, (229, 233, 238), (218, 223, 230)][state])


def draw_glyph(direction, colours):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        chevron(image, x, y, w, h, direction, colours[state])
    return draw


def draw_check(kind, small=False):
    """Check boxes and radio buttons: normal, hot, pressed."""
    def draw(image, x, y, state, w, h):
        checked = kind in ("checked", "grayed")
        radio = kind.startswith("radio")
        if radio:
            checked = kind == "radiochecked"
        if kind == "radiograyed":
            edge, fill = [LINE_STRONG, ACCENT, ACCENT_DARK][state], [FIELD, ACCENT_TINT, FACE_PRESSED][state]
        elif checked:
            edge = [ACCENT, mix(ACCENT, WHITE, 0.15), ACCENT_DARK][state]
            fill = edge if not radio else [FIELD, ACCENT_TINT, FACE_PRESSED][state]
        else:
            edge, fill = [LINE_STRONG, ACCENT, ACCENT_DARK][state], [FIELD, ACCENT_TINT, FACE_PRESSED][state]
        if radio:
            tile = Image(w, h, FIELD)
            paint_shape(tile, in_round_rect(0, 0, w, h, w / 2), edge, (0, 0, w, h))
            paint_shape(tile, in_round_rect(1, 1, w - 1, h - 1, w / 2 - 1), fill, (0, 0, w, h))
            if checked or kind == "radiograyed":
                dot = (w - 1) / 2 - (2.2 if small else 3.2)
                paint_shape(tile, in_round_rect(w / 2 - dot, h / 2 - dot, w / 2 + dot, h / 2 + dot, dot),
                            ACCENT if checked else MUTED, (0, 0, w, h))
            outer = in_round_rect(0, 0, w, h, w / 2)
            for yy in range(h):
                for xx in range(w):
                    image.put(x + xx, y + yy, KEY if coverage(outer, xx, yy) < 0.5 else tile.get(xx, yy)[:3])
            return
        key_frame(image, x, y, w, h, edge, fill, 2)
        if kind == "checked":
            tile = Image(w, h, fill)
            s = w / 15
            paint_shape(tile, in_segment(3.5 * s, 7.5 * s, 6.2 * s, 10.3 * s, 0.95 * s), WHITE, (1, 1, w - 1, h - 1))
            paint_shape(tile, in_segment(6.2 * s, 10.3 * s, 11.5 * s, 4.6 * s, 0.95 * s), WHITE, (1, 1, w - 1, h - 1))
            for yy in range(2, h - 2):
                for xx in range(2, w - 2):
                    image.put(x + xx, y + yy, tile.get(xx, yy)[:3])
        elif kind == "grayed":
            bar = (h - 2) // 2
            image.fill(x + 3, y + bar, x + w - 3, y + bar + 2, WHITE)
    return draw


def draw_menu_check(image, x, y, state, w, h):
    image.fill(x, y, x + w, y + h, KEY)
    tile = Image(w, h, FIELD)
    paint_shape(tile, in_segment(3.5, 8, 6.5, 11, 0.9), INK, (0, 0, w, h))
    paint_shape(tile, in_segment(6.5, 11, 12.5, 4.5, 0.9), INK, (0, 0, w, h))
    for yy in range(h):
        for xx in range(w):
            r, g, b, _ = tile.get(xx, yy)
            if (r, g, b) != FIELD:
                image.put(x + xx, y + yy, (r, g, b))


def draw_grip(kind):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        dots = []
        if kind == "corner":
            dots = [(w - 3 - 4 * i, h - 3 - 4 * j) for i in range(3) for j in range(3) if i + j <= 2]
        elif kind == "horz":
            dots = [(w // 2 - 8 + 4 * i, h // 2 - 1) for i in range(5)]
        else:
            dots = [(w // 2 - 1, h // 2 - 8 + 4 * i) for i in range(5)]
        for dx, dy in dots:
            image.fill(x + dx, y + dy, x + dx + 2, y + dy + 2, LINE_STRONG)
    return draw


def draw_line(vertical, rgb=LINE):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        if vertical:
            image.fill(x + w // 2 - 1 + 1, y, x + w // 2 + 1, y + h, rgb)
        else:
            image.fill(x, y + h // 2, x + w, y + h // 2 + 1, rgb)
    return draw


def draw_menu_divider(image, x, y, state, w, h):
    # A menu's divider item is 2 pixels high and the piece is stretched onto it whole, key colour
    # included: the menu's own colour around a line thick enough that either sampled row may hold it.
    image.fill(x, y, x + w, y + h, FIELD)
    image.fill(x, y + 1, x + w, y + h - 1, LINE)


def draw_status_panel(image, x, y, state, w, h):
    image.fill(x, y, x + w, y + h, KEY)
    image.fill(x + w - 2, y + 3, x + w - 1, y + h - 3, LINE_STRONG)


def draw_slider_channel(image, x, y, state, w, h):
    key_frame(image, x, y, w, h, LINE_STRONG, (214, 219, 226), 2)


def draw_slider_thumb(vertical):
    fills = [FIELD, ACCENT_TINT, FACE_PRESSED]
    edges = [LINE_STRONG, ACCENT, ACCENT_DARK]
    def draw(image, x, y, state, w, h):
        tile = Image(w, h, FIELD)
        paint_shape(tile, in_round_rect(0, 0, w, h, min(w, h) / 2), edges[state], (0, 0, w, h))
        paint_shape(tile, in_round_rect(1, 1, w - 1, h - 1, min(w, h) / 2 - 1), fills[state], (0, 0, w, h))
        core = 2.5
        paint_shape(tile, in_round_rect(w / 2 - core, h / 2 - core, w / 2 + core, h / 2 + core, core),
                    ACCENT if state else INK_SOFT, (0, 0, w, h))
        outer = in_round_rect(0, 0, w, h, min(w, h) / 2)
        for yy in range(h):
            for xx in range(w):
                image.put(x + xx, y + yy, KEY if coverage(outer, xx, yy) < 0.5 else tile.get(xx, yy)[:3])
    return draw


def draw_tick(vertical):
    def draw(image, x, y, state, w, h):
        image.fill(x, y, x + w, y + h, KEY)
        if vertical:
            image.fill(x, y + h // 2, x + w, y + h // 2 + 1, LINE_STRONG)
        else:
            image.fill(x + w // 2, y, x + w // 2 + 1, y + h, LINE_STRONG)
    return draw


def draw_progress(vertical):
    def draw(image, x, y, state, w, h):
        key_frame(image, x, y, w, h, ACCENT_DARK, ACCENT, 2)
    return draw


def draw_header(image, x, y, state, w, h):
    fills = [FIELD, mix(FIELD, ACCENT_TINT, 0.6), ACCENT_TINT]
    image.fill(x, y, x + w, y + h, fills[state])
    image.fill(x, y + h - 1, x + w, y + h, LINE_STRONG)
    image.fill(x + w - 1, y + 4, x + w, y + h - 4, LINE)


def draw_menu_frame(image, x, y, state, w, h):
    image.fill(x, y, x + w, y + h, FIELD)
    image.frame(x, y, x + w, y + h, LINE_STRONG)


def draw_menu_selection(image, x, y, state, w, h):
    if state == 0:
        image.fill(x, y, x + w, y + h, KEY)
    else:
        key_frame(image, x, y, w, h, mix(ACCENT_TINT, ACCENT, 0.18), ACCENT_TINT, 3)


def draw_hint(image, x, y, state, w, h):
    key_frame(image, x, y, w, h, (22, 27, 34), HINT_BACK, 3)


B_EDGES = [LINE_STRONG, ACCENT, ACCENT_DARK]
B_FILLS = [FACE, FACE_HOT, FACE_PRESSED]
FIELD_EDGES = [LINE_STRONG, ACCENT]
FIELD_INNER = [FIELD, mix(FIELD, ACCENT, 0.25)]

# name: width, height (of one state), states, drawing
PIECES = [
    Piece("form", 24, 24, 2, draw_form_frame),
    Piece("formtitle", 24, 24, 2, draw_title_frame),
    Piece("button", 24, 24, 3, draw_button(B_EDGES, B_FILLS)),
    Piece("buttonbig", 30, 30, 3, draw_button(B_EDGES, B_FILLS, 4)),
    Piece("flatbutton", 24, 24, 3, draw_flat_button(B_EDGES, [None, FACE_HOT, FACE_PRESSED])),
    Piece("smallbutton", 16, 16, 3, draw_button([LINE, ACCENT, ACCENT_DARK], [FACE, FACE_HOT, FACE_PRESSED], 2)),
    Piece("field", 16, 16, 2, draw_field(FIELD_EDGES, FIELD_INNER)),
    Piece("combobtn", 16, 16, 3, draw_flat_button(B_EDGES, [None, FACE_HOT, FACE_PRESSED])),
    Piece("groupbox", 16, 16, 1, draw_plain_frame(LINE, KEY, 3), masked=True),
    Piece("panellow", 12, 12, 1, draw_plain_frame(LINE, KEY, 0)),
    Piece("page", 12, 12, 1, draw_plain_frame(LINE_STRONG, KEY, 0)),
    Piece("tabtop", 24, 24, 3, draw_tab("top")),
    Piece("tabbottom", 24, 24, 3, draw_tab("bottom")),
    Piece("tableft", 24, 24, 3, draw_tab("left")),
    Piece("tabright", 24, 24, 3, draw_tab("right")),
    Piece("header", 16, 22, 3, draw_header),
    Piece("scrollup", 17, 17, 3, draw_scroll_button("up")),
    Piece("scrolldown", 17, 17, 3, draw_scroll_button("down")),
    Piece("scrollleft", 17, 17, 3, draw_scroll_button("left")),
    Piece("scrollright", 17, 17, 3, draw_scroll_button("right")),
    Piece("thumbv", 17, 24, 3, draw_thumb(True)),
    Piece("thumbh", 24, 17, 3, draw_thumb(False)),
    Piece("gripthumbv", 9, 7, 3, draw_thumb_grip(True)),
    Piece("gripthumbh", 7, 9, 3, draw_thumb_grip(False)),
    Piece("track", 12, 12, 3, draw_track),
    Piece("arrowup", 9, 9, 3, draw_glyph("up", [INK_SOFT, INK, ACCENT_DARK])),
    Piece("arrowdown", 9, 9, 3, draw_glyph("down", [INK_SOFT, INK, ACCENT_DARK])),
    Piece("arrowleft", 9, 9, 3, draw_glyph("left", [INK_SOFT, INK, ACCENT_DARK])),
    Piece("arrowright", 9, 9, 3, draw_glyph("right", [INK_SOFT, INK, ACCENT_DARK])),
    Piece("combo", 11, 11, 3, draw_glyph("down", [INK_SOFT, ACCENT, ACCENT_DARK])),
    Piece("boxchecked", 15, 15, 3, draw_check("checked")),
    Piece("boxunchecked", 15, 15, 3, draw_check("unchecked")),
    Piece("boxgrayed", 15, 15, 3, draw_check("grayed")),
    Piece("radiochecked", 15, 15, 3, draw_check("radiochecked")),
    Piece("radiounchecked", 15, 15, 3, draw_check("radiounchecked")),
    Piece("radiograyed", 15, 15, 3, draw_check("radiograyed")),
    Piece("smallchecked", 11, 11, 3, draw_check("checked", True)),
    Piece("smallunchecked", 11, 11, 3, draw_check("unchecked", True)),
    Piece("smallgrayed", 11, 11, 3, draw_check("grayed", True)),
    Piece("menucheck", 16, 16, 1, draw_menu_check),
    Piece("gripcorner", 12, 12, 1, draw_grip("corner")),
    Piece("griphorz", 24, 8, 1, draw_grip("horz")),
    Piece("gripvert", 8, 24, 1, draw_grip("vert")),
    Piece("divider", 4, 16, 1, draw_line(True), masked=True),
    Piece("dividerv", 16, 5, 1, draw_menu_divider),
    Piece("statuspanel", 8, 16, 1, draw_status_panel),
    Piece("channel", 12, 6, 1, draw_slider_channel),
    Piece("sliderthumb", 13, 19, 3, draw_slider_thumb(False)),
    Piece("slidervthumb", 19, 13, 3, draw_slider_thumb(True)),
    Piece("tickhorz", 1, 4, 1, draw_tick(False)),
    Piece("tickvert", 4, 1, 1, draw_tick(True)),
    Piece("progress", 12, 12, 1, draw_progress(False)),
    Piece("menuframe", 12, 12, 1, draw_menu_frame),
    Piece("menuselection", 16, 16, 2, draw_menu_selection),
    Piece("hint", 12, 12, 1, draw_hint),
]
PIECE = {p.name: p for p in PIECES}
MASTER_WIDTH = 320


def layout():
    """Shelf packing in table order, 2 pixels apart; returns the master bitmap's height."""
    x = y = shelf = 0
    for piece in PIECES:
        w = piece.width * piece.states
        if x + w > MASTER_WIDTH:
            x, y, shelf = 0, y + shelf + 2, 0
        piece.left, piece.top = x, y
        x += w + 2
        shelf = max(shelf, piece.height * piece.rows)
    return y + shelf


def master_bitmap():
    height = layout()
    master = Image(MASTER_WIDTH, height, KEY)
    for piece in PIECES:
        for state in range(piece.states):
            piece.draw(master, piece.left + state * piece.width, piece.top, state, piece.width, piece.height)
        if piece.masked:
            for y in range(piece.height):
                for x in range(piece.left, piece.left + piece.width * piece.states):
                    seen_through = master.get(x, piece.top + y)[:3] == KEY
                    master.put(x, piece.top + piece.height + y, WHITE if seen_through else (0, 0, 0))
    return master


# ---- images of their own -------------------------------------------------------------------------

BIG_BUTTON = (46, 31)     # title buttons of forms: the title height below the window outline
SMALL_BUTTON = (38, 31)   # title buttons of dialog frames (message boxes)
GLOW_MARGIN = 8


def title_glyph(image, x0, y0, w, h, kind, rgb):
    """A title-button glyph, 10 by 10 pixels, centred; lines one pixel wide on whole pixels."""
    gx, gy = x0 + (w - 10) // 2, y0 + (h - 10) // 2
    if kind == "min":
        image.fill(gx, gy + 5, gx + 10, gy + 6, rgb)
    elif kind == "max":
        image.frame(gx, gy, gx + 10, gy + 10, rgb)
    elif kind == "norm":
        image.frame(gx, gy + 2, gx + 8, gy + 10, rgb)
        image.fill(gx + 2, gy, gx + 10, gy + 1, rgb)
        image.fill(gx + 9, gy, gx + 10, gy + 8, rgb)
    elif kind == "close":
        paint_shape(image, in_segment(gx + 0.5, gy + 0.5, gx + 9.5, gy + 9.5, 0.62), rgb, (gx, gy, gx + 10, gy + 10))
        paint_shape(image, in_segment(gx + 9.5, gy + 0.5, gx + 0.5, gy + 9.5, 0.62), rgb, (gx, gy, gx + 10, gy + 10))
    elif kind == "help":
        rows = ["..####..", ".##..##.", "......##", ".....##.", "....##..", "....##..", "........", "....##.."]
        for yy, row in enumerate(rows):
            for xx, c in enumerate(row):
                if c == "#":
                    image.put(gx + 1 + xx, gy + 1 + yy, rgb)


def title_buttons(kind, size):
    """Three states side by side on transparent pixels: at rest only the glyph; hot a lighter
    square (red for close); pressed a darker one."""
    w, h = size
    image = Image(w * 3, h)
    for state in range(3):
        x0 = state * w
        if kind in ("close", "closealone"):
            back = [None, CLOSE, CLOSE_PRESSED][state]
            glyph = [TITLE_TEXT, WHITE, WHITE][state]
        else:
            back = [None, (255, 255, 255, 34), (255, 255, 255, 20)][state]
            glyph = [TITLE_TEXT, WHITE, (205, 211, 219)][state]
        if back is not None:
            image.fill(x0, 0, x0 + w, h, back[:3], back[3] if len(back) > 3 else 255)
        title_glyph(image, x0, 0, w, h, "close" if kind == "closealone" else kind, glyph)
    return image


def masked(image):
    """The picture over its mask, as tall again: picture rows opaque in the pixels' own colours, mask
    rows grey 255 − alpha (255 leaves what lies under the image, 0 covers it)."""
    out = Image(image.width, image.height * 2)
    for y in range(image.height):
        for x in range(image.width):
            r, g, b, a = image.get(x, y)
            out.put(x, y, (r, g, b) if a else (0, 0, 0))
            out.put(x, image.height + y, (255 - a,) * 3)
    return out


def unmasked(image):
    """The picture of a masked image with its mask as alpha again (for the preview)."""
    height = image.height // 2
    out = Image(image.width, height)
    for y in range(height):
        for x in range(image.width):
            out.put(x, y, image.get(x, y)[:3], 255 - image.get(x, height + y)[0])
    return out


def user_title_button():
    """The image of user title buttons: the hot and pressed squares without a glyph."""
    w, h = BIG_BUTTON
    image = Image(w * 3, h)
    for state, alpha in ((1, 34), (2, 20)):
        image.fill(state * w, 0, state * w + w, h, WHITE, alpha)
    return image


def glow(rgb, peak):
    """A soft halo around a button rectangle, GLOW_MARGIN wide on every side."""
    w, h = BIG_BUTTON[0] + 2 * GLOW_MARGIN, BIG_BUTTON[1] + 2 * GLOW_MARGIN
    image = Image(w, h)
    m = GLOW_MARGIN
    for y in range(h):
        for x in range(w):
            dx = max(m - x - 0.5, 0, x + 0.5 - (w - m))
            dy = max(m - y - 0.5, 0, y + 0.5 - (h - m))
            d = math.hypot(dx, dy)
            if d == 0:
                continue  # the button itself stays clear: the halo lies around it
            alpha = peak * math.exp(-(d / (m * 0.45)) ** 2)
            if alpha >= 1:
                image.put(x, y, rgb, round(alpha))
    return image


# Extended border: each state is a nine-slice template; the form covers the middle.
EXB_SIZE = 64
EXB_BORDERS = (20, 18, 20, 24)   # left, top, right, bottom
FORM_OFFSET = 4                  # how far the template's borders reach under the form


def extended_border():
    """Two states, inactive first: a soft shadow cast downward around the form's rectangle."""
    image = Image(EXB_SIZE * 2, EXB_SIZE)
    left, top, right, bottom = EXB_BORDERS
    for state, (peak, spread, drop) in enumerate(((46, 6.0, 2), (78, 8.0, 4))):
        fx0, fy0 = left - FORM_OFFSET, top - FORM_OFFSET
        fx1, fy1 = EXB_SIZE - right + FORM_OFFSET, EXB_SIZE - bottom + FORM_OFFSET
        for y in range(EXB_SIZE):
            for x in range(EXB_SIZE):
                if fx0 <= x < fx1 and fy0 <= y < fy1:
                    continue  # under the form
                cx, cy = x + 0.5, y + 0.5 - drop
                dx = max(fx0 - cx, 0, cx - fx1)
                dy = max(fy0 - cy, 0, cy - fy1)
                d = math.hypot(dx, dy)
                alpha = peak * math.exp(-(d / spread) ** 2 * 1.6)
                if alpha >= 1:
                    image.put(state * EXB_SIZE + x, y, (0, 0, 0), round(alpha))
    return image


HUGE = (48, 40)


def button_huge():
    """Large buttons (three states): a wider radius, the face filled; corners in the key colour."""
    w, h = HUGE
    image = Image(w * 3, h, KEY)
    for state in range(3):
        key_frame(image, state * w, 0, w, h, B_EDGES[state], B_FILLS[state], 5)
    return image


# ---- the description -----------------------------------------------------------------------------

def border_mask(name, borders, draw_mode, width=0):
    """A "^" value: rectangle, border widths, image count, mask type (1 for a masked piece), draw
    mode, border width."""
    piece = PIECE[name]
    return "^" + "^".join(f"{v:04}" for v in (*piece.rect, *borders)) + \
        f"^{piece.states}^{piece.rows - 1}^{draw_mode}^{width}"


def image_cut(name):
    piece = PIECE[name]
    return "@" + "@".join(f"{v:04}" for v in piece.rect) + f"@{piece.states}@0"


# Draw modes of border masks: 1 stretches edges and centre, 2 skips state 0, 4 paints the centre.
STRETCH, SKIP_REST, CENTRE = 1, 2, 4

SECTION_ORDER = [
    "GLOBALINFO", "DIVIDER", "EDIT", "GRIPV", "GROUPBOX", "ICOLINE", "MAINMENU", "PANEL", "STATUSBAR",
    "DIVIDERV", "SPLITTER", "TRACKBAR", "BARPANEL", "EXTRALINE", "COMBOBOX", "SCROLLBTNBOTTOM",
    "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLBTNTOP", "COMBOBTN", "SCROLLSLIDERH", "SCROLLSLIDERV",
    "DRAGBAR", "PAGECONTROL", "TABTOP", "TABRIGHT", "TABLEFT", "TABBOTTOM", "PANEL_LOW", "TOOLBAR",
    "ALPHACOMBOBOX", "ALPHAEDIT", "TOOLBUTTON", "SCROLLBAR1H", "BAR", "GAUGE", "PROGRESSH", "SELECTION",
    "BARTITLE", "BUTTON", "COLHEADER", "SPEEDBUTTON", "SPEEDBUTTON_SMALL", "UPDOWNBTN", "WEBBUTTON",
    "RADIOBUTTON", "CHECKBOX", "BUTTON_HUGE", "SCROLLBAR2V", "SCROLLBAR1V", "SCROLLBAR2H", "MENULINE",
    "MENUITEM", "PROGRESSV", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "DIALOG",
    "FORMTITLE", "FORM", "BUTTON_BIG", "HINT", "GRIPH", "MDIAREA",
]


def look(back, text, hot_back=None, hot_text=None, states=2, transparency=0, hot_transparency=None,
         focus=False, fading=False):
    """The colour keys of a section: the normal state, and the hot state when it has one."""
    keys = [("STATES", str(states)), ("COLOR", colour(back)), ("FONTCOLOR", colour(text)),
            ("TRANSPARENCY", str(transparency)), ("GRADIENTPERCENT", "0"), ("IMAGEPERCENT", "0"),
            ("GLOW", "0"), ("GLOWMARGIN", "0"), ("GSIZE", "0")]
    if states >= 2:
        keys += [("HOTCOLOR", colour(hot_back or back)), ("HOTFONTCOLOR", colour(hot_text or text)),
                 ("HOTTRANSPARENCY", str(transparency if hot_transparency is None else hot_transparency)),
                 ("HOTGRADIENTPERCENT", "0"), ("HOTIMAGEPERCENT", "0"), ("HGSIZE", "0")]
    keys.append(("SHOWFOCUS", "1" if focus else "0"))
    if fading:
        keys += [("FADINGENABLED", "1"), ("FADINGITERATIONS", "4")]
    return keys


def sections():
    w_big, h_big = BIG_BUTTON
    # Title-button images hold their mask under the picture (mask type 1): the engine draws images
    # without one by copying every pixel that is not the key colour, transparent ones as black.
    big = f"!3!1!2!0000!0000!0000!0000!0"
    glow_value = "!1!0!4"
    exb = "!EXTB.PNG!2!0!3!" + "!".join(f"{v:04}" for v in EXB_BORDERS) + "!0"
    field = look(FIELD, INK, FIELD, INK, focus=True)
    scroll_btn = look(TRACK, INK_SOFT, mix(TRACK, THUMB, 0.45), INK, states=3)
    slider = look(THUMB, INK, (160, 168, 180), INK, states=3)
    track = look(TRACK, INK, (229, 233, 238), INK, states=3)
    tab = look(CANVAS, INK_SOFT, mix(CANVAS, ACCENT_TINT, 0.7), INK, states=3, focus=True)
    page = look(FIELD, INK, states=1)
    flat = look(CANVAS, INK, FACE_HOT, INK, states=3, transparency=100, hot_transparency=0, fading=True)
    plain = look(CANVAS, INK, states=1)
    see_through = look(CANVAS, INK, CANVAS, INK, transparency=100, focus=True)
    button = look(FACE, INK, FACE_HOT, INK, states=3, focus=True, fading=True)
    return {
        "GLOBALINFO": [
            ("VERSION", "7.00"), ("MASTERBITMAP", "MASTER.BMP"),
            ("AUTHOR", "Tervane"), ("DESCRIPTION", "Tervane (internal): the launcher's own flat skin"),
            *look(CANVAS, INK, ACCENT_TINT, INK),
            # The skinned label's text colour; the labels have no shadow (blur 0 draws plain text).
            ("TCLEFT", colour(INK)),
            ("SHADOW1COLOR", colour(WHITE)), ("SHADOW1OFFSET", "0"), ("SHADOW1BLUR", "0"),
            ("SHADOW1TRANSPARENCY", "0"),
            ("BORDERWIDTH", "4"), ("TITLEHEIGHT", "32"), ("MAXHEIGHT", "30"), ("FORMOFFSET", str(FORM_OFFSET)),
            ("ALIGNOFFSET", "0"), ("CENTEROFFSET", "0"), ("BORDERMODE", "0"), ("BORDERCOLOR", colour((20, 25, 31))),
            ("AEROBLUR", "0"), ("EXTSHADOW", colour((0, 0, 0))),
            ("BISPACE", "0"), ("BIVALIGN", "0"), ("BIRIGHT", "1"), ("BILEFT", "8"), ("BITOP", "1"),
            ("BIKEEPHUE", "1"),
            ("BICONCLOSEGLOW", "1"), ("BICONCLOSEGLOWMARGIN", str(GLOW_MARGIN)),
            ("BICONMAXGLOW", "1"), ("BICONMAXGLOWMARGIN", str(GLOW_MARGIN)),
            ("BICONMINGLOW", "1"), ("BICONMINGLOWMARGIN", str(GLOW_MARGIN)),
            ("EXBORDER", exb),
            ("BICONCLOSE", "!TCLOSE.PNG" + big), ("BICONMAX", "!TMAX.PNG" + big),
            ("BICONMIN", "!TMIN.PNG" + big), ("BICONNORM", "!TNORM.PNG" + big),
            ("BICONHELP", "!THELP.PNG" + big), ("BICLOSEALONE", "!TCLOSEALONE.PNG" + big),
            ("SICONCLOSE", "!SCLOSE.PNG" + big), ("SICONMAX", "!SMAX.PNG" + big),
            ("SICONMIN", "!SMIN.PNG" + big), ("SICONNORM", "!SNORM.PNG" + big),
            ("SICONHELP", "!SHELP.PNG" + big),
            ("TITLEBUTTON", "!TUSER.PNG" + big),
            ("BICONCLOSEGLOW0", "!GLOWCLOSE.PNG" + glow_value), ("BICLOSEALONEGLOW0", "!GLOWCLOSE.PNG" + glow_value),
            ("BICONMAXGLOW0", "!GLOWBTN.PNG" + glow_value), ("BICONNORMGLOW0", "!GLOWBTN.PNG" + glow_value),
            ("BICONMINGLOW0", "!GLOWBTN.PNG" + glow_value),
            ("BOXCHECKED", image_cut("boxchecked")), ("BOXUNCHECKED", image_cut("boxunchecked")),
            ("BOXGRAYED", image_cut("boxgrayed")), ("RADIOCHECKED", image_cut("radiochecked")),
            ("RADIOUNCHECKED", image_cut("radiounchecked")), ("RADIOGRAYED", image_cut("radiograyed")),
            ("SMALLCHECKED", image_cut("smallchecked")), ("SMALLUNCHECKED", image_cut("smallunchecked")),
            ("SMALLGRAYED", image_cut("smallgrayed")), ("CHECK", image_cut("menucheck")),
            ("GRIPIMAGE", image_cut("gripcorner")), ("GRIPHORZ", image_cut("griphorz")),
            ("GRIPVERT", image_cut("gripvert")),
        ],
        "DIVIDER": look(CANVAS, INK, states=1, transparency=100)
        + [("BORDERSMASK", border_mask("divider", (0, 2, 0, 2), STRETCH | CENTRE))],
        "EDIT": field + [("BORDERSMASK", border_mask("field", (3, 3, 3, 3), STRETCH))],
        "GRIPV": look(CANVAS, INK, (229, 233, 238), INK, transparency=100, hot_transparency=0)
        + [("GLYPHMASK", image_cut("gripvert"))],
        "GROUPBOX": look(CANVAS, INK_SOFT, states=1, transparency=100)
        + [("BORDERSMASK", border_mask("groupbox", (4, 4, 4, 4), STRETCH))],
        "ICOLINE": look((247, 248, 250), INK_SOFT, states=1),
        "MAINMENU": look(FIELD, INK, states=1)
        + [("BORDERSMASK", border_mask("menuframe", (3, 3, 3, 3), STRETCH, 3))],
        "PANEL": plain,
        "STATUSBAR": look((233, 236, 240), INK_SOFT, states=1)
        + [("STATUSPANELMASK", border_mask("statuspanel", (0, 0, 3, 0), STRETCH))],
        "DIVIDERV": look(FIELD, INK, states=1, transparency=100)
        + [("BORDERSMASK", border_mask("dividerv", (2, 0, 2, 0), STRETCH | CENTRE))],
        "SPLITTER": look(CANVAS, INK, (226, 230, 236), INK, transparency=0),
        "TRACKBAR": look(CANVAS, INK, CANVAS, INK, states=3, transparency=100, focus=True)
        + [("SLIDERCHANNEL", border_mask("channel", (3, 2, 3, 2), STRETCH | CENTRE)),
           ("SLIDERMASK", image_cut("sliderthumb")), ("SLIDERVMASK", image_cut("slidervthumb")),
           ("TICKHORZ", image_cut("tickhorz")), ("TICKVERT", image_cut("tickvert"))],
        "BARPANEL": look((236, 239, 243), INK, states=1),
        "EXTRALINE": look(TITLE, TITLE_TEXT, states=1),
        "COMBOBOX": field + [("BORDERSMASK", border_mask("field", (3, 3, 3, 3), STRETCH)),
                             ("GLYPHMASK", image_cut("combo"))],
        "SCROLLBTNBOTTOM": scroll_btn + [("BORDERSMASK", border_mask("scrolldown", (2, 2, 2, 2), STRETCH | CENTRE)),
                                         ("GLYPHMASK", image_cut("arrowdown"))],
        "SCROLLBTNLEFT": scroll_btn + [("BORDERSMASK", border_mask("scrollleft", (2, 2, 2, 2), STRETCH | CENTRE)),
                                       ("GLYPHMASK", image_cut("arrowleft"))],
        "SCROLLBTNRIGHT": scroll_btn + [("BORDERSMASK", border_mask("scrollright", (2, 2, 2, 2), STRETCH | CENTRE)),
                                        ("GLYPHMASK", image_cut("arrowright"))],
        "SCROLLBTNTOP": scroll_btn + [("BORDERSMASK", border_mask("scrollup", (2, 2, 2, 2), STRETCH | CENTRE)),
                                      ("GLYPHMASK", image_cut("arrowup"))],
        "COMBOBTN": look(FIELD, INK, FACE_HOT, INK, states=3, transparency=100, hot_transparency=0)
        + [("BORDERSMASK", border_mask("combobtn", (4, 4, 4, 4), STRETCH | SKIP_REST | CENTRE))],
        "SCROLLSLIDERH": slider + [("BORDERSMASK", border_mask("thumbh", (8, 4, 8, 4), STRETCH | CENTRE)),
                                   ("GLYPHMASK", image_cut("gripthumbh"))],
        "SCROLLSLIDERV": slider + [("BORDERSMASK", border_mask("thumbv", (4, 8, 4, 8), STRETCH | CENTRE)),
                                   ("GLYPHMASK", image_cut("gripthumbv"))],
        "DRAGBAR": look(TITLE_IDLE, TITLE_TEXT_IDLE, TITLE, TITLE_TEXT),
        "PAGECONTROL": page + [("BORDERSMASK", border_mask("page", (1, 1, 1, 1), STRETCH))],
        "TABTOP": tab + [("BORDERSMASK", border_mask("tabtop", (4, 4, 4, 1), STRETCH))],
        "TABRIGHT": tab + [("BORDERSMASK", border_mask("tabright", (1, 4, 4, 4), STRETCH))],
        "TABLEFT": tab + [("BORDERSMASK", border_mask("tableft", (4, 4, 1, 4), STRETCH))],
        "TABBOTTOM": tab + [("BORDERSMASK", border_mask("tabbottom", (4, 1, 4, 4), STRETCH))],
        "PANEL_LOW": look(CANVAS, INK, states=1) + [("BORDERSMASK", border_mask("panellow", (1, 1, 1, 1), STRETCH))],
        "TOOLBAR": look((236, 239, 243), INK, states=1),
        "ALPHACOMBOBOX": field + [("BORDERSMASK", border_mask("field", (3, 3, 3, 3), STRETCH)),
                                  ("GLYPHMASK", image_cut("combo"))],
        "ALPHAEDIT": field + [("BORDERSMASK", border_mask("field", (3, 3, 3, 3), STRETCH))],
        "TOOLBUTTON": flat + [("BORDERSMASK", border_mask("flatbutton", (4, 4, 4, 4), STRETCH | SKIP_REST | CENTRE))],
        "SCROLLBAR1H": track + [("BORDERSMASK", border_mask("track", (2, 2, 2, 2), STRETCH | CENTRE))],
        "BAR": look((236, 239, 243), INK, states=1),
        "GAUGE": look(TRACK, INK, states=1) + [("BORDERSMASK", border_mask("panellow", (1, 1, 1, 1), STRETCH))],
        "PROGRESSH": look(ACCENT, WHITE, states=1)
        + [("BORDERSMASK", border_mask("progress", (3, 3, 3, 3), STRETCH | CENTRE))],
        "SELECTION": look(ACCENT, WHITE, ACCENT, WHITE),
        "BARTITLE": look(TITLE_IDLE, TITLE_TEXT_IDLE, TITLE, TITLE_TEXT),
        "BUTTON": button + [("BORDERSMASK", border_mask("button", (4, 4, 4, 4), STRETCH | CENTRE))],
        "COLHEADER": look(FIELD, INK_SOFT, ACCENT_TINT, INK, states=3)
        + [("BORDERSMASK", border_mask("header", (2, 2, 2, 2), STRETCH | CENTRE))],
        "SPEEDBUTTON": button + [("BORDERSMASK", border_mask("button", (4, 4, 4, 4), STRETCH | CENTRE))],
        "SPEEDBUTTON_SMALL": flat
        + [("BORDERSMASK", border_mask("flatbutton", (4, 4, 4, 4), STRETCH | SKIP_REST | CENTRE))],
        "UPDOWNBTN": look(FACE, INK, FACE_HOT, INK, states=3)
        + [("BORDERSMASK", border_mask("smallbutton", (3, 3, 3, 3), STRETCH | CENTRE))],
        "WEBBUTTON": look(CANVAS, ACCENT, CANVAS, ACCENT_DARK, states=3, transparency=100, focus=True),
        "RADIOBUTTON": see_through,
        "CHECKBOX": see_through,
        "BUTTON_HUGE": button + [("BORDERSMASK", f"!BUTTONHUGE.BMP!3!0!0!0006!0006!0006!0006!{STRETCH | CENTRE}")],
        "SCROLLBAR2V": track + [("BORDERSMASK", border_mask("track", (2, 2, 2, 2), STRETCH | CENTRE))],
        "SCROLLBAR1V": track + [("BORDERSMASK", border_mask("track", (2, 2, 2, 2), STRETCH | CENTRE))],
        "SCROLLBAR2H": track + [("BORDERSMASK", border_mask("track", (2, 2, 2, 2), STRETCH | CENTRE))],
        # The bar keeps one colour whether its form is active or not: the accent tint is the
        # hover colour of the items (MENUITEM), and a bar drawn in it looked hovered with
        # nothing under the pointer.
        "MENULINE": look(CANVAS, INK, CANVAS, INK),
        "MENUITEM": look(FIELD, INK, ACCENT_TINT, INK)
        + [("BORDERSMASK", border_mask("menuselection", (4, 4, 4, 4), STRETCH | SKIP_REST | CENTRE))],
        "PROGRESSV": look(ACCENT, WHITE, states=1)
        + [("BORDERSMASK", border_mask("progress", (3, 3, 3, 3), STRETCH | CENTRE))],
        "PAGECONTROLBOTTOM": page + [("BORDERSMASK", border_mask("page", (1, 1, 1, 1), STRETCH))],
        "PAGECONTROLLEFT": page + [("BORDERSMASK", border_mask("page", (1, 1, 1, 1), STRETCH))],
        "PAGECONTROLRIGHT": page + [("BORDERSMASK", border_mask("page", (1, 1, 1, 1), STRETCH))],
        "DIALOG": look(CANVAS, INK, CANVAS, INK) + [("BORDERSMASK", border_mask("form", (4, 4, 4, 4), STRETCH))],
        "FORMTITLE": look(TITLE_IDLE, TITLE_TEXT_IDLE, TITLE, TITLE_TEXT)
        + [("GCOL", colour(TITLE_IDLE)), ("HGCOL", colour(TITLE)),
           ("BORDERSMASK", border_mask("formtitle", (4, 4, 4, 4), STRETCH))],
        "FORM": look(CANVAS, INK, CANVAS, INK) + [("BORDERSMASK", border_mask("form", (4, 4, 4, 4), STRETCH))],
        "BUTTON_BIG": button + [("BORDERSMASK", border_mask("buttonbig", (5, 5, 5, 5), STRETCH | CENTRE))],
        "HINT": look(HINT_BACK, TITLE_TEXT, states=1) + [("BORDERSMASK", border_mask("hint", (4, 4, 4, 4), STRETCH | CENTRE))],
        "GRIPH": look(CANVAS, INK, (229, 233, 238), INK, transparency=100, hot_transparency=0)
        + [("GLYPHMASK", image_cut("griphorz"))],
        "MDIAREA": look((226, 230, 235), INK, states=1),
    }


def description():
    table = sections()
    assert list(table) == SECTION_ORDER
    lines = ["; Tervane (internal): the launcher's own skin. Written by tools/skin/gen_tervane.py;",
             "; change the script, not this file.", ""]
    for name in SECTION_ORDER:
        lines.append(f"[{name}]")
        seen = set()
        for key, value in table[name]:
            assert key not in seen, (name, key)
            seen.add(key)
            lines.append(f"{key}={value}")
        lines.append("")
    return "\r\n".join(lines).encode("ascii")


def own_images():
    return {
        "TClose.png": masked(title_buttons("close", BIG_BUTTON)),
        "TMax.png": masked(title_buttons("max", BIG_BUTTON)),
        "TMin.png": masked(title_buttons("min", BIG_BUTTON)),
        "TNorm.png": masked(title_buttons("norm", BIG_BUTTON)),
        "THelp.png": masked(title_buttons("help", BIG_BUTTON)),
        "TCloseAlone.png": masked(title_buttons("closealone", BIG_BUTTON)),
        "SClose.png": masked(title_buttons("close", SMALL_BUTTON)),
        "SMax.png": masked(title_buttons("max", SMALL_BUTTON)),
        "SMin.png": masked(title_buttons("min", SMALL_BUTTON)),
        "SNorm.png": masked(title_buttons("norm", SMALL_BUTTON)),
        "SHelp.png": masked(title_buttons("help", SMALL_BUTTON)),
        "TUser.png": masked(user_title_button()),
        "GlowClose.png": glow(CLOSE, 120),
        "GlowBtn.png": glow((120, 170, 255), 70),
        "ExtB.png": extended_border(),
    }


def skin_files():
    """Every file of the skin folder: name -> (bytes, picture for the contact sheet)."""
    master = master_bitmap()
    files = {"Options.dat": (description(), None), "Master.bmp": (bmp24(master), master)}
    huge = button_huge()
    files["ButtonHuge.bmp"] = (bmp24(huge), huge)
    for name, image in own_images().items():
        files[name] = (png_rgba(image), image)
    return files


# ---- contact sheet -------------------------------------------------------------------------------

# A 3 by 5 pixel font for the sheet's labels: each glyph five rows of three bits.
FONT = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010", "P": "110101110100100",
    "Q": "010101101110011", "R": "110101110101101", "S": "011100010001110", "T": "111010010010010",
    "U": "101101101101111", "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111", "0": "111101101101111", "1": "010110010010111",
    "2": "110001010100111", "3": "110001010001110", "4": "101101111001001", "5": "111100110001110",
    "6": "011100111101111", "7": "111001010010010", "8": "111101111101111", "9": "111101111001110",
    "_": "000000000000111", ".": "000000000000010", " ": "000000000000000", "-": "000000111000000",
    "/": "001001010100100", "(": "010100100100010", ")": "010001001001010", ":": "000010000010000",
}


def text(image, x, y, string, rgb, scale=2):
    for i, ch in enumerate(string.upper()):
        bits = FONT.get(ch, FONT[" "])
        for row in range(5):
            for col in range(3):
                if bits[row * 3 + col] == "1":
                    image.fill(x + (i * 4 + col) * scale, y + row * scale, x + (i * 4 + col + 1) * scale,
                               y + (row + 1) * scale, rgb)


def checker(image, left, top, right, bottom):
    for y in range(top, bottom):
        for x in range(left, right):
            image.put(x, y, (204, 204, 204) if (x // 6 + y // 6) % 2 else (236, 236, 236))


def key_to_alpha(image):
    out = Image(image.width, image.height)
    for y in range(image.height):
        for x in range(image.width):
            r, g, b, a = image.get(x, y)
            if (r, g, b) != KEY:
                out.put(x, y, (r, g, b), a)
    return out


def crop(image, left, top, right, bottom):
    out = Image(right - left, bottom - top)
    for y in range(top, bottom):
        for x in range(left, right):
            out.pixels[(y - top) * out.width + x - left] = image.get(x, y)
    return out


def nine_slice(piece_image, borders, width, height, centre=True):
    """A state image stretched to a size as the border painter does (key pixels kept)."""
    l, t, r, b = borders
    sw, sh = piece_image.width, piece_image.height
    out = Image(width, height)
    def src(coord, size, lo, hi, target):
        if coord < lo:
            return coord
        if coord >= target - hi:
            return size - (target - coord)
        mid = size - lo - hi
        return lo + (coord - lo) * mid // max(1, target - lo - hi)
    for y in range(height):
        for x in range(width):
            sx, sy = src(x, sw, l, r, width), src(y, sh, t, b, height)
            inner = l <= x < width - r and t <= y < height - b
            if inner and not centre:
                continue
            out.pixels[y * width + x] = piece_image.get(sx, sy)
    return out


def state_image(piece, master, state):
    return crop(master, piece.left + state * piece.width, piece.top,
                piece.left + (state + 1) * piece.width, piece.top + piece.height)


def mock_window(master, images, active=True):
    """A small window put together from the pieces as the form skinner lays them out: shadow,
    title band with its buttons, client area with a button, an edit and check boxes."""
    left, top, right, bottom = EXB_BORDERS
    width, height = 300, 170
    margin_l, margin_t = left - FORM_OFFSET, top - FORM_OFFSET
    margin_r, margin_b = right - FORM_OFFSET, bottom - FORM_OFFSET
    out = Image(width + margin_l + margin_r, height + margin_t + margin_b, (214, 219, 226))
    state = 1 if active else 0
    shadow = crop(images["ExtB.png"], state * EXB_SIZE, 0, (state + 1) * EXB_SIZE, EXB_SIZE)
    out.paste(nine_slice(shadow, EXB_BORDERS, out.width, out.height, centre=False), 0, 0, over=True)
    fx, fy = margin_l, margin_t
    form = key_to_alpha(nine_slice(state_image(PIECE["form"], master, state), (4, 4, 4, 4), width, height))
    out.paste(form, fx, fy, over=True)
    title = key_to_alpha(nine_slice(state_image(PIECE["formtitle"], master, state), (4, 4, 4, 4), width, 32))
    out.paste(title, fx, fy, over=True)
    text(out, fx + 12, fy + 11, "TERVANE", TITLE_TEXT if active else TITLE_TEXT_IDLE)
    bw = BIG_BUTTON[0]
    for i, (name, button_state) in enumerate((("TMin.png", 0), ("TMax.png", 1), ("TClose.png", 0))):
        frame = crop(unmasked(images[name]), button_state * bw, 0, (button_state + 1) * bw, BIG_BUTTON[1])
        out.paste(frame, fx + width - 1 - bw * (3 - i), fy + 1, over=True)  # BIRIGHT and BITOP 1
    # client controls: a button at rest and a hot one, a focused edit, check boxes and a radio button
    def put_piece(name, state, x, y, w, h, borders):
        image = key_to_alpha(nine_slice(state_image(PIECE[name], master, state), borders, w, h))
        out.paste(image, fx + x, fy + y, over=True)
    put_piece("field", 0, 16, 48, 170, 26, (3, 3, 3, 3))
    put_piece("field", 1, 16, 82, 170, 26, (3, 3, 3, 3))
    text(out, fx + 24, fy + 57, "ID", INK_SOFT)
    text(out, fx + 24, fy + 91, "PASSWORD", INK)
    put_piece("button", 0, 200, 48, 84, 28, (4, 4, 4, 4))
    put_piece("button", 1, 200, 82, 84, 28, (4, 4, 4, 4))
    text(out, fx + 224, fy + 58, "LOGIN", INK)
    text(out, fx + 228, fy + 92, "QUIT", INK)
    put_piece("boxchecked", 0, 16, 124, 15, 15, (0, 0, 0, 0))
    put_piece("boxunchecked", 1, 90, 124, 15, 15, (0, 0, 0, 0))
    put_piece("radiochecked", 0, 164, 124, 15, 15, (0, 0, 0, 0))
    text(out, fx + 36, fy + 129, "SAVE", INK)
    text(out, fx + 110, fy + 129, "AUTO", INK)
    text(out, fx + 184, fy + 129, "SHOP", INK)
    return out


def contact_sheet(files):
    master = files["Master.bmp"][1]
    images = {name: picture for name, (_, picture) in files.items() if picture is not None}
    rows = []  # (label, [state pictures], dimmed copy of state 0 or None)
    for piece in PIECES:
        states = [key_to_alpha(state_image(piece, master, s)) for s in range(piece.states)]
        # frames, title bands and menu selections have no disabled look of their own
        dims = piece.states > 1 and piece.name not in ("form", "formtitle", "menuselection")
        rows.append((piece.name, states, dims))
    for name, picture in images.items():
        if name == "Master.bmp":
            continue
        count = 1 if name.startswith("Glow") else 2 if name == "ExtB.png" else 3
        width = picture.width // count
        states = [crop(picture, s * width, 0, (s + 1) * width, picture.height) for s in range(count)]
        if name == "ButtonHuge.bmp":
            states = [key_to_alpha(s) for s in states]
        if name[0] in "ST" and name[1].isupper():
            # title buttons are light on the title bar: show them on it
            states = [flatten(s, TITLE) for s in states]
        rows.append((name.split(".")[0], states, False))

    scale = 2
    sheet_width = 1500
    label_width = 200
    cursor_x, cursor_y, row_height = 0, 0, 0
    placements = []
    column_width = 740
    for label, states, dim in rows:
        w = label_width + sum(s.width * scale + 10 for s in states) + (states[0].width * scale + 10 if dim else 0)
        h = max(max(s.height for s in states) * scale + 14, 24)
        if cursor_y + h > 1000 and cursor_x == 0:
            cursor_x, cursor_y = column_width + 20, 0
        placements.append((label, states, dim, cursor_x, cursor_y))
        cursor_y += h
    pictures_height = max(y + max(max(s.height for s in st) * scale + 14, 24) for _, st, _, _, y in placements)

    table = sections()
    swatch_rows = (len(SECTION_ORDER) + 3) // 4
    swatch_top = pictures_height + 30
    mock_top = swatch_top + swatch_rows * 40 + 30
    windows = [mock_window(master, images, True), mock_window(master, images, False)]
    sheet = Image(sheet_width, mock_top + windows[0].height * 2 + 40, (250, 250, 250))
    for label, states, dim, x, y in placements:
        text(sheet, x + 8, y + 8, label, INK)
        px = x + label_width
        for picture in states + ([states[0]] if dim else []):
            checker(sheet, px, y, px + picture.width * scale, y + picture.height * scale)
            shown = picture
            if dim and picture is states[0] and px > x + label_width + sum(s.width * scale + 10 for s in states) - 11:
                # what the painters make of a disabled control: 40 % toward the background
                shown = Image(picture.width, picture.height)
                for yy in range(picture.height):
                    for xx in range(picture.width):
                        r, g, b, a = picture.get(xx, yy)
                        if a:
                            shown.put(xx, yy, mix((r, g, b), CANVAS, 0.4), a)
                text(sheet, px, y + picture.height * scale + 2, "DIS", MUTED, 1)
            sheet.paste(shown, px, y, scale, over=True)
            px += picture.width * scale + 10
    # section swatches: normal colour with its text colour, hot colour with its hot text colour
    for i, name in enumerate(SECTION_ORDER):
        keys = dict(table[name])
        x = (i % 4) * 372
        y = swatch_top + (i // 4) * 40
        text(sheet, x + 4, y + 12, name, INK, 1)
        for j, (back, fore) in enumerate((("COLOR", "FONTCOLOR"), ("HOTCOLOR", "HOTFONTCOLOR"))):
            if back not in keys:
                continue
            value = int(keys[back])
            rgb = (value & 255, value >> 8 & 255, value >> 16 & 255)
            sx = x + 150 + j * 100
            sheet.fill(sx, y, sx + 90, y + 34, rgb)
            sheet.frame(sx, y, sx + 90, y + 34, LINE_STRONG)
            value = int(keys[fore])
            text(sheet, sx + 8, y + 12, "TEXT" if keys.get("TRANSPARENCY") != "100" or j else "SEE", (
                value & 255, value >> 8 & 255, value >> 16 & 255))
    x = 20
    for window in windows:
        sheet.paste(window, x, mock_top, 2)
        x += window.width * 2 + 40
    return sheet


def main(argv):
    args = argv[1:]
    sheet_path = None
    if "--sheet" in args:
        at = args.index("--sheet")
        sheet_path = pathlib.Path(args[at + 1])
        del args[at:at + 2]
    folder = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parents[2] / "skins" / "tervane"
    files = skin_files()
    folder.mkdir(parents=True, exist_ok=True)
    for name, (data, _) in files.items():
        (folder / name).write_bytes(data)
    if sheet_path:
        sheet_path.parent.mkdir(parents=True, exist_ok=True)
        sheet_path.write_bytes(png_rgba(contact_sheet(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
