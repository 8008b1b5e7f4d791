#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace narrowfont {

// Saves the exact frame as an indexed PNG with the EGA palette, named narrowfont_NNNN.png with
// the first free number from 0001 in the working directory, and returns that name. It never
// overwrites a file and never follows a symbolic link someone put where a name would go.
// Throws PictureError (hosts/picture/ega_png.h) saying which name failed and why; nothing
// half-written is left behind.
std::string SaveScreenshot(const Screen& screen);

// The same picture under a name of the caller's choosing ("-": standard output, unless that is a
// terminal), on the same terms: an existing file or link there is left as it is, and nothing
// half-written is left. Throws PictureError.
void SaveScreenshotAs(const Screen& screen, const std::string& path);

// Any picture's PNG bytes on those terms. The path "-" is standard output, unless that is a
// terminal, which a PNG would only garble. Throws PictureError.
void SavePngAs(const std::vector<std::uint8_t>& png, const std::string& path);

}  // namespace narrowfont
