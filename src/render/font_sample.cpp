#include "render/font_sample.h"

#include <algorithm>
#include <string>
#include <utility>

#include "font/font_buffer.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "render/draw_text.h"

namespace narrowfont {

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
    Cp437Text text = ToCp437(line, kFirstGlyphCode);
    sample.replaced += text.replaced;
    // Counted no further than one glyph past the edge, so a long line cannot overflow it.
    const int glyphs = static_cast<int>(std::min(line.size(), glyphs_shown + 1));
    const int needed = glyphs == 0 ? 0 : style.pitch * (glyphs - 1) + 4;
    sample.cut = sample.cut || needed > kWidestSample;
    sample.width = std::max(sample.width, std::min(needed, kWidestSample));
    text.codes.resize(std::min(text.codes.size(), glyphs_shown));
    shown.push_back(std::move(text.codes));
  }
  if (sample.width == 0) return sample;
  sample.height = kSampleLineHeight * static_cast<int>(shown.size());
  sample.pixels.assign(static_cast<std::size_t>(sample.width) * sample.height,
                       static_cast<std::uint8_t>(style.paper));

  const Surface picture{sample.pixels.data(), sample.width, sample.height, sample.width};
  const GlyphColours colours{static_cast<std::int16_t>(style.ink),
                             static_cast<std::int16_t>(style.paper)};
  for (std::size_t row = 0; row < shown.size(); ++row) {
    DrawText(picture, shown[row], 0, static_cast<std::int16_t>(kSampleLineHeight * row),
             static_cast<std::int16_t>(style.pitch), colours);
  }
  return sample;
}

}  // namespace narrowfont
