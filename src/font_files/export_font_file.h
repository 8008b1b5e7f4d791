#pragma once

#include <string>
#include <string_view>

#include "hosts/files/whole_file.h"

namespace narrowfont {

struct ExportOutcome {
  int exit_status = 0;
  std::string error;  // one line with its newline, for stderr; empty on success
};

// Writes the font in the named format to `path` ("-": standard output), whole or not at all; a
// file already there is kept or replaced as `existing` says. LoadFont must have run. An unknown
// format is a usage error (status 2); a place that cannot be written, status 1.
ExportOutcome ExportFontFile(std::string_view format_name, const std::string& path,
                             ExistingFile existing);

}  // namespace narrowfont
