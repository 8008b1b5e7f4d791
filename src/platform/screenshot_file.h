#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace narrowfont {

// How writing a screenshot to a path ended.
enum class ScreenshotWrite {
  kWritten,
  kNameTaken,  // a file, a directory or a link (dangling or not) already has the name
  kFailed,
};

// Writes the exact frame to `path` as the indexed PNG with the EGA palette. The file is created
// exclusively: an existing file is never replaced and a link is never followed. On failure
// nothing is left behind and `error` says why, naming the path.
ScreenshotWrite WriteScreenshotFile(const Screen& screen, const std::string& path,
                                    std::string& error);

}  // namespace narrowfont
