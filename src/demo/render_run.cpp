#include "demo/render_run.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "font/load_font.h"
#include "platform/picture/ega_png.h"
#include "platform/picture/screenshot.h"
#include "render/font_sample.h"

namespace narrowfont {
namespace {

constexpr int kFailureStatus = 1;

std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

}  // namespace

RenderOutcome RenderSample(const SampleRequest& request) {
  std::string text = request.text;
  if (request.text_is_a_file) {
    errno = 0;
    auto read = ReadTextFile(request.text);
    if (!read) {
      return {kFailureStatus, "cannot read " + request.text + ": " +
                                  (errno != 0 ? std::strerror(errno) : "read error")};
    }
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
