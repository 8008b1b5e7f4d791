#include "hosts/window/surface_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/window/picture_geometry.h"

namespace narrowfont {
namespace {

// The window's buffer: one 32-bit pixel each, rows padded as a surface's may be.
struct Buffer {
  explicit Buffer(Size size) : size(size), pitch_pixels(size.width + 3) {
    pixels.assign(static_cast<std::size_t>(pitch_pixels) * size.height, 0x12345678U);
  }
  PixelRows rows() { return {pixels.data(), pitch_pixels * 4, kEgaArgb, 0xFF000000U}; }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * pitch_pixels + x];
  }
  Size size;
  int pitch_pixels;
  std::vector<std::uint32_t> pixels;
};

// Blocks of colour of many sizes, down to single pixels, and every colour.
Screen PatchworkScreen() {
  Screen screen;
  std::uint32_t seed = 12345;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int block = 1 + (x / 80 + y / 50) % 4;
      if (x % block == 0 || y % block == 0) seed = seed * 1103515245U + 12345U;
      screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>(seed >> 16 & 0x0F);
    }
  }
  return screen;
}

std::uint8_t FrameAt(const Screen& screen, int x, int y) {
  return screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
}

std::string Describe(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST(SurfacePicture, TheIntegerPictureIsExactBlocksWithBlackBars) {
  const Screen screen = PatchworkScreen();
  for (const Size size : {Size{640, 350}, Size{1280, 960}, Size{1920, 1080}, Size{2561, 1441}}) {
    Buffer buffer(size);
    const SurfacePicture picture(size, true);
    picture.DrawAll(screen, buffer.rows());
    const Box box = IntegerPictureBox(size);
    ASSERT_EQ(picture.box(), box);
    long wrong = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const bool inside =
            x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        const std::uint32_t want =
            inside ? kEgaArgb[FrameAt(screen, (x - box.x) * kScreenWidth / box.width,
                                      (y - box.y) * kScreenHeight / box.height)]
                   : 0xFF000000U;
        if (buffer.At(x, y) != want && wrong++ == 0) {
          ADD_FAILURE() << Describe(size) << ": pixel " << x << "," << y << " is " << std::hex
                        << buffer.At(x, y) << ", not " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << Describe(size);
  }
}

// The GPU's picture worked out in floating point: the frame repeated by whole factors, sampled
// linearly at the centre of each screen pixel with the edge texels clamped.
double LinearSample(const Screen& screen, Box box, Size scaled, int x, int y, int shift) {
  const auto texel = [&](int sx, int sy) {
    sx = std::clamp(sx, 0, scaled.width - 1);
    sy = std::clamp(sy, 0, scaled.height - 1);
    const std::uint8_t colour =
        FrameAt(screen, sx / (scaled.width / kScreenWidth), sy / (scaled.height / kScreenHeight));
    return static_cast<double>(kEgaArgb[colour] >> shift & 0xFF);
  };
  const double u = (x + 0.5) * scaled.width / box.width - 0.5;
  const double v = (y + 0.5) * scaled.height / box.height - 0.5;
  const int u0 = static_cast<int>(std::floor(u));
  const int v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0;
  const double fv = v - v0;
  return (texel(u0, v0) * (1 - fu) + texel(u0 + 1, v0) * fu) * (1 - fv) +
         (texel(u0, v0 + 1) * (1 - fu) + texel(u0 + 1, v0 + 1) * fu) * fv;
}

TEST(SurfacePicture, TheSoftPictureIsTheLinearShrinkOfTheWholeFactorFrame) {
  const Screen screen = PatchworkScreen();
  // Whole scales, scales just below and above them, odd shapes, and a window smaller than the
  // frame, which is only shrunk.
  for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1279, 959}, Size{1000, 700},
                          Size{3840, 2160}, Size{700, 1800}, Size{300, 200}}) {
    Buffer buffer(size);
    const SurfacePicture picture(size, false);
    picture.DrawAll(screen, buffer.rows());
    const Box box = PictureBox(size);
    ASSERT_EQ(picture.box(), box);
    const Size scaled = ScaledFrameSize(box);
    long wrong = 0;
    for (int y = 0; y < box.height; ++y) {
      for (int x = 0; x < box.width; ++x) {
        const std::uint32_t seen = buffer.At(box.x + x, box.y + y);
        for (const int shift : {0, 8, 16}) {
          const double want = LinearSample(screen, box, scaled, x, y, shift);
          // Weights in 256ths, and the colour rounded once across and once down.
          if (std::abs((seen >> shift & 0xFF) - want) > 2 && wrong++ == 0) {
            ADD_FAILURE() << Describe(size) << ": box pixel " << x << "," << y << " is " << std::hex
                          << seen << ", channel " << std::dec << shift << " wants " << want;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << Describe(size);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) continue;
        ASSERT_EQ(buffer.At(x, y), 0xFF000000U)
            << Describe(size) << ": bar pixel " << x << "," << y;
      }
    }
  }
}

// Stripes two EGA pixels wide: between two EGA pixels at most one screen pixel is a blend, at
// every size where the picture is at least as large as the frame. (One EGA pixel may be shown by
// fewer than two screen pixels, and its two edges' blends would then touch.)
TEST(SurfacePicture, EachEdgeIsSoftenedByAtMostOneScreenPixel) {
  Screen columns;
  Screen rows;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      columns.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = x / 2 % 2 ? 15 : 1;
      rows.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = y / 2 % 2 ? 15 : 1;
    }
  }
  const auto pure = [](std::uint32_t pixel) {
    return pixel == kEgaArgb[1] || pixel == kEgaArgb[15];
  };
  // The longest run of blended pixels among `count` pixels.
  const auto longest_blend = [&](auto at, int count) {
    int longest = 0;
    for (int i = 0, run = 0; i < count; ++i) {
      run = pure(at(i)) ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    return longest;
  };
  for (const Size size :
       {Size{640, 480}, Size{853, 640}, Size{1279, 959}, Size{1920, 1200}, Size{3840, 2160}}) {
    Buffer across(size);
    Buffer up(size);
    const SurfacePicture picture(size, false);
    picture.DrawAll(columns, across.rows());
    picture.DrawAll(rows, up.rows());
    const Box box = picture.box();
    for (int y = 0; y < box.height; y += 7) {
      EXPECT_LE(longest_blend([&](int i) { return across.At(box.x + i, box.y + y); }, box.width), 1)
          << Describe(size) << " across, row " << y;
    }
    for (int x = 0; x < box.width; x += 7) {
      EXPECT_LE(longest_blend([&](int i) { return up.At(box.x + x, box.y + i); }, box.height), 1)
          << Describe(size) << " up, column " << x;
    }
  }
}

TEST(SurfacePicture, APartRedrawnAfterAChangeIsTheWholePictureRedrawn) {
  const Screen before = PatchworkScreen();
  Screen after = before;
  // A clock's cells, and lone pixels in two corners.
  for (int y = 48; y < 56; ++y) {
    for (int x = 489; x < 529; ++x) {
      auto& pixel = after.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
      pixel = static_cast<std::uint8_t>((pixel + 5) & 0x0F);
    }
  }
  const Box clock{489, 48, 40, 8};
  Screen corners = before;
  corners.pixels.front() ^= 0x0F;
  corners.pixels.back() ^= 0x0F;
  const struct {
    const Screen* changed;
    Box part;
  } changes[] = {{&after, clock}, {&corners, {0, 0, kScreenWidth, kScreenHeight}}};
  for (const auto& change : changes) {
    for (const bool integer : {false, true}) {
      for (const Size size : {Size{640, 480}, Size{1279, 959}, Size{1920, 1080}, Size{300, 200}}) {
        Buffer old_picture(size);
        Buffer updated(size);
        Buffer redrawn(size);
        const SurfacePicture picture(size, integer);
        picture.DrawAll(before, old_picture.rows());
        picture.DrawAll(before, updated.rows());
        const Box drawn = picture.DrawPart(*change.changed, change.part, updated.rows());
        picture.DrawAll(*change.changed, redrawn.rows());
        const std::string where = Describe(size) + (integer ? " integer" : " soft");
        EXPECT_EQ(updated.pixels, redrawn.pixels) << where;
        // Everything that changed lies in the part said to be drawn, which is what is sent.
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x) {
            if (old_picture.At(x, y) == redrawn.At(x, y)) continue;
            ASSERT_TRUE(x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                        y < drawn.y + drawn.height)
                << where << ": " << x << "," << y << " changed outside the part drawn";
          }
        }
      }
    }
  }
}

// Screens whose channels are not a byte each get every EGA level as the nearest level they have:
// 0x55 and 0xAA are a third and two thirds of the way up, rounded, in 5, 6 and 10 bits.
TEST(PixelEncoding, RoundsEachEgaLevelToTheNearestTheDepthHas) {
  const struct {
    const char* name;
    PixelEncoding encoding;
    std::uint32_t rgb;
    std::uint32_t pixel;
  } cases[] = {
      {"565 black", {2, 0xF800, 0x07E0, 0x001F}, 0x000000, 0x0000},
      {"565 0x55", {2, 0xF800, 0x07E0, 0x001F}, 0x555555, 10U << 11 | 21U << 5 | 10U},
      {"565 0xAA", {2, 0xF800, 0x07E0, 0x001F}, 0xAAAAAA, 21U << 11 | 42U << 5 | 21U},
      {"565 brown", {2, 0xF800, 0x07E0, 0x001F}, 0xAA5500, 21U << 11 | 21U << 5},
      {"565 white", {2, 0xF800, 0x07E0, 0x001F}, 0xFFFFFF, 0xFFFF},
      {"555 0xAA", {2, 0x7C00, 0x03E0, 0x001F}, 0xAAAAAA, 21U << 10 | 21U << 5 | 21U},
      {"BGR565 red", {2, 0x001F, 0x07E0, 0xF800}, 0xFF0000, 0x001F},
      {"2101010 0x55",
       {4, 0x3FF00000, 0x000FFC00, 0x000003FF},
       0x555555,
       341U << 20 | 341U << 10 | 341U},
      {"2101010 0xAA",
       {4, 0x3FF00000, 0x000FFC00, 0x000003FF},
       0xAAAAAA,
       682U << 20 | 682U << 10 | 682U},
      // A blended edge's level between two: rounded, not cut (0x80 is 15.6 of 31 and 31.6 of 63).
      {"565 mid", {2, 0xF800, 0x07E0, 0x001F}, 0x808080, 16U << 11 | 32U << 5 | 16U},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encoding.Encode(c.rgb), c.pixel) << c.name;
}

// In 16 bits a pixel the picture is the 32-bit one, each pixel stored through the encoding.
TEST(SurfacePicture, ASixteenBitPictureIsTheTrueColourOneEncoded) {
  const Screen screen = PatchworkScreen();
  const PixelEncoding encoding(2, 0xF800, 0x07E0, 0x001F);
  for (const Size size : {Size{640, 480}, Size{1279, 959}}) {
    const SurfacePicture picture(size, false);
    Buffer true_colour(size);
    PixelRows rows = true_colour.rows();
    for (std::uint32_t& colour : rows.colours) colour &= 0xFFFFFFU;
    rows.black = 0;
    picture.DrawAll(screen, rows);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    PixelRows encoded{pixels.data(), size.width * 2, rows.colours, 0, &encoding};
    picture.DrawAll(screen, encoded);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        ASSERT_EQ(pixels[static_cast<std::size_t>(y) * size.width + x],
                  encoding.Encode(true_colour.At(x, y)))
            << Describe(size) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace narrowfont
