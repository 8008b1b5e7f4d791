#include "platform/screenshot_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/window/ega_png.h"

namespace narrowfont {

ScreenshotWrite WriteScreenshotFile(const Screen& screen, const std::string& path,
                                    std::string& error) {
  const char* name = path.c_str();
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int reason = errno;
    error = path + ": " + std::strerror(reason);
    // O_EXCL refuses a link whether or not it dangles; some systems say ELOOP for it.
    return reason == EEXIST || reason == ELOOP ? ScreenshotWrite::kNameTaken
                                               : ScreenshotWrite::kFailed;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    unlink(name);
    return ScreenshotWrite::kFailed;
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
    error = path + ": " + failure;
    return ScreenshotWrite::kFailed;
  }
  return ScreenshotWrite::kWritten;
}

}  // namespace narrowfont
