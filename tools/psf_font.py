"""One reader of PSF console fonts, for the generators in tools/.

Reads version 1 and version 2, gzipped or not, with the Unicode table they carry; a font without
one, or a file that is no PSF font, ends the generator with a line saying so.
"""

import gzip
import os
import struct
import sys

PSF1_MAGIC = b"\x36\x04"
PSF1_HAS_512_GLYPHS = 0x01
PSF1_HAS_UNICODE_TABLE = 0x06
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01


class PsfFont:
    """A console font of glyphs at most 8 pixels wide.

    glyphs[i]: the rows of glyph i top to bottom, one byte each, the leftmost pixel in bit 7.
    characters[i]: the single Unicode characters glyph i stands for, in table order; the first
    is the one it is drawn as, the rest are stand-ins.
    sequences[i]: whether glyph i also stands for character sequences (not read further).
    """

    def __init__(self, path):
        self.name = os.path.basename(path)
        with open(path, "rb") as source:
            data = source.read()
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        try:
            if data[:2] == PSF1_MAGIC:
                self._read_v1(data)
            elif data[:4] == PSF2_MAGIC:
                self._read_v2(data)
            else:
                sys.exit(f"{path}: not a PSF font")
        except (struct.error, IndexError, UnicodeDecodeError) as error:
            sys.exit(f"{path}: a damaged PSF font ({error})")
        if self.width > 8:
            sys.exit(f"{path}: glyphs are {self.width} pixels wide, more than 8")

    def _read_v1(self, data):
        mode, self.height = data[2], data[3]
        self.width = 8
        if not mode & PSF1_HAS_UNICODE_TABLE:
            sys.exit(f"{self.name}: has no Unicode table")
        count = 512 if mode & PSF1_HAS_512_GLYPHS else 256
        self.glyphs = [data[4 + i * self.height:4 + (i + 1) * self.height] for i in range(count)]
        position = 4 + count * self.height
        self.characters, self.sequences = [], []
        for _ in range(count):
            points, in_sequence = [], False
            while True:
                (value,) = struct.unpack_from("<H", data, position)
                position += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    points.append(value)
            self.characters.append(points)
            self.sequences.append(in_sequence)

    def _read_v2(self, data):
        (_, _, header_size, flags, count, glyph_size, self.height,
         self.width) = struct.unpack_from("<8I", data, 0)
        if not flags & PSF2_HAS_UNICODE_TABLE:
            sys.exit(f"{self.name}: has no Unicode table")
        row_bytes = (self.width + 7) // 8
        if glyph_size < row_bytes * self.height:
            sys.exit(f"{self.name}: glyphs of {glyph_size} bytes cannot hold their rows")
        self.glyphs = []
        for i in range(count):
            start = header_size + i * glyph_size
            self.glyphs.append(bytes(data[start + row * row_bytes] for row in range(self.height)))
        position = header_size + count * glyph_size
        self.characters, self.sequences = [], []
        for _ in range(count):
            end = data.find(b"\xff", position)
            if end < 0:
                sys.exit(f"{self.name}: the Unicode table ends early")
            entry = data[position:end]
            position = end + 1
            singles = entry.split(b"\xfe")[0]
            self.characters.append([ord(c) for c in singles.decode("utf-8")])
            self.sequences.append(b"\xfe" in entry)
