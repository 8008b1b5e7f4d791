#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// Saves the exact frame as an indexed PNG with the EGA palette, named narrowfont_NNNN.png with
// the first free number from 0001 in the working directory. It never overwrites a file and never
// follows a symbolic link someone put where a name would go. Returns true and the file's name,
// or false and why it could not be saved.
bool SaveScreenshot(const Screen& screen, std::string& path_or_error);

}  // namespace narrowfont
