#pragma once

#include <dlfcn.h>

namespace narrowfont {

// SDL's own definition of a function this test program stands in for: its definition comes
// before the library's, and passes the call on to this one.
template <typename Function>
Function RealSdl(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace narrowfont
