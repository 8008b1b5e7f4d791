#pragma once

#include <string>

namespace narrowfont {

// The font as a Windows .fon file, the bitmap font Windows has installed since 3.0: both sizes
// (4x8 and the doubled 8x16) as FNT resources, with the font directory Windows reads first, in a
// 16-bit Windows library (an NE executable behind a DOS stub). GDI applications draw it pixel
// for pixel. Reads FontBuffer, which LoadFont must have filled.
std::string WriteFonFont();

}  // namespace narrowfont
