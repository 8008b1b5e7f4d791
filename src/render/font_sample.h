#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace narrowfont {

// Text of the user's own in the font, as the type tester on the web page and --render show it.
// Line r (from 0) lies at y = 8r; glyph k (from 0) of a line covers x = P*k to P*k + 3 for the
// pitch P; paper everywhere else. The picture is as wide as its longest line needs, at most the
// screen's 640 pixels, and holds at most the 43 lines that fit on the screen.
inline constexpr int kSmallestSamplePitch = 4;
inline constexpr int kLargestSamplePitch = 16;
inline constexpr int kSampleLineHeight = 8;
inline constexpr int kMostSampleLines = 43;
inline constexpr int kWidestSample = 640;
// The most glyphs a line can show, at the smallest pitch: a line as long is as far as any
// picture reaches.
inline constexpr int kLongestSampleLine = kWidestSample / kSmallestSamplePitch;

struct SampleStyle {
  int pitch = kSmallestSamplePitch;  // kSmallestSamplePitch..kLargestSamplePitch
  int ink = 15;                      // colour attribute of the glyphs' set bits
  int paper = 0;                     // and of everything else

  bool operator==(const SampleStyle&) const = default;
};

struct FontSample {
  int width = 0;                     // 0 when the text has no character to show
  int height = 0;                    // 8 per line
  std::vector<std::uint8_t> pixels;  // colour attributes 0..15, row by row
  int replaced = 0;                  // characters of the shown lines drawn as kReplacementCode
  bool cut = false;  // lines beyond the 43rd, or pixels beyond the 640th, are not shown
};

// Draws UTF-8 text, lines ending at "\n" (or "\r\n"; a last line break ends the last line
// rather than starting an empty one; a byte-order mark at the start is no character), with
// DrawText on a picture of its own: neither the EGA screen nor the four drawing values take
// part. Each character is looked up in code page 437 with the program's one table. Needs the loaded
// font; the style must be in range.
FontSample DrawFontSample(std::string_view utf8_text, const SampleStyle& style);

}  // namespace narrowfont
