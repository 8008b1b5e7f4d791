#include "font/load_font.h"

#include "font/font_buffer.h"
#include "font/font_table.h"
#include "font/hex_value.h"

namespace narrowfont {

void LoadFont() {
  // Every position is overwritten below; the blanks only mark a buffer that is not yet filled.
  FontBuffer.fill(' ');
  FontRecordCursor cursor;
  cursor.PlaceOn(kFirstFontRecordLabel);
  for (std::size_t a = 0; a < kFontRecordCount; ++a) {
    const std::string_view text = cursor.TakeRecord();
    for (std::size_t b = 1; b <= kValuesPerRecord; ++b) {
      const std::int16_t v = HexValue(text.substr(3 * b - 3, 2));
      // The table holds only 00..FF, so the value is stored as its low byte unchecked.
      FontBuffer[kValuesPerRecord * a + b - 1] = static_cast<std::uint8_t>(v);
    }
  }
}

}  // namespace narrowfont
