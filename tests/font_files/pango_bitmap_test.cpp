// Which file Pango draws narrowfont from, with everything installed as the package installs it
// and the machine's own fontconfig setup: the outlines by default, and with the opt-in
// configuration linked in, the OTB's bitmap strikes at their sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "font_files/run_command.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

struct PangoCase {
  bool opt_in;
  int pixel_size;
  const char* file;  // the font Pango renders with
};

const PangoCase kCases[] = {
    {false, 8, "narrowfont.ttf"}, {false, 16, "narrowfont.ttf"}, {false, 32, "narrowfont.ttf"},
    {true, 8, "narrowfont.otb"},  {true, 16, "narrowfont.otb"},  {true, 24, "narrowfont.otb"},
    {true, 32, "narrowfont.otb"}, {true, 12, "narrowfont.ttf"},  {true, 37, "narrowfont.ttf"},
};

void PrintTo(const PangoCase& pango, std::ostream* out) {
  *out << (pango.opt_in ? "with" : "without") << " the opt-in at " << pango.pixel_size << " px";
}

class PangoFontChoice : public ::testing::TestWithParam<PangoCase> {
 protected:
  void SetUp() override {
    // Both sizes of the X11 font too: fontconfig sees them under share/fonts after an install.
    fonts_ = scratch_.path() / "fonts";
    fs::create_directory(fonts_);
    for (const char* name :
         {"narrowfont.ttf", "narrowfont.otb", "narrowfont.pcf.gz", "narrowfont-8x16.pcf.gz"}) {
      fs::copy_file(fs::path(NARROWFONT_FONT_DIR) / name, fonts_ / name);
    }
    std::ofstream config(scratch_.path() / "fonts.conf");
    config << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
           << "  <dir>" << fonts_.string() << "</dir>\n"
           << "  <cachedir>" << (scratch_.path() / "cache").string() << "</cachedir>\n";
    if (GetParam().opt_in) {
      config << "  <include>" NARROWFONT_SOURCE_DIR "/data/fontconfig/69-narrowfont-bitmap.conf"
             << "</include>\n";
    }
    // The machine's setup, and Debian's default of hiding bitmap fonts even where it is off.
    config << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
           << "  <include ignore_missing=\"yes\">"
              "/usr/share/fontconfig/conf.avail/70-no-bitmaps.conf</include>\n"
           << "</fontconfig>\n";
  }
  testing::ScratchDirectory scratch_;
  fs::path fonts_;
};

TEST_P(PangoFontChoice, RendersFromTheExpectedFile) {
  const PangoCase& pango = GetParam();
  const std::string picture = (scratch_.path() / "text.png").string();
  // fontconfig's match report names the font Pango got.
  const testing::CommandResult result = testing::RunCommand(
      {"env", "FONTCONFIG_FILE=" + (scratch_.path() / "fonts.conf").string(), "FC_DEBUG=1",
       "pango-view", "--font", "narrowfont " + std::to_string(pango.pixel_size) + "px", "--text",
       "narrowfont", "-q", "-o", picture});
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(result.output, match, std::regex("file: \"([^\"]*)\"")))
      << result.output.substr(0, 2000);
  EXPECT_EQ(match[1].str(), (fonts_ / pango.file).string());
  EXPECT_TRUE(fs::exists(picture));
}

INSTANTIATE_TEST_SUITE_P(FontFiles, PangoFontChoice, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PangoCase>& info) {
                           return std::string(info.param.opt_in ? "OptIn" : "Default") +
                                  std::to_string(info.param.pixel_size) + "px";
                         });

}  // namespace
}  // namespace narrowfont
