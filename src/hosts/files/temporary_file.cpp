#include "hosts/files/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace narrowfont {
namespace {

constexpr std::string_view kPrefix = ".narrowfont-";
constexpr std::string_view kSuffix = ".tmp";
constexpr int kRandomLetters = 8;
constexpr int kNameTries = 100;

// Short enough for any directory, however long the final name: a temporary named after the file
// it becomes would not fit beside a name of NAME_MAX bytes.
std::string RandomName() {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  unsigned char random[kRandomLetters] = {};
  // Only uniqueness matters here (O_EXCL guards the rest): without the kernel's random bytes
  // the process number and a count still make names that differ.
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761U + ++counter * 40503U;
    for (int i = 0; i < kRandomLetters; ++i)
      random[i] = static_cast<unsigned char>(seed >> (i * 4));
  }
  std::string name(kPrefix);
  for (const unsigned char byte : random) name += kLetters[byte % kLetters.size()];
  name += kSuffix;
  return name;
}

bool IsTemporaryName(std::string_view name) {
  return name.size() == kPrefix.size() + kRandomLetters + kSuffix.size() &&
         name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

// Filesystems without unnamed files say so in one of these ways, depending on the kernel.
bool LacksUnnamedFiles(int error_number) {
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (!name_.empty()) unlinkat(directory_, name_.c_str(), 0);
  if (descriptor_ >= 0) close(descriptor_);
}

int TemporaryFile::Create(Temporary kind) {
  // Whatever the kind, a replacement takes a name for a moment, which a kill can leave.
  RemoveLeftTemporaries(directory_);
  if (kind == Temporary::kUnnamed) {
    descriptor_ = openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
      flock(descriptor_, LOCK_EX);
      return 0;
    }
    if (!LacksUnnamedFiles(errno)) return errno;
  }
  return CreateNamed();
}

int TemporaryFile::CreateNamed() {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = RandomName();
    const int descriptor = openat(directory_, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Between the creation and the lock another run may have taken it for a left one and
    // removed it: then it has no name any more, and a fresh one is made.
    struct stat status {};
    if (flock(descriptor, LOCK_EX) != 0 || fstat(descriptor, &status) != 0 ||
        status.st_nlink == 0) {
      close(descriptor);
      continue;
    }
    descriptor_ = descriptor;
    name_ = std::move(name);
    return 0;
  }
  return EEXIST;
}

int TemporaryFile::Place(const std::string& name, ExistingFile existing) {
  if (fsync(descriptor_) != 0) return errno;
  if (name_.empty()) {
    // An unnamed file can be linked where nothing is, but renamed over nothing: to replace a
    // file it first takes a hidden name like a named one.
    if (existing == ExistingFile::kKeep) return LinkUnnamed(name);
    if (const int error_number = NameUnnamed()) return error_number;
  }
  if (existing == ExistingFile::kReplace) {
    if (renameat(directory_, name_.c_str(), directory_, name.c_str()) != 0) return errno;
  } else if (renameat2(directory_, name_.c_str(), directory_, name.c_str(), RENAME_NOREPLACE) !=
             0) {
    // Older filesystems cannot rename without replacing; a hard link never replaces.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (linkat(directory_, name_.c_str(), directory_, name.c_str(), 0) != 0) return errno;
    unlinkat(directory_, name_.c_str(), 0);
  }
  name_.clear();
  return 0;
}

// linkat needs a path for an unnamed file: /proc's name of the descriptor, or, where /proc is
// not mounted (a bare chroot), the descriptor itself, which only a privileged user may link.
int TemporaryFile::LinkUnnamed(const std::string& name) {
  const std::string own = "/proc/self/fd/" + std::to_string(descriptor_);
  if (linkat(AT_FDCWD, own.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (linkat(descriptor_, "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

int TemporaryFile::NameUnnamed() {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = RandomName();
    const int error_number = LinkUnnamed(name);
    if (error_number == EEXIST) continue;
    if (error_number == 0) name_ = std::move(name);
    return error_number;
  }
  return EEXIST;
}

void RemoveLeftTemporaries(int directory) {
  const int readable = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return;  // a directory one may write but not list keeps them
  DIR* listing = fdopendir(readable);
  if (listing == nullptr) {
    close(readable);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const int descriptor =
        openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat held {};
    struct stat named {};
    // Locked: its writer is still at work. Another user's: not ours to judge.
    if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(directory, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named)) {
      unlinkat(directory, entry->d_name, 0);
    }
    close(descriptor);
  }
  closedir(listing);
}

}  // namespace narrowfont
