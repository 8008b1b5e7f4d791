#include "font_files/export_font_file.h"

#include <cerrno>
#include <exception>

#include "demo/failure_reason.h"
#include "font_files/font_file_formats.h"
#include "hosts/files/shell_quoted.h"

namespace narrowfont {
namespace {

constexpr int kUsageErrorStatus = 2;
constexpr int kWriteFailureStatus = 1;

}  // namespace

ExportOutcome ExportFontFile(std::string_view format_name, const std::string& path,
                             ExistingFile existing) {
  const FontFileFormat* format = FindFontFileFormat(format_name);
  if (format == nullptr) {
    return {kUsageErrorStatus, "narrowfont: unknown font format " + ShellQuoted(format_name) +
                                   " (the program writes " + FontFileFormatNames() +
                                   "; 'make fonts' builds the others)\n"};
  }
  std::string bytes;
  try {
    bytes = format->write();
  } catch (const std::exception& error) {
    return {kWriteFailureStatus, "narrowfont: cannot make the " + std::string(format->name) +
                                     " file: " + FailureReason(error) + "\n"};
  }
  if (const auto failure = WriteWholeFile(path, bytes, existing)) {
    const char* hint = failure->error_number == EEXIST ? " (--force replaces it)" : "";
    const std::string place = path == "-" ? "to standard output" : ShellQuoted(path);
    return {kWriteFailureStatus,
            "narrowfont: cannot write " + place + ": " + failure->reason + hint + "\n"};
  }
  return {};
}

}  // namespace narrowfont
