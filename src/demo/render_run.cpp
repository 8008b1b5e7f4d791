#include "demo/render_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "font/load_font.h"
#include "hosts/picture/ega_png.h"
#include "hosts/picture/screenshot.h"
#include "render/font_sample.h"

namespace narrowfont {
namespace {

// The whole file, or nothing with errno set. Plain reads: a stream would throw, or stop
// without a word, where the read itself fails (a directory, an I/O error).
std::optional<std::string> ReadTextFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error_number = errno;
      close(descriptor);
      if (got < 0) {
        errno = error_number;
        return std::nullopt;
      }
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

RenderOutcome RenderSample(const SampleRequest& request) {
  std::string text = request.text;
  if (request.text_is_a_file) {
    auto read = ReadTextFile(request.text);
    if (!read) return {kFailureStatus, "cannot read " + request.text + ": " + std::strerror(errno)};
    text = std::move(*read);
  }
  LoadFont();
  const FontSample sample = DrawFontSample(text, request.style);
  if (sample.width == 0) return {kUsageErrorStatus, "no text to draw: every line is empty"};
  try {
    SavePngAs(
        EncodeEgaPng(sample.pixels.data(), sample.width, sample.height, PixelShape::kEgaMonitor),
        request.path);
  } catch (const PictureError& error) {
    return {kFailureStatus, std::string("picture not saved: ") + error.what()};
  }
  if (sample.cut) {
    return {0, "only the first 43 lines and 640 pixels of each fit; the rest is not drawn"};
  }
  return {};
}

}  // namespace narrowfont
