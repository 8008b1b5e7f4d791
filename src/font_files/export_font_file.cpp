/*
 * Finds a font format by name, builds the whole file in memory and only then writes it out, so a
 * format that fails to build leaves the destination untouched. Each failure returns at once with
 * its status and a finished message for the user; success returns a default outcome.
 */
#include "font_files/export_font_file.h"

#include <cerrno>
#include <exception>

#include "font_files/font_file_formats.h"
#include "hosts/files/shell_quoted.h"
#include "platform/exit_status.h"
#include "platform/failure_reason.h"

namespace narrowfont {

ExportOutcome ExportFontFile(std::string_view format_name, const std::string& path,
                             ExistingFile existing) {
  const FontFileFormat* format = FindFontFileFormat(format_name);
  if (format == nullptr) {
    return {kUsageErrorStatus, MessageLine("unknown font format " + ShellQuoted(format_name) +
                                           " (the program writes " + FontFileFormatNames() +
                                           "; 'make fonts' builds the others)")};
  }
  std::string bytes;
  try {
    bytes = format->write();
  } catch (const std::exception& error) {
    return {kFailureStatus, MessageLine("cannot make the " + std::string(format->name) +
                                        " file: " + FailureReason(error))};
  }
  if (const auto failure = WriteWholeFile(path, bytes, existing)) {
    // EEXIST is the one failure that replacing the file can get past, so only it earns the hint.
    const char* hint = failure->error_number == EEXIST ? " (--force replaces it)" : "";
    const std::string place = path == "-" ? "to standard output" : ShellQuoted(path);
    return {kFailureStatus, MessageLine("cannot write " + place + ": " + failure->reason + hint)};
  }
  return {};
}

}  // namespace narrowfont
