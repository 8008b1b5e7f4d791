#!/usr/bin/python3
"""Derives the OpenType fonts from the console font the program writes.

    make_font_files.py PSF --version V [--ttf FILE] [--otb FILE] [--woff2 FILE]

The PSF2 file (`narrowfont --export psf`) carries every glyph and the full Unicode table,
extra characters included, so it is the one source here; nothing of the font is kept in this
script. It writes:
  - a TrueType font whose outlines trace the pixels, exact at multiples of 8 px;
  - an OpenType bitmap font (OTB) with strikes at 8, 16, 24 and 32 px, for Pango and GTK, which
    read no BDF/PCF;
  - a WOFF2 of the TrueType font, for web pages.
Each output goes to a temporary name beside it and is renamed into place when complete.
"""

import argparse
import os
import sys
import tempfile

from fontTools import agl
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics
from fontTools.ttLib.tables.E_B_D_T_ import ebdt_bitmap_format_1
from fontTools.misc import sstruct
from fontTools.ttLib.tables.O_S_2f_2 import Panose, panoseFormat
from fontTools.ttLib.tables.E_B_L_C_ import SbitLineMetrics, Strike, eblc_index_sub_table_1

from psf_font import PsfFont

FAMILY = "narrowfont"
COPYRIGHT = "Copyright (c) 2026 The narrowfont developers"
LICENCE = "MIT License"

WIDTH, HEIGHT, ASCENT, DESCENT = 4, 8, 7, 1
PIXEL_SIZE = 8
# A power of two per em keeps every pixel edge exact at 8, 16, 32... px.
UNITS_PER_EM = 1024
PIXEL = UNITS_PER_EM // PIXEL_SIZE
# The OTB's strikes: 8, 16, 24 and 32 px.
STRIKE_SCALES = (1, 2, 3, 4)


class Glyph:
    def __init__(self, name, rows, characters):
        self.name = name
        self.rows = rows  # HEIGHT bytes, the leftmost pixel in bit 7
        self.characters = characters  # Unicode scalar values, the first the glyph's own

    def pixel(self, column, row):
        return self.rows[row] >> (7 - column) & 1


def read_psf(path):
    """The glyphs that claim characters, in slot order."""
    font = PsfFont(path)
    if (font.width, font.height) != (WIDTH, HEIGHT):
        sys.exit(f"{path}: a {font.width}x{font.height} font, not {WIDTH}x{HEIGHT}")
    glyphs = []
    for slot, (rows, characters) in enumerate(zip(font.glyphs, font.characters)):
        if font.sequences[slot]:
            sys.exit(f"{path}: slot {slot} maps a character sequence, which this font has none of")
        if characters:
            glyphs.append(Glyph(glyph_name(characters[0]), list(rows), characters))
    return glyphs


def glyph_name(character):
    name = agl.UV2AGL.get(character)
    return name if name else f"uni{character:04X}"


def not_defined_glyph():
    """A hollow box inside the cell, for characters the font lacks."""
    rows = [0x00, 0x70, 0x50, 0x50, 0x50, 0x50, 0x70, 0x00]
    return Glyph(".notdef", rows, [])


def contours(glyph):
    """The ink's outline as closed loops along the pixel edges, ink on the right of every step.

    Vertices are grid points (x, y), y counting up from the cell's bottom. Where two ink pixels
    meet only at a corner the loop turns towards its own ink, so diagonal neighbours get
    contours of their own that touch at that point: ink is joined along edges, holes also
    across corners. Each loop keeps only its corners."""
    def ink(column, row_from_bottom):
        return (0 <= column < WIDTH and 0 <= row_from_bottom < HEIGHT
                and glyph.pixel(column, HEIGHT - 1 - row_from_bottom))

    outgoing = {}  # start vertex -> the directions (dx, dy) of boundary steps leaving it
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if not ink(x, y):
                continue
            # Each side facing blank: clockwise round the pixel, as TrueType fills.
            for blank, start, step in (((x - 1, y), (x, y), (0, 1)),
                                       ((x, y + 1), (x, y + 1), (1, 0)),
                                       ((x + 1, y), (x + 1, y + 1), (0, -1)),
                                       ((x, y - 1), (x + 1, y), (-1, 0))):
                if not ink(*blank):
                    outgoing.setdefault(start, []).append(step)
    loops = []
    while outgoing:
        # The lowest vertex of the leftmost column first, for the same file every build; nothing
        # lies to its left, so it is a corner and no two loops meet there.
        start = min(outgoing)
        vertex, step, corners = start, None, []
        while True:
            steps = outgoing[vertex]
            chosen = steps[0]
            if len(steps) > 1:
                # Two ink pixels touch here at a corner: the right turn stays with this ink.
                right_turn = (step[1], -step[0])
                chosen = right_turn if right_turn in steps else steps[0]
            steps.remove(chosen)
            if not steps:
                del outgoing[vertex]
            if chosen != step:
                corners.append(vertex)
            step = chosen
            vertex = (vertex[0] + step[0], vertex[1] + step[1])
            if vertex == start:
                break
        loops.append(corners)
    return loops


def outline(glyph):
    """The glyph as TrueType contours: one per ink region and one per hole, none overlapping,
    so renderers at any size find no seam inside a stroke."""
    pen = TTGlyphPen(None)
    for corners in contours(glyph):
        pen.moveTo(to_font_units(corners[0]))
        for corner in corners[1:]:
            pen.lineTo(to_font_units(corner))
        pen.closePath()
    return pen.glyph()


def to_font_units(vertex):
    x, y = vertex
    return x * PIXEL, (y - DESCENT) * PIXEL


def monospaced_panose():
    panose = Panose()
    for name in sstruct.getformat(panoseFormat)[1]:
        setattr(panose, name, 0)
    panose.bFamilyType = 2  # Latin text
    panose.bProportion = 9  # monospaced
    return panose


def new_font(glyphs, version):
    """The tables a TrueType font and a bitmap font share: names, cmap, metrics."""
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder([glyph.name for glyph in glyphs])
    builder.setupCharacterMap(
        {character: glyph.name for glyph in glyphs for character in glyph.characters})
    builder.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY} {version}",
        "fullName": FAMILY,
        "version": f"Version {version}",
        "psName": FAMILY,
        "licenseDescription": LICENCE,
    })
    ascender, descender = ASCENT * PIXEL, -DESCENT * PIXEL
    # Line height is exactly the 8 px cell, no leading, so the box-drawing glyphs connect.
    builder.setupHorizontalHeader(ascent=ascender, descent=descender, lineGap=0)
    builder.setupOS2(
        version=4,
        xAvgCharWidth=WIDTH * PIXEL,
        usWeightClass=400,
        usWidthClass=5,
        fsType=0,  # installable: no restriction on embedding
        sTypoAscender=ascender,
        sTypoDescender=descender,
        sTypoLineGap=0,
        usWinAscent=ascender,
        usWinDescent=-descender,
        sxHeight=4 * PIXEL,
        sCapHeight=6 * PIXEL,
        fsSelection=0x40 | 0x80,  # regular, use the typo metrics
        achVendID="NONE",
        panose=monospaced_panose(),
        ulUnicodeRange1=0, ulUnicodeRange2=0, ulUnicodeRange3=0, ulUnicodeRange4=0,
    )
    builder.setupPost(isFixedPitch=1, underlinePosition=-PIXEL, underlineThickness=PIXEL)
    builder.font["head"].fontRevision = float(".".join(version.split(".")[:2]))
    builder.font["OS/2"].recalcUnicodeRanges(builder.font)
    return builder


def write_ttf(glyphs, version, path):
    builder = new_font(glyphs, version)
    outlines = {glyph.name: outline(glyph) for glyph in glyphs}
    builder.setupGlyf(outlines)
    glyf = builder.font["glyf"]
    metrics = {}
    for glyph in glyphs:
        shape = glyf[glyph.name]
        # The left side bearing must be the glyph's xMin, or rasterisers shift glyphs with an
        # empty left column by a pixel.
        metrics[glyph.name] = (WIDTH * PIXEL, getattr(shape, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    # Without any instructions FreeType auto-hints the font and bends its squares at 8 px; this
    # program only switches on dropout control, which keeps thin strokes at small sizes.
    prep = ttProgram.Program()
    prep.fromAssembly(["PUSHW[ ]", "511", "SCANCTRL[ ]", "PUSHB[ ]", "4", "SCANTYPE[ ]"])
    builder.font["prep"] = newTable("prep")
    builder.font["prep"].program = prep
    builder.setupMaxp()
    builder.font["maxp"].maxStackElements = 2
    save(builder.font, path)


def scaled_rows(glyph, scale):
    """The glyph's rows with each pixel a scale x scale block, each row padded to whole bytes."""
    width = WIDTH * scale
    rows = []
    for row in range(HEIGHT * scale):
        bits = 0
        for x in range(width):
            bits = bits << 1 | glyph.pixel(x // scale, row // scale)
        padded = -width % 8
        rows.append((bits << padded).to_bytes((width + padded) // 8, "big"))
    return b"".join(rows)


def bitmap_strike(glyphs, scale):
    strike = Strike()
    size = strike.bitmapSizeTable
    for direction in ("hori", "vert"):
        line = SbitLineMetrics()
        line.ascender, line.descender = ASCENT * scale, -DESCENT * scale
        line.widthMax = WIDTH * scale
        # An upright caret for horizontal text; none for vertical.
        line.caretSlopeNumerator, line.caretSlopeDenominator = (1, 0) if direction == "hori" else (0, 0)
        line.caretOffset = 0
        line.minOriginSB = line.minAdvanceSB = 0
        line.maxBeforeBL, line.minAfterBL = ASCENT * scale, -DESCENT * scale
        line.pad1 = line.pad2 = 0
        setattr(size, direction, line)
    size.colorRef = 0
    size.ppemX = size.ppemY = PIXEL_SIZE * scale
    size.bitDepth = 1
    size.flags = 1  # horizontal metrics
    index = eblc_index_sub_table_1(None, None)
    index.indexFormat = 1
    index.imageFormat = 1  # small metrics, byte-aligned rows
    index.names = [glyph.name for glyph in glyphs]
    strike.indexSubTables = [index]
    images = {}
    for glyph in glyphs:
        image = ebdt_bitmap_format_1(None, None)
        metrics = SmallGlyphMetrics()
        # Every glyph is its whole cell: nothing to crop, and nothing can fall outside it.
        metrics.height, metrics.width = HEIGHT * scale, WIDTH * scale
        metrics.BearingX, metrics.BearingY, metrics.Advance = 0, ASCENT * scale, WIDTH * scale
        image.metrics = metrics
        image.imageData = scaled_rows(glyph, scale)
        images[glyph.name] = image
    return strike, images


def bitmap_tables(glyphs):
    """A strike at each size in STRIKE_SCALES, each font pixel a whole block of screen pixels."""
    ebdt, eblc = newTable("EBDT"), newTable("EBLC")
    ebdt.version = eblc.version = 2.0
    strikes = [bitmap_strike(glyphs, scale) for scale in STRIKE_SCALES]
    eblc.strikes = [strike for strike, _ in strikes]
    ebdt.strikeData = [images for _, images in strikes]
    return ebdt, eblc


def write_otb(glyphs, version, path):
    builder = new_font(glyphs, version)
    builder.setupHorizontalMetrics({glyph.name: (WIDTH * PIXEL, 0) for glyph in glyphs})
    builder.setupMaxp()
    font = builder.font
    font["EBDT"], font["EBLC"] = bitmap_tables(glyphs)
    font["head"].xMin, font["head"].yMin = 0, -DESCENT * PIXEL
    font["head"].xMax, font["head"].yMax = WIDTH * PIXEL, ASCENT * PIXEL
    # FreeType gives each strike's width as xAvgCharWidth at its size, and mkfontscale (so
    # mkfontdir's fonts.dir) takes that width as the strike's horizontal pixel size: the glyphs'
    # own 4 px made it call the 8 px strike 75x150 dpi and 3.9 pt. A whole em keeps the strike
    # square, 8 px at 75x75 dpi; applications take the glyphs' advances from the strike itself.
    font["OS/2"].xAvgCharWidth = UNITS_PER_EM
    save(font, path)


def write_woff2(ttf_path, path):
    font = TTFont(ttf_path)
    font.flavor = "woff2"
    save(font, path)


def save(font, path):
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=f".{os.path.basename(path)}.")
    os.close(handle)
    try:
        font.save(temporary)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


# fontTools stamps the time of the build into each file unless SOURCE_DATE_EPOCH names one. A
# fixed one keeps the files the same from build to build, so a later build (the package's, say)
# never makes the files already served beside the web page differ from the build's.
BUILD_TIME = "1767225600"  # 2026-01-01 00:00 UTC


def main():
    os.environ.setdefault("SOURCE_DATE_EPOCH", BUILD_TIME)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("psf")
    parser.add_argument("--version", required=True)
    parser.add_argument("--ttf")
    parser.add_argument("--otb")
    parser.add_argument("--woff2")
    arguments = parser.parse_args()
    glyphs = [not_defined_glyph()] + read_psf(arguments.psf)
    if arguments.ttf:
        write_ttf(glyphs, arguments.version, arguments.ttf)
    if arguments.otb:
        write_otb(glyphs, arguments.version, arguments.otb)
    if arguments.woff2:
        if not arguments.ttf:
            parser.error("--woff2 is made from the TrueType font: give --ttf too")
        write_woff2(arguments.ttf, arguments.woff2)


if __name__ == "__main__":
    main()
