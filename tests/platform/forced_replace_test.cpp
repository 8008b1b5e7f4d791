// --force's replacement where others share the directory or the file: another user's file in a
// sticky world-writable directory is never touched, a file one may write in a directory one may
// not is written in place, and a replacement carries exactly the old file's ACL.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "hosts/files/whole_file.h"
#include "support/scratch_folder.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSomeUser = 12345;
constexpr uid_t kOtherUser = 23456;
constexpr const char* kAccessAcl = "system.posix_acl_access";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Plant(const fs::path& path, const std::string& bytes, uid_t owner, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// The write as `user` would make it, in a child that has become that user: 0 for success, else
// errno's number of the failure.
int WriteAs(uid_t user, const fs::path& path, const std::string& bytes, ExistingFile existing,
            Temporary kind = Temporary::kUnnamed) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(255);
    const auto failure = WriteWholeFile(path.string(), bytes, existing, kind);
    _exit(failure ? failure->error_number : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ForcedReplace : public ::testing::TestWithParam<Temporary> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users' files take root to plant";
    saved_umask_ = umask(022);
    // The other users of the cases must reach the folders inside.
    ASSERT_EQ(chmod(scratch_.c_str(), 0755), 0);
  }
  void TearDown() override { umask(saved_umask_); }

  const testing::ScratchFolder folder_{"forced"};
  const fs::path scratch_ = folder_.path();
  mode_t saved_umask_ = 0;
};

// The kernel's protected_regular rule, whatever the link count and whoever writes.
TEST_P(ForcedReplace, AnotherUsersFileInAStickySharedDirectoryIsNeverTouched) {
  struct Case {
    const char* name;
    uid_t directory_owner;
    mode_t directory_mode;
    uid_t file_owner;
    uid_t writer;
    bool hard_link;
    bool replaced;
  };
  const Case cases[] = {
      {"RootIntoAPlantedFile", 0, 01777, kSomeUser, 0, false, false},
      {"RootIntoAPlantedHardLink", 0, 01777, kSomeUser, 0, true, false},
      {"UserIntoAnotherUsersFile", 0, 01777, kOtherUser, kSomeUser, false, false},
      {"UserIntoAnotherUsersHardLink", 0, 01777, kOtherUser, kSomeUser, true, false},
      {"OwnFile", 0, 01777, kSomeUser, kSomeUser, false, true},
      {"OwnHardLinkedFile", 0, 01777, kSomeUser, kSomeUser, true, true},
      {"TheDirectoryOwnersFile", kOtherUser, 01777, kOtherUser, kSomeUser, false, true},
      {"NotStickyAsBefore", 0, 0777, kSomeUser, 0, false, true},
      {"StickyNotWorldWritableAsBefore", 0, 01755, kSomeUser, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = scratch_ / c.name;
    const fs::path elsewhere = scratch_ / (std::string(c.name) + "-elsewhere");
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directory_mode), 0);
    const fs::path target = shared / "font.bdf";
    Plant(target, "planted\n", c.file_owner, 0666);
    if (c.hard_link) fs::create_hard_link(target, elsewhere);
    const struct stat before = StatusOf(target);

    const int error_number =
        WriteAs(c.writer, target, "new bytes\n", ExistingFile::kReplace, GetParam());
    if (c.replaced) {
      EXPECT_EQ(error_number, 0) << std::strerror(error_number);
      EXPECT_EQ(Contents(target), "new bytes\n");
    } else {
      EXPECT_EQ(error_number, EACCES) << std::strerror(error_number);
      EXPECT_EQ(Contents(target), "planted\n");
      const struct stat after = StatusOf(target);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      if (c.hard_link) {
        EXPECT_EQ(Contents(elsewhere), "planted\n");
      }
    }
  }
}

// A user who may write the file but not its directory gets it written in place, as documented,
// and for a file one may write but not read as well: nothing of the old file is read.
TEST_P(ForcedReplace, WritesInPlaceWhereOnlyTheFileIsWritable) {
  struct Case {
    const char* name;
    std::size_t old_size;
    std::size_t new_size;
    mode_t mode;
  };
  const Case cases[] = {
      {"Grows", 5000, 20000, 0666},
      {"Shrinks", 20000, 100, 0666},
      {"GrowsWriteOnly", 5000, 20000, 0622},
      {"SameSize", 4096, 4096, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path locked = scratch_ / c.name;
    fs::create_directory(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);  // root's: no one else may make files in it
    const fs::path target = locked / "font.psf";
    Plant(target, std::string(c.old_size, 'o'), 0, c.mode);
    const auto inode = StatusOf(target).st_ino;
    const std::string bytes(c.new_size, 'n');
    EXPECT_EQ(WriteAs(kSomeUser, target, bytes, ExistingFile::kKeep, GetParam()), EEXIST);
    EXPECT_EQ(WriteAs(kSomeUser, target, bytes, ExistingFile::kReplace, GetParam()), 0);
    EXPECT_EQ(Contents(target), bytes);
    EXPECT_EQ(StatusOf(target).st_ino, inode);
    EXPECT_EQ(StatusOf(target).st_mode & 07777, c.mode);
  }
}

// The ACL a file had is what its replacement has; a file that had none gets none from the
// directory's default ACL, which would give someone access the old file never gave.
TEST_P(ForcedReplace, CarriesExactlyTheOldFilesAcl) {
  const fs::path shared = scratch_ / "with-default-acl";
  fs::create_directory(shared);
  if (std::system(
          ("setfacl -d -m u:" + std::to_string(kSomeUser) + ":rwx " + shared.string()).c_str()) !=
      0) {
    GTEST_SKIP() << "no setfacl, or no ACLs on this filesystem";
  }
  const fs::path plain = shared / "plain.bdf";
  const fs::path with_acl = shared / "with-acl.bdf";
  Plant(plain, "old\n", 0, 0640);
  // Made by hand without the default's entry, so it differs from what a new file would get.
  fs::remove(with_acl);
  Plant(with_acl, "old\n", 0, 0640);
  ASSERT_EQ(removexattr(plain.c_str(), kAccessAcl), 0) << "the planted file took the default";
  ASSERT_EQ(
      std::system(
          ("setfacl -b -m u:" + std::to_string(kOtherUser) + ":r " + with_acl.string()).c_str()),
      0);
  char acl_before[256];
  const ssize_t acl_size = getxattr(with_acl.c_str(), kAccessAcl, acl_before, sizeof acl_before);
  ASSERT_GT(acl_size, 0);
  const mode_t with_acl_mode = StatusOf(with_acl).st_mode;

  ASSERT_FALSE(WriteWholeFile(plain.string(), "new\n", ExistingFile::kReplace, GetParam()));
  ASSERT_FALSE(WriteWholeFile(with_acl.string(), "new\n", ExistingFile::kReplace, GetParam()));
  EXPECT_EQ(Contents(plain), "new\n");
  errno = 0;
  EXPECT_EQ(getxattr(plain.c_str(), kAccessAcl, nullptr, 0), -1) << "the replacement has an ACL";
  EXPECT_EQ(errno, ENODATA);
  EXPECT_EQ(StatusOf(plain).st_mode & 07777, 0640U);
  char acl_after[256];
  ASSERT_EQ(getxattr(with_acl.c_str(), kAccessAcl, acl_after, sizeof acl_after), acl_size);
  EXPECT_EQ(std::string(acl_after, static_cast<std::size_t>(acl_size)),
            std::string(acl_before, static_cast<std::size_t>(acl_size)));
  EXPECT_EQ(StatusOf(with_acl).st_mode, with_acl_mode);
  // A new file still takes the directory's default, as any program's would.
  ASSERT_FALSE(
      WriteWholeFile((shared / "new.bdf").string(), "new\n", ExistingFile::kKeep, GetParam()));
  EXPECT_GT(getxattr((shared / "new.bdf").c_str(), kAccessAcl, nullptr, 0), 0);
}

// ext2 has no fallocate: posix_fallocate's fallback reads the file, which a write-only
// descriptor cannot. The in-place write of a hard-linked file that grows works there too.
TEST_P(ForcedReplace, WritesInPlaceOnAFilesystemWithoutFallocate) {
  const fs::path image = scratch_ / "ext2.img";
  const fs::path mounted = scratch_ / "ext2";
  fs::create_directory(mounted);
  const std::string make = "dd if=/dev/zero of=" + image.string() +
                           " bs=1M count=8 status=none && mkfs.ext2 -q " + image.string() +
                           " && mount -o loop " + image.string() + " " + mounted.string() +
                           " 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ext2 loop mount here";
  struct Unmount {
    fs::path path;
    ~Unmount() {
      [[maybe_unused]] const int ignored = std::system(("umount " + path.string()).c_str());
    }
  } unmount{mounted};
  const fs::path target = mounted / "font.psf";
  Plant(target, std::string(5000, 'o'), 0, 0644);
  fs::create_hard_link(target, mounted / "other name");
  const std::string bytes(20000, 'n');
  const auto failure = WriteWholeFile(target.string(), bytes, ExistingFile::kReplace, GetParam());
  EXPECT_FALSE(failure) << failure->reason;
  EXPECT_EQ(Contents(mounted / "other name"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ForcedReplace,
                         ::testing::Values(Temporary::kUnnamed, Temporary::kNamed),
                         [](const auto& info) {
                           return info.param == Temporary::kUnnamed ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace narrowfont
