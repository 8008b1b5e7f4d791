#include "platform/window/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/window/ega_palette.h"

namespace narrowfont {
namespace {

constexpr int kLastNumber = 9999;

// The EGA picture filled a 4:3 monitor, so its pixels are 48:35 taller than wide; viewers that
// read pHYs show the picture as the monitor did.
constexpr png_uint_32 kPixelsPerUnitX = 48;
constexpr png_uint_32 kPixelsPerUnitY = 35;

struct PngFailure {
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this frame holds nothing with a destructor.
bool WritePng(std::FILE* file, const Screen& screen, PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kEgaPalette.size()];
  for (std::size_t i = 0; i < kEgaPalette.size(); ++i) {
    palette[i] = {kEgaPalette[i].red, kEgaPalette[i].green, kEgaPalette[i].blue};
  }
  png_set_PLTE(png, info, palette, static_cast<int>(kEgaPalette.size()));
  png_set_pHYs(png, info, kPixelsPerUnitX, kPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_set_packing(png);  // one colour per byte in, two per byte in the file
  for (int y = 0; y < kScreenHeight; ++y) {
    png_write_row(png, &screen.pixels[static_cast<std::size_t>(y * kScreenWidth)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string Reason(const char* name, const char* what) { return std::string(name) + ": " + what; }

}  // namespace

bool SaveScreenshot(const Screen& screen, std::string& path_or_error) {
  for (int number = 1; number <= kLastNumber; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", number);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Taken: by a file, or by a link, which O_EXCL refuses whether or not it dangles.
      if (errno == EEXIST || errno == ELOOP) continue;
      path_or_error = Reason(name, std::strerror(errno));
      return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      path_or_error = Reason(name, std::strerror(errno));
      close(fd);
      unlink(name);
      return false;
    }
    PngFailure failure;
    bool written = WritePng(file, screen, failure);
    // A full disk may show only when the last buffer is flushed.
    if (std::fclose(file) != 0 && written) {
      std::snprintf(failure.message, sizeof failure.message, "%s", std::strerror(errno));
      written = false;
    }
    if (!written) {
      // Ours alone, created exclusively a moment ago: a half-written picture is worth nothing.
      unlink(name);
      path_or_error = Reason(name, failure.message);
      return false;
    }
    path_or_error = name;
    return true;
  }
  path_or_error = "every name from narrowfont_0001.png to narrowfont_9999.png is taken";
  return false;
}

}  // namespace narrowfont
