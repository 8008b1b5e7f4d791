/*
 * Encodes a palette picture into a PNG held in a string. EncodeIndexedPng checks the picture, sets
 * up libpng and frees it again, while EncodeRows makes the calls that write. Output arrives
 * through AppendToString; an error goes through KeepErrorAndJump, whose jump makes EncodeRows
 * return false, and only then is the reason thrown as an exception.
 */
#include "font_files/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace narrowfont {
namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but without this function libpng would use its default, which
// expects a C FILE.
void Flush(png_structp) {}

// libpng's errors end in a jump back to EncodeRows; the reason is kept for the exception.
[[noreturn]] void KeepErrorAndJump(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Everything libpng might jump out of; nothing here has a destructor the jump could skip.
bool EncodeRows(png_structp png, png_infop info, const IndexedPicture& picture,
                const png_color* palette) {
  // setjmp returns 0 at first and 1 after the jump from KeepErrorAndJump, which needs this frame
  // still active.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, static_cast<int>(picture.palette.size()));
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string EncodeIndexedPng(const IndexedPicture& picture) {
  // The exact pixel count keeps the row pointers in EncodeRows inside `pixels`; 256 is the most
  // colours an 8-bit index can reach.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height ||
      picture.palette.empty() || picture.palette.size() > 256) {
    throw std::invalid_argument("a picture whose size or palette does not fit");
  }
  std::vector<png_color> palette;
  for (const Rgb& colour : picture.palette)
    palette.push_back({colour.red, colour.green, colour.blue});
  std::string bytes;
  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, KeepErrorAndJump, IgnoreWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr) {
    png_set_write_fn(png, &bytes, AppendToString, Flush);
    written = EncodeRows(png, info, picture, palette.data());
  } else {
    error = "libpng could not start";
  }
  // Runs on success and failure alike, before the throw, so the libpng structures are freed either
  // way.
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("cannot encode the PNG: " + error);
  return bytes;
}

}  // namespace narrowfont
