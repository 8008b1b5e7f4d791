#include "hosts/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "demo/standard_streams.h"
#include "hosts/files/kept_attributes.h"
#include "hosts/files/temporary_file.h"

namespace narrowfont {
namespace {

using Outcome = std::optional<FileWriteFailure>;

Outcome Failure(int error_number) {
  return FileWriteFailure{error_number, std::strerror(error_number)};
}

Outcome Failure(int error_number, std::string reason) {
  return FileWriteFailure{error_number, std::move(reason)};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return number_; }
  // The descriptor for good: its close counts, as a full disk may show only then.
  int Close() { return close(std::exchange(number_, -1)) == 0 ? 0 : errno; }

 private:
  int number_;
};

// 0, or errno's number. A regular file or a pipe never writes nothing without an error, but a
// device might; that is no success either.
int WriteAll(int descriptor, std::string_view bytes, off_t offset = -1) {
  while (!bytes.empty()) {
    const ssize_t written = offset < 0 ? write(descriptor, bytes.data(), bytes.size())
                                       : pwrite(descriptor, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (offset >= 0) offset += written;
  }
  return 0;
}

Outcome WriteStandardOutput(std::string_view bytes) {
  // Its number holds the /dev/null put there at start, which would swallow the file.
  if (StandardOutputWasClosed()) return Failure(EBADF, "it was closed when the program started");
  if (isatty(STDOUT_FILENO) != 0)
    return Failure(ENOTTY, "it is a terminal; send it to a file or a pipe");
  if (const int error_number = WriteAll(STDOUT_FILENO, bytes)) return Failure(error_number);
  return std::nullopt;
}

Outcome LinkRefusal() { return Failure(ELOOP, "a symbolic link, which is never written through"); }

// Why what is at a name can never be written or replaced; nothing for a regular file.
Outcome Unwritable(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return LinkRefusal();
  if (S_ISDIR(status.st_mode)) return Failure(EISDIR);
  // Renaming over a device or a pipe would put a plain file in its place.
  if (!S_ISREG(status.st_mode)) return Failure(EINVAL, "not a regular file");
  return std::nullopt;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The new bytes into the very file at `name`, the one way to keep all its hard links and an
// owner the user may not give. Room for them is taken before anything is changed.
Outcome WriteInPlace(int directory, const std::string& name, const struct stat& expected,
                     std::string_view bytes) {
  Descriptor file(openat(directory, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return errno == ELOOP ? LinkRefusal() : Failure(errno);
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return Failure(errno);
  if (const auto refusal = Unwritable(status)) return refusal;
  if (!SameFile(status, expected)) return Failure(EAGAIN, "replaced by another program meanwhile");
  const off_t size = static_cast<off_t>(bytes.size());
  if (size > status.st_size) {
    if (const int error_number = posix_fallocate(file.get(), 0, size)) return Failure(error_number);
  }
  if (const int error_number = WriteAll(file.get(), bytes, 0)) return Failure(error_number);
  if (ftruncate(file.get(), size) != 0 || fsync(file.get()) != 0) return Failure(errno);
  if (const int error_number = file.Close()) return Failure(error_number);
  return std::nullopt;
}

// A complete new file given `name`; with kReplace it takes on what the one it replaces has
// (`original`, open for reading), or, where it cannot, that one is written in place instead.
Outcome WriteNewFile(int directory, const std::string& name, std::string_view bytes,
                     ExistingFile existing, Temporary kind, const struct stat* original = nullptr,
                     int original_descriptor = -1) {
  TemporaryFile file(directory);
  if (const int error_number = file.Create(kind)) return Failure(error_number);
  if (const int error_number = WriteAll(file.descriptor(), bytes)) return Failure(error_number);
  if (original != nullptr && !KeepAttributes(original_descriptor, *original, file.descriptor())) {
    return WriteInPlace(directory, name, *original, bytes);
  }
  if (const int error_number = file.Place(name, existing)) return Failure(error_number);
  return std::nullopt;
}

Outcome Replace(int directory, const std::string& name, const struct stat& status,
                std::string_view bytes, Temporary kind) {
  // A new file under the name would part it from the file's other names.
  if (status.st_nlink > 1) return WriteInPlace(directory, name, status, bytes);
  Descriptor original(
      openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  // What cannot be read cannot be copied: its attributes stay where they are.
  if (original.get() < 0 || fstat(original.get(), &opened) != 0 || !SameFile(opened, status)) {
    return WriteInPlace(directory, name, status, bytes);
  }
  return WriteNewFile(directory, name, bytes, ExistingFile::kReplace, kind, &status,
                      original.get());
}

}  // namespace

std::optional<FileWriteFailure> WriteWholeFile(const std::string& path, std::string_view bytes,
                                               ExistingFile existing, Temporary temporary) {
  if (path.empty()) return Failure(ENOENT, "an empty file name");
  if (path == "-") return WriteStandardOutput(bytes);
  const std::size_t slash = path.find_last_of('/');
  const std::string directory_path = slash == std::string::npos ? "."
                                     : slash == 0               ? "/"
                                                                : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Failure(EISDIR);

  // Every step from here works on this directory, whatever happens to its path meanwhile.
  Descriptor directory(open(directory_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return Failure(errno);
  struct stat status {};
  // A directory removed while it is the working one is still open, but takes no files.
  if (fstat(directory.get(), &status) == 0 && status.st_nlink == 0) return Failure(ENOENT);
  if (fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Failure(errno);
    return WriteNewFile(directory.get(), name, bytes, ExistingFile::kKeep, temporary);
  }
  if (const auto refusal = Unwritable(status)) return refusal;
  if (existing == ExistingFile::kKeep) return Failure(EEXIST);
  return Replace(directory.get(), name, status, bytes, temporary);
}

}  // namespace narrowfont
