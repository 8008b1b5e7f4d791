/*
 * Saves a known frame with SaveScreenshot and checks what lands on disk: the file's name and mode,
 * its palette and pixels, which numbers are passed over, and the message on failure. The fixture
 * fills the frame, fixes the umask and moves the process into a new temporary directory, so the
 * relative names in the tests resolve there. Decode reads a picture back through libpng. The
 * string handed to SaveScreenshot holds the path after success and the error text after failure.
 */
#include "platform/window/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/window/ega_palette.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

// `ok` is set last, so false means the file did not open or libpng gave up partway; the other
// fields may then be half filled.
struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> pixels;  // one palette index per byte
};

// libpng's longjmp leaves this frame; the result lives with the caller.
void DecodeInto(std::FILE* file, DecodedPng& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A later libpng error returns here with a nonzero value. `png` and `info` are set before setjmp
  // and unchanged until destroyed, so both still have defined values after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.bit_depth, &out.colour_type, nullptr,
               nullptr, nullptr);
  png_colorp palette = nullptr;
  int entries = 0;
  // Without a PLTE chunk the outputs keep null and 0, and the palette becomes empty.
  png_get_PLTE(png, info, &palette, &entries);
  out.palette.assign(palette, palette + entries);
  // Packing spreads a 4-bit row of 640 pixels from 320 bytes to 640, one index each, as the row
  // stride below expects. It must be requested before png_read_update_info; `bit_depth`, read
  // earlier, still tells the file's own depth.
  png_set_packing(png);
  png_read_update_info(png, info);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (png_uint_32 y = 0; y < out.height; ++y)
    png_read_row(png, &out.pixels[y * out.width], nullptr);
  // Reading on to the end chunk makes a file cut short after its last row fail too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.ok = true;
}

DecodedPng Decode(const fs::path& path) {
  DecodedPng decoded;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return decoded;
  DecodeInto(file, decoded);
  std::fclose(file);
  return decoded;
}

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
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array.
    char pattern[] = "/tmp/narrowfont-screenshot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    fs::current_path(directory_);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The mask keeps values in 0 to 15: x = 9, y = 2 gives 3 + 14 + 18 = 35, stored as 3.
        // Neighbouring rows differ by 7 + x modulo 16, so a picture shifted by one row would not
        // match.
        screen_.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
            static_cast<std::uint8_t>((x / 3 + y * 7 + x * y) & 15);
      }
    }
  }
  void TearDown() override {
    // Leaves before deleting, or the process would be left in a removed directory. remove_all
    // deletes links themselves and does not follow them.
    fs::current_path(home_);
    fs::remove_all(directory_);
    umask(saved_umask_);
  }

  mode_t saved_umask_ = 022;
  fs::path home_, directory_;
  Screen screen_;
};

TEST_F(ScreenshotTest, WritesAnIndexedPngOfTheExactFrame) {
  std::string path;
  ASSERT_TRUE(SaveScreenshot(screen_, path)) << path;
  EXPECT_EQ(path, "narrowfont_0001.png");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  const DecodedPng png = Decode(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640U);
  EXPECT_EQ(png.height, 350U);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), kEgaPalette.size());
  for (std::size_t i = 0; i < kEgaPalette.size(); ++i) {
    EXPECT_EQ(png.palette[i].red, kEgaPalette[i].red) << i;
    EXPECT_EQ(png.palette[i].green, kEgaPalette[i].green) << i;
    EXPECT_EQ(png.palette[i].blue, kEgaPalette[i].blue) << i;
  }
  // The four-iterator form compares lengths as well, so missing or extra pixels fail.
  EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), screen_.pixels.begin(),
                         screen_.pixels.end()));
}

TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndLeavesFilesAndLinksAlone) {
  std::ofstream("narrowfont_0001.png") << "an older picture";
  std::ofstream("victim") << "not to be overwritten";
  fs::create_symlink("victim", "narrowfont_0002.png");
  // A dangling link: a check that follows links would find nothing here, though the name is taken.
  fs::create_symlink("/nonexistent/planted", "narrowfont_0003.png");

  std::string path;
  ASSERT_TRUE(SaveScreenshot(screen_, path)) << path;
  EXPECT_EQ(path, "narrowfont_0004.png");
  ASSERT_TRUE(SaveScreenshot(screen_, path)) << path;
  EXPECT_EQ(path, "narrowfont_0005.png");

  EXPECT_EQ(Contents("narrowfont_0001.png"), "an older picture");
  EXPECT_EQ(Contents("victim"), "not to be overwritten");
  EXPECT_TRUE(fs::is_symlink("narrowfont_0002.png"));
  EXPECT_TRUE(fs::is_symlink("narrowfont_0003.png"));
  EXPECT_FALSE(fs::exists("/nonexistent/planted"));
  EXPECT_TRUE(Decode("narrowfont_0005.png").ok);
}

TEST_F(ScreenshotTest, AWorkingDirectoryThatIsGoneIsReportedNotFatal) {
  fs::create_directory("gone");
  fs::current_path("gone");
  // Linux lets an empty directory be removed while it is the working one; creating a file there
  // then fails with ENOENT.
  fs::remove(directory_ / "gone");
  std::string error;
  EXPECT_FALSE(SaveScreenshot(screen_, error));
  EXPECT_NE(error.find("narrowfont_0001.png"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

}  // namespace
}  // namespace narrowfont
