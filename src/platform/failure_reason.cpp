/*
 * Recognises a failed allocation by its dynamic type; otherwise the returned text belongs to the
 * exception.
 */
#include "platform/failure_reason.h"

#include <new>

namespace narrowfont {

const char* FailureReason(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "out of memory";
  return error.what();
}

}  // namespace narrowfont
