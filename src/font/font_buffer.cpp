/*
 * Defines the storage that LoadFont fills and FontByte reads by position.
 */
#include "font/font_buffer.h"

namespace narrowfont {

std::array<std::uint8_t, kFontBufferSize> FontBuffer{};

}  // namespace narrowfont
