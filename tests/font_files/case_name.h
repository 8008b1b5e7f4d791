#pragma once

#include <cctype>
#include <string>

namespace narrowfont::testing {

// A font file's name as GoogleTest takes it in a test's name: letters and digits only.
inline std::string CaseName(std::string file) {
  for (char& c : file) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return file;
}

}  // namespace narrowfont::testing
