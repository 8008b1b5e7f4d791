/*
 * Encodes a picture of palette indices as a 4-bit indexed PNG with libpng, into a stream the
 * caller has already opened. WriteEgaPng owns the failure buffer and turns it into the caller's
 * string; WriteRows makes the libpng calls in the order the format wants: header, palette,
 * optional pixel shape, rows from the top down, end. An error inside libpng lands in OnPngError,
 * which saves the message and jumps back into WriteRows, where libpng's structs are freed.
 */
#include "platform/window/ega_png.h"

#include <png.h>

#include <csetjmp>

#include "platform/window/ega_palette.h"

namespace narrowfont {
namespace {

// 640 pixels span 4 units and 350 span 3, so a pixel's height to its width is (3/350) / (4/640) =
// 48/35. pHYs counts pixels per unit, so the larger number goes to X, where pixels are narrower.
constexpr png_uint_32 kEgaPixelsPerUnitX = 48;
constexpr png_uint_32 kEgaPixelsPerUnitY = 35;

struct PngFailure {
  char message[256] = "";
};

// libpng requires that its error handler not return, hence the jump. Messages over 255 characters
// are cut.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this frame holds nothing with a destructor.
bool WriteRows(std::FILE* file, const std::uint8_t* pixels, int width, int height, PixelShape shape,
               PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  // This must stand before the first call that may fail through OnPngError. Neither png nor info
  // changes between here and a jump, so both still hold their values for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kEgaPalette.size()];
  for (std::size_t i = 0; i < kEgaPalette.size(); ++i) {
    palette[i] = {kEgaPalette[i].red, kEgaPalette[i].green, kEgaPalette[i].blue};
  }
  png_set_PLTE(png, info, palette, static_cast<int>(kEgaPalette.size()));
  // Viewers that read pHYs then show the screen as the monitor did.
  if (shape == PixelShape::kEgaMonitor) {
    png_set_pHYs(png, info, kEgaPixelsPerUnitX, kEgaPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_set_packing(png);  // one colour per byte in, two per byte in the file
  for (int y = 0; y < height; ++y) {
    png_write_row(png, &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteEgaPng(std::FILE* file, const std::uint8_t* pixels, int width, int height,
                 PixelShape shape, std::string& error) {
  PngFailure failure;
  if (WriteRows(file, pixels, width, height, shape, failure)) return true;
  error = failure.message;
  return false;
}

}  // namespace narrowfont
