#pragma once

#include <sys/stat.h>

namespace narrowfont {

// Gives the file `replacement` what the file `original` (as `status` describes it) has, so that
// it can take its place unnoticed: owner and group, mode, and extended attributes, ACLs among
// them. False when the user may not give it one of them, as an owner that is someone else.
bool KeepAttributes(int original, const struct stat& status, int replacement);

}  // namespace narrowfont
