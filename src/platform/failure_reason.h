#pragma once

#include <exception>

namespace narrowfont {

// What went wrong, in the user's words: an allocation that failed is "out of memory", not the
// library's name for the exception. Allocates nothing, so it serves where memory has run out.
const char* FailureReason(const std::exception& error);

}  // namespace narrowfont
