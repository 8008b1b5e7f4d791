#pragma once

#include <string>

namespace narrowfont {

// The version resource of a 16-bit Windows file (VS_VERSION_INFO in its 16-bit form): the
// project's version as numbers and as text, with the font's name, copyright and licence, in US
// English. Windows shows them in the file's properties; this is where a .fon file, whose font
// resources have no field for it, carries the version the other font files carry.
std::string MakeVersionResource();

}  // namespace narrowfont
