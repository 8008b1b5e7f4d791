// Cell placement is 16-bit arithmetic that wraps: a product far outside the 16-bit range comes
// back onto the screen. Run under UndefinedBehaviorSanitizer this also shows that the wrap is
// done by conversion and never by a signed overflow.

#include <gtest/gtest.h>

#include "render/draw_text.h"
#include "render/glyph_renderers.h"
#include "support/screen_fixture.h"

namespace narrowfont {
namespace {

using SixteenBitWrapTest = testing::ScreenTest;
using Renderer = void (*)(std::int16_t, std::int16_t, std::int16_t);

struct WrapCase {
  std::int16_t char_pitch, line_pitch, row, position;
  int left, top;  // where the cell lands after the wrap
};

// The full block (219), so the whole cell shows in the fore colour.
const WrapCase kCases[] = {
    {4096, 8, 1, 16, 1, 8},          // 16 * 4096 = 65536: x 1..4
    {-4096, 8, 1, 16, 1, 8},         // -65536
    {8, 16384, 4, 10, 81, 0},        // 4 * 16384 = 65536: y 0..7
    {8, 2, -32768, 10, 81, 0},       // -65536
    {32767, 8, 1, 32767, 2, 8},      // 32767 * 32767 = 16383 * 65536 + 1
    {-32768, 8, 1, -32768, 1, 8},    // 2^30
    {8, -32768, -32768, 10, 81, 0},  // 2^30 for the rows
};

TEST_F(SixteenBitWrapTest, FarCellsWrapBackOntoTheScreen) {
  ForeColour = 15;
  BackColour = 0;
  for (const Renderer draw : {Renderer{DrawGlyphByPixels}, Renderer{DrawGlyphByLines}}) {
    for (const WrapCase& c : kCases) {
      ClearScreen();
      CharPitch = c.char_pitch;
      LinePitch = c.line_pitch;
      draw(219, c.row, c.position);
      EXPECT_EQ(CountColour(15, c.left, c.top, c.left + 3, c.top + 7), 32)
          << "pitch " << c.char_pitch << " position " << c.position;
      EXPECT_EQ(CountColour(15), 32);
    }
  }
}

TEST_F(SixteenBitWrapTest, TextPositionsWrapPast32767) {
  ForeColour = 15;
  CharPitch = 2;
  LinePitch = 8;
  // The first byte goes to position 32767 + 1, which is -32768, and -32768 * 2 wraps to 0.
  DrawText("\xDB", 1, 32767);
  EXPECT_EQ(CountColour(15, 1, 8, 4, 15), 32);
  EXPECT_EQ(CountColour(15), 32);
}

}  // namespace
}  // namespace narrowfont
