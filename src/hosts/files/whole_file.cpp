#include "hosts/files/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "hosts/files/kept_attributes.h"
#include "hosts/files/standard_streams.h"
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

// What another writer's work at the same name looks like from here: the file it was about is
// gone or another. The whole write is then tried afresh.
constexpr int kChangedMeanwhile = EAGAIN;

Outcome ChangedMeanwhile() { return Failure(kChangedMeanwhile, "changed meanwhile"); }

// The new bytes into the very file at `name`, the one way to keep all its hard links and an
// owner the user may not give. What goes beyond the old end is written first: should that fail
// (a full disk, a size limit), the file is cut back and holds what it held. This takes the room
// without posix_fallocate, whose fallback on filesystems without fallocate (ext2, FUSE, NFSv3)
// reads the file, which one may write and not read.
Outcome WriteInPlace(int directory, const std::string& name, const struct stat& expected,
                     std::string_view bytes) {
  Descriptor file(openat(directory, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ELOOP) return LinkRefusal();
    return errno == ENOENT ? ChangedMeanwhile() : Failure(errno);
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return Failure(errno);
  if (const auto refusal = Unwritable(status)) return refusal;
  if (!SameFile(status, expected)) return ChangedMeanwhile();
  // Another writer of this program in the same file waits for this one to be done, so that
  // the file ends as one of them wrote it, not as a mix of both.
  while (flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  const off_t size = static_cast<off_t>(bytes.size());
  const off_t old_size = status.st_size;
  if (size > old_size) {
    const std::string_view tail = bytes.substr(static_cast<std::size_t>(old_size));
    if (const int error_number = WriteAll(file.get(), tail, old_size)) {
      if (ftruncate(file.get(), old_size) != 0) {
        // Nothing more can be done for it; the error that started it is the one to tell.
      }
      return Failure(error_number);
    }
  }
  const std::string_view head = bytes.substr(0, static_cast<std::size_t>(std::min(size, old_size)));
  if (const int error_number = WriteAll(file.get(), head, 0)) return Failure(error_number);
  if (ftruncate(file.get(), size) != 0 || fsync(file.get()) != 0) return Failure(errno);
  if (const int error_number = file.Close()) return Failure(error_number);
  return std::nullopt;
}

// The kernel's protected_regular rule, whatever the kernel is set to: in a sticky directory that
// anyone may write to (/tmp), a file that neither the user nor the directory's owner owns may
// have been planted there by someone else for this program to fill, or to give its bytes to.
bool PlantedByAnother(const struct stat& directory, const struct stat& file) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && file.st_uid != geteuid() && file.st_uid != directory.st_uid;
}

// No new file can be made in the directory (the user may not write to it), but the file may
// still be written where it is, as a user who may write a file but not its directory expects.
bool MayNotCreateThere(int error_number) { return error_number == EACCES || error_number == EPERM; }

// A complete new file given `name`; with kReplace it takes on what the one it replaces has
// (`original`, open for reading), or, where it cannot, that one is written in place instead.
Outcome WriteNewFile(int directory, const std::string& name, std::string_view bytes,
                     ExistingFile existing, Temporary kind, const struct stat* original = nullptr,
                     int original_descriptor = -1) {
  TemporaryFile file(directory);
  if (const int error_number = file.Create(kind)) {
    if (original != nullptr && MayNotCreateThere(error_number)) {
      return WriteInPlace(directory, name, *original, bytes);
    }
    return Failure(error_number);
  }
  if (const int error_number = WriteAll(file.descriptor(), bytes)) return Failure(error_number);
  if (original != nullptr && !KeepAttributes(original_descriptor, *original, file.descriptor())) {
    return WriteInPlace(directory, name, *original, bytes);
  }
  if (const int error_number = file.Place(name, existing)) return Failure(error_number);
  return std::nullopt;
}

Outcome Replace(int directory, const std::string& name, const struct stat& status,
                std::string_view bytes, Temporary kind) {
  struct stat directory_status {};
  if (fstat(directory, &directory_status) != 0) return Failure(errno);
  if (PlantedByAnother(directory_status, status)) {
    return Failure(EACCES,
                   "another user's file in a shared directory (sticky and writable by all), "
                   "which is never replaced");
  }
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

// One try at the write, from a look at what has the name.
Outcome WriteOnce(int directory, const std::string& name, std::string_view bytes,
                  ExistingFile existing, Temporary temporary) {
  struct stat status {};
  if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Failure(errno);
    return WriteNewFile(directory, name, bytes, ExistingFile::kKeep, temporary);
  }
  if (const auto refusal = Unwritable(status)) return refusal;
  if (existing == ExistingFile::kKeep) return Failure(EEXIST);
  return Replace(directory, name, status, bytes, temporary);
}

// How often a replacement starts afresh when other writers keep changing the file meanwhile.
constexpr int kReplaceTries = 16;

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
  // Writers replacing the same name side by side: each one's file is whole, and the last one
  // named stands. One that finds the name taken after it was free, or the file changed under
  // it, looks again.
  for (int attempt = 0;; ++attempt) {
    Outcome outcome = WriteOnce(directory.get(), name, bytes, existing, temporary);
    const bool raced =
        existing == ExistingFile::kReplace && outcome &&
        (outcome->error_number == EEXIST || outcome->error_number == kChangedMeanwhile);
    if (!raced) return outcome;
    if (attempt + 1 == kReplaceTries) {
      return Failure(kChangedMeanwhile,
                     "other programs kept writing it at the same time, and the last one's file "
                     "stands");
    }
  }
}

}  // namespace narrowfont
