#pragma once

#include <string>
#include <vector>

#include "demo/command_line.h"

namespace narrowfont {

// How --render or --render-file ended: the exit status and the lines for the user, without the
// program's name: why it failed, or what of the text the picture does not show as it is.
struct RenderOutcome {
  int exit_status = 0;
  std::vector<std::string> messages;
};

// Draws the request's text with the font (the font sample) and writes it as an indexed PNG
// with the EGA palette, as the screenshots are written: never over an existing file, nothing
// on failure. Needs no display. Status 2 for a text with nothing to draw, 1 for a file that
// cannot be read or written.
RenderOutcome RenderSample(const SampleRequest& request);

}  // namespace narrowfont
