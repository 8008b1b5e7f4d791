#pragma once

#include <string>
#include <string_view>

// How a run ends for whoever started it, in one place for the command line, the demonstration's
// runs and the font files: the exit statuses a shell sees, and the form of the program's lines.

namespace narrowfont {

// A command line the program does not understand, as most tools use.
inline constexpr int kUsageErrorStatus = 2;
// A run that failed otherwise: no display, a file it could not read or write.
inline constexpr int kFailureStatus = 1;

// A line for standard error, in the form of every line the program has for its user.
inline std::string MessageLine(std::string_view message) {
  return "narrowfont: " + std::string(message) + "\n";
}

}  // namespace narrowfont
