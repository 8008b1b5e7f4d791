#pragma once

#include <string>

#include "font_files/glyph_bits.h"

namespace narrowfont {

// One size of the font as a Windows raster font resource (FNT, format 2.0, which every Windows
// display driver takes): the codes 32..255 under the OEM character set, so that each byte shows
// the glyph of its code page 437 code; a fixed-pitch 4x8 cell with ascent 7 and no leading, all
// times `scale` (each pixel a block), face name "narrowfont". Reads FontBuffer, which LoadFont
// must have filled.
struct FntResource {
  std::string bytes;
  // What the .fon file's font directory says of this resource: its header without the bitmap
  // pointers, then the device and face names.
  std::string directory_entry;
};

FntResource MakeFntResource(int scale);

// The sizes a .fon file holds, as multiples of the 4x8 cell.
inline constexpr int kFntScales[] = {1, 2};

// The resolution the point sizes are given for, that of Windows' standard screen: 8 pixels are
// 6 points there, 16 pixels 12.
inline constexpr int kFntResolution = 96;

// The size in points of the font `scale` times as large, as its resource states it.
inline constexpr int FntPointSize(int scale) {
  constexpr int kPointsPerInch = 72;
  return kGlyphHeight * scale * kPointsPerInch / kFntResolution;
}

}  // namespace narrowfont
