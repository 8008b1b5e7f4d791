#include "platform/picture/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/picture/ega_png.h"

namespace narrowfont {
namespace {

constexpr int kLastNumber = 9999;

PictureError Failure(const char* name, int error_number) {
  return PictureError(std::string(name) + ": " + std::strerror(error_number));
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = EIO;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::vector<std::uint8_t> EncodeScreen(const Screen& screen) {
  return EncodeEgaPng(screen.pixels.data(), kScreenWidth, kScreenHeight, PixelShape::kEgaMonitor);
}

// Creates `name` exclusively and writes the picture into it. False when the name is taken, by a
// file or by a link, which O_EXCL refuses whether or not it dangles; throws on any other failure.
bool CreateWith(const char* name, const std::vector<std::uint8_t>& png) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST || errno == ELOOP) return false;
    throw Failure(name, errno);
  }
  int error_number = WriteAll(fd, png) ? 0 : errno;
  // A full disk may show only when the file is closed.
  if (close(fd) != 0 && error_number == 0) error_number = errno;
  if (error_number != 0) {
    // Ours alone, created exclusively a moment ago: a half-written picture is worth nothing.
    unlink(name);
    throw Failure(name, error_number);
  }
  return true;
}

}  // namespace

std::string SaveScreenshot(const Screen& screen) {
  const std::vector<std::uint8_t> png = EncodeScreen(screen);
  for (int number = 1; number <= kLastNumber; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "narrowfont_%04d.png", number);
    if (CreateWith(name, png)) return name;
  }
  throw PictureError("every name from narrowfont_0001.png to narrowfont_9999.png is taken");
}

void SaveScreenshotAs(const Screen& screen, const std::string& path) {
  SavePngAs(EncodeScreen(screen), path);
}

void SavePngAs(const std::vector<std::uint8_t>& png, const std::string& path) {
  if (path == "-") {
    if (isatty(STDOUT_FILENO) != 0) {
      throw PictureError("standard output is a terminal; redirect it to a file or a pipe");
    }
    if (!WriteAll(STDOUT_FILENO, png)) throw Failure("standard output", errno);
    return;
  }
  if (!CreateWith(path.c_str(), png)) throw Failure(path.c_str(), EEXIST);
}

}  // namespace narrowfont
