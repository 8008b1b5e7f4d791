/*
 * Turns a request's text, given directly or read from a file or standard input, into a PNG on
 * disk. Reading comes first, then the font is loaded, the sample drawn and the picture saved; a
 * failed step returns at once with its status and message. A saved picture may still carry
 * messages about replaced or missing text.
 */
#include "demo/render_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "demo/sample_text.h"
#include "font/load_font.h"
#include "hosts/files/shell_quoted.h"
#include "hosts/picture/ega_png.h"
#include "hosts/picture/screenshot.h"
#include "render/font_sample.h"

namespace narrowfont {
namespace {

// The text of --render-file as far as the picture reaches; "-" is standard input, as a file
// named "-" is "./-". Nothing, with errno set, when it cannot be read.
std::optional<SampleText> ReadTextFile(const std::string& path) {
  if (path == "-") return ReadSampleText(STDIN_FILENO);
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  auto read = ReadSampleText(descriptor);
  // close may change errno, and RenderSample still needs the value a failed read left, for
  // strerror.
  const int error_number = errno;
  close(descriptor);
  errno = error_number;
  return read;
}

std::string Replaced(int count) {
  if (count == 1) return "1 character the font lacks is shown as '?'";
  return std::to_string(count) + " characters the font lacks are shown as '?'";
}

}  // namespace

RenderOutcome RenderSample(const SampleRequest& request) {
  SampleText text{request.text, false};
  if (request.text_is_a_file) {
    auto read = ReadTextFile(request.text);
    if (!read) {
      const std::string place = request.text == "-" ? "standard input" : ShellQuoted(request.text);
      return {kFailureStatus, {"cannot read " + place + ": " + std::strerror(errno)}};
    }
    text = std::move(*read);
  }
  LoadFont();
  const FontSample sample = DrawFontSample(text.text, request.style);
  if (sample.width == 0) return {kUsageErrorStatus, {"no text to draw: every line is empty"}};
  try {
    SavePngAs(
        EncodeEgaPng(sample.pixels.data(), sample.width, sample.height, PixelShape::kEgaMonitor),
        request.path);
  } catch (const PictureError& error) {
    return {kFailureStatus, {std::string("picture not saved: ") + error.what()}};
  }
  RenderOutcome outcome;
  if (sample.replaced > 0) outcome.messages.push_back(Replaced(sample.replaced));
  // Either flag can be set alone: ReadSampleText already drops what follows a 43rd line break, so
  // the drawing then gets no 44th line to cut, and only text.more tells of it.
  if (sample.cut || text.more) {
    outcome.messages.emplace_back(
        "only the first 43 lines and 640 pixels of each fit; the rest is not drawn");
  }
  return outcome;
}

}  // namespace narrowfont
