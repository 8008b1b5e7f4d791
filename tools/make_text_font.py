#!/usr/bin/env python3
"""Generate src/platform/screen/text_font.cpp, the 8x14 font of the screen's own text output.

Every code 0..255 is taken as a code page 437 character and looked up by its Unicode code point:
first in an 8x14 console font, then in an 8x16 console font cropped to 14 rows, and whatever is
still missing is drawn here: the four solid triangles come from small bitmaps below and the
double-line box-drawing characters from line rules that reproduce the 8x14 font's own single-line
box characters exactly. Codes 0, 32 and 255 are always blank.

The defaults are the public-domain Uni2-VGA14 and Uni2-VGA16 fonts of Debian's
console-setup-linux package (see docs/text-font.md). Run from anywhere:

    python3 tools/make_text_font.py

and it rewrites src/platform/screen/text_font.cpp and prints where every code came from.
"""

import argparse
import os
import sys

from psf_font import PsfFont

WIDTH = 8
HEIGHT = 14
CONSOLE_FONTS = "/usr/share/consolefonts"
DEFAULT_PRIMARY = os.path.join(CONSOLE_FONTS, "Uni2-VGA14.psf.gz")
DEFAULT_SECONDARY = os.path.join(CONSOLE_FONTS, "Uni2-VGA16.psf.gz")
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO, "src", "platform", "screen", "text_font.cpp")

# Code page 437 -> Unicode. 0x00 is NUL (drawn blank); 0x01..0x1F and 0x7F are the graphic
# characters shown for those codes on screen.
CP437 = (
    [0x0000]
    + [ord(ch) for ch in "☺☻♥♦♣♠•◘○◙♂♀♪♫☼" "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"]
    + list(range(0x20, 0x7F))
    + [0x2302]
    + [ord(ch) for ch in (
        "ÇüéâäàåçêëèïîìÄÅ"
        "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
        "áíóúñÑªº¿⌐¬½¼¡«»"
        "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
        "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
        "αßΓπΣσµτΦΘΩδ∞φε∩"
        "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■")]
    + [0x00A0]
)
assert len(CP437) == 256

BLANK_CODES = (0x00, 0x20, 0xFF)

# The 8x16 font is cropped by keeping rows 0..13 and dropping rows 14 and 15 (not the top and
# bottom row): with that crop about two thirds of the glyphs the two fonts share come out
# identical, so the baseline (row 11) and the line rows match the 8x14 font. A glyph taken from it
# must have no ink in the dropped rows.
CROP_TOP = 0

# Solid triangles, which the Uni2 fonts only map onto their arrows. Centred on the arrows' shaft
# (row 7 for the horizontal ones, columns 3 and 4 for the vertical ones).
HAND_DRAWN = {
    0x10: [  # ► pointing right
        "........",
        "........",
        "........",
        "#.......",
        "##......",
        "####....",
        "######..",
        "#######.",
        "######..",
        "####....",
        "##......",
        "#.......",
        "........",
        "........",
    ],
    0x11: [  # ◄ pointing left
        "........",
        "........",
        "........",
        "......#.",
        ".....##.",
        "...####.",
        ".######.",
        "#######.",
        ".######.",
        "...####.",
        ".....##.",
        "......#.",
        "........",
        "........",
    ],
    0x1E: [  # ▲ pointing up
        "........",
        "........",
        "........",
        "...##...",
        "...##...",
        "..####..",
        "..####..",
        ".######.",
        ".######.",
        "########",
        "########",
        "........",
        "........",
        "........",
    ],
    0x1F: [  # ▼ pointing down
        "........",
        "........",
        "........",
        "########",
        "########",
        ".######.",
        ".######.",
        "..####..",
        "..####..",
        "...##...",
        "...##...",
        "........",
        "........",
        "........",
    ],
}

# Box-drawing characters as (vertical weight, up, down, horizontal weight, left, right); weight 1
# is a single line, 2 a double one.
BOX = {
    0xB3: (1, 1, 1, 0, 0, 0), 0xB4: (1, 1, 1, 1, 1, 0), 0xB5: (1, 1, 1, 2, 1, 0),
    0xB6: (2, 1, 1, 1, 1, 0), 0xB7: (2, 0, 1, 1, 1, 0), 0xB8: (1, 0, 1, 2, 1, 0),
    0xB9: (2, 1, 1, 2, 1, 0), 0xBA: (2, 1, 1, 0, 0, 0), 0xBB: (2, 0, 1, 2, 1, 0),
    0xBC: (2, 1, 0, 2, 1, 0), 0xBD: (2, 1, 0, 1, 1, 0), 0xBE: (1, 1, 0, 2, 1, 0),
    0xBF: (1, 0, 1, 1, 1, 0), 0xC0: (1, 1, 0, 1, 0, 1), 0xC1: (1, 1, 0, 1, 1, 1),
    0xC2: (1, 0, 1, 1, 1, 1), 0xC3: (1, 1, 1, 1, 0, 1), 0xC4: (0, 0, 0, 1, 1, 1),
    0xC5: (1, 1, 1, 1, 1, 1), 0xC6: (1, 1, 1, 2, 0, 1), 0xC7: (2, 1, 1, 1, 0, 1),
    0xC8: (2, 1, 0, 2, 0, 1), 0xC9: (2, 0, 1, 2, 0, 1), 0xCA: (2, 1, 0, 2, 1, 1),
    0xCB: (2, 0, 1, 2, 1, 1), 0xCC: (2, 1, 1, 2, 0, 1), 0xCD: (0, 0, 0, 2, 1, 1),
    0xCE: (2, 1, 1, 2, 1, 1), 0xCF: (1, 1, 0, 2, 1, 1), 0xD0: (2, 1, 0, 1, 1, 1),
    0xD1: (1, 0, 1, 2, 1, 1), 0xD2: (2, 0, 1, 1, 1, 1), 0xD3: (2, 1, 0, 1, 0, 1),
    0xD4: (1, 1, 0, 2, 0, 1), 0xD5: (1, 0, 1, 2, 0, 1), 0xD6: (2, 0, 1, 1, 0, 1),
    0xD7: (2, 1, 1, 1, 1, 1), 0xD8: (1, 1, 1, 2, 1, 1), 0xD9: (1, 1, 0, 1, 1, 0),
    0xDA: (1, 0, 1, 1, 0, 1),
}

# Line geometry of the 8x14 font: a single vertical line fills columns 3-4, a single horizontal
# line row 7; the double lines sit one step either side.
SINGLE_COLUMNS = (3, 4)
DOUBLE_COLUMNS = ((1, 2), (5, 6))
SINGLE_ROW = 7
DOUBLE_ROWS = (6, 8)


def draw_box(vweight, up, down, hweight, left, right):
    """Draws a box-drawing glyph as 14 row bytes.

    Each double line is interrupted where an arm on its own side crosses it (the inner corner),
    and otherwise runs on to the far line of the crossing arm (the outer corner). A single line is
    one line, so it runs straight through a crossing.
    """
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]
    last_row, last_column = HEIGHT - 1, WIDTH - 1
    if hweight:
        top_row, bottom_row = DOUBLE_ROWS if hweight == 2 else (SINGLE_ROW, SINGLE_ROW)
    else:
        top_row = bottom_row = None
    if vweight:
        left_cols, right_cols = (DOUBLE_COLUMNS if vweight == 2
                                 else (SINGLE_COLUMNS, SINGLE_COLUMNS))
    else:
        left_cols = right_cols = None

    def vertical(columns, first, last):
        for row in range(first, last + 1):
            for column in columns:
                pixels[row][column] = 1

    def horizontal(row, first, last):
        for column in range(first, last + 1):
            pixels[row][column] = 1

    if vweight:
        for columns, own_side in ((left_cols, left), (right_cols, right)):
            if own_side:  # inner line: stops at the near horizontal line
                if up:
                    vertical(columns, 0, top_row)
                if down:
                    vertical(columns, bottom_row, last_row)
            elif up and down:
                vertical(columns, 0, last_row)
            elif up:  # outer line: runs on to the far horizontal line (or the middle)
                vertical(columns, 0, bottom_row if hweight else SINGLE_ROW)
            elif down:
                vertical(columns, top_row if hweight else SINGLE_ROW, last_row)
        if vweight == 1 and up and down:
            vertical(SINGLE_COLUMNS, 0, last_row)
    if hweight:
        for row, own_side in ((top_row, up), (bottom_row, down)):
            if own_side:
                if left:
                    horizontal(row, 0, left_cols[1])
                if right:
                    horizontal(row, right_cols[0], last_column)
            elif left and right:
                horizontal(row, 0, last_column)
            elif left:
                horizontal(row, 0, right_cols[1] if vweight else SINGLE_COLUMNS[1])
            elif right:
                horizontal(row, left_cols[0] if vweight else SINGLE_COLUMNS[0], last_column)
        if hweight == 1 and left and right:
            horizontal(SINGLE_ROW, 0, last_column)
    return [sum(bit << (7 - x) for x, bit in enumerate(row)) for row in pixels]


def parse_bitmap(rows):
    assert len(rows) == HEIGHT and all(len(row) == WIDTH for row in rows)
    return [sum(1 << (7 - x) for x, ch in enumerate(row) if ch == "#") for row in rows]


class Psf(PsfFont):
    """A console font whose glyphs are looked up by code page 437 code."""

    def __init__(self, path):
        super().__init__(path)
        if self.width != WIDTH:
            sys.exit(f"{path}: glyphs are {self.width} pixels wide, not {WIDTH}")
        self.glyph_of = {}
        for index, points in enumerate(self.characters):
            for point in points:
                self.glyph_of.setdefault(point, index)

    def find(self, code):
        """The glyph (rows as a list) this font draws for CP437 code, or None.

        An empty glyph counts as missing (the Uni2-VGA14 pilcrow is one), and so does a stand-in
        glyph that is really another CP437 character (the Uni2 fonts draw ▲ as ↑ and the double
        box lines as single ones).
        """
        point = CP437[code]
        index = self.glyph_of.get(point)
        if index is None:
            return None
        drawn_as = self.characters[index][0]
        if drawn_as != point and drawn_as in CP437:
            return None
        glyph = list(self.glyphs[index])
        return glyph if any(glyph) else None


def build(primary_path, secondary_path):
    primary = Psf(primary_path)
    secondary = Psf(secondary_path)
    if primary.height != HEIGHT:
        sys.exit(f"{primary.name}: glyphs are {primary.height} rows high, not {HEIGHT}")
    if secondary.height < CROP_TOP + HEIGHT:
        sys.exit(f"{secondary.name}: glyphs are too low to crop {HEIGHT} rows")

    # The drawn box lines must agree with the font's own single-line characters.
    for code, arms in BOX.items():
        if arms[0] != 2 and arms[3] != 2:
            glyph = primary.find(code)
            if glyph != draw_box(*arms):
                sys.exit(f"box rules do not reproduce {primary.name} code {code:#04x}")

    font, source = [], []
    for code in range(256):
        glyph = None
        if code in BLANK_CODES:
            glyph, origin = [0] * HEIGHT, "blank"
        if glyph is None:
            glyph, origin = primary.find(code), primary.name
        if glyph is None:
            cropped = secondary.find(code)
            if cropped is not None:
                dropped = cropped[:CROP_TOP] + cropped[CROP_TOP + HEIGHT:]
                if any(dropped):
                    sys.exit(f"{secondary.name}: code {code:#04x} has pixels outside the crop")
                glyph, origin = cropped[CROP_TOP:CROP_TOP + HEIGHT], secondary.name
        if glyph is None and code in HAND_DRAWN:
            glyph, origin = parse_bitmap(HAND_DRAWN[code]), "drawn (bitmap)"
        if glyph is None and code in BOX:
            glyph, origin = draw_box(*BOX[code]), "drawn (box lines)"
        if glyph is None:
            sys.exit(f"no glyph for code {code:#04x} (U+{CP437[code]:04X})")
        font.append(glyph)
        source.append(origin)
    return font, source, primary.name, secondary.name


def describe(code):
    point = CP437[code]
    if point < 0x20 or point == 0xA0:
        return f"U+{point:04X}"
    if point == 0x5C:
        return "backslash"  # a trailing backslash would splice the next line into the comment
    return chr(point)


def write_cpp(path, font, primary_name, secondary_name):
    lines = [
        f"// Generated by tools/make_text_font.py from {primary_name} and {secondary_name};",
        "// docs/text-font.md says where the glyphs come from. Do not edit by hand.",
        '#include "platform/screen/text_font.h"',
        "",
        "namespace narrowfont {",
        "",
        "// clang-format off",
        "const std::array<std::array<std::uint8_t, kTextCellHeight>, 256> TextFont = {{",
    ]
    for code, glyph in enumerate(font):
        body = ", ".join(f"0x{row:02X}" for row in glyph)
        lines.append(f"    {{{body}}},  // {code:3d} 0x{code:02X} {describe(code)}")
    lines += ["}};", "// clang-format on", "", "}  // namespace narrowfont", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def report(source):
    groups = {}
    for code, origin in enumerate(source):
        groups.setdefault(origin, []).append(code)
    for origin, codes in groups.items():
        ranges, start = [], codes[0]
        for previous, code in zip(codes, codes[1:] + [None]):
            if code != previous + 1:
                ranges.append(f"{start}" if start == previous else f"{start}-{previous}")
                start = code
        print(f"{origin}: {len(codes)} codes: {', '.join(ranges)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--primary", default=DEFAULT_PRIMARY, help="8x14 PSF font")
    parser.add_argument("--secondary", default=DEFAULT_SECONDARY, help="8x16 PSF font")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="C++ file to write")
    args = parser.parse_args()
    font, source, primary_name, secondary_name = build(args.primary, args.secondary)
    write_cpp(args.output, font, primary_name, secondary_name)
    report(source)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
