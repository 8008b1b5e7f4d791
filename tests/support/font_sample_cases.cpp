/*
 * Builds the pictures a font sample is compared with, by a path that shares only the font's text
 * records with the program. Cp437Lines turns a sample's UTF-8 into lines of code page 437 bytes,
 * going through UTF-32 so that characters can be converted one at a time. FontBytes turns the
 * records' hexadecimal text into numbers. DrawExpectedSample joins the two, working out for each
 * pixel which character and which glyph column it falls in. Bytes below 32 must never leave
 * Cp437Lines, because the glyph offset is counted from code 32.
 */
#include "support/font_sample_cases.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "font/font_table.h"

namespace narrowfont::testing {
namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Numbers start at 1 and the last line ends in a break too, so a count of 50 gives 50 lines, more
// than the 43 that are drawn.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Every value of every record, in order: byte 1 of the font is the first one.
std::array<std::uint8_t, kFontRecordCount * kValuesPerRecord> FontBytes() {
  std::array<std::uint8_t, kFontRecordCount * kValuesPerRecord> bytes{};
  std::size_t at = 0;
  for (const FontRecord& record : FontTable) {
    const std::string text(record.text);
    for (std::size_t value = 0; value < kValuesPerRecord; ++value) {
      // A value takes two hexadecimal digits and the character after them is skipped, so value 2
      // is read from offsets 6 and 7 of the record's text.
      bytes[at++] =
          static_cast<std::uint8_t>(std::strtol(text.substr(3 * value, 2).c_str(), nullptr, 16));
    }
  }
  return bytes;
}

// Throws when iconv stops at input it cannot convert, which Cp437Lines relies on to detect a
// character without a code. Four output bytes for each input byte are enough for the widest growth
// here, one ASCII byte becoming one UTF-32 unit.
std::string Converted(iconv_t converter, std::string input) {
  std::string output(input.size() * 4 + 4, '\0');
  char* in = input.data();
  char* out = output.data();
  std::size_t in_left = input.size();
  std::size_t out_left = output.size();
  // Puts the converter back into its initial state, since the same one is used for character after
  // character, also after a failed conversion.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("no conversion");
  }
  // out_left counts the bytes iconv did not fill, so this cuts the zero padding off.
  output.resize(output.size() - out_left);
  return output;
}

// The text's lines as code page 437 bytes, the font's missing glyphs as '?'.
std::vector<std::string> Cp437Lines(const std::string& utf8) {
  // Naming the byte order keeps a byte order mark out of the output, so every four bytes are
  // exactly one character of the text.
  iconv_t to_utf32 = iconv_open("UTF-32LE", "UTF-8");
  iconv_t to_cp437 = iconv_open("IBM437", "UTF-32LE");
  if (to_utf32 == reinterpret_cast<iconv_t>(-1) || to_cp437 == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("glibc has no IBM437 converter");
  }
  const std::string utf32 = Converted(to_utf32, utf8);
  // Starts with one open line, so text without any line break still has somewhere to go; if the
  // text is empty, that line is dropped again at the end.
  std::vector<std::string> lines(1);
  bool after_return = false;
  for (std::size_t at = 0; at < utf32.size(); at += 4) {
    const std::string character = utf32.substr(at, 4);
    if (character == std::string("\n\0\0\0", 4)) {
      // "\r\n" ends a line as "\n" does: the return is no character of the line.
      if (after_return) lines.back().pop_back();
      lines.emplace_back();
      after_return = false;
      continue;
    }
    after_return = character == std::string("\r\0\0\0", 4);
    char byte = '?';
    try {
      const std::string converted = Converted(to_cp437, character);
      // Control characters convert to codes below 32, a tab to 9 for example. They stay question
      // marks, which also keeps the glyph offset from going negative.
      if (converted.size() == 1 && static_cast<unsigned char>(converted[0]) >= 32)
        byte = converted[0];
    } catch (const std::runtime_error&) {
      // the font has no glyph for it
    }
    lines.back().push_back(byte);
  }
  iconv_close(to_utf32);
  iconv_close(to_cp437);
  if (lines.back().empty()) lines.pop_back();  // the last line's line break
  return lines;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to its
// elements stay valid. The replaced counts are written by hand: in "Lacking" the tab, the two
// symbols, the euro sign, the emoji, the \x01 and the tick make 7.
const std::vector<SampleCase>& SampleCases() {
  static const std::vector<SampleCase> cases = {
      {"Ascii",
       "The quick brown fox jumps over the lazy dog. 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
       {4, 15, 0},
       0},
      {"German", "Größere Übung: Maß, Fuß, Äpfel, Öl, süß", {5, 14, 1}, 0},
      {"BoxDrawing", "┌──┬──┐\n│ab│cd│\n├──┼──┤\n╚══╩══╝", {4, 0, 3}, 0},
      {"Cp437Symbols", "½¼¡«»░▒▓█▄▌▐▀ αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ƒ₧¥¢£", {8, 10, 0}, 0},
      {"Lacking", "tab\there ☺♥ € 😀 \x01 ✓ ok", {6, 12, 0}, 7},
      {"EmptyLines", "first\n\n\nfourth\n", {7, 15, 8}, 0},
      {"WidthLineAtPitch4", std::string(160, 'A'), {4, 15, 0}, 0},
      {"LongLineCutAtPitch16", Repeated("Zeichenabstand ", 20), {16, 7, 0}, 0},
      {"LinesBeyondTheScreen", NumberedLines(50), {4, 15, 0}, 0},
      {"WindowsLineEnds", "eins\r\nzwei\r\n", {9, 15, 0}, 0},
  };
  return cases;
}

ExpectedSample DrawExpectedSample(const SampleCase& sample) {
  static const auto font = FontBytes();
  std::vector<std::string> lines = Cp437Lines(sample.text);
  // 43 lines of 8 pixels are 344, the most whole lines that fit into 350.
  if (lines.size() > 43) lines.resize(43);
  const int pitch = sample.style.pitch;
  ExpectedSample expected;
  for (const std::string& line : lines) {
    if (!line.empty()) {
      // The last character adds only its 4 pixels, not a whole pitch: 160 characters at pitch 4
      // give 4 * 159 + 4 = 640. The longest line decides, and 300 characters at pitch 16 are cut
      // from 4788 to 640.
      expected.width =
          std::max(expected.width, std::min(640, pitch * (static_cast<int>(line.size()) - 1) + 4));
    }
  }
  // Without a single character there is no picture: width and height both stay 0.
  if (expected.width == 0) return expected;
  expected.height = 8 * static_cast<int>(lines.size());
  expected.pixels.resize(static_cast<std::size_t>(expected.width) * expected.height);
  for (int y = 0; y < expected.height; ++y) {
    const std::string& line = lines[static_cast<std::size_t>(y / 8)];
    for (int x = 0; x < expected.width; ++x) {
      const std::size_t k = static_cast<std::size_t>(x / pitch);
      const int column = x % pitch;
      bool ink = false;
      // Columns from 4 on are the gap between characters at wider pitches, and positions past the
      // end of a shorter line are blank; both show paper.
      if (column < 4 && k < line.size()) {
        const int code = static_cast<unsigned char>(line[k]);
        // The glyph of code c is bytes 4(c - 32) + 2 to 4(c - 32) + 5 of the font, from 1.
        const std::uint8_t bits = font[static_cast<std::size_t>(4 * (code - 32) + 1 + column)];
        // The top row of a glyph is the highest bit of each column byte.
        ink = (bits >> (7 - y % 8) & 1) != 0;
      }
      expected.pixels[static_cast<std::size_t>(y) * expected.width + x] =
          static_cast<std::uint8_t>(ink ? sample.style.ink : sample.style.paper);
    }
  }
  return expected;
}

}  // namespace narrowfont::testing
