// FreeType's Windows font driver (the one Linux applications read .fon files with) loads both
// sizes of narrowfont.fon: every code 32..255 comes back as FontBuffer has it, under the OEM
// character set, with the metrics, names and copyright of the other files.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "font/font_buffer.h"
#include "font_files/freetype_glyph_check.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

// Each size of the file is a face of its own, in the order the file holds them.
struct Strike {
  int face_index;
  int scale;
};
const Strike kStrikes[] = {{0, 1}, {1, 2}};

struct LoadMode {
  const char* name;
  FT_Int32 flags;
};
const LoadMode kLoadModes[] = {
    {"Default", FT_LOAD_DEFAULT},
    {"Light", FT_LOAD_TARGET_LIGHT},
    {"Monochrome", FT_LOAD_TARGET_MONO},
};

constexpr unsigned kOemCharset = 255;

class FonFace {
 public:
  explicit FonFace(int face_index) {
    const auto path = std::filesystem::path(NARROWFONT_FONT_DIR) / "narrowfont.fon";
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), face_index, &face_) != 0) face_ = nullptr;
  }
  ~FonFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FonFace(const FonFace&) = delete;
  FonFace& operator=(const FonFace&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::string StrikeName(const Strike& strike) { return std::to_string(8 * strike.scale) + "px"; }

void PrintTo(const Strike& strike, std::ostream* out) {
  *out << "face " << strike.face_index << ", " << StrikeName(strike);
}

class FonStrike : public ::testing::TestWithParam<Strike> {};

TEST_P(FonStrike, HeaderSaysCodePage437AndTheMetricsOfTheOtherFiles) {
  const int scale = GetParam().scale;
  const FonFace face(GetParam().face_index);
  ASSERT_NE(face.get(), nullptr) << "FreeType cannot open narrowfont.fon";
  EXPECT_EQ(face.get()->num_faces, static_cast<FT_Long>(std::size(kStrikes)));
  EXPECT_STREQ(face.get()->family_name, "narrowfont");
  EXPECT_STREQ(face.get()->style_name, "Regular");
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(face.get()));
  EXPECT_FALSE(FT_IS_SCALABLE(face.get()));
  ASSERT_EQ(face.get()->num_fixed_sizes, 1);
  EXPECT_EQ(face.get()->available_sizes[0].height, 8 * scale);
  EXPECT_EQ(face.get()->available_sizes[0].width, 4 * scale);
  EXPECT_EQ(face.get()->available_sizes[0].y_ppem, 8 * scale * 64);

  FT_WinFNT_HeaderRec header{};
  ASSERT_EQ(FT_Get_WinFNT_Header(face.get(), &header), 0);
  EXPECT_EQ(header.version, 0x0200);  // the format every Windows display driver reads
  EXPECT_EQ(header.file_type & 1, 0) << "a vector font";
  EXPECT_EQ(header.charset, kOemCharset);
  EXPECT_EQ(header.first_char, kFirstGlyphCode);
  EXPECT_EQ(header.last_char, kLastGlyphCode);
  EXPECT_EQ(header.first_char + header.default_char, ' ');
  EXPECT_EQ(header.first_char + header.break_char, ' ');
  EXPECT_EQ(header.pixel_height, 8 * scale);
  EXPECT_EQ(header.pixel_width, 4 * scale);
  EXPECT_EQ(header.avg_width, 4 * scale);
  EXPECT_EQ(header.max_width, 4 * scale);
  EXPECT_EQ(header.ascent, 7 * scale);
  EXPECT_EQ(header.internal_leading, 0);
  EXPECT_EQ(header.external_leading, 0);
  EXPECT_EQ(header.pitch_and_family & 1, 0) << "variable pitch";
  // 8 pixels are 6 points on Windows' standard 96 dpi screen, as its font dialogs will say.
  EXPECT_EQ(header.nominal_point_size, 6 * scale);
  EXPECT_EQ(header.vertical_resolution, 96);
  EXPECT_EQ(header.horizontal_resolution, 96);
  EXPECT_EQ(header.weight, 400);
  EXPECT_EQ(header.italic | header.underline | header.strike_out, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(header.copyright),
               "Copyright (c) 2026 The narrowfont developers");

  ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(8 * scale)), 0);
  const FT_Size_Metrics& metrics = face.get()->size->metrics;
  EXPECT_EQ(metrics.ascender, 7 * scale * 64);
  EXPECT_EQ(metrics.descender, -1 * scale * 64);
  EXPECT_EQ(metrics.height, 8 * scale * 64);
  EXPECT_EQ(metrics.max_advance, 4 * scale * 64);
}

// The character map is the bytes themselves, as the OEM character set means: each code finds
// its own glyph and the control codes below 32, which the font has no glyphs for, find none.
TEST_P(FonStrike, EveryCodeComesBackAsFontBufferHasIt) {
  const int scale = GetParam().scale;
  const FonFace face(GetParam().face_index);
  ASSERT_NE(face.get(), nullptr) << "FreeType cannot open narrowfont.fon";
  ASSERT_EQ(face.get()->num_charmaps, 1);
  ASSERT_EQ(FT_Set_Charmap(face.get(), face.get()->charmaps[0]), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(8 * scale)), 0);
  for (const LoadMode& mode : kLoadModes) {
    int exact = 0;
    std::ostringstream failures;
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
      const std::string problems = testing::RenderAndCompare(
          face.get(), FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(code)), mode.flags, code,
          scale);
      if (problems.empty()) {
        ++exact;
      } else {
        failures << "  code " << code << ": " << problems << "\n";
      }
    }
    EXPECT_EQ(exact, kGlyphCount) << mode.name << " load flags:\n" << failures.str();
  }
  for (FT_ULong control = 0; control < kFirstGlyphCode; ++control) {
    EXPECT_EQ(FT_Get_Char_Index(face.get(), control), 0u) << "code " << control;
  }
}

INSTANTIATE_TEST_SUITE_P(FontFiles, FonStrike, ::testing::ValuesIn(kStrikes),
                         [](const auto& info) { return StrikeName(info.param); });

}  // namespace
}  // namespace narrowfont
