#pragma once

#include <string>
#include <string_view>

namespace narrowfont {

struct ExportOutcome {
  int exit_status = 0;
  std::string error;  // one line with its newline, for stderr; empty on success
};

// Writes the font in the named format to `path`, whole or not at all. LoadFont must have run.
// An unknown format is a usage error (status 2); a place that cannot be written, status 1.
ExportOutcome ExportFontFile(std::string_view format_name, const std::string& path);

}  // namespace narrowfont
