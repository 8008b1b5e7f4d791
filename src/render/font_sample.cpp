#include "render/font_sample.h"

#include <algorithm>
#include <optional>
#include <string>

#include "font/font_buffer.h"
#include "platform/cp437.h"
#include "platform/screen/screen.h"
#include "platform/utf8.h"
#include "render/draw_text.h"
#include "render/drawing_values.h"

namespace narrowfont {
namespace {

std::optional<std::uint8_t> GlyphCode(char32_t character) {
  const auto code = UnicodeToCp437(character);
  if (code && *code >= kFirstGlyphCode) return code;
  return std::nullopt;
}

// The line's glyphs as code page 437 bytes, each missing one as the replacement.
std::string CodesOf(std::u32string_view characters) {
  std::string codes;
  codes.reserve(characters.size());
  for (const char32_t character : characters) {
    codes.push_back(static_cast<char>(GlyphCode(character).value_or(kReplacementCode)));
  }
  return codes;
}

std::vector<std::u32string_view> SplitLines(std::u32string_view text) {
  std::vector<std::u32string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(U'\n'), text.size());
    std::u32string_view line = text.substr(0, end);
    if (line.ends_with(U'\r') && end < text.size()) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The drawing values the demonstration relies on between its own drawing calls: the clock loop
// on the web page keeps drawing with them after a sample was drawn in between.
class KeptDrawingValues {
 public:
  KeptDrawingValues()
      : char_pitch_(CharPitch), line_pitch_(LinePitch), back_(BackColour), fore_(ForeColour) {}
  ~KeptDrawingValues() {
    CharPitch = char_pitch_;
    LinePitch = line_pitch_;
    BackColour = back_;
    ForeColour = fore_;
  }
  KeptDrawingValues(const KeptDrawingValues&) = delete;
  KeptDrawingValues& operator=(const KeptDrawingValues&) = delete;

 private:
  std::int16_t char_pitch_, line_pitch_, back_, fore_;
};

}  // namespace

FontSample DrawFontSample(std::string_view utf8_text, const SampleStyle& style) {
  // Editors on Windows begin UTF-8 files with one; it marks the encoding and is not read.
  if (utf8_text.starts_with("\xEF\xBB\xBF")) utf8_text.remove_prefix(3);
  const std::u32string characters = DecodeUtf8(utf8_text);
  std::vector<std::u32string_view> lines = SplitLines(characters);
  FontSample sample;
  if (lines.size() > kMostSampleLines) {
    lines.resize(kMostSampleLines);
    sample.cut = true;
  }
  // Glyphs from this one on would start at x 640 or beyond. Leaving them out also keeps every
  // position DrawText counts to far inside 16 bits, however long the line.
  const std::size_t glyphs_shown =
      static_cast<std::size_t>((kWidestSample + style.pitch - 1) / style.pitch);
  std::vector<std::string> shown;
  for (const std::u32string_view line : lines) {
    shown.push_back(CodesOf(line.substr(0, std::min(line.size(), glyphs_shown))));
    sample.replaced += static_cast<int>(
        std::count_if(line.begin(), line.end(), [](char32_t c) { return !GlyphCode(c); }));
    // Counted no further than one glyph past the edge, so a long line cannot overflow it.
    const int glyphs = static_cast<int>(std::min(line.size(), glyphs_shown + 1));
    const int needed = glyphs == 0 ? 0 : style.pitch * (glyphs - 1) + 4;
    sample.cut = sample.cut || needed > kWidestSample;
    sample.width = std::max(sample.width, std::min(needed, kWidestSample));
  }
  if (sample.width == 0) return sample;
  sample.height = kSampleLineHeight * static_cast<int>(shown.size());
  sample.pixels.assign(static_cast<std::size_t>(sample.width) * sample.height,
                       static_cast<std::uint8_t>(style.paper));

  // DrawText puts a line's first glyph at character position start + 1, whose cell begins one
  // pixel right of (start + 1) * pitch: from start -1 that is x 1, the own screen's x 0.
  constexpr std::int16_t kStart = -1;
  OwnScreen own{sample.pixels.data(), sample.width, sample.height, 1, 0};
  const KeptDrawingValues kept;
  const DrawingOnOwnScreen drawing(own);
  CharPitch = static_cast<std::int16_t>(style.pitch);
  LinePitch = kSampleLineHeight;
  ForeColour = static_cast<std::int16_t>(style.ink);
  BackColour = static_cast<std::int16_t>(style.paper);
  for (std::size_t row = 0; row < shown.size(); ++row) {
    DrawText(shown[row], static_cast<std::int16_t>(row), kStart);
  }
  return sample;
}

}  // namespace narrowfont
