// Eight `--export FORMAT FILE --force` at once on one name, again and again: each writer ends
// with its whole file in place, or says plainly that other writers kept winning; the name always
// holds one whole file, and no temporary is left.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "support/scratch_folder.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Twice the four formats, so two writers of each format compete in every round: writers 0 and 4
// both export bdf.
constexpr int kWriters = 8;
constexpr int kRounds = 25;
const char* const kFormats[] = {"bdf", "psf", "header", "specimen"};

// `file` is relative to `scratch`, the working directory. Each writer number has its own output
// and error file, so that a message can be traced to the process that wrote it.
Launch Export(const fs::path& scratch, const std::string& format, const std::string& file,
              int writer) {
  Launch launch;
  launch.arguments = {kProgram, "--export", format, file, "--force"};
  launch.directory = scratch;
  launch.output = scratch / ("out-" + std::to_string(writer));
  launch.errors = scratch / ("err-" + std::to_string(writer));
  return launch;
}

class ForceWriters : public ::testing::TestWithParam<bool> {};

// Without and with a second name: a file with a hard link is written in place.
TEST_P(ForceWriters, EachEndsWithItsWholeFileOrSaysAnotherWon) {
  const ScratchFolder folder("force-writers");
  const fs::path& scratch = folder.path();
  std::map<std::string, std::string> whole;  // each format's bytes, written alone
  for (const char* format : kFormats) {
    // The references are made one at a time, before anything competes. A timeout leaves the status
    // empty, which compares unequal to 0 and so fails here too.
    ChildProcess alone(Export(scratch, format, std::string("alone.") + format, 0));
    ASSERT_EQ(alone.WaitFor(10s), 0) << format;
    whole[format] = FileBytes(scratch / (std::string("alone.") + format));
  }
  int lost = 0;
  const bool hard_link = GetParam();
  if (hard_link) {
    // A copy, so that in-place writes to font.out leave alone.bdf as it was. Without the hard
    // link, font.out does not exist until the first round creates it.
    std::filesystem::copy_file(scratch / "alone.bdf", scratch / "font.out");
    fs::create_hard_link(scratch / "font.out", scratch / "other name");
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<ChildProcess>> writers;
    // All eight are started before the first is waited for; waiting inside this loop would run
    // them one after another.
    for (int writer = 0; writer < kWriters; ++writer) {
      writers.push_back(std::make_unique<ChildProcess>(
          Export(scratch, kFormats[writer % 4], "font.out", writer)));
    }
    for (int writer = 0; writer < kWriters; ++writer) {
      const auto status = writers[writer]->WaitFor(20s);
      ASSERT_TRUE(status.has_value());
      const std::string errors = FileBytes(scratch / ("err-" + std::to_string(writer)));
      ASSERT_TRUE(WIFEXITED(*status)) << DescribeWaitStatus(*status);
      if (WEXITSTATUS(*status) == 0) {
        EXPECT_EQ(errors, "");
        continue;
      }
      // Losing is allowed only with status 1 and the message about other writers; the total over
      // all rounds is limited below.
      ++lost;
      EXPECT_EQ(WEXITSTATUS(*status), 1);
      EXPECT_NE(errors.find("other programs kept writing it"), std::string::npos) << errors;
    }
    // Read only after all eight have ended. Which writer came last is unknown, so the bytes of any
    // one format will do, but a mixture or a cut-off file matches none.
    const std::string result = FileBytes(scratch / "font.out");
    bool is_whole = false;
    for (const auto& [format, bytes] : whole) is_whole = is_whole || result == bytes;
    EXPECT_TRUE(is_whole) << "the name holds no whole file (" << result.size() << " bytes)";
    // Replacing font.out by a rename would leave the other name on the old file, and the two would
    // then differ.
    if (hard_link) {
      EXPECT_EQ(FileBytes(scratch / "other name"), result) << "the link was parted";
    }
  }
  // At most 20 of the 200 exports (25 rounds of 8) may lose.
  EXPECT_LE(lost, kRounds * kWriters / 10) << "most writers should get their file in";
  for (const auto& entry : fs::directory_iterator(scratch)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".narrowfont-"))
        << "left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Names, ForceWriters, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HardLinked" : "OneName"; });

}  // namespace
}  // namespace narrowfont::testing
