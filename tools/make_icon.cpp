// Draws the program's icon with its own font and renderer: a few glyphs in the demonstration's
// colours on black, each font pixel a square block. Writes a PNG at a given size, or an SVG
// of the same picture that scales to any size.
//
//   narrowfont_icon FILE.png SIZE
//   narrowfont_icon FILE.svg

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "font/load_font.h"
#include "hosts/picture/ega_png.h"
#include "platform/screen/ega_palette.h"
#include "platform/screen/screen.h"
#include "render/drawing_values.h"
#include "render/glyph_renderers.h"

namespace {

using narrowfont::EgaScreen;
using narrowfont::kEgaPalette;
using narrowfont::kScreenWidth;

// A font specimen's usual "Aa", each glyph in a colour of the demonstration: the chart's
// yellow and the clock's light red.
struct IconGlyph {
  char code;
  std::int16_t colour;
};
constexpr IconGlyph kGlyphs[] = {{'A', 14}, {'a', 12}};

// The drawn glyphs' lit pixels, cropped to their bounding box: colour attributes, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Picture DrawPicture() {
  narrowfont::LoadFont();
  narrowfont::ClearScreen();
  narrowfont::CharPitch = narrowfont::kGlyphWidth;
  narrowfont::LinePitch = narrowfont::kGlyphHeight;
  narrowfont::BackColour = 0;
  std::int16_t position = 0;
  for (const IconGlyph& glyph : kGlyphs) {
    narrowfont::ForeColour = glyph.colour;
    narrowfont::DrawGlyphByPixels(glyph.code, 0, position++);
  }
  const int drawn_width = position * narrowfont::kGlyphWidth + 1;
  int left = drawn_width, right = -1, top = narrowfont::kGlyphHeight, bottom = -1;
  for (int y = 0; y < narrowfont::kGlyphHeight; ++y) {
    for (int x = 0; x < drawn_width; ++x) {
      if (EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  Picture picture{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      picture.pixels.push_back(EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]);
    }
  }
  return picture;
}

// The picture scaled by the largest whole factor that fits, centred on a black square of `size`
// pixels. From 48 pixels up it keeps a margin of at least one font pixel all round; below that
// every pixel counts, and the margin would shrink the letters to half the icon.
constexpr int kSmallestWithMargin = 48;

std::vector<std::uint8_t> ScaledSquare(const Picture& picture, int size) {
  const int margins = size >= kSmallestWithMargin ? 2 : 0;
  const int longest = std::max(picture.width, picture.height) + margins;
  const int scale = std::max(1, size / longest);
  const int left = (size - picture.width * scale) / 2;
  const int top = (size - picture.height * scale) / 2;
  std::vector<std::uint8_t> square(static_cast<std::size_t>(size * size), 0);
  for (int y = 0; y < picture.height * scale; ++y) {
    for (int x = 0; x < picture.width * scale; ++x) {
      square[static_cast<std::size_t>((top + y) * size + left + x)] =
          picture.At(x / scale, y / scale);
    }
  }
  return square;
}

// Throws PictureError when the picture cannot be encoded.
bool WritePng(const char* path, const std::vector<std::uint8_t>& square, int size) {
  const std::vector<std::uint8_t> png =
      narrowfont::EncodeEgaPng(square.data(), size, size, narrowfont::PixelShape::kSquare);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

// The picture with a margin of one font pixel, like the PNGs. All pixels of a colour form one
// path, so a renderer that smooths edges leaves no seams between neighbouring pixels.
bool WriteSvg(const char* path, const Picture& picture) {
  constexpr int kUnit = 16;  // whole numbers everywhere, whatever the picture's shape
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  const int side = (std::max(picture.width, picture.height) + 2) * kUnit;
  const int left = (side - picture.width * kUnit) / 2;
  const int top = (side - picture.height * kUnit) / 2;
  std::fprintf(file,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\">\n"
               "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n",
               side, side, side, side, side, side);
  for (std::size_t colour = 1; colour < kEgaPalette.size(); ++colour) {
    std::string squares;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (picture.At(x, y) != colour) continue;
        char square[64];
        std::snprintf(square, sizeof square, "M%d %dh%dv%dh-%dz", left + x * kUnit, top + y * kUnit,
                      kUnit, kUnit, kUnit);
        squares += square;
      }
    }
    if (squares.empty()) continue;
    const narrowfont::Rgb rgb = kEgaPalette[colour];
    std::fprintf(file, "<path fill=\"#%02X%02X%02X\" d=\"%s\"/>\n", rgb.red, rgb.green, rgb.blue,
                 squares.c_str());
  }
  std::fputs("</svg>\n", file);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view path = argc > 1 ? argv[1] : "";
  const bool svg = argc == 2 && path.ends_with(".svg");
  const bool png = argc == 3 && path.ends_with(".png");
  const int size = png ? std::atoi(argv[2]) : 0;
  if (!svg && !(png && size >= 8 && size <= 1024)) {
    std::fputs("usage: narrowfont_icon FILE.png SIZE | narrowfont_icon FILE.svg\n", stderr);
    return 2;
  }
  const Picture picture = DrawPicture();
  bool written = false;
  try {
    written =
        svg ? WriteSvg(argv[1], picture) : WritePng(argv[1], ScaledSquare(picture, size), size);
  } catch (const narrowfont::PictureError& error) {
    std::fprintf(stderr, "narrowfont_icon: %s: %s\n", argv[1], error.what());
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "narrowfont_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
