#include "font_files/bdf_writer.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "font_files/font_identity.h"
#include "font_files/glyph_bits.h"
#include "font_files/hex_text.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

constexpr int kResolution = 75;  // dpi, that of the misc fonts

// What a BDF file says of one size of the font.
struct BdfSize {
  explicit BdfSize(int scale)
      : scale(scale),
        pixel_size(kFontPixelSize * scale),
        // At 75 dpi, as the misc fonts round it: a point a pixel.
        point_size(pixel_size),
        average_width(kGlyphWidth * scale * 10),  // tenths of a pixel
        width(kGlyphWidth * scale),
        height(kGlyphHeight * scale),
        ascent(kGlyphAscent * scale),
        descent(kGlyphDescent * scale) {}
  int scale, pixel_size, point_size, average_width, width, height, ascent, descent;
  // The scalable width, in thousandths of the point size.
  int ScalableWidth() const { return width * 1000 * 72 / (point_size * kResolution); }
};

std::string Quoted(std::string_view value) {
  std::string quoted(1, '"');
  quoted += value;
  quoted += '"';
  return quoted;
}

std::string Properties(const BdfSize& size) {
  // FreeType and fontconfig take the charmap from CHARSET_REGISTRY and CHARSET_ENCODING, and the
  // size and spacing from PIXEL_SIZE, SPACING and AVERAGE_WIDTH; the XLFD name alone gives them
  // neither.
  const std::pair<std::string_view, std::string> properties[] = {
      {"FOUNDRY", Quoted(kFontFamily)},
      {"FAMILY_NAME", Quoted(kFontFamily)},
      {"WEIGHT_NAME", Quoted("Medium")},
      {"SLANT", Quoted("R")},
      {"SETWIDTH_NAME", Quoted("Normal")},
      {"ADD_STYLE_NAME", Quoted("")},
      {"PIXEL_SIZE", std::to_string(size.pixel_size)},
      {"POINT_SIZE", std::to_string(size.point_size * 10)},
      {"RESOLUTION_X", std::to_string(kResolution)},
      {"RESOLUTION_Y", std::to_string(kResolution)},
      {"SPACING", Quoted("C")},
      {"AVERAGE_WIDTH", std::to_string(size.average_width)},
      {"CHARSET_REGISTRY", Quoted("ISO10646")},
      {"CHARSET_ENCODING", Quoted("1")},
      {"FONT_ASCENT", std::to_string(size.ascent)},
      {"FONT_DESCENT", std::to_string(size.descent)},
      {"DEFAULT_CHAR", std::to_string(0x20)},
      {"COPYRIGHT", Quoted(kFontCopyright)},
      {"NOTICE", Quoted(kFontLicence)},
  };
  std::string text = "STARTPROPERTIES " + std::to_string(std::size(properties)) + "\n";
  for (const auto& [name, value] : properties) text += std::string(name) + " " + value + "\n";
  return text + "ENDPROPERTIES\n";
}

std::string BoundingBox(const BdfSize& size) {
  return std::to_string(size.width) + " " + std::to_string(size.height) + " 0 " +
         std::to_string(-size.descent) + "\n";
}

std::string Glyph(const BdfSize& size, int code) {
  const auto character = static_cast<unsigned>(GlyphCharacter(code));
  // Glyph names as the Adobe Glyph List spells characters without a name of their own.
  std::string text = "STARTCHAR uni" + HexText(character, 4) + "\n";
  text += "ENCODING " + std::to_string(character) + "\n";
  text += "SWIDTH " + std::to_string(size.ScalableWidth()) + " 0\n";
  text += "DWIDTH " + std::to_string(size.width) + " 0\n";
  text += "BBX " + BoundingBox(size);
  text += "BITMAP\n";
  for (int row = 0; row < size.height; ++row) {
    text += HexText(GlyphRowByte(code, row, size.scale), 2) + "\n";
  }
  return text + "ENDCHAR\n";
}

}  // namespace

std::string WriteBdfFont(int scale) {
  const BdfSize size(scale);
  const std::string family(kFontFamily);
  std::string text = "STARTFONT 2.1\n";
  // The XLFD name: foundry, family, weight, slant, set width, style, pixels, decipoints,
  // resolution, spacing, average width, charset.
  text += "FONT -" + family + "-" + family + "-Medium-R-Normal--" +
          std::to_string(size.pixel_size) + "-" + std::to_string(size.point_size * 10) + "-" +
          std::to_string(kResolution) + "-" + std::to_string(kResolution) + "-C-" +
          std::to_string(size.average_width) + "-ISO10646-1\n";
  text += "SIZE " + std::to_string(size.point_size) + " " + std::to_string(kResolution) + " " +
          std::to_string(kResolution) + "\n";
  text += "FONTBOUNDINGBOX " + BoundingBox(size);
  text += Properties(size);
  text += "CHARS " + std::to_string(kGlyphCount) + "\n";
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) text += Glyph(size, code);
  return text + "ENDFONT\n";
}

}  // namespace narrowfont
