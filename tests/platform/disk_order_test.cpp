// The order in which a whole file reaches the disk: no name is given to a file, and no file
// written in place is let go, while any of its bytes or attributes are still only in memory; a
// crash would otherwise leave the final name on an empty or partial file. This suite stands
// between the program's file code and the C library (its own definitions of the calls, which the
// linker takes over the library's) and writes down, for every file opened for writing, what was
// changed since it was last flushed.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/files/whole_file.h"
#include "support/scratch_folder.h"

namespace narrowfont {
namespace {

// What is known of each descriptor opened for writing while the log is kept.
struct FileState {
  bool unflushed_data = false;
  bool unflushed_attributes = false;
  bool written = false;
};

struct DiskLog {
  bool keeping = false;
  std::map<int, FileState> files;
  std::map<std::string, int> names;  // names in the directory, to the descriptor that has them
  std::vector<std::string> faults;
  int placed = 0;  // final names given
  int let_go = 0;  // written files closed
};

DiskLog& Log() {
  static DiskLog log;
  return log;
}
std::recursive_mutex& LogLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The library's own function of that name.
template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsTemporaryName(std::string_view name) { return name.starts_with(".narrowfont-"); }

void Changed(int descriptor, bool attributes) {
  std::lock_guard guard(LogLock());
  auto& log = Log();
  const auto file = log.files.find(descriptor);
  if (!log.keeping || file == log.files.end()) return;
  (attributes ? file->second.unflushed_attributes : file->second.unflushed_data) = true;
  file->second.written = true;
}

void Flushed(int descriptor, bool attributes_too) {
  std::lock_guard guard(LogLock());
  const auto file = Log().files.find(descriptor);
  if (file == Log().files.end()) return;
  file->second.unflushed_data = false;
  if (attributes_too) file->second.unflushed_attributes = false;
}

// `descriptor`'s file gets `name`; a fault if that is the final name and it is not all on disk.
void Named(int descriptor, const char* name) {
  std::lock_guard guard(LogLock());
  auto& log = Log();
  if (!log.keeping) return;
  log.names[name] = descriptor;
  if (IsTemporaryName(name)) return;
  ++log.placed;
  const auto file = log.files.find(descriptor);
  if (file == log.files.end()) {
    log.faults.push_back(std::string("the name ") + name + " went to a file never opened here");
  } else if (file->second.unflushed_data || file->second.unflushed_attributes) {
    log.faults.push_back(std::string("the name ") + name + " was given before the file's " +
                         (file->second.unflushed_data ? "bytes" : "attributes") +
                         " were flushed to the disk");
  }
}

int DescriptorNamed(const char* name) {
  std::lock_guard guard(LogLock());
  const auto found = Log().names.find(name);
  return found == Log().names.end() ? -1 : found->second;
}

}  // namespace
}  // namespace narrowfont

using narrowfont::Changed;
using narrowfont::Flushed;
using narrowfont::Real;

extern "C" {

int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  const int descriptor = real(directory, path, flags, mode);
  std::lock_guard guard(narrowfont::LogLock());
  auto& log = narrowfont::Log();
  if (log.keeping && descriptor >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
    log.files[descriptor] = {};
    if ((flags & O_TMPFILE) != O_TMPFILE) log.names[path] = descriptor;
  }
  return descriptor;
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  Changed(descriptor, false);
  return real(descriptor, bytes, count);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Changed(descriptor, false);
  return real(descriptor, bytes, count, offset);
}

int ftruncate(int descriptor, off_t length) {
  static const auto real = Real<int (*)(int, off_t)>("ftruncate");
  Changed(descriptor, false);
  return real(descriptor, length);
}

int posix_fallocate(int descriptor, off_t offset, off_t length) {
  static const auto real = Real<int (*)(int, off_t, off_t)>("posix_fallocate");
  Changed(descriptor, false);
  return real(descriptor, offset, length);
}

int fchmod(int descriptor, mode_t mode) {
  static const auto real = Real<int (*)(int, mode_t)>("fchmod");
  Changed(descriptor, true);
  return real(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
  Changed(descriptor, true);
  return real(descriptor, owner, group);
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  static const auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  Changed(descriptor, true);
  return real(descriptor, name, value, size, flags);
}

int fsync(int descriptor) {
  static const auto real = Real<int (*)(int)>("fsync");
  const int result = real(descriptor);
  if (result == 0) Flushed(descriptor, true);
  return result;
}

int fdatasync(int descriptor) {
  static const auto real = Real<int (*)(int)>("fdatasync");
  const int result = real(descriptor);
  if (result == 0) Flushed(descriptor, false);
  return result;
}

int linkat(int old_directory, const char* old_path, int new_directory, const char* new_path,
           int flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int result = real(old_directory, old_path, new_directory, new_path, flags);
  if (result != 0) return result;
  const std::string_view own = "/proc/self/fd/";
  int descriptor = -1;
  if ((flags & AT_EMPTY_PATH) != 0 && *old_path == '\0') {
    descriptor = old_directory;
  } else if (std::string_view(old_path).starts_with(own)) {
    descriptor = std::stoi(old_path + own.size());
  } else {
    descriptor = narrowfont::DescriptorNamed(old_path);
  }
  narrowfont::Named(descriptor, new_path);
  return result;
}

int renameat(int old_directory, const char* old_path, int new_directory, const char* new_path) {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const int result = real(old_directory, old_path, new_directory, new_path);
  if (result == 0) narrowfont::Named(narrowfont::DescriptorNamed(old_path), new_path);
  return result;
}

int renameat2(int old_directory, const char* old_path, int new_directory, const char* new_path,
              unsigned int flags) {
  static const auto real =
      Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const int result = real(old_directory, old_path, new_directory, new_path, flags);
  if (result == 0) narrowfont::Named(narrowfont::DescriptorNamed(old_path), new_path);
  return result;
}

int close(int descriptor) {
  static const auto real = Real<int (*)(int)>("close");
  {
    std::lock_guard guard(narrowfont::LogLock());
    auto& log = narrowfont::Log();
    const auto file = log.files.find(descriptor);
    if (file != log.files.end()) {
      const bool placed_before = log.placed > 0;
      if (file->second.written) ++log.let_go;
      // A temporary closed after its name was given is already on disk; one written in place is
      // done once closed.
      if (!placed_before && (file->second.unflushed_data || file->second.unflushed_attributes)) {
        log.faults.push_back("a file written in place was closed before it was flushed");
      }
      log.files.erase(file);
    }
  }
  return real(descriptor);
}

}  // extern "C"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBytes = "the new bytes, all of them\n";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct OrderCase {
  const char* name;
  Temporary temporary;
  bool existing;   // a file has the name already, which is replaced
  bool hard_link;  // and has a second name, so it is written in place
};
void PrintTo(const OrderCase& value, std::ostream* out) { *out << value.name; }

class DiskOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DiskOrder, EveryFileIsOnTheDiskBeforeItHasItsNameOrIsLetGo) {
  const OrderCase& c = GetParam();
  testing::ScratchFolder folder("disk-order");
  const fs::path path = folder.path() / "narrowfont_0001.png";
  if (c.existing) {
    std::ofstream(path, std::ios::binary) << "what was there before";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  if (c.hard_link) fs::create_hard_link(path, folder.path() / "second name");

  {
    std::lock_guard guard(LogLock());
    Log() = {};
    Log().keeping = true;
  }
  const auto failure =
      WriteWholeFile(path.string(), kBytes,
                     c.existing ? ExistingFile::kReplace : ExistingFile::kKeep, c.temporary);
  DiskLog log;
  {
    std::lock_guard guard(LogLock());
    Log().keeping = false;
    log = Log();
  }
  ASSERT_FALSE(failure) << failure->reason;
  EXPECT_EQ(Contents(path), kBytes);
  EXPECT_EQ(log.faults, std::vector<std::string>{});
  // The checks saw the write: a name given, or a file written in place and closed.
  EXPECT_GE(log.placed + (c.hard_link ? log.let_go : 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, DiskOrder,
    ::testing::Values(OrderCase{"NewThroughUnnamed", Temporary::kUnnamed, false, false},
                      OrderCase{"NewThroughNamed", Temporary::kNamed, false, false},
                      OrderCase{"ReplacedThroughUnnamed", Temporary::kUnnamed, true, false},
                      OrderCase{"ReplacedThroughNamed", Temporary::kNamed, true, false},
                      OrderCase{"ReplacedInPlace", Temporary::kUnnamed, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont
