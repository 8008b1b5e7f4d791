#include "hosts/files/kept_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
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

// The names in a list as flistxattr gives it, each ended by a zero byte.
std::vector<std::string_view> NamesIn(const std::vector<char>& list) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < list.size();) {
    names.emplace_back(&list[at]);
    at += names.back().size() + 1;
  }
  return names;
}

// What the replacement got on its own and the original lacks goes: above all the access ACL a
// new file takes from its directory's default ACL, which would give others what the old file
// never gave them.
bool DropOwnAttributes(const std::vector<char>& original_list, int replacement) {
  errno = 0;
  const std::vector<char> own =
      ReadWhole([&](char* list, std::size_t size) { return flistxattr(replacement, list, size); });
  if (own.empty()) return errno == 0 || errno == ENOTSUP;
  const std::vector<std::string_view> kept = NamesIn(original_list);
  for (const std::string_view name : NamesIn(own)) {
    if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
    if (fremovexattr(replacement, std::string(name).c_str()) != 0 && errno != ENODATA) {
      return false;
    }
  }
  return true;
}

bool KeepExtendedAttributes(int original, int replacement) {
  errno = 0;
  const std::vector<char> names =
      ReadWhole([&](char* list, std::size_t size) { return flistxattr(original, list, size); });
  // None, or none on this filesystem.
  if (names.empty() && errno != 0 && errno != ENOTSUP) return false;
  if (!DropOwnAttributes(names, replacement)) return false;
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
  // The mode after the attributes: setting or dropping an ACL changes the mode's group bits.
  if (!KeepExtendedAttributes(original, replacement)) return false;
  return fchmod(replacement, status.st_mode & 07777) == 0;
}

}  // namespace narrowfont
