#pragma once

#include <string_view>

namespace narrowfont {

// What every font file says about itself.
inline constexpr std::string_view kFontFamily = "narrowfont";
inline constexpr std::string_view kFontCopyright = "Copyright (c) 2026 The narrowfont developers";
inline constexpr std::string_view kFontLicence = "MIT License";
// The size that shows the glyphs one font pixel per screen pixel.
inline constexpr int kFontPixelSize = 8;

}  // namespace narrowfont
