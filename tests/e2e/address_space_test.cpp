// Started under a limit on its address space (ulimit -v), as a shell or a service manager may set
// it: the program draws in whatever way fits, or says in one line why nothing does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "e2e/fault_fixture.h"
#include "e2e/headless_frame.h"
#include "e2e/window_picture.h"
#include "support/scratch_folder.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr int kKeyEndStatus = 0;
constexpr int kNoDisplayStatus = 1;
// The clock's ten cells, in EGA pixels.
constexpr ScreenBox kClockCells{489, 48, 40, 8};

class AddressSpaceLimit : public FaultInXServer,
                          public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  Launch ProgramLaunch() override {
    Launch launch = FaultInXServer::ProgramLaunch();
    launch.address_space = GetParam() * kMegabyte;
    return launch;
  }
};

// From a little under Mesa's software renderer's own needs with one thread per core up to where
// only SDL's software renderer fits.
TEST_P(AddressSpaceLimit, ShowsTheScreenAndEndsOnAKey) {
  // What the window shows, as a user sees it; the clock's cells may have moved on.
  const auto expected = HeadlessFrame("00:00:00");
  std::string faults = "cannot see the window";
  EXPECT_TRUE(Eventually(
      [&] {
        const auto window = x_->Placement(*window_);
        const auto screen = x_->GrabScreen();
        if (!window || !screen) return false;
        faults = PictureFaults(*screen, *window, expected, kClockCells);
        return faults.empty();
      },
      5s))
      << faults;
  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
  EXPECT_TRUE(CoreFiles(working_directory_).empty());
}

INSTANTIATE_TEST_SUITE_P(Megabytes, AddressSpaceLimit,
                         ::testing::Values(2048, 1024, 600, 400, 330, 300, 150, 80),
                         [](const auto& info) { return std::to_string(info.param) + "MB"; });

TEST(AddressSpaceTooSmall, SaysSoInOneLineAndEndsWithStatus1) {
  const ScratchFolder folder("space");
  const std::filesystem::path& scratch = folder.path();
  {
    VirtualXServer server(scratch / "xvfb.log", kFaultDisplays);
    ASSERT_TRUE(server.ready()) << FileBytes(scratch / "xvfb.log");
    Launch launch;
    launch.arguments = {kProgram};
    launch.environment = {{"DISPLAY", server.display_name()}, {"SDL_VIDEODRIVER", "x11"}};
    launch.directory = scratch;
    launch.output = scratch / "program.out";
    launch.errors = scratch / "program.err";
    // Enough for the program to start, too little for any window.
    launch.address_space = 40 * kMegabyte;
    launch.core_files = true;
    ChildProcess program(launch);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(ExitFaults(program.WaitFor(5s), kNoDisplayStatus), "");
    const std::string errors = FileBytes(scratch / "program.err");
    const auto lines = Lines(errors);
    ASSERT_EQ(lines.size(), 1U) << errors;
    EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
    EXPECT_NE(lines[0].find("ulimit -v"), std::string::npos) << lines[0];
    EXPECT_TRUE(CoreFiles(scratch).empty());
  }
}

}  // namespace
}  // namespace narrowfont::testing
