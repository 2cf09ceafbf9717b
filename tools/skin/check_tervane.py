#!/usr/bin/env python3
"""Checks the launcher's skin skins/tervane against what the skin engine, the form skinner and
the control handlers look up, and against its generator and its packed file.

    check_tervane.py <skin folder> <packed file>

Reads the description as the engine does (sections and keys case-sensitive, the first key wins,
";" lines are comments) and checks: the generator writes the folder unchanged; the 64 sections in
their order; VERSION 7.00, MASTERBITMAP, no PARENTCLASS; every key and image of the table below;
every image value well formed, naming an entry of the skin, inside its bitmap and divisible into
its states; as many frames in a border mask as its section has states; no key colour where the
painters copy a border mask as it is; readable text colours; the packed file holding exactly the
folder's files. Prints every failure and exits 1 when there is one.
"""

import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import skinpack  # noqa: E402

SECTIONS = [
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

# Global values read by the section reader; the strict ones abort a load when not a number.
GLOBAL_VALUES = ["VERSION", "MASTERBITMAP", "AUTHOR", "DESCRIPTION", "TCLEFT", "SHADOW1COLOR",
                 "BORDERWIDTH", "TITLEHEIGHT", "MAXHEIGHT", "FORMOFFSET", "ALIGNOFFSET", "CENTEROFFSET",
                 "BORDERMODE", "BORDERCOLOR", "BISPACE", "BIVALIGN", "BIRIGHT", "BILEFT", "BITOP",
                 "BIKEEPHUE", "AEROBLUR", "EXTSHADOW"]
STRICT_GLOBALS = ["SHADOW1OFFSET", "SHADOW1BLUR", "SHADOW1TRANSPARENCY", "BICONCLOSEGLOW",
                  "BICONCLOSEGLOWMARGIN", "BICONMAXGLOW", "BICONMAXGLOWMARGIN", "BICONMINGLOW",
                  "BICONMINGLOWMARGIN"]
# Images of GLOBALINFO: title buttons (both sets, close alone, user buttons), the extended border,
# check and radio images of both sizes, the menu check and the grips.
GLOBAL_IMAGES = ["EXBORDER", "BICONCLOSE", "BICONMIN", "BICONMAX", "BICONNORM", "BICONHELP",
                 "BICLOSEALONE", "SICONCLOSE", "SICONMIN", "SICONMAX", "SICONNORM", "SICONHELP",
                 "TITLEBUTTON", "BOXCHECKED", "BOXUNCHECKED", "BOXGRAYED", "RADIOCHECKED",
                 "RADIOUNCHECKED", "RADIOGRAYED", "SMALLCHECKED", "SMALLUNCHECKED", "SMALLGRAYED",
                 "CHECK", "GRIPIMAGE", "GRIPHORZ", "GRIPVERT"]
# The glow size key and the button images whose glow it sizes (the glow image is key + "GLOW0").
GLOWS = {"BICONCLOSEGLOW": ["BICONCLOSE", "BICLOSEALONE"], "BICONMAXGLOW": ["BICONMAX", "BICONNORM"],
         "BICONMINGLOW": ["BICONMIN"]}

FRAMED = ["EDIT", "COMBOBOX", "ALPHAEDIT", "ALPHACOMBOBOX", "GROUPBOX", "MAINMENU", "DIVIDER", "DIVIDERV",
          "COMBOBTN", "TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT", "PAGECONTROL", "PAGECONTROLBOTTOM",
          "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "BUTTON", "BUTTON_BIG", "BUTTON_HUGE", "SPEEDBUTTON",
          "SPEEDBUTTON_SMALL", "TOOLBUTTON", "UPDOWNBTN", "COLHEADER", "FORM", "FORMTITLE", "DIALOG",
          "HINT", "MENUITEM", "PANEL_LOW", "GAUGE", "PROGRESSH", "PROGRESSV"]
SCROLL_PARTS = ["SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERH",
                "SCROLLSLIDERV", "SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"]
SECTION_IMAGES = {name: ["BORDERSMASK"] for name in FRAMED + SCROLL_PARTS}
for name in SCROLL_PARTS[:6] + ["COMBOBOX", "GRIPH", "GRIPV"]:
    SECTION_IMAGES.setdefault(name, []).append("GLYPHMASK")
SECTION_IMAGES["STATUSBAR"] = ["STATUSPANELMASK"]
SECTION_IMAGES["TRACKBAR"] = ["SLIDERCHANNEL", "SLIDERMASK", "SLIDERVMASK", "TICKHORZ", "TICKVERT"]

# Values the windows depend on: two-state frames, three-state buttons, see-through check boxes.
EXACT = {("FORM", "STATES"): "2", ("FORMTITLE", "STATES"): "2", ("DIALOG", "STATES"): "2",
         ("BUTTON", "STATES"): "3", ("CHECKBOX", "TRANSPARENCY"): "100", ("RADIOBUTTON", "TRANSPARENCY"): "100",
         ("GLOBALINFO", "VERSION"): "7.00", ("GLOBALINFO", "AEROBLUR"): "0", ("GLOBALINFO", "BORDERMODE"): "0"}

KEY_COLOUR = (255, 0, 255)


def parse_description(data):
    """Sections in text order (repeated headers merged), keys in order, the first key winning."""
    sections = {}
    current = None
    for raw in data.decode("cp949").splitlines():
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1].strip(), {})
        elif current is not None:
            key, _, value = line.partition("=")
            current.setdefault(key.strip(), value.strip())
    return sections


def integer(text):
    text = text.strip()
    if text[:2].lower() == "0x":
        return int(text[2:], 16)
    if text[:1] == "$":
        return int(text[1:], 16)
    return int(text)


def read_bmp(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of an uncompressed 24- or 32-bit bitmap."""
    if data[:2] != b"BM":
        raise ValueError("not a bitmap")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression != 0:
        raise ValueError(f"{bits}-bit bitmap, compression {compression}")
    stride = (width * bits // 8 + 3) // 4 * 4
    rows = abs(height)

    def pixel(x, y):
        row = rows - 1 - y if height > 0 else y
        at = offset + row * stride + x * bits // 8
        b, g, r = data[at:at + 3]
        return r, g, b
    return width, rows, pixel


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack_from(">II", data, 16)


def image_size(name, data):
    if name.upper().endswith(".BMP"):
        return read_bmp(data)[:2]
    return png_size(data)


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def rgb_of(value):
    return value & 255, value >> 8 & 255, value >> 16 & 255


class Checker:
    def __init__(self, folder, packed):
        self.folder = pathlib.Path(folder)
        self.packed = pathlib.Path(packed)
        self.failures = []
        self.files = {p.name.upper(): p.read_bytes() for p in self.folder.iterdir() if p.is_file()}
        self.skin = parse_description(self.files["OPTIONS.DAT"])
        width, height, self.master_pixel = read_bmp(self.files[self.skin["GLOBALINFO"]["MASTERBITMAP"]])
        self.master_size = (width, height)

    def fail(self, message):
        self.failures.append(message)

    def check_generator(self):
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run([sys.executable, str(HERE / "gen_tervane.py"), scratch], check=True)
            fresh = {p.name: p.read_bytes() for p in pathlib.Path(scratch).iterdir()}
        kept = {p.name: p.read_bytes() for p in self.folder.iterdir() if p.is_file()}
        if fresh.keys() != kept.keys():
            self.fail(f"generator writes {sorted(fresh)}, the folder holds {sorted(kept)}")
        for name in sorted(fresh.keys() & kept.keys()):
            if fresh[name] != kept[name]:
                self.fail(f"{name} differs from what gen_tervane.py writes: run it again")

    def check_structure(self):
        if list(self.skin) != SECTIONS:
            self.fail(f"sections are {list(self.skin)}")
        for section, keys in self.skin.items():
            if "PARENTCLASS" in keys:
                self.fail(f"[{section}] has PARENTCLASS")
        for (section, key), value in EXACT.items():
            if self.skin.get(section, {}).get(key) != value:
                self.fail(f"[{section}] {key} is {self.skin.get(section, {}).get(key)!r}, not {value!r}")

    def check_keys(self):
        info = self.skin.get("GLOBALINFO", {})
        for key in GLOBAL_VALUES + STRICT_GLOBALS + GLOBAL_IMAGES:
            if key not in info:
                self.fail(f"[GLOBALINFO] lacks {key}")
        for key in STRICT_GLOBALS:
            try:
                int(info.get(key, "x"))
            except ValueError:
                self.fail(f"[GLOBALINFO] {key}={info.get(key)!r} would abort the load")
        for size_key, buttons in GLOWS.items():
            if integer(info.get(size_key, "0")) > 0:
                for button in buttons:
                    if button + "GLOW0" not in info:
                        self.fail(f"[GLOBALINFO] glows {button} but has no {button}GLOW0")
        for section, keys in self.skin.items():
            required = ["COLOR", "FONTCOLOR", "STATES", "TRANSPARENCY"]
            if integer(keys.get("STATES", "4")) >= 2:
                required += ["HOTCOLOR", "HOTFONTCOLOR"]
            for key in required + SECTION_IMAGES.get(section, []):
                if key not in keys:
                    self.fail(f"[{section}] lacks {key}")
        selection = self.skin.get("SELECTION", {})
        for key in ("COLOR", "HOTCOLOR"):
            if integer(selection.get(key, "-1")) in (-1, 0xFF00FF):
                self.fail(f"[SELECTION] {key} leaves the selection to the system colour")

    def check_readable(self):
        """Text on every opaque section and state reads at a contrast of 4.5 or more."""
        for section, keys in self.skin.items():
            pairs = [("COLOR", "FONTCOLOR", "TRANSPARENCY")]
            if integer(keys.get("STATES", "4")) >= 2:
                pairs.append(("HOTCOLOR", "HOTFONTCOLOR", "HOTTRANSPARENCY"))
            for back, fore, clear in pairs:
                if back not in keys or fore not in keys or integer(keys.get(clear, "0")) == 100:
                    continue
                ratio = contrast(rgb_of(integer(keys[back])), rgb_of(integer(keys[fore])))
                if ratio < 4.5:
                    self.fail(f"[{section}] {fore} on {back}: contrast {ratio:.2f}")

    def master_cut(self, where, rect, count, layout):
        left, top, right, bottom = rect
        width, height = self.master_size
        if not (0 <= left < right <= width and 0 <= top < bottom <= height):
            self.fail(f"{where}: rectangle {rect} outside the master bitmap {width}x{height}")
            return None
        if count < 1 or (right - left) % count or (bottom - top) % (layout + 1):
            self.fail(f"{where}: rectangle {rect} does not divide into {count} states and {layout + 1} rows")
            return None
        return (right - left) // count, (bottom - top) // (layout + 1)

    def check_images(self):
        """Every image value of every section: its form, its file, its rectangle, its borders."""
        frames = {}
        for section, keys in self.skin.items():
            for key, value in keys.items():
                where = f"[{section}] {key}"
                if key == "MASTERBITMAP" or not value:
                    continue
                if value[0] in "@^~":
                    fields = value[1:].split(value[0])
                    try:
                        numbers = [int(f) for f in fields]
                    except ValueError:
                        self.fail(f"{where}={value}: a field is not a number (the load would abort)")
                        continue
                    widths = {"@": [4, 4, 4, 4, 1, 1], "^": [4] * 8 + [1] * 4, "~": [4, 4, 4, 4, 2]}[value[0]]
                    if [len(f) for f in fields] != widths:
                        self.fail(f"{where}={value}: the fields are not in their fixed columns")
                        continue
                    count, layout = (numbers[4], numbers[5]) if value[0] == "@" else \
                        (numbers[8], numbers[9]) if value[0] == "^" else (1, 0)
                    size = self.master_cut(where, numbers[:4], count, layout)
                    if value[0] == "^" and size:
                        self.check_borders(where, size, numbers[4:8])
                    frames[(section, key)] = count
                elif value[0] == "!":
                    words = [w for w in value[1:].split("!") if w]
                    name = words[0]
                    if name != name.upper() or not (".BMP" in name or ".PNG" in name):
                        self.fail(f"{where}={value}: the file name must be upper case and name a BMP or PNG")
                        continue
                    if name not in self.files:
                        self.fail(f"{where}: no file {name} in the skin")
                        continue
                    numbers = [int(w) if w.lstrip("-").isdigit() else 0 for w in words[1:]]
                    count, layout = numbers[0], numbers[1]
                    width, height = image_size(name, self.files[name])
                    if count < 1 or width % count or height % (layout + 1):
                        self.fail(f"{where}: {name} ({width}x{height}) does not divide into {count} states")
                        continue
                    if len(words) > 4:
                        self.check_borders(where, (width // count, height // (layout + 1)), numbers[3:7])
                    frames[(section, key)] = count
                elif "#" in value or ".BMP" in value.upper() or ".JPG" in value.upper() or ".PNG" in value.upper():
                    self.fail(f"{where}={value}: an image form this skin does not use")
        for section in SECTIONS:
            states = integer(self.skin.get(section, {}).get("STATES", "4"))
            count = frames.get((section, "BORDERSMASK"))
            if count is not None and count != min(states, 3) and not (states == 1 and count == 1):
                self.fail(f"[{section}] STATES={states} but its BORDERSMASK has {count} frames")
        for key in ("BOXCHECKED", "BOXUNCHECKED", "BOXGRAYED", "RADIOCHECKED", "RADIOUNCHECKED"):
            if frames.get(("GLOBALINFO", key)) != 3:
                self.fail(f"[GLOBALINFO] {key} must hold 3 states (normal, hot, pressed)")
        for key in GLOBAL_IMAGES:
            if key.startswith(("BICON", "SICON", "BICLOSE")) and frames.get(("GLOBALINFO", key)) != 3:
                self.fail(f"[GLOBALINFO] title button {key} must hold 3 states")
        if frames.get(("GLOBALINFO", "EXBORDER")) != 2:
            self.fail("[GLOBALINFO] EXBORDER must hold 2 states")

    def check_borders(self, where, size, borders):
        width, height = size
        left, top, right, bottom = borders
        if min(borders) < 0 or left + right > width or top + bottom > height:
            self.fail(f"{where}: borders {borders} do not fit a {width}x{height} state")

    def check_form_corners(self):
        """The form's and the title's top corners hold key pixels: the window region is rounded."""
        for section in ("FORM", "FORMTITLE"):
            value = self.skin[section]["BORDERSMASK"]
            left, top = int(value[1:5]), int(value[6:10])
            if self.master_pixel(left, top) != KEY_COLOUR:
                self.fail(f"[{section}] BORDERSMASK has no key-colour corner")

    def check_key_pixels(self):
        """Only a border mask's corners (and a centre that is never painted) may hold the key
        colour: the painters copy the edges and the centre of an image without a mask row as they
        are, so a key pixel there shows as magenta on the window."""
        width, height = self.master_size
        for section, keys in self.skin.items():
            value = keys.get("BORDERSMASK", "")
            if not value.startswith("^"):
                continue
            try:
                numbers = [int(f) for f in value[1:].split("^")]
            except ValueError:
                continue  # reported by check_images
            (left, top, right, bottom), (bl, bt, br, bb) = numbers[:4], numbers[4:8]
            count, layout, draw_mode = numbers[8], numbers[9], numbers[10]
            if layout != 0 or count < 1 or not (0 <= left < right <= width and 0 <= top < bottom <= height):
                continue
            frame = (right - left) // count
            for state in range(1 if draw_mode & 2 else 0, count):
                shown = 0
                for y in range(bottom - top):
                    for x in range(frame):
                        across = bl <= x < frame - br
                        down = bt <= y < bottom - top - bb
                        if not (across or down) or (across and down and not draw_mode & 4):
                            continue
                        shown += self.master_pixel(left + state * frame + x, top + y) == KEY_COLOUR
                if shown:
                    self.fail(f"[{section}] BORDERSMASK state {state}: {shown} key-colour pixels outside its corners")

    def check_packed(self):
        entries, trailing = skinpack.read_entries(self.packed.read_bytes())
        names = [name for name, _, _ in entries]
        if names[:1] != ["Options.dat"] or trailing:
            self.fail(f"packed file: entries {names}, {trailing} bytes after them")
        kept = {p.name: p.read_bytes() for p in self.folder.iterdir() if p.is_file()}
        if {name: data for name, data, _ in entries} != kept:
            self.fail("packed file: its entries differ from the folder's files")

    def run(self):
        for check in (self.check_generator, self.check_structure, self.check_keys, self.check_readable,
                      self.check_images, self.check_form_corners, self.check_key_pixels, self.check_packed):
            check()
        for message in self.failures:
            print("FAIL", message)
        print(f"{len(self.skin)} sections, {sum(len(k) for k in self.skin.values())} keys, "
              f"{len(self.files)} files: {len(self.failures)} failures")
        return 1 if self.failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(Checker(sys.argv[1], sys.argv[2]).run())
