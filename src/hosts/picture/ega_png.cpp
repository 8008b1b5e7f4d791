#include "hosts/picture/ega_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <utility>

namespace narrowfont {
namespace {

constexpr png_uint_32 kEgaPixelsPerUnitX = 48;
constexpr png_uint_32 kEgaPixelsPerUnitY = 35;

// Where libpng's callbacks leave their results: the bytes so far, or why it stopped.
struct Encoding {
  std::vector<std::uint8_t> bytes;
  char failure[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  std::snprintf(encoding->failure, sizeof encoding->failure, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool Append(std::vector<std::uint8_t>& bytes, const png_bytep data, png_size_t length) noexcept {
  try {
    bytes.insert(bytes.end(), data, data + length);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// No exception may pass through libpng's C frames, so running out of memory becomes its error.
void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  if (!Append(encoding->bytes, data, length)) png_error(png, "out of memory");
}

void OnPngFlush(png_structp) {}

// libpng reports errors by longjmp, so this frame holds nothing with a destructor.
bool EncodeRows(const std::uint8_t* pixels, int width, int height, std::span<const Rgb> palette,
                PngForm form, Encoding& encoding) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(encoding.failure, sizeof encoding.failure, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               form.bit_depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  const std::size_t count = std::min(palette.size(), std::size(colours));
  for (std::size_t i = 0; i < count; ++i) {
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  png_set_PLTE(png, info, colours, static_cast<int>(count));
  if (form.compression_level >= 0) png_set_compression_level(png, form.compression_level);
  // Viewers that read pHYs then show the screen as the monitor did.
  if (form.shape == PixelShape::kEgaMonitor) {
    png_set_pHYs(png, info, kEgaPixelsPerUnitX, kEgaPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_set_packing(png);  // one index per byte in, as many per byte in the file as fit
  for (int y = 0; y < height; ++y) {
    png_write_row(png, &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                                           std::span<const Rgb> palette, PngForm form) {
  Encoding encoding;
  if (!EncodeRows(pixels, width, height, palette, form, encoding)) {
    throw PictureError(encoding.failure);
  }
  return std::move(encoding.bytes);
}

}  // namespace narrowfont
