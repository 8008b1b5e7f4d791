// The window on X servers whose screens are not 24-bit: drawn on the CPU in the server's own
// pixel format, each EGA level rounded to the nearest the depth has, with no OpenGL at all.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/window_picture.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/surface_picture.h"
#include "support/clock_reader.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

struct Depth {
  const char* name;
  const char* screen;  // Xvfb's
  int bytes_per_pixel;
  std::uint32_t red, green, blue;  // the default visual's masks
};

void PrintTo(const Depth& depth, std::ostream* out) { *out << depth.name; }

// An X pixel's 8-bit channel under `mask`, as the X server's reader scales it back.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const std::uint32_t top = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / top;
}

class WindowAtScreenDepth : public ProgramInXServer, public ::testing::WithParamInterface<Depth> {
 protected:
  WindowAtScreenDepth() { screen_ = GetParam().screen; }

  // What is wrong with the window's picture, "" if nothing: every pixel must be the one the
  // picture code draws in the depth's own format from the headless frame at the window's time.
  std::string PictureFaults() {
    const auto placement = x_->Placement(*window_);
    if (!placement) return "cannot see the window";
    const auto shot = x_->GrabWindow(*window_, {0, 0, placement->width, placement->height});
    if (!shot) return "cannot read the window";
    const Size size{shot->width, shot->height};
    const Box box = PictureBox(size);
    const auto clock =
        ReadClockText(SampleEgaScreen(*shot, ScreenBox{box.x, box.y, box.width, box.height}));
    if (!clock || !IsTimeOfDay(*clock)) return "no clock in the picture";
    const Depth& depth = GetParam();
    const PixelEncoding encoding(depth.bytes_per_pixel, depth.red, depth.green, depth.blue);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    PixelRows rows{pixels.data(), size.width * depth.bytes_per_pixel, kEgaArgb, 0, &encoding};
    for (std::uint32_t& colour : rows.colours) colour &= 0xFFFFFFU;
    SurfacePicture(size, false).DrawAll(HeadlessScreen(*clock), rows);
    long differing = 0;
    std::string first;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * size.width + x;
        const std::uint32_t pixel = depth.bytes_per_pixel == 2
                                        ? reinterpret_cast<const std::uint16_t*>(pixels.data())[at]
                                        : pixels[at];
        const std::uint32_t expected = Channel(pixel, depth.red) << 16 |
                                       Channel(pixel, depth.green) << 8 |
                                       Channel(pixel, depth.blue);
        if (shot->At(x, y) == expected) continue;
        if (differing++ == 0) {
          char line[96];
          std::snprintf(line, sizeof line, " first at %d,%d of %dx%d: %06X instead of %06X", x, y,
                        size.width, size.height, shot->At(x, y), expected);
          first = line;
        }
      }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ," + first;
  }
};

TEST_P(WindowAtScreenDepth, IsDrawnExactlyInTheScreensColoursWithoutOpenGl) {
  std::string faults;
  EXPECT_TRUE(Eventually([&] { return (faults = PictureFaults()).empty(); }, 10s)) << faults;
  std::ifstream maps("/proc/" + std::to_string(program_->pid()) + "/maps");
  const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(mapped.empty());
  EXPECT_EQ(mapped.find("libGL"), std::string::npos) << "the window draws with OpenGL";
  ASSERT_TRUE(PressKey("space"));
  const auto status = program_->WaitFor(5s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, WindowAtScreenDepth,
    ::testing::Values(Depth{"Depth16", "1280x1024x16", 2, 0xF800, 0x07E0, 0x001F},
                      Depth{"Depth15", "1280x1024x15", 2, 0x7C00, 0x03E0, 0x001F},
                      Depth{"Depth30", "1280x1024x30", 4, 0x3FF00000, 0x000FFC00, 0x000003FF}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
