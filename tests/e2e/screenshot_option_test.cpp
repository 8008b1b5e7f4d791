// `narrowfont --screenshot FILE` as a script runs it: no display anywhere, the exact frame at the
// current time in FILE, and a file that is already there left alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/program_without_display.h"
#include "support/clock_reader.h"
#include "support/png_frame.h"

namespace narrowfont::testing {
namespace {

namespace fs = std::filesystem;

int SecondOfDayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

int SecondOfDay(const std::string& time_text) {
  return std::stoi(time_text.substr(0, 2)) * 3600 + std::stoi(time_text.substr(3, 2)) * 60 +
         std::stoi(time_text.substr(6, 2));
}

class ScreenshotOption : public ProgramWithoutDisplay {
 protected:
  // On UTC, whatever the machine's zone, so that its clock can be read against the test's.
  Ended Run(const std::vector<std::string>& arguments) {
    return ProgramWithoutDisplay::Run(arguments,
                                      {{"TZ", "UTC"}, {"XDG_RUNTIME_DIR", scratch_.string()}});
  }
};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST_F(ScreenshotOption, WritesTheExactFrameAtTheCurrentTimeWithoutADisplay) {
  const int before = SecondOfDayUtc();
  const Ended ended = Run({"--screenshot", "demo.png"});
  const int after = SecondOfDayUtc();
  ASSERT_TRUE(ExitedWith(ended.status, 0)) << DescribeWaitStatus(ended.status) << ended.errors;
  EXPECT_EQ(ended.output, "");
  EXPECT_EQ(ended.errors, "");

  const PngFrame frame = ReadPngFrame(scratch_ / "demo.png");
  ASSERT_EQ(frame.error, "");
  EXPECT_TRUE(frame.indexed) << "PrintScreen's PNG keeps the colour attributes as indices";
  const auto clock = ReadClockText(frame.pixels);
  ASSERT_TRUE(clock && IsTimeOfDay(*clock)) << "the clock shows no time";
  EXPECT_EQ(FrameDifferences(frame.pixels, HeadlessFrame(*clock)), "");
  const int shown = SecondOfDay(*clock);
  const bool across_midnight = after < before;
  EXPECT_TRUE(across_midnight || (shown >= before && shown <= after))
      << *clock << " is not the time of the run";
}

// A name that is taken stays as it was, whether a file or a link (which is never followed), and
// the one line on stderr names it.
TEST_F(ScreenshotOption, NeverReplacesWhatHasTheName) {
  { std::ofstream(scratch_ / "taken.png") << "someone's picture"; }
  fs::create_symlink(scratch_ / "elsewhere.png", scratch_ / "link.png");
  for (const char* name : {"taken.png", "link.png"}) {
    SCOPED_TRACE(name);
    const Ended ended = Run({std::string("--screenshot=") + name});
    EXPECT_TRUE(ExitedWith(ended.status, 1)) << DescribeWaitStatus(ended.status);
    EXPECT_EQ(Lines(ended.errors).size(), 1u) << ended.errors;
    EXPECT_NE(ended.errors.find(name), std::string::npos) << ended.errors;
  }
  EXPECT_EQ(FileBytes(scratch_ / "taken.png"), "someone's picture");
  EXPECT_FALSE(fs::exists(scratch_ / "elsewhere.png")) << "the link was followed";
}

// "-" is standard output, for a pipe into another program.
TEST_F(ScreenshotOption, WritesToStandardOutputForADash) {
  const Ended ended = Run({"--screenshot", "-"});
  ASSERT_TRUE(ExitedWith(ended.status, 0)) << DescribeWaitStatus(ended.status) << ended.errors;
  const PngFrame frame = ReadPngFrame(scratch_ / "program.out");
  ASSERT_EQ(frame.error, "");
  const auto clock = ReadClockText(frame.pixels);
  ASSERT_TRUE(clock && IsTimeOfDay(*clock)) << "the clock shows no time";
  EXPECT_EQ(FrameDifferences(frame.pixels, HeadlessFrame(*clock)), "");
  EXPECT_FALSE(fs::exists(scratch_ / "-"));
}

// Writing that stops halfway (here at a file size limit, as a full disk would) leaves no file,
// and the limit's signal, SIGXFSZ, does not end the program without a word.
TEST_F(ScreenshotOption, LeavesNoPartialFileWhenWritingFails) {
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 1000;  // the PNG is several kilobytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit is inherited at the fork.
  const Ended ended = Run({"--screenshot", "cut.png"});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_TRUE(ExitedWith(ended.status, 1)) << DescribeWaitStatus(ended.status);
  EXPECT_EQ(Lines(ended.errors).size(), 1u) << ended.errors;
  EXPECT_NE(ended.errors.find("'cut.png': File too large"), std::string::npos) << ended.errors;
  EXPECT_FALSE(fs::exists(scratch_ / "cut.png")) << "a partial picture was left";
  for (const auto& entry : fs::directory_iterator(scratch_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << " left";
  }

  const Ended missing_directory = Run({"--screenshot", "no/such/dir.png"});
  EXPECT_TRUE(ExitedWith(missing_directory.status, 1));
  EXPECT_NE(missing_directory.errors.find("no/such/dir.png"), std::string::npos);
}

}  // namespace
}  // namespace narrowfont::testing
