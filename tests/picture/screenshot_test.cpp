/*
 * Saves a known screen through SaveScreenshot and checks the PNG it writes, the file name it picks
 * and the error it throws when the directory is gone. SetUp moves the process into a new temporary
 * directory and fills the frame; TearDown puts the old directory and umask back. Both are
 * process-wide, so these tests cannot run in parallel threads.
 */
#include "hosts/picture/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/picture/ega_png.h"
#include "support/ega_colours.h"
#include "support/png_frame.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test works in a fresh directory of its own, since screenshots go to the working one.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file's mode is 0644 less the umask; a fixed one makes the mode checkable.
    saved_umask_ = umask(022);
    home_ = fs::current_path();
    // mkdtemp replaces the X's in place, so this string must be writable and afterwards holds the
    // real directory name.
    std::string pattern = (fs::temp_directory_path() / "narrowfont-screenshot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    fs::current_path(directory_);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The mask keeps each pixel a palette index from 0 to 15: x = 10, y = 3 gives 3 + 21 + 30
        // = 54, and 54 & 15 = 6.
        screen_.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
            static_cast<std::uint8_t>((x / 3 + y * 7 + x * y) & 15);
      }
    }
  }
  void TearDown() override {
    // Step out before deleting, so the process is not left in a removed directory; home_ is
    // absolute, so this works even from one already gone.
    fs::current_path(home_);
    fs::remove_all(directory_);
    umask(saved_umask_);
  }

  mode_t saved_umask_ = 022;
  fs::path home_, directory_;
  Screen screen_;
};

TEST_F(ScreenshotTest, WritesAnIndexedPngOfTheExactFrame) {
  const std::string path = SaveScreenshot(screen_);
  EXPECT_EQ(path, "narrowfont_0001.png");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  const testing::PngFrame png = testing::ReadPngFrame(path);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 350);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  EXPECT_EQ(png.palette, std::vector(testing::kEgaColours.begin(), testing::kEgaColours.end()));
  // With both end iterators given, a frame of the wrong length fails as well.
  EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), screen_.pixels.begin(),
                         screen_.pixels.end()));
}

TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndLeavesFilesAndLinksAlone) {
  std::ofstream("narrowfont_0001.png") << "an older picture";
  std::ofstream("victim") << "not to be overwritten";
  fs::create_symlink("victim", "narrowfont_0002.png");
  // This link dangles: a check that follows links would call the name free, and writing through it
  // could create the target.
  fs::create_symlink("/nonexistent/planted", "narrowfont_0003.png");

  EXPECT_EQ(SaveScreenshot(screen_), "narrowfont_0004.png");
  EXPECT_EQ(SaveScreenshot(screen_), "narrowfont_0005.png");

  EXPECT_EQ(Contents("narrowfont_0001.png"), "an older picture");
  EXPECT_EQ(Contents("victim"), "not to be overwritten");
  EXPECT_TRUE(fs::is_symlink("narrowfont_0002.png"));
  EXPECT_TRUE(fs::is_symlink("narrowfont_0003.png"));
  EXPECT_FALSE(fs::exists("/nonexistent/planted"));
  EXPECT_EQ(testing::ReadPngFrame("narrowfont_0005.png").error, "");
}

TEST_F(ScreenshotTest, AWorkingDirectoryThatIsGoneIsReportedNotFatal) {
  fs::create_directory("gone");
  // Entering first and removing afterwards leaves the process in a directory without a name, where
  // creating a file fails.
  fs::current_path("gone");
  fs::remove(directory_ / "gone");
  std::string error;
  try {
    SaveScreenshot(screen_);
    ADD_FAILURE() << "saved in a directory that is gone";
  } catch (const PictureError& failure) {
    error = failure.what();
  }
  EXPECT_NE(error.find("narrowfont_0001.png"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

}  // namespace
}  // namespace narrowfont
