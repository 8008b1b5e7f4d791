// fontconfig, through fc-scan, reads each font file as the desktop will after installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "font_files/case_name.h"
#include "font_files/expected_font.h"
#include "font_files/run_command.h"

namespace narrowfont {
namespace {

constexpr int kCharCell = 110;  // FC_CHARCELL
constexpr int kMono = 100;      // FC_MONO

// What fc-scan should report for one file. The sizes are kept as text because they are compared
// with its output as printed, commas included.
struct ScanCase {
  const char* file;
  const char* pixel_sizes;  // "" for a scalable font
  // fontconfig calls a font character-cell only from the X11 SPACING property; for an OpenType
  // font the most it says is monospaced.
  int spacing;
  // Whether the file also covers the further characters of a glyph. BDF and PCF give each glyph
  // one encoding, so they do not.
  bool extras;
};

const ScanCase kCases[] = {
    {"narrowfont.bdf", "8", kCharCell, false},
    {"narrowfont.pcf.gz", "8", kCharCell, false},
    {"narrowfont-8x16.bdf", "16", kCharCell, false},
    {"narrowfont-8x16.pcf.gz", "16", kCharCell, false},
    {"narrowfont.otb", "8,16,24,32", kMono, true},
    {"narrowfont.ttf", "", kMono, true},
    {"narrowfont.woff2", "", kMono, true},
};

void PrintTo(const ScanCase& scan, std::ostream* out) { *out << scan.file; }

// fc-scan writes a charset as hexadecimal ranges: "20-7e a0 ...".
std::set<char32_t> ParseCharset(const std::string& text) {
  std::set<char32_t> characters;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const auto dash = word.find('-');
    // "20-7e" splits at the dash into 0x20 and 0x7e, 95 characters with both ends counted. "a0"
    // has no dash, so substr takes the whole word and the range is that one character.
    const unsigned long first = std::stoul(word.substr(0, dash), nullptr, 16);
    const unsigned long last =
        dash == std::string::npos ? first : std::stoul(word.substr(dash + 1), nullptr, 16);
    for (unsigned long c = first; c <= last; ++c) characters.insert(static_cast<char32_t>(c));
  }
  return characters;
}

class FontconfigScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FontconfigScan, FamilySizeSpacingAndCoverage) {
  const ScanCase& scan = GetParam();
  const auto path = std::filesystem::path(NARROWFONT_FONT_DIR) / scan.file;
  const testing::CommandResult result = testing::RunCommand(
      {"fc-scan", "--format", "%{family}\n%{pixelsize}\n%{spacing}\n%{scalable}\n%{charset}\n",
       path.string()});
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  // The format prints one property per line, so these reads must keep its order. A scalable font
  // has no pixel size, but its line is still printed, empty, and the later values do not shift.
  std::istringstream lines(result.output);
  std::string family, pixel_size, spacing, scalable, charset;
  std::getline(lines, family);
  std::getline(lines, pixel_size);
  std::getline(lines, spacing);
  std::getline(lines, scalable);
  std::getline(lines, charset);
  EXPECT_EQ(family, "narrowfont");
  const bool expect_scalable = std::string(scan.pixel_sizes).empty();
  EXPECT_EQ(pixel_size, scan.pixel_sizes);
  EXPECT_EQ(spacing, std::to_string(scan.spacing));
  EXPECT_EQ(scalable, expect_scalable ? "True" : "False");
  // Comparing whole sets makes a surplus character fail as well as a missing one.
  EXPECT_EQ(ParseCharset(charset), testing::ExpectedCoverage(scan.extras));
}

INSTANTIATE_TEST_SUITE_P(FontFiles, FontconfigScan, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                           // File names hold dots and hyphens, which GoogleTest does not accept in
                           // test names, so CaseName makes them underscores.
                           return testing::CaseName(info.param.file);
                         });

}  // namespace
}  // namespace narrowfont
