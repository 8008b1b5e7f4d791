#pragma once

#include <string>
#include <string_view>

namespace narrowfont {

// How a file name, a text or a value the user gave is printed: as coreutils' ls shows names with
// --quoting-style=shell-escape-always (`kAlways`, for a name inside a sentence) or shell-escape
// (`kWhenNeeded`, for a name on a line of its own). A control character, a byte that is no UTF-8
// and a character the C library does not call printable are written as $'\n' or $'\033', so that
// nothing the user gave can move the cursor, retitle the window or clear the screen; what is
// printed can be pasted back into a shell and names the same bytes.
enum class Quotes { kAlways, kWhenNeeded };
std::string ShellQuoted(std::string_view text, Quotes quotes = Quotes::kAlways);

}  // namespace narrowfont
