// The outline fonts' contours trace the pixels: one contour per ink region and one per hole, so
// a renderer at a size that is no multiple of 8 px finds no seam inside a stroke.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include "font_files/expected_font.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

// The glyph with a blank border round it, so flood fills start outside.
class PaddedGlyph {
 public:
  explicit PaddedGlyph(int code) : rows_(testing::ExpectedGlyph(code)) {}
  static constexpr int kWidth = 6, kHeight = 10;
  bool Ink(int x, int y) const {
    if (x < 1 || x > 4 || y < 1 || y > 8) return false;
    return (rows_[static_cast<std::size_t>(y - 1)] >> (4 - x) & 1) != 0;
  }

  // Ink regions joined along edges, and the blank areas enclosed by ink, joined also across
  // corners (the complement of edge-joined ink).
  int RegionsAndHoles() const {
    std::array<std::array<bool, kWidth>, kHeight> seen{};
    int ink_regions = 0, blank_areas = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (seen[y][x]) continue;
        const bool ink = Ink(x, y);
        (ink ? ink_regions : blank_areas) += 1;
        Fill(seen, x, y, ink);
      }
    }
    return ink_regions + blank_areas - 1;  // the blank area round the glyph is no hole
  }

 private:
  template <typename Seen>
  void Fill(Seen& seen, int x, int y, bool ink) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || seen[y][x] || Ink(x, y) != ink) return;
    seen[y][x] = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (ink && dx != 0 && dy != 0) continue;  // ink by edges only, blank by corners too
        if (dx != 0 || dy != 0) Fill(seen, x + dx, y + dy, ink);
      }
    }
  }
  testing::GlyphRows rows_;
};

class OutlineFont : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    const auto path = std::filesystem::path(NARROWFONT_FONT_DIR) / GetParam();
    ASSERT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << path;
    ASSERT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
  }
  void TearDown() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_P(OutlineFont, OneContourPerInkRegionAndHole) {
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    ASSERT_EQ(FT_Load_Char(face_, GlyphCharacter(code), FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(face_->glyph->outline.n_contours, PaddedGlyph(code).RegionsAndHoles())
        << "code " << code;
  }
}

int FloorDivide(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// What the glyph's ink covers of one screen pixel.
struct Coverage {
  bool all = true;
  bool any = false;
};

// Screen pixel (x, y), y counting down from the baseline, at `size` px: in units of an eighth of
// a screen pixel a font pixel is `size` units, so the overlap is exact in integers.
Coverage CoverageOf(const PaddedGlyph& glyph, int size, int x, int y) {
  Coverage coverage;
  const int left = 8 * x, top = 8 * y + 7 * size;  // from the cell's top-left corner
  for (int row = FloorDivide(top, size); row * size < top + 8; ++row) {
    for (int column = FloorDivide(left, size); column * size < left + 8; ++column) {
      const bool ink = glyph.Ink(column + 1, row + 1);
      coverage.all &= ink;
      coverage.any |= ink;
    }
  }
  return coverage;
}

// Unhinted and anti-aliased, as browsers and Pango at fractional scales render: a screen pixel
// that lies wholly inside the glyph's ink is full ink, and one wholly outside it is blank.
TEST_P(OutlineFont, NoSeamsAtSizesBetweenMultiplesOfEight) {
  for (const int size : {12, 20, 37}) {
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)), 0);
    std::ostringstream failures;
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
      ASSERT_EQ(FT_Load_Char(face_, GlyphCharacter(code), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
      const FT_GlyphSlot slot = face_->glyph;
      ASSERT_EQ(slot->bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
      const PaddedGlyph glyph(code);
      int seams = 0, stray = 0;
      for (int y = -size; y <= size / 4 + 1; ++y) {
        for (int x = -1; x <= size / 2 + 1; ++x) {
          const Coverage coverage = CoverageOf(glyph, size, x, y);
          const int column = x - slot->bitmap_left, row = y + slot->bitmap_top;
          int value = 0;
          if (column >= 0 && column < static_cast<int>(slot->bitmap.width) && row >= 0 &&
              row < static_cast<int>(slot->bitmap.rows)) {
            value = slot->bitmap.buffer[row * slot->bitmap.pitch + column];
          }
          if (coverage.all && value != 255) ++seams;
          if (!coverage.any && value != 0) ++stray;
        }
      }
      if (seams + stray > 0) {
        failures << "  code " << code << ": " << seams << " pixels inside lighter than full ink, "
                 << stray << " outside not blank\n";
      }
    }
    EXPECT_EQ(failures.str(), "") << size << " px";
  }
}

INSTANTIATE_TEST_SUITE_P(FontFiles, OutlineFont,
                         ::testing::Values("narrowfont.ttf", "narrowfont.woff2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(11);
                         });

}  // namespace
}  // namespace narrowfont
