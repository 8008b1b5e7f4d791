// `narrowfont --export`: what it writes, and what it refuses without leaving anything behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font_files/run_command.h"

namespace narrowfont {
namespace {

namespace fs = std::filesystem;

// Returns every entry's bare name, dot files included, so a leftover temporary file shows up
// whatever it is called. The iteration order of a directory is unspecified, so the names are
// sorted to let callers compare them with a fixed list.
std::vector<std::string> Listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Passes no --force, so the tests that expect success must name a file that does not exist yet.
testing::CommandResult Export(const std::string& format, const std::string& file) {
  return testing::RunCommand({NARROWFONT_PROGRAM, "--export", format, file});
}

// The first newline must also be the last character: "a\n" passes (1 == 2 - 1), "a\nb\n" does not
// (1 against 3). The empty check comes first because back() on an empty string is undefined.
bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(Export, WritesEachFormatAsTheBuildDoes) {
  testing::ScratchDirectory scratch;
  const std::pair<const char*, const char*> formats[] = {{"bdf", "narrowfont.bdf"},
                                                         {"fon", "narrowfont.fon"},
                                                         {"header", "narrowfont.h"},
                                                         {"specimen", "narrowfont-specimen.png"}};
  for (const auto& [format, name] : formats) {
    const fs::path file = scratch.path() / name;
    const testing::CommandResult result = Export(format, file.string());
    EXPECT_EQ(result.exit_status, 0) << format << ": " << result.errors;
    // Joining the two streams checks with one comparison that a successful export prints nothing
    // on either.
    EXPECT_EQ(result.output + result.errors, "") << format;
    EXPECT_EQ(testing::ReadFileBytes(file),
              testing::ReadFileBytes(fs::path(NARROWFONT_FONT_DIR) / name))
        << format;
    // A new file gets the permissions the umask allows, not those of a private temporary file.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read)
        << format;
  }
}

// An existing file is kept unless --force asks, first or last; a link is never written through.
TEST(Export, KeepsAnExistingFileUnlessForcedAndNeverFollowsALink) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // FILE stands for the file's path
    // Selects both the expected exit status and which content the file must hold afterwards.
    bool replaced;
  };
  const Case cases[] = {
      {"Kept", {"--export", "psf", "FILE"}, false},
      {"ForcedLast", {"--export", "psf", "FILE", "--force"}, true},
      {"ForcedFirst", {"--force", "--export", "psf", "FILE"}, true},
  };
  const std::string older = "an older file, longer than nothing";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch;
    const fs::path file = scratch.path() / "font.psf";
    { std::ofstream(file) << older; }
    std::vector<std::string> command{NARROWFONT_PROGRAM};
    // The path is known only once this round's scratch directory exists, so the table holds a
    // placeholder that is swapped in here.
    for (const std::string& argument : c.arguments) {
      command.push_back(argument == "FILE" ? file.string() : argument);
    }
    const testing::CommandResult result = testing::RunCommand(command);
    EXPECT_EQ(result.exit_status, c.replaced ? 0 : 1) << result.errors;
    if (c.replaced) {
      // Four bytes are enough to tell the new font from the older text, which begins "an o". On an
      // empty file substr(0, 4) gives an empty string, so the check fails instead of throwing.
      EXPECT_EQ(testing::ReadFileBytes(file).substr(0, 4), std::string("\x72\xB5\x4A\x86", 4));
      EXPECT_EQ(result.errors, "");
    } else {
      EXPECT_EQ(testing::ReadFileBytes(file), older);
      EXPECT_TRUE(OneLine(result.errors)) << result.errors;
      EXPECT_NE(result.errors.find("File exists (--force replaces it)"), std::string::npos)
          << result.errors;
    }
    // Holds for both outcomes: neither a refusal nor a replacement may leave a second file beside
    // the target.
    EXPECT_EQ(Listing(scratch.path()), std::vector<std::string>{"font.psf"});
  }

  // A name planted in a shared directory as a link to someone's file: that file stays as it was.
  testing::ScratchDirectory scratch;
  const fs::path victim = scratch.path() / "system-file";
  { std::ofstream(victim) << "root's own"; }
  // Owner-only permissions make a change of mode through the link visible too, not just a change
  // of content.
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(victim, scratch.path() / "font.bdf");
  // With --force given, the refusal must come from the link itself and not from the rule that
  // keeps existing files.
  const testing::CommandResult result = testing::RunCommand(
      {NARROWFONT_PROGRAM, "--export", "bdf", (scratch.path() / "font.bdf").string(), "--force"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.errors.find("symbolic link"), std::string::npos) << result.errors;
  EXPECT_EQ(testing::ReadFileBytes(victim), "root's own");
  EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "font.bdf"));
}

// The longest name a directory takes, standard output as "-", and a size limit (ulimit -f) that
// the program meets as a failed write rather than dying of SIGXFSZ.
TEST(Export, TakesTheLongestNameAndStandardOutputAndReportsASizeLimit) {
  testing::ScratchDirectory scratch;
  // 251 letters and the 4 of ".bdf" make 255 bytes, the usual limit for one name on Linux. A
  // temporary name formed by lengthening this one would not fit.
  const fs::path longest = scratch.path() / (std::string(251, 'f') + ".bdf");
  const testing::CommandResult named = Export("bdf", longest.string());
  EXPECT_EQ(named.exit_status, 0) << named.errors;
  const std::string bdf = testing::ReadFileBytes(longest);
  EXPECT_TRUE(bdf.starts_with("STARTFONT 2.1\n"));

  // The bytes streamed for "-" must equal those just written to the file.
  const testing::CommandResult streamed = Export("bdf", "-");
  EXPECT_EQ(streamed.exit_status, 0) << streamed.errors;
  EXPECT_EQ(streamed.output, bdf);

  // The same path is used again below without --force, so the file has to go first. The empty
  // listing at the end relies on this as well.
  fs::remove(longest);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered; the copied hard limit stays, so an unprivileged process can
  // raise the soft one again.
  small.rlim_cur = 4096;  // the BDF is several times larger
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Child processes inherit resource limits, which is how the program comes to meet this one.
  const testing::CommandResult limited = Export("bdf", longest.string());
  // The limit also binds the test process, so it is restored before any check. An ASSERT placed
  // between the two setrlimit calls could return early and leave it in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(limited.exit_status, 1) << "-1: killed, by SIGXFSZ";
  EXPECT_TRUE(OneLine(limited.errors)) << limited.errors;
  EXPECT_NE(limited.errors.find("File too large"), std::string::npos) << limited.errors;
  EXPECT_EQ(Listing(scratch.path()), std::vector<std::string>{});
}

// One refused export. The name becomes part of the test's name, so it may hold only letters and
// digits; the complaint is matched as a substring of the error line.
struct RefusalCase {
  const char* name;
  const char* format;
  const char* file;  // relative to a fresh directory; "" means the directory itself
  int exit_status;
  const char* complaint;
};

// The unknown format expects status 2, while the rows whose target cannot be written expect 1.
const RefusalCase kRefusals[] = {
    {"UnknownFormat", "ttf", "font.ttf", 2, "unknown font format 'ttf'"},
    {"Directory", "bdf", "", 1, "Is a directory"},
    {"MissingDirectory", "bdf", "no/such/font.bdf", 1, "No such file or directory"},
    {"UnwritablePlace", "psf", "/proc/narrowfont.psf", 1, "cannot write '/proc/narrowfont.psf'"},
    {"NotARegularFile", "bdf", "/dev/null", 1, "not a regular file"},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class ExportRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExportRefusal, OneLineNonZeroStatusAndNoFileLeft) {
  const RefusalCase& refusal = GetParam();
  testing::ScratchDirectory scratch;
  const fs::path inside = scratch.path() / "inside";
  fs::create_directory(inside);
  // Absolute paths are used as they stand and "" becomes the directory itself; testing file[0] is
  // valid for "" because it reads the terminator. "no/such/font.bdf" lands below `inside`, where
  // its parent does not exist.
  const std::string file = refusal.file[0] == '/'    ? std::string(refusal.file)
                           : refusal.file[0] == '\0' ? inside.string()
                                                     : (inside / refusal.file).string();
  const testing::CommandResult result = Export(refusal.format, file);
  EXPECT_EQ(result.exit_status, refusal.exit_status);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(OneLine(result.errors)) << result.errors;
  EXPECT_NE(result.errors.find(refusal.complaint), std::string::npos) << result.errors;
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(result.errors.rfind("narrowfont: ", 0), 0u) << result.errors;
  // An empty listing also shows that the missing parent directories were not created on the way to
  // the error.
  EXPECT_EQ(Listing(inside), std::vector<std::string>{});
  // Run as root, a program that renamed a finished file over its target would turn the device into
  // a regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(BadInput, ExportRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return info.param.name;
                         });

TEST(Export, ANonRootUserCannotWriteIntoAReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory; /proc stands in above";
  testing::ScratchDirectory scratch;
  // Read and execute let the owner list and enter the directory, but creating an entry needs the
  // write bit.
  fs::permissions(scratch.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const testing::CommandResult result = Export("bdf", (scratch.path() / "font.bdf").string());
  // Write permission returns before the checks, because entries cannot be removed from a directory
  // without it.
  fs::permissions(scratch.path(), fs::perms::owner_all);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(OneLine(result.errors)) << result.errors;
  EXPECT_EQ(Listing(scratch.path()), std::vector<std::string>{});
}

// The README shows docs/narrowfont-specimen.png; it must be the program's current sheet.
TEST(Export, TheReadmesSpecimenIsTheProgramsOwn) {
  // Compares two files already on disk and runs no export, so a changed sheet fails here until the
  // copy in docs is written again.
  EXPECT_EQ(
      testing::ReadFileBytes(fs::path(NARROWFONT_SOURCE_DIR) / "docs/narrowfont-specimen.png"),
      testing::ReadFileBytes(fs::path(NARROWFONT_FONT_DIR) / "narrowfont-specimen.png"))
      << "run: build/narrowfont --export specimen docs/narrowfont-specimen.png";
}

}  // namespace
}  // namespace narrowfont
