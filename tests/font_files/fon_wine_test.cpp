// The Windows font as Windows applications draw it: Wine runs a small GDI program
// (fon_textout.exe, cross-compiled with mingw-w64) that adds narrowfont.fon with
// AddFontResourceExA, creates the font at each of its sizes and writes every code 32..255 with
// TextOutA into a DIB section. What it drew must be FontBuffer's glyphs, exactly, and Wine's font
// code must find nothing wrong with the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "font/font_buffer.h"
#include "font_files/expected_font.h"
#include "font_files/unicode_mapping.h"
#include "support/scratch_folder.h"
#include "x_server/child_process.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::Launch;

// A new prefix takes Wine a few seconds to make, and minutes on a busy machine; only a hang
// reaches these.
constexpr auto kWineDeadline = std::chrono::minutes(10);
constexpr auto kServerDeadline = std::chrono::minutes(1);
constexpr int kCodesPerLine = 32;
constexpr int kLines = 7;

// What fon_textout.exe wrote for one size.
struct DrawnStrike {
  std::string face;
  std::map<std::string, long> metrics;
  long extent_width = 0;
  long extent_height = 0;
  std::vector<std::string> picture;  // '#' ink, '.' paper
};

struct WineRun {
  std::string failure;  // why there is nothing to compare, or ""
  std::string log;      // what Wine wrote to stdout and stderr
  int fonts_added = 0;
  std::string fixed_version;                      // "1.0.0.0 type 4 subtype 1"
  std::map<std::string, std::string> properties;  // FileVersion, ProductName, LegalCopyright
  std::vector<std::string> listed;     // what GDI enumerates of the family, one line a face
  std::map<int, DrawnStrike> strikes;  // by pixel height
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void ParseDrawing(std::istream& in, WineRun& run) {
  std::string word;
  DrawnStrike* strike = nullptr;
  while (in >> word) {
    if (word == "added") {
      in >> run.fonts_added;
    } else if (word == "listed") {
      in >> std::ws;
      std::getline(in, run.listed.emplace_back());
    } else if (word == "version") {
      in >> std::ws;
      std::getline(in, run.fixed_version);
    } else if (word == "FileVersion" || word == "ProductName" || word == "LegalCopyright") {
      in >> std::ws;
      std::getline(in, run.properties[word]);
    } else if (word == "strike") {
      int height = 0;
      in >> height;
      strike = &run.strikes[height];
    } else if (strike == nullptr) {
      run.failure = "the drawing starts with '" + word + "', not a strike";
      return;
    } else if (word == "face") {
      in >> std::ws;
      std::getline(in, strike->face);
    } else if (word == "metrics") {
      std::string line;
      std::getline(in, line);
      std::istringstream fields(line);
      std::string name;
      long value = 0;
      while (fields >> name >> value) strike->metrics[name] = value;
    } else if (word == "extent") {
      in >> strike->extent_width >> strike->extent_height;
    } else if (word == "picture") {
      int width = 0, rows = 0;
      in >> width >> rows;
      strike->picture.resize(static_cast<std::size_t>(rows));
      for (std::string& row : strike->picture) in >> row;
    }
  }
}

// Runs the program once for all the tests: a prefix of its own in a fresh folder, no display
// (the drawing is GDI's own, into memory), and the server waited for, so nothing outlives it.
WineRun RunWine() {
  WineRun run;
  const testing::ScratchFolder folder("wine");
  fs::copy_file(fs::path(NARROWFONT_FONT_DIR) / "narrowfont.fon", folder.path() / "narrowfont.fon");
  fs::copy_file(NARROWFONT_FON_TEXTOUT, folder.path() / "fon_textout.exe");
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"WINEPREFIX", (folder.path() / "prefix").string()},
      // Every error and warning of the font code, and the other channels' errors as usual.
      {"WINEDEBUG", "err+font,warn+font"},
      // A new prefix asks to install nothing (.NET, the HTML engine) and writes no menu entries.
      {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
      // Nothing in the user's home, and the folder Wine keeps its server's socket in (and leaves
      // behind) goes with this one.
      {"HOME", folder.path().string()},
      {"TMPDIR", folder.path().string()},
      // US English, whose OEM code page is 437, whatever the machine's language: Windows maps
      // text to an OEM font through that code page.
      {"LC_ALL", "C.UTF-8"},
  };
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY"};
  const fs::path log = folder.path() / "wine.log";
  Launch draw;
  draw.arguments = {NARROWFONT_WINE, "fon_textout.exe", "narrowfont.fon", "drawing.txt"};
  draw.environment = environment;
  draw.unset = no_display;
  draw.directory = folder.path();
  draw.output = log;
  std::optional<int> status;
  {
    ChildProcess wine(draw);
    if (!wine.started()) {
      run.failure = std::string("cannot start ") + NARROWFONT_WINE;
      return run;
    }
    status = wine.WaitFor(kWineDeadline);
  }
  Launch wait_for_server;
  wait_for_server.arguments = {NARROWFONT_WINESERVER, "--wait"};
  wait_for_server.environment = environment;
  wait_for_server.unset = no_display;
  if (!testing::RunTool(wait_for_server, kServerDeadline)) {
    Launch kill_server = wait_for_server;
    kill_server.arguments = {NARROWFONT_WINESERVER, "--kill"};
    testing::RunTool(kill_server);
  }
  run.log = ReadText(log);
  if (!status) {
    run.failure = "fon_textout.exe under Wine did not end within the deadline";
  } else if (*status != 0) {
    run.failure = "fon_textout.exe under Wine: " + testing::DescribeWaitStatus(*status);
  } else {
    std::istringstream drawing(ReadText(folder.path() / "drawing.txt"));
    ParseDrawing(drawing, run);
  }
  return run;
}

const WineRun& TheRun() {
  static const WineRun run = RunWine();
  return run;
}

class WineDraws : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(TheRun().failure, "") << TheRun().log;
    ASSERT_EQ(TheRun().strikes.count(GetParam()), 1u) << "nothing drawn at " << GetParam();
  }
  const DrawnStrike& strike() const { return TheRun().strikes.at(GetParam()); }
  int scale() const { return GetParam() / 8; }
};

TEST_P(WineDraws, GdiPicksTheFontAtItsSizeWithItsMetrics) {
  EXPECT_EQ(TheRun().fonts_added, 2) << "AddFontResourceExA adds both sizes";
  EXPECT_EQ(strike().face, "narrowfont");
  const std::map<std::string, long> expected = {
      {"height", 8 * scale()},  {"ascent", 7 * scale()},
      {"descent", scale()},     {"internal", 0},
      {"external", 0},          {"average", 4 * scale()},
      {"maximum", 4 * scale()}, {"weight", 400},
      {"charset", 255},         {"first", kFirstGlyphCode},
      {"last", kLastGlyphCode}, {"default", ' '},
      {"break", ' '},
  };
  for (const auto& [name, value] : expected) {
    ASSERT_EQ(strike().metrics.count(name), 1u) << name;
    EXPECT_EQ(strike().metrics.at(name), value) << name;
  }
  // TMPF_FIXED_PITCH, despite its name, is set for a font of variable pitch.
  EXPECT_EQ(strike().metrics.at("pitch_and_family") & 1, 0) << "variable pitch";
  EXPECT_EQ(strike().extent_width, kCodesPerLine * 4 * scale());
  EXPECT_EQ(strike().extent_height, 8 * scale());
}

TEST_P(WineDraws, TextOutDrawsEveryCodeAsFontBufferHasIt) {
  const int cell_width = 4 * scale();
  const int cell_height = 8 * scale();
  const std::vector<std::string>& picture = strike().picture;
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(kLines * cell_height));
  int exact = 0;
  std::ostringstream failures;
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const int left = (code - kFirstGlyphCode) % kCodesPerLine * cell_width;
    const int top = (code - kFirstGlyphCode) / kCodesPerLine * cell_height;
    const testing::GlyphRows glyph = testing::ExpectedGlyph(code);
    int wrong = 0;
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < cell_width; ++x) {
        const bool ink = picture[static_cast<std::size_t>(top + y)][left + x] == '#';
        wrong += ink != ((glyph[y / scale()] >> (3 - x / scale()) & 1) != 0) ? 1 : 0;
      }
    }
    if (wrong == 0) {
      ++exact;
    } else {
      failures << "  code " << code << ": " << wrong << " pixels differ\n";
    }
  }
  EXPECT_EQ(exact, kGlyphCount) << failures.str();
  // Beyond the 32 cells of each line nothing is drawn: no glyph is wider than its cell.
  int stray = 0;
  for (const std::string& row : picture) {
    for (std::size_t x = kCodesPerLine * cell_width; x < row.size(); ++x) stray += row[x] == '#';
  }
  EXPECT_EQ(stray, 0) << "ink right of the last cell";
}

INSTANTIATE_TEST_SUITE_P(FontFiles, WineDraws, ::testing::Values(8, 16),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

// What Windows shows in the file's properties: the version of the other font files (the type
// and subtype say a raster font), its name and copyright.
TEST(WineReadsTheFile, PropertiesGiveTheVersionNameAndCopyright) {
  ASSERT_EQ(TheRun().failure, "") << TheRun().log;
  EXPECT_EQ(TheRun().fixed_version, NARROWFONT_VERSION ".0 type 4 subtype 1");
  const std::map<std::string, std::string> expected = {
      {"FileVersion", NARROWFONT_VERSION},
      {"ProductName", "narrowfont"},
      {"LegalCopyright", "Copyright (c) 2026 The narrowfont developers"},
  };
  EXPECT_EQ(TheRun().properties, expected);
}

// What a font dialog offers: both sizes, as raster fonts of fixed pitch (FIXED_PITCH, 1) in
// the family of fixed-pitch faces (FF_MODERN, 0x30), under the OEM character set.
TEST(WineReadsTheFile, FontDialogsListBothSizesAsFixedPitchRasterFonts) {
  ASSERT_EQ(TheRun().failure, "") << TheRun().log;
  const std::vector<std::string> expected = {
      "narrowfont raster 1 height 8 charset 255 pitch_and_family 49",
      "narrowfont raster 1 height 16 charset 255 pitch_and_family 49",
  };
  EXPECT_EQ(TheRun().listed, expected);
}

// Wine 8 says three things about every Windows bitmap font file it is given, whatever is in it:
// it tries its OpenType parser first and warns that an executable ("MZ") is none, says it falls
// back to FreeType, and, since the format has no name table, that it makes the full name from
// family and style. Everything else its font code reports is a fault of the file.
bool SaidOfEveryBitmapFont(const std::string& line) {
  static const std::regex kEveryBitmapFont(
      R"(^[0-9a-f]+:warn:font:(opentype_get_ttc_sfnt_v1 unsupported font format [0-9a-f]*5a4d|)"
      R"(unix_face_create unable to parse font, falling back to FreeType|)"
      R"(ft_face_get_full_name full name not found, using L"narrowfont Regular" instead)$)");
  return std::regex_match(line, kEveryBitmapFont);
}

TEST(WineFontCode, FindsNothingWrongWithTheFile) {
  ASSERT_EQ(TheRun().failure, "") << TheRun().log;
  std::istringstream log(TheRun().log);
  std::string line;
  std::ostringstream complaints;
  while (std::getline(log, line)) {
    const bool from_font_code = line.find(":err:font:") != std::string::npos ||
                                line.find(":warn:font:") != std::string::npos;
    if (from_font_code && !SaidOfEveryBitmapFont(line)) complaints << "  " << line << "\n";
  }
  EXPECT_EQ(complaints.str(), "") << "Wine's font code says:\n" << complaints.str();
}

}  // namespace
}  // namespace narrowfont
