#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace narrowfont {

// Puts `bytes` at `path` whole or not at all: they go to a new file beside it, which is renamed
// over `path` only once everything is written and synced. A symbolic link is followed, so the
// file it points to is replaced. A directory or any other file that is not a regular one is
// never replaced. Returns the reason when it fails; nothing is left behind then, and a file that
// was at `path` stays as it was.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace narrowfont
