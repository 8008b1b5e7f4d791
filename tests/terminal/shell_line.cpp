/*
 * Scans a terminal's text for non-ASCII bytes, then judges only the first row that holds the
 * prompt.
 */
#include "terminal/shell_line.h"

#include <algorithm>
#include <sstream>

namespace narrowfont::testing {

std::string ShellLineFaults(const std::string& text, std::string_view prompt) {
  // Without the cast, UTF-8 bytes would be negative where char is signed and never match.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return "some of the picture is still there:\n" + text;
  }
  std::istringstream rows(text);
  std::string row;
  while (std::getline(rows, row)) {
    const std::size_t at = row.find(prompt);
    if (at == std::string::npos) continue;
    const std::string rest = row.substr(at + prompt.size());
    // With prompt "$ ", the row "ab$ " fails as at is 2; trailing spaces pass.
    if (at != 0 || rest.find_first_not_of(' ') != std::string::npos) {
      return "the shell's line is \"" + row + "\", not a clean line:\n" + text;
    }
    return "";
  }
  return "no shell line:\n" + text;
}

}  // namespace narrowfont::testing
