// Which file Pango draws narrowfont from, with everything installed as the package installs it
// and the machine's own fontconfig setup: the outlines by default, and with the opt-in
// configuration linked in, the OTB's bitmap strikes at their sizes. Pango itself says which font it
// laid the text out with: its serialized layout names each run's font by the SHA-256 of the font's
// data. (fontconfig's debug report says it too, but Pango matches on more than one thread and the
// report's lines then come interleaved.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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

// The SHA-256 of a file, in hex, as Pango gives it.
std::string Sha256Of(const fs::path& file) {
  const testing::CommandResult result = testing::RunCommand({"sha256sum", file.string()});
  return result.exit_status == 0 ? result.output.substr(0, 64) : std::string();
}

TEST_P(PangoFontChoice, RendersFromTheExpectedFile) {
  const PangoCase& pango = GetParam();
  const std::string picture = (scratch_.path() / "text.png").string();
  const fs::path layout = scratch_.path() / "layout.json";
  const testing::CommandResult result = testing::RunCommand(
      {"env", "FONTCONFIG_FILE=" + (scratch_.path() / "fonts.conf").string(), "pango-view",
       "--font", "narrowfont " + std::to_string(pango.pixel_size) + "px", "--text", "narrowfont",
       "-q", "-o", picture, "--serialize-to=" + layout.string()});
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(fs::exists(picture));

  std::map<std::string, std::string> files_by_checksum;
  for (const auto& entry : fs::directory_iterator(fonts_)) {
    files_by_checksum[Sha256Of(entry.path())] = entry.path().filename().string();
  }
  const std::string text = testing::ReadFileBytes(layout);
  const std::regex checksum("\"checksum\" : \"([0-9a-f]{64})\"");
  std::set<std::string> used;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), checksum);
       it != std::sregex_iterator(); ++it) {
    const auto file = files_by_checksum.find((*it)[1].str());
    used.insert(file == files_by_checksum.end() ? "a font not of narrowfont" : file->second);
  }
  EXPECT_EQ(used, std::set<std::string>{pango.file}) << text.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, PangoFontChoice, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PangoCase>& info) {
                           return std::string(info.param.opt_in ? "OptIn" : "Default") +
                                  std::to_string(info.param.pixel_size) + "px";
                         });

}  // namespace
}  // namespace narrowfont
