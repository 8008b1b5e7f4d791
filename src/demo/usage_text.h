#pragma once

#include <string_view>

namespace narrowfont {

// What --help prints: the forms of the command line, its conventions, the keys and each option.
// The README's table and the man page name the same options.
std::string_view UsageText();

}  // namespace narrowfont
