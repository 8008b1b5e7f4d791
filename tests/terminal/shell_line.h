#pragma once

#include <string>
#include <string_view>

namespace narrowfont::testing {

// What is wrong with a terminal's text after the program, as the user sees it when the shell
// writes `prompt` next: "" when nothing of the picture is left (no block characters, which is
// what a text dump of it holds) and the prompt starts a clean line at column 1. `text` is the
// terminal's rows, one a line.
std::string ShellLineFaults(const std::string& text, std::string_view prompt);

}  // namespace narrowfont::testing
