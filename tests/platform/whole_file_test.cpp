/*
 * Runs WriteWholeFile against real files and checks both its result and what the directory holds
 * afterwards. The tests on named files run once for each kind of temporary, in a fresh directory
 * per test, and compare listings taken before and after a write so that leftovers and stray
 * changes show. The last two tests write to standard output, swapped for a file or a terminal and
 * put back before anything is asserted. Umask, size limit, signal handling and standard output
 * belong to the whole process, so each is restored after use.
 */
#include "hosts/files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

// These 21 bytes must stay longer than the 8-byte limit in
// ASizeLimitIsAFailedWriteThatLeavesNothing and shorter than the 64-byte buffer in
// TakesTheBytesWhenItIsAFile, with no NUL among them.
constexpr std::string_view kBytes = "the new file's bytes\n";

// A file that cannot be opened reads as empty.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Follows a link and cuts an existing file short. The stream is a temporary, so the bytes are
// written out and the file closed when the statement ends.
void Plant(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// lstat describes a link itself, not its target. If it fails, the result stays all zeros.
struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// What a directory holds, name by name: a file's bytes or a link's target.
std::map<std::string, std::string> Listing(const fs::path& directory) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // Links are not followed, and a pipe must not be opened: with no writer, reading it would
    // block. The map sorts by name, so two listings compare equal whatever order the directory
    // gives.
    const auto status = entry.symlink_status();
    listing[entry.path().filename()] = fs::is_symlink(status)
                                           ? "-> " + fs::read_symlink(entry).string()
                                       : fs::is_regular_file(status) ? Contents(entry.path())
                                                                     : "neither file nor link";
  }
  return listing;
}

// Both ways to a complete file: through an unnamed temporary, and the named one that
// filesystems without unnamed files get.
class WholeFile : public ::testing::TestWithParam<Temporary> {
 protected:
  void SetUp() override {
    // A fixed umask makes the expected mode the same for every user: 0666 without 022 is 0644.
    saved_umask_ = umask(022);
    std::string pattern = (fs::temp_directory_path() / "narrowfont-whole-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    umask(saved_umask_);
    // With an error code, a failed clean-up does not throw out of TearDown.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  // An empty result means the file was written; tests check for a failure before they read its
  // fields.
  std::optional<FileWriteFailure> Write(const fs::path& path, ExistingFile existing) {
    return WriteWholeFile(path.string(), kBytes, existing, GetParam());
  }

  fs::path directory_;
  mode_t saved_umask_ = 0;
};

TEST_P(WholeFile, ANewFileHasTheBytesTheUmasksModeAndNothingBeside) {
  // Up to the longest name a directory takes: the temporary must not need a longer one.
  for (const std::size_t length : {1, 200, 255}) {
    const fs::path path = directory_ / std::string(length, 'n');
    const auto failure = Write(path, ExistingFile::kKeep);
    ASSERT_FALSE(failure) << length << ": " << failure->reason;
    EXPECT_EQ(Contents(path), kBytes);
    EXPECT_EQ(StatusOf(path).st_mode & 07777, 0644U);
    // Removed each time, so that anything still listed after the loop was left beside the file by
    // a write.
    fs::remove(path);
  }
  EXPECT_TRUE(Listing(directory_).empty()) << Listing(directory_).begin()->first;
}

// Whatever has the name stays as it was, and nothing else appears.
struct Taken {
  const char* name;
  // Occupies name; outside is a separate directory for link targets, where a write through the
  // link would show.
  void (*plant)(const fs::path& name, const fs::path& outside);
  ExistingFile existing;
  int error_number;
};

const Taken kTakenNames[] = {
    {"FileKept", [](const fs::path& name, const fs::path&) { Plant(name, "kept"); },
     ExistingFile::kKeep, EEXIST},
    {"LinkToAFileKept",
     [](const fs::path& name, const fs::path& outside) {
       Plant(outside / "victim", "a system file");
       fs::create_symlink(outside / "victim", name);
     },
     ExistingFile::kKeep, ELOOP},
    {"LinkToAFileReplaced",
     [](const fs::path& name, const fs::path& outside) {
       Plant(outside / "victim", "a system file");
       fs::create_symlink(outside / "victim", name);
     },
     ExistingFile::kReplace, ELOOP},
    {"LinkToNothingReplaced",
     [](const fs::path& name, const fs::path& outside) {
       // The target does not exist, so outside starts empty and must still be empty after the
       // write.
       fs::create_symlink(outside / "would-be-created", name);
     },
     ExistingFile::kReplace, ELOOP},
    {"LinkToAFolderReplaced",
     [](const fs::path& name, const fs::path& outside) {
       fs::create_directory_symlink(outside, name);
     },
     ExistingFile::kReplace, ELOOP},
    {"DirectoryReplaced", [](const fs::path& name, const fs::path&) { fs::create_directory(name); },
     ExistingFile::kReplace, EISDIR},
    {"PipeReplaced", [](const fs::path& name, const fs::path&) { mkfifo(name.c_str(), 0600); },
     ExistingFile::kReplace, EINVAL},
};

TEST_P(WholeFile, LeavesWhatHasTheNameAsItWas) {
  for (const Taken& taken : kTakenNames) {
    SCOPED_TRACE(taken.name);
    const fs::path inside = directory_ / taken.name;
    const fs::path outside = directory_ / (std::string(taken.name) + "-outside");
    fs::create_directories(inside);
    fs::create_directories(outside);
    taken.plant(inside / "name", outside);
    const auto inside_before = Listing(inside);
    const auto outside_before = Listing(outside);

    const auto failure = Write(inside / "name", taken.existing);
    ASSERT_TRUE(failure) << "written";
    EXPECT_EQ(failure->error_number, taken.error_number) << failure->reason;
    EXPECT_EQ(Listing(inside), inside_before);
    EXPECT_EQ(Listing(outside), outside_before) << "written through the link";
  }
}

TEST_P(WholeFile, ReplacingKeepsModeOwnerGroupAttributesAndHardLinks) {
  const fs::path path = directory_ / "font.bdf";
  const fs::path other_name = directory_ / "another name";
  struct Case {
    const char* name;
    bool hard_link;
  };
  // The second pass gives the file another name. A new file renamed over path would leave that
  // name with the old bytes and lower the link count, so this case needs the bytes written into
  // the existing file.
  for (const Case& c : {Case{"one name", false}, Case{"hard-linked", true}}) {
    SCOPED_TRACE(c.name);
    // Longer than kBytes, so a file written over but not cut would still show its old tail.
    Plant(path, "an older file, longer than the new one, to be cut off at its end\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Someone else's file, as root replaces it (as anyone else, one's own).
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
    }
    // Not every filesystem takes user attributes; where this fails, the attribute check is
    // skipped.
    const bool attributes = setxattr(path.c_str(), "user.origin", "kept", 4, 0) == 0;
    if (c.hard_link) fs::create_hard_link(path, other_name);
    // Taken after the mode, owner and link are set up, so the same comparisons hold with and
    // without root.
    const struct stat before = StatusOf(path);

    const auto failure = Write(path, ExistingFile::kReplace);
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(Contents(path), kBytes);
    const struct stat after = StatusOf(path);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (c.hard_link) {
      EXPECT_EQ(Contents(other_name), kBytes);
    }
    if (attributes) {
      char value[16] = {};
      EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
    }
    // Does nothing in the first pass, where the name does not exist.
    fs::remove(other_name);
  }
  EXPECT_EQ(Listing(directory_).size(), 1U) << "a temporary was left";
}

// A named temporary that a killed writer left is cleared by the next write; one in use is not.
TEST_P(WholeFile, RemovesTemporariesLeftByAKilledWriter) {
  const fs::path left = directory_ / ".narrowfont-AbCd1234.tmp";
  const fs::path in_use = directory_ / ".narrowfont-InUse123.tmp";
  // Shares the prefix but not the rest of a temporary's name, so it must survive both writes.
  const fs::path alike = directory_ / ".narrowfont-settings";
  Plant(left, "half a file");
  Plant(in_use, "a writer at work");
  Plant(alike, "not ours to remove");
  const int held = open(in_use.c_str(), O_RDONLY | O_CLOEXEC);
  // The lock marks the file as in use. flock locks belong to the open file, not the process, so a
  // second open within this same process still finds it taken; closing held releases it.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_FALSE(Write(directory_ / "picture.png", ExistingFile::kKeep));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(in_use));
  EXPECT_TRUE(fs::exists(alike));
  close(held);
  ASSERT_FALSE(Write(directory_ / "picture.png", ExistingFile::kReplace));
  EXPECT_FALSE(fs::exists(in_use));
  // The picture and .narrowfont-settings.
  EXPECT_EQ(Listing(directory_).size(), 2U) << "a temporary was left";
}

// A size limit (ulimit -f) makes the write fail like a full disk, leaving nothing new behind and
// an existing file as it was, however it is replaced.
TEST_P(WholeFile, ASizeLimitIsAFailedWriteThatLeavesNothing) {
  const fs::path hard_linked = directory_ / "hard-linked";
  Plant(hard_linked, "old");
  // The second name makes the replacement face the hard-linked case, where the old bytes are the
  // easiest to lose.
  fs::create_hard_link(hard_linked, directory_ / "its other name");
  const auto before = Listing(directory_);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. Eight bytes are
  // room for part of kBytes, so a write can fail halfway.
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto created = Write(directory_ / "new", ExistingFile::kKeep);
  const auto replaced = Write(hard_linked, ExistingFile::kReplace);
  // Lifted before the checks, since the limit would also hit a file that receives the test's own
  // output.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  for (const auto& failure : {created, replaced}) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error_number, EFBIG) << failure->reason;
  }
  EXPECT_EQ(Listing(directory_), before);
}

TEST_P(WholeFile, AMissingDirectoryIsNamedAsTheReason) {
  const auto failure = Write(directory_ / "no" / "such.png", ExistingFile::kKeep);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error_number, ENOENT);
  // The system's text for ENOENT alone, without the path.
  EXPECT_EQ(failure->reason, "No such file or directory");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, WholeFile,
                         ::testing::Values(Temporary::kUnnamed, Temporary::kNamed),
                         [](const auto& info) {
                           return info.param == Temporary::kUnnamed ? "Unnamed" : "Named";
                         });

// "-" is standard output: bytes for a pipe or a file, a refusal for a terminal.
class StandardOutput : public ::testing::Test {
 protected:
  void TearDown() override { Restore(); }
  // Takes over descriptor and closes it once standard output refers to the same open file.
  void Redirect(int descriptor) {
    // Text still buffered belongs to the real output and would otherwise end up in the new one.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(descriptor, STDOUT_FILENO);
    close(descriptor);
  }
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    // Resetting saved_ makes a second call do nothing, so TearDown can call this after a test
    // already has.
    close(std::exchange(saved_, -1));
  }
  int saved_ = -1;
};

TEST_F(StandardOutput, TakesTheBytesWhenItIsAFile) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Redirect closes what it is given, so it gets a duplicate and file stays usable.
  Redirect(dup(fileno(file)));
  const auto failure = WriteWholeFile("-", kBytes, ExistingFile::kKeep);
  Restore();
  ASSERT_FALSE(failure) << failure->reason;
  // The duplicate shares its position with file, which now stands after the written bytes.
  std::rewind(file);
  char read_back[64] = {};
  EXPECT_EQ(std::fread(read_back, 1, sizeof read_back, file), kBytes.size());
  EXPECT_EQ(std::string_view(read_back), kBytes);
  std::fclose(file);
}

TEST_F(StandardOutput, RefusesATerminal) {
  int controller = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  Redirect(terminal);
  const auto failure = WriteWholeFile("-", kBytes, ExistingFile::kReplace);
  Restore();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error_number, ENOTTY);
  EXPECT_NE(failure->reason.find("terminal"), std::string::npos);
  char byte = 0;
  // With nothing to read, the call then returns -1 instead of waiting.
  fcntl(controller, F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(controller, &byte, 1), -1) << "bytes reached the terminal";
  close(controller);
}

}  // namespace
}  // namespace narrowfont
