#pragma once

#include <string>

#include "font_files/indexed_png.h"

namespace narrowfont {

// The specimen sheet: all 224 glyphs enlarged, each labelled with its code (hexadecimal and
// decimal) and its Unicode character, all lettering in the font itself. Reads FontBuffer, which
// LoadFont must have filled.
IndexedPicture DrawSpecimen();

// The sheet as PNG bytes.
std::string WriteSpecimenPng();

}  // namespace narrowfont
