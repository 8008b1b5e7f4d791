/*
 * Encodes a screen as PNG bytes in memory and hands them to WriteWholeFile with kKeep, so nothing
 * already at the path is replaced. SaveScreenshot searches for a free numbered name, while the
 * other two savers take the caller's path. A write that fails for good is thrown as a
 * PictureError.
 */
#include "hosts/picture/screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "hosts/files/shell_quoted.h"
#include "hosts/files/whole_file.h"
#include "hosts/picture/ega_png.h"

namespace narrowfont {
namespace {

constexpr int kLastNumber = 9999;

std::vector<std::uint8_t> EncodeScreen(const Screen& screen) {
  return EncodeEgaPng(screen.pixels.data(), kScreenWidth, kScreenHeight, PixelShape::kEgaMonitor);
}

// The view borrows the vector's storage, so `png` must outlive it and stay unchanged.
std::string_view AsBytes(const std::vector<std::uint8_t>& png) {
  return {reinterpret_cast<const char*>(png.data()), png.size()};
}

PictureError Failure(const std::string& path, const FileWriteFailure& failure) {
  return PictureError((path == "-" ? std::string("standard output") : ShellQuoted(path)) + ": " +
                      failure.reason);
}

// Whether anything has `name`, a link that leads nowhere included.
bool Taken(const char* name) {
  struct stat status {};
  return lstat(name, &status) == 0;
}

}  // namespace

std::string SaveScreenshot(const Screen& screen) {
  // Encoded once, before the search, so a retry under the next number writes the same bytes.
  const std::vector<std::uint8_t> png = EncodeScreen(screen);
  for (int number = 1; number <= kLastNumber; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", number);
    // The quick look spares writing a picture for every name taken; the write itself decides.
    if (Taken(name)) continue;
    const auto failure = WriteWholeFile(name, AsBytes(png), ExistingFile::kKeep);
    if (!failure) return name;
    // EEXIST means the name was taken after the look, so the next number is tried; any other error
    // ends the search.
    if (failure->error_number != EEXIST) throw Failure(name, *failure);
  }
  throw PictureError("every name from narrowfont_0001.png to narrowfont_9999.png is taken");
}

void SaveScreenshotAs(const Screen& screen, const std::string& path) {
  SavePngAs(EncodeScreen(screen), path);
}

void SavePngAs(const std::vector<std::uint8_t>& png, const std::string& path) {
  if (const auto failure = WriteWholeFile(path, AsBytes(png), ExistingFile::kKeep)) {
    throw Failure(path, *failure);
  }
}

}  // namespace narrowfont
