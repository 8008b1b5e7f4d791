#include "platform/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/window/ega_png.h"

namespace narrowfont {
namespace {

constexpr int kLastNumber = 9999;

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
    std::string failure;
    bool written = WriteEgaPng(file, screen.pixels.data(), kScreenWidth, kScreenHeight,
                               PixelShape::kEgaMonitor, failure);
    // A full disk may show only when the last buffer is flushed.
    if (std::fclose(file) != 0 && written) {
      failure = std::strerror(errno);
      written = false;
    }
    if (!written) {
      // Ours alone, created exclusively a moment ago: a half-written picture is worth nothing.
      unlink(name);
      path_or_error = Reason(name, failure.c_str());
      return false;
    }
    path_or_error = name;
    return true;
  }
  path_or_error = "every name from narrowfont_0001.png to narrowfont_9999.png is taken";
  return false;
}

}  // namespace narrowfont
