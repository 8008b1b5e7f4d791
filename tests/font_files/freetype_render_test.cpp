// FreeType, the rasteriser behind nearly every Linux application, loads each font file and renders
// every glyph back; the pixels must be FontBuffer's, exactly.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "font_files/case_name.h"
#include "font_files/freetype_glyph_check.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

struct LoadMode {
  const char* name;
  FT_Int32 flags;
};

// What applications ask for: FreeType's defaults (anti-aliased), the light hinting of GTK and
// Qt, no hinting as browsers do, and monochrome.
const LoadMode kLoadModes[] = {
    {"Default", FT_LOAD_DEFAULT},
    {"Light", FT_LOAD_TARGET_LIGHT},
    {"Unhinted", FT_LOAD_NO_HINTING},
    {"Monochrome", FT_LOAD_TARGET_MONO},
};

// One font file and the sizes to try it at. Sizes must be multiples of 8, because the tests divide
// by 8 to get a whole number of screen pixels per font pixel.
struct FontFileCase {
  const char* file;
  bool extras;  // carries the further characters of a glyph in its cmap
  std::vector<int> pixel_sizes;
};

// The BDF and PCF files hold a single bitmap size, and FreeType refuses to select any other, so
// each is listed with that size alone.
const FontFileCase kFontFiles[] = {
    {"narrowfont.bdf", false, {8}},
    {"narrowfont.pcf.gz", false, {8}},
    {"narrowfont-8x16.bdf", false, {16}},
    {"narrowfont-8x16.pcf.gz", false, {16}},
    {"narrowfont.otb", true, {8, 16, 24, 32}},
    {"narrowfont.ttf", true, {8, 16, 24, 32}},
    {"narrowfont.woff2", true, {8, 16}},
};

struct RenderCase {
  FontFileCase font;
  LoadMode mode;
  int pixel_size;
};

void PrintTo(const RenderCase& render, std::ostream* out) {
  *out << render.font.file << " " << render.mode.name << " " << render.pixel_size << " px";
}

// Every file in every mode at each of its sizes: 14 file and size pairs times 4 modes make 56
// cases.
std::vector<RenderCase> AllCases() {
  std::vector<RenderCase> cases;
  for (const FontFileCase& font : kFontFiles) {
    for (const LoadMode& mode : kLoadModes) {
      for (const int size : font.pixel_sizes) cases.push_back({font, mode, size});
    }
  }
  return cases;
}

// File, mode and size are all needed to keep the names unique, as in "narrowfont_otb_Light_24px".
std::string CaseName(const ::testing::TestParamInfo<RenderCase>& info) {
  return testing::CaseName(info.param.font.file) + "_" + info.param.mode.name + "_" +
         std::to_string(info.param.pixel_size) + "px";
}

class FreeTypeRender : public ::testing::TestWithParam<RenderCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    const std::filesystem::path path =
        std::filesystem::path(NARROWFONT_FONT_DIR) / GetParam().font.file;
    ASSERT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << "FreeType cannot open " << path;
    // Makes FT_Get_Char_Index take Unicode code points, which is what the tests pass to it.
    ASSERT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0)
        << path << " has no Unicode charmap";
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(GetParam().pixel_size)), 0)
        << path << " has no " << GetParam().pixel_size << " px size";
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, so either handle may still be null. The face
    // goes first, since FT_Done_FreeType also destroys the faces that belong to the library.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // Renders one character and compares it with the glyph of `code`. Returns what is wrong, or
  // "" when it is exact.
  std::string RenderAndCompare(char32_t character, int code) {
    return testing::RenderAndCompare(face_, FT_Get_Char_Index(face_, character),
                                     GetParam().mode.flags, code, GetParam().pixel_size / 8);
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_P(FreeTypeRender, EveryGlyphComesBackAsFontBufferHasIt) {
  // Problems are collected rather than asserted one by one, so a failing case lists all its bad
  // glyphs in a single message, and the number of exact ones goes into the test report.
  int exact = 0;
  std::ostringstream failures;
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const std::string problems = RenderAndCompare(GlyphCharacter(code), code);
    if (problems.empty()) {
      ++exact;
    } else {
      failures << "  code " << code << " (U+" << std::hex
               << static_cast<unsigned>(GlyphCharacter(code)) << std::dec << "): " << problems
               << "\n";
    }
  }
  RecordProperty("exact_glyphs", exact);
  EXPECT_EQ(exact, kGlyphCount) << failures.str();
}

TEST_P(FreeTypeRender, LinesAreTheCellWithNoLeading) {
  const int scale = GetParam().pixel_size / 8;
  const FT_Size_Metrics& metrics = face_->size->metrics;
  // Also in 64ths of a pixel: at 8 px these are 448, -64 and 512. The height equals ascender minus
  // descender, so successive lines touch with no gap.
  EXPECT_EQ(metrics.ascender, 7 * scale * 64);
  EXPECT_EQ(metrics.descender, -1 * scale * 64);
  EXPECT_EQ(metrics.height, 8 * scale * 64);
  EXPECT_EQ(metrics.max_advance, 4 * scale * 64);
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(face_));
  EXPECT_STREQ(face_->family_name, "narrowfont");
}

// Where a glyph may carry several characters, the extras lead to it; in BDF and PCF, which have
// one encoding per glyph, they lead nowhere rather than to a copy.
TEST_P(FreeTypeRender, ExtraCharactersShareTheirGlyph) {
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    for (const char32_t extra : ExtraGlyphCharacters(code)) {
      if (!GetParam().font.extras) {
        EXPECT_EQ(FT_Get_Char_Index(face_, extra), 0u);
        continue;
      }
      EXPECT_NE(FT_Get_Char_Index(face_, extra), 0u)
          << "U+" << std::hex << static_cast<unsigned>(extra);
      // The same index means the character map points twice at one glyph, where a duplicate with
      // equal pixels would pass a comparison of renderings alone.
      EXPECT_EQ(FT_Get_Char_Index(face_, extra), FT_Get_Char_Index(face_, GlyphCharacter(code)));
      EXPECT_EQ(RenderAndCompare(extra, code), "");
    }
  }
}

TEST_P(FreeTypeRender, ControlCharactersHaveNoGlyph) {
  // 0x7F matters because code 127 lies within the glyph range: its glyph must be reached through
  // GlyphCharacter(127), not through the control character.
  for (const char32_t control : {char32_t{0x00}, char32_t{0x0A}, char32_t{0x1F}, char32_t{0x7F}}) {
    EXPECT_EQ(FT_Get_Char_Index(face_, control), 0u)
        << "U+" << std::hex << static_cast<unsigned>(control);
  }
}

INSTANTIATE_TEST_SUITE_P(FontFiles, FreeTypeRender, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace narrowfont
