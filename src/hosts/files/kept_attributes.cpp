#include "hosts/files/kept_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace narrowfont {
namespace {

// A list or a value of the attributes, read in one go; empty on failure, with errno set.
template <typename Read>
std::vector<char> ReadWhole(Read read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> bytes(static_cast<std::size_t>(size));
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return {};  // ERANGE: it grew meanwhile
  }
}

bool KeepExtendedAttributes(int original, int replacement) {
  errno = 0;
  const std::vector<char> names =
      ReadWhole([&](char* list, std::size_t size) { return flistxattr(original, list, size); });
  if (names.empty()) return errno == 0 || errno == ENOTSUP;  // none, or none on this filesystem
  for (std::size_t at = 0; at < names.size();) {
    const char* name = &names[at];
    at += std::string_view(name).size() + 1;
    errno = 0;
    const std::vector<char> value = ReadWhole(
        [&](char* bytes, std::size_t size) { return fgetxattr(original, name, bytes, size); });
    if (value.empty() && errno != 0) return false;
    if (fsetxattr(replacement, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

bool KeepAttributes(int original, const struct stat& status, int replacement) {
  struct stat given {};
  // The owner first: changing it may clear the set-user-ID and set-group-ID bits.
  if (fchown(replacement, status.st_uid, status.st_gid) != 0 &&
      (fstat(replacement, &given) != 0 || given.st_uid != status.st_uid ||
       given.st_gid != status.st_gid)) {
    return false;
  }
  if (fchmod(replacement, status.st_mode & 07777) != 0) return false;
  return KeepExtendedAttributes(original, replacement);
}

}  // namespace narrowfont
