// kbd reads the console font: its Unicode table lists what it should, survives being stripped and
// added again byte for byte, and setfont puts the glyphs on a console where there is one.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font_files/expected_font.h"
#include "font_files/run_command.h"
#include "font_files/unicode_mapping.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

class ConsoleFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // kbd's table tools read plain PSF only; the installed file is compressed.
    psf_ = scratch_.path() / "narrowfont.psf";
    const testing::CommandResult unpacked = testing::RunCommand(
        {"sh", "-c", "gzip -dc \"$0\" > \"$1\"", (fs::path(NARROWFONT_FONT_DIR) / "narrowfont.psf.gz").string(),
         psf_.string()});
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.errors;
  }
  testing::ScratchDirectory scratch_;
  fs::path psf_;
};

std::string Hex(unsigned value, int digits) {
  std::ostringstream text;
  text << std::hex << std::setfill('0') << std::setw(digits) << value;
  return text.str();
}

TEST_F(ConsoleFont, PsfgettableListsEachSlotsCharacters) {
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
  ASSERT_EQ(listed.size(), 256u);
  for (int slot = 0; slot < 256; ++slot) {
    std::string expected;
    if (slot >= kFirstGlyphCode) {
      expected = "U+" + Hex(static_cast<unsigned>(GlyphCharacter(slot)), 4);
      for (const char32_t extra : ExtraGlyphCharacters(slot)) expected += " U+" + Hex(static_cast<unsigned>(extra), 4);
    }
    EXPECT_EQ(listed["0x" + Hex(static_cast<unsigned>(slot), 3)], expected) << "slot " << slot;
  }
}

TEST_F(ConsoleFont, StrippingAndAddingTheTableGivesTheSameFile) {
  const fs::path table = scratch_.path() / "table.txt";
  const fs::path stripped = scratch_.path() / "stripped.psf";
  const fs::path again = scratch_.path() / "again.psf";
  ASSERT_EQ(testing::RunCommand({"psfgettable", psf_.string(), table.string()}).exit_status, 0);
  ASSERT_EQ(testing::RunCommand({"psfstriptable", psf_.string(), stripped.string()}).exit_status, 0);
  ASSERT_LT(fs::file_size(stripped), fs::file_size(psf_)) << "psfstriptable left a table";
  const testing::CommandResult added =
      testing::RunCommand({"psfaddtable", stripped.string(), table.string(), again.string()});
  ASSERT_EQ(added.exit_status, 0) << added.errors;
  EXPECT_EQ(testing::ReadFileBytes(again), testing::ReadFileBytes(psf_));
}

// The console's font through the kernel's own interface, 32 rows of one byte per slot for a
// font at most 8 pixels wide. Empty with the reason when this console holds no font.
struct ConsoleFontData {
  std::string failure;
  unsigned width = 0, height = 0, count = 0;
  std::vector<unsigned char> data;
};

ConsoleFontData ReadConsoleFont(int console) {
  ConsoleFontData font;
  font.data.assign(512 * 32 * 4, 0);
  console_font_op operation{};
  operation.op = KD_FONT_OP_GET;
  operation.width = 32;
  operation.height = 32;
  operation.charcount = 512;
  operation.data = font.data.data();
  if (ioctl(console, KDFONTOP, &operation) != 0) {
    font.failure = std::strerror(errno);
    return font;
  }
  font.width = operation.width;
  font.height = operation.height;
  font.count = operation.charcount;
  return font;
}

TEST_F(ConsoleFont, SetfontLoadsItOntoAConsole) {
  const int console = open("/dev/tty0", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console < 0) {
    GTEST_SKIP() << "no Linux console here (/dev/tty0: " << std::strerror(errno)
                 << "): setfont was not run";
  }
  char keyboard_type = 0;
  const ConsoleFontData before = ioctl(console, KDGKBTYPE, &keyboard_type) == 0
                                     ? ReadConsoleFont(console)
                                     : ConsoleFontData{"not a console", 0, 0, 0, {}};
  if (!before.failure.empty()) {
    close(console);
    // setfont would report success here all the same (it ignores the failed font ioctl) while
    // nothing is loaded, so it proves nothing on such a console.
    GTEST_SKIP() << "no Linux console that holds a font here (/dev/tty0: " << before.failure
                 << "): setfont was not run";
  }
  // setfont keeps the console's font and Unicode map, and puts them back afterwards.
  const fs::path saved = scratch_.path() / "saved.psf";
  const testing::CommandResult loaded =
      testing::RunCommand({"setfont", "-C", "/dev/tty0", "-O", saved.string(), psf_.string()});
  const ConsoleFontData after = ReadConsoleFont(console);
  const testing::CommandResult restored =
      testing::RunCommand({"setfont", "-C", "/dev/tty0", saved.string()});
  close(console);
  ASSERT_EQ(loaded.exit_status, 0) << loaded.errors;
  EXPECT_EQ(restored.exit_status, 0) << restored.errors;
  ASSERT_EQ(after.failure, "");
  ASSERT_EQ(after.width, 4u);
  ASSERT_EQ(after.height, 8u);
  ASSERT_EQ(after.count, 256u);
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const testing::GlyphRows expected = testing::ExpectedGlyph(code);
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(after.data[static_cast<std::size_t>(code * 32 + row)], expected[row] << 4)
          << "code " << code << " row " << row;
    }
  }
}

}  // namespace
}  // namespace narrowfont
