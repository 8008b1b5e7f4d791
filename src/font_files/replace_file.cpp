/*
 * Resolves the path to the file that really has to change, writes the bytes to a temporary file in
 * that file's own directory, and moves it into place with rename. Sharing the directory matters
 * because rename cannot cross filesystems. The helpers report failure through errno or a reason
 * string, and ReplaceFile turns either into the text it returns.
 */
#include "font_files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace narrowfont {
namespace {

std::string Reason(int error_number) { return std::strerror(error_number); }

// The file a path names: through a symbolic link, the link's target.
std::optional<std::string> Destination(const std::string& path, std::string& reason) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    // Nothing there yet is no error: the rename will create the name.
    if (errno == ENOENT) return path;
    reason = Reason(errno);
    return std::nullopt;
  }
  // lstat sees the link itself. Renaming over it would replace the link and leave its target
  // unchanged, so the resolved path becomes the destination.
  if (S_ISLNK(status.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
      reason = "a symbolic link that leads nowhere (" + Reason(errno) + ")";
      return std::nullopt;
    }
    if (stat(resolved, &status) != 0) {
      reason = Reason(errno);
      return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
      reason = S_ISDIR(status.st_mode) ? Reason(EISDIR) : "not a regular file";
      return std::nullopt;
    }
    return std::string(resolved);
  }
  if (S_ISDIR(status.st_mode)) {
    reason = Reason(EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    // Renaming over a device or a pipe would replace it with a plain file.
    reason = "not a regular file";
    return std::nullopt;
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int descriptor, std::string_view bytes) {
  // write may take only part of the bytes, so each round drops what was taken and offers the rest.
  // An interrupted call is repeated.
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The permissions a newly created file gets, as for any program that honours the umask.
mode_t NewFileMode() {
  // The mask can only be read by setting it, hence the second call to put it back. A mask of 022
  // gives 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return "an empty file name";
  std::string reason;
  const std::optional<std::string> destination = Destination(path, reason);
  if (!destination) return reason;

  // "dir/a.txt" gives "dir/.a.txt.XXXXXX". mkostemp overwrites the X's in place, so it needs a
  // writable, null-terminated buffer.
  std::string name = DirectoryOf(*destination) + "/." + NameOf(*destination) + ".XXXXXX";
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return Reason(errno);

  // mkostemp creates the file with mode 0600, hence the fchmod. The sync must come before the
  // rename, or a crash could leave the final name on incomplete data.
  const bool written = WriteAll(descriptor, bytes) && fchmod(descriptor, NewFileMode()) == 0 &&
                       fsync(descriptor) == 0;
  // Saved now because close may overwrite errno.
  const int write_error = errno;
  const bool closed = close(descriptor) == 0;
  const int close_error = errno;
  if (!written || !closed) {
    unlink(temporary.data());
    return Reason(!written ? write_error : close_error);
  }
  if (rename(temporary.data(), destination->c_str()) != 0) {
    const int rename_error = errno;
    unlink(temporary.data());
    return Reason(rename_error);
  }
  return std::nullopt;
}

}  // namespace narrowfont
