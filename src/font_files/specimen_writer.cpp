/*
 * Draws a sheet showing the glyphs enlarged in a grid, each with its codes beneath, and encodes it
 * as a PNG. The drawing goes into a picture of palette indices, where glyphs and text alike end up
 * as filled boxes, later ones covering earlier ones. The captions are set in the font itself, so
 * the font buffer must be filled before anything is drawn.
 */
#include "font_files/specimen_writer.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "font_files/glyph_bits.h"
#include "font_files/hex_text.h"
#include "font_files/unicode_mapping.h"
#include "hosts/picture/ega_png.h"

namespace narrowfont {
namespace {

// The values are stored as pixels and index kPalette, so both must keep the same order.
enum Colour : std::uint8_t { kPaper, kCell, kInk, kLabel, kTitle };
// A constant, not a vector: nothing may allocate before main, where a failure could not be told.
constexpr std::array<Rgb, 5> kPalette = {{
    {0xFF, 0xFF, 0xFF},  // paper
    {0xE4, 0xE8, 0xEE},  // the 4x8 cell behind each enlarged glyph
    {0x00, 0x00, 0x00},  // glyph pixels
    {0x4A, 0x55, 0x68},  // labels
    {0x1A, 0x3C, 0x8C},  // title
}};

constexpr int kColumns = 16;
// 224 glyphs make 14 full rows; the division drops a remainder, so a partly filled last row would
// get no height.
constexpr int kRows = kGlyphCount / kColumns;
constexpr int kGlyphScale = 8;  // each font pixel 8x8 on the sheet
constexpr int kLabelScale = 2;
constexpr int kTitleScale = 3;
constexpr int kMargin = 24;
constexpr int kCellWidth = 72;
constexpr int kGlyphTop = 8;
constexpr int kLabelGap = 6;
constexpr int kLabelLine = kGlyphHeight * kLabelScale + 2;
// 8 + 64 + 6 + 2 * 18 + 14 = 128 pixels, the last 14 being the gap to the next row.
constexpr int kCellHeight =
    kGlyphTop + kGlyphHeight * kGlyphScale + kLabelGap + 2 * kLabelLine + 14;
constexpr int kTitleHeight = kGlyphHeight * kTitleScale;
// Leaves room for two title heights, 24 + 48 + 24 = 96; the smaller subtitle ends at 72.
constexpr int kSheetTop = kMargin + 2 * kTitleHeight + 24;

class Sheet {
 public:
  Sheet() {
    picture_.width = 2 * kMargin + kColumns * kCellWidth;
    picture_.height = kSheetTop + kRows * kCellHeight + kMargin;
    // Widened before multiplying, so that the product is not computed in int.
    picture_.pixels.assign(static_cast<std::size_t>(picture_.width) * picture_.height, kPaper);
    picture_.palette.assign(kPalette.begin(), kPalette.end());
  }

  // Nothing is clipped: the box must lie wholly within the sheet.
  void FillBox(int x, int y, int width, int height, Colour colour) {
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        picture_.pixels[static_cast<std::size_t>(row) * picture_.width + column] = colour;
      }
    }
  }

  // The glyph's set pixels as squares of `scale`; its clear pixels stay as they are.
  void DrawGlyph(int code, int x, int y, int scale, Colour colour) {
    for (int column = 0; column < kGlyphWidth; ++column) {
      for (int row = 0; row < kGlyphHeight; ++row) {
        if (GlyphPixel(code, column, row)) {
          FillBox(x + column * scale, y + row * scale, scale, scale, colour);
        }
      }
    }
  }

  // Text in the font itself, at its own pitch of 4 pixels; the glyphs bring their own gaps.
  void DrawText(std::string_view text, int x, int y, int scale, Colour colour) {
    for (const char character : text) {
      // Each byte is taken as a glyph code; the cast keeps codes above 127 from turning negative
      // where char is signed.
      DrawGlyph(static_cast<unsigned char>(character), x, y, scale, colour);
      x += kGlyphWidth * scale;
    }
  }

  static int TextWidth(std::string_view text, int scale) {
    return static_cast<int>(text.size()) * kGlyphWidth * scale;
  }

  // Moves the picture out, so it must be the last call on a sheet.
  IndexedPicture Take() { return std::move(picture_); }

 private:
  IndexedPicture picture_;
};

void DrawGlyphCell(Sheet& sheet, int code, int x, int y) {
  // Centres the 32-pixel glyph in the 72-pixel cell, 20 pixels from either side.
  const int glyph_x = x + (kCellWidth - kGlyphWidth * kGlyphScale) / 2;
  sheet.FillBox(glyph_x, y + kGlyphTop, kGlyphWidth * kGlyphScale, kGlyphHeight * kGlyphScale,
                kCell);
  sheet.DrawGlyph(code, glyph_x, y + kGlyphTop, kGlyphScale, kInk);
  const std::string code_label =
      HexText(static_cast<unsigned>(code), 2) + " " + std::to_string(code);
  const std::string character_label =
      "U+" + HexText(static_cast<unsigned>(GlyphCharacter(code)), 4);
  int label_y = y + kGlyphTop + kGlyphHeight * kGlyphScale + kLabelGap;
  for (const std::string& label : {code_label, character_label}) {
    // Each line is centred by its own width: "41 65" is 40 pixels wide and starts 16 in, "U+0041"
    // is 48 and starts 12 in.
    sheet.DrawText(label, x + (kCellWidth - Sheet::TextWidth(label, kLabelScale)) / 2, label_y,
                   kLabelScale, kLabel);
    label_y += kLabelLine;
  }
}

}  // namespace

IndexedPicture DrawSpecimen() {
  Sheet sheet;
  sheet.DrawText("narrowfont", kMargin, kMargin, kTitleScale, kTitle);
  sheet.DrawText("4x8 pixels, code page 437 codes 32 to 255: code in hex and decimal, Unicode",
                 kMargin, kMargin + kTitleHeight + 8, kLabelScale, kLabel);
  for (int index = 0; index < kGlyphCount; ++index) {
    // Fills row by row: code 65 has index 33, so column 1 and row 2, at x = 24 + 72 = 96 and y =
    // 96 + 256 = 352.
    DrawGlyphCell(sheet, kFirstGlyphCode + index, kMargin + index % kColumns * kCellWidth,
                  kSheetTop + index / kColumns * kCellHeight);
  }
  return sheet.Take();
}

std::string WriteSpecimenPng() {
  const IndexedPicture sheet = DrawSpecimen();
  try {
    const std::vector<std::uint8_t> bytes = EncodeIndexedPng(
        sheet.pixels.data(), sheet.width, sheet.height, sheet.palette, {8, PixelShape::kSquare, 9});
    return {bytes.begin(), bytes.end()};
  } catch (const PictureError& error) {
    // Rethrown as a plain runtime_error that keeps the encoder's reason.
    throw std::runtime_error(std::string("cannot encode the PNG: ") + error.what());
  }
}

}  // namespace narrowfont
