// kbd reads both sizes of the console font: the Unicode table lists what it should and survives
// being stripped and added again byte for byte. The console itself shows them in a virtual
// machine (console_vm.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>

#include "font_files/expected_font.h"
#include "font_files/run_command.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory holding an unpacked copy of the font, so what one test
// writes there cannot reach another.
class ConsoleFont : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // kbd's table tools read plain PSF only; the installed file is compressed.
    psf_ = scratch_.path() / "narrowfont.psf";
    // The two paths go in as $0 and $1 rather than inside the script text, so spaces or quotes in
    // them need no escaping. A failure here is fatal, and GoogleTest then skips the test body.
    const testing::CommandResult unpacked =
        testing::RunCommand({"sh", "-c", "gzip -dc \"$0\" > \"$1\"",
                             (fs::path(NARROWFONT_FONT_DIR) / GetParam()).string(), psf_.string()});
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.errors;
  }
  testing::ScratchDirectory scratch_;
  fs::path psf_;
};

// Pads to at least `digits` lower-case digits, and a longer value is not cut: Hex(0x41, 3) is
// "041". The text must match psfgettable's spelling exactly.
std::string Hex(unsigned value, int digits) {
  std::ostringstream text;
  text << std::hex << std::setfill('0') << std::setw(digits) << value;
  return text.str();
}

TEST_P(ConsoleFont, PsfgettableListsEachSlotsCharacters) {
  const testing::CommandResult table = testing::RunCommand({"psfgettable", psf_.string()});
  ASSERT_EQ(table.exit_status, 0) << table.errors;
  std::map<std::string, std::string> listed;  // "0x041" -> "U+0041 ..."
  std::istringstream lines(table.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    listed[line.substr(0, tab)] = line.substr(tab + 1);
  }
  // Checked before the loop because operator[] below adds an empty entry for a missing key, which
  // would pass for a slot that has no characters.
  ASSERT_EQ(listed.size(), 256u);
  for (int slot = 0; slot < 256; ++slot) {
    // Stays empty for the slots below the first glyph, which must be listed with no characters.
    // For the others the glyph's own character comes first and the extras follow in mapping order,
    // since the whole line is compared as text.
    std::string expected;
    if (slot >= kFirstGlyphCode) {
      expected = "U+" + Hex(static_cast<unsigned>(GlyphCharacter(slot)), 4);
      for (const char32_t extra : ExtraGlyphCharacters(slot))
        expected += " U+" + Hex(static_cast<unsigned>(extra), 4);
    }
    EXPECT_EQ(listed["0x" + Hex(static_cast<unsigned>(slot), 3)], expected) << "slot " << slot;
  }
}

TEST_P(ConsoleFont, StrippingAndAddingTheTableGivesTheSameFile) {
  const fs::path table = scratch_.path() / "table.txt";
  const fs::path stripped = scratch_.path() / "stripped.psf";
  const fs::path again = scratch_.path() / "again.psf";
  ASSERT_EQ(testing::RunCommand({"psfgettable", psf_.string(), table.string()}).exit_status, 0);
  ASSERT_EQ(testing::RunCommand({"psfstriptable", psf_.string(), stripped.string()}).exit_status,
            0);
  // Without this, a strip that changed nothing would let the round trip below succeed without
  // proving anything.
  ASSERT_LT(fs::file_size(stripped), fs::file_size(psf_)) << "psfstriptable left a table";
  const testing::CommandResult added =
      testing::RunCommand({"psfaddtable", stripped.string(), table.string(), again.string()});
  ASSERT_EQ(added.exit_status, 0) << added.errors;
  EXPECT_EQ(testing::ReadFileBytes(again), testing::ReadFileBytes(psf_));
}

INSTANTIATE_TEST_SUITE_P(FontFiles, ConsoleFont,
                         ::testing::Values("narrowfont.psf.gz", "narrowfont-8x16.psf.gz"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest takes no dots or hyphens in a test name, so the file names
                           // are replaced by their cell sizes.
                           return std::string(info.param) == "narrowfont.psf.gz" ? "4x8" : "8x16";
                         });

}  // namespace
}  // namespace narrowfont
