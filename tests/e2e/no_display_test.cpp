// The program started where no display can be reached: it must say so and end, not wait for a
// key that cannot come.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <ostream>

#include "e2e/fault_fixture.h"
#include "support/scratch_folder.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kNoDisplayStatus = 1;
// Stands for the name of a display that nobody serves, held free for the test.
constexpr const char* kUnserved = "(unserved)";

struct Surroundings {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;
};

// Named by what it stands for, in the test log.
void PrintTo(const Surroundings& value, std::ostream* out) { *out << value.name; }

class NoDisplay : public ::testing::TestWithParam<Surroundings> {
 protected:
  const ScratchFolder folder_{"nodisplay"};
  const std::filesystem::path scratch_ = folder_.path();
};

TEST_P(NoDisplay, SaysSoInOneLineAndEndsWithStatus1) {
  UnservedDisplay unserved;
  ASSERT_TRUE(unserved.held()) << "no display of :" << kFaultDisplays.first
                               << " to :" << kFaultDisplays.last << " could be held free";
  Launch launch;
  launch.arguments = {kProgram};
  // Nothing from the machine the test runs on may lead the program to a display after all.
  launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"};
  // A runtime directory of its own, where no Wayland compositor has a socket.
  launch.environment = {{"XDG_RUNTIME_DIR", scratch_.string()}};
  for (const auto& [name, value] : GetParam().environment) {
    launch.environment.emplace_back(name, value == kUnserved ? unserved.display_name() : value);
  }
  launch.directory = scratch_;
  launch.output = scratch_ / "program.out";
  launch.errors = scratch_ / "program.err";
  launch.core_files = true;

  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  // At once, as a user waiting at a terminal would see it; the limit only allows for a busy test
  // machine.
  EXPECT_EQ(ExitFaults(program.WaitFor(3s), kNoDisplayStatus), "");
  const std::string errors = FileBytes(scratch_ / "program.err");
  const auto lines = Lines(errors);
  EXPECT_EQ(lines.size(), 1U) << errors;
  EXPECT_TRUE(errors.ends_with('\n')) << errors;
  if (!lines.empty()) {
    EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
  }
  // Its output is no terminal either, as over ssh without -t: the line says how to get one.
  EXPECT_NE(errors.find("ssh -t"), std::string::npos) << errors;
  EXPECT_EQ(FileBytes(scratch_ / "program.out"), "");
  EXPECT_TRUE(CoreFiles(scratch_).empty());
}

// The terminal asked for where the output is no terminal (ssh host narrowfont --terminal): one
// line that says so and how ssh gives one.
TEST_F(NoDisplay, TheTerminalAskedForWithoutOneSaysSshT) {
  Launch launch;
  launch.arguments = {kProgram, "--terminal"};
  launch.directory = scratch_;
  launch.output = scratch_ / "program.out";
  launch.errors = scratch_ / "program.err";
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(ExitFaults(program.WaitFor(3s), kNoDisplayStatus), "");
  const std::string errors = FileBytes(scratch_ / "program.err");
  ASSERT_EQ(Lines(errors).size(), 1U) << errors;
  EXPECT_NE(errors.find("standard output is not a terminal"), std::string::npos) << errors;
  EXPECT_NE(errors.find("ssh -t"), std::string::npos) << errors;
  EXPECT_EQ(FileBytes(scratch_ / "program.out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Surroundings, NoDisplay,
    ::testing::Values(Surroundings{"NeitherXNorWayland", {}},
                      Surroundings{"XDisplayNobodyServes", {{"DISPLAY", kUnserved}}},
                      Surroundings{"XDisplayNobodyServesAskedForByName",
                                   {{"DISPLAY", kUnserved}, {"SDL_VIDEODRIVER", "x11"}}},
                      Surroundings{"WaylandDisplayNobodyServes",
                                   {{"WAYLAND_DISPLAY", "wayland-narrowfont-test"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// DISPLAY leads to a running X server, but SDL_VIDEODRIVER asks for Wayland, where no compositor
// runs: the one line must name SDL_VIDEODRIVER, the setting that failed, not tell the user to set
// DISPLAY, which is fine.
TEST_F(NoDisplay, NamesSdlVideoDriverWhenItIsWhatFailed) {
  VirtualXServer server(scratch_ / "xvfb.log", kFaultDisplays);
  ASSERT_TRUE(server.ready()) << FileBytes(scratch_ / "xvfb.log");
  Launch launch;
  launch.arguments = {kProgram};
  launch.unset = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  launch.environment = {{"DISPLAY", server.display_name()},
                        {"SDL_VIDEODRIVER", "wayland"},
                        {"XDG_RUNTIME_DIR", scratch_.string()}};
  launch.directory = scratch_;
  launch.output = scratch_ / "program.out";
  launch.errors = scratch_ / "program.err";
  ChildProcess program(launch);
  EXPECT_EQ(ExitFaults(program.WaitFor(3s), kNoDisplayStatus), "");
  const std::string errors = FileBytes(scratch_ / "program.err");
  ASSERT_EQ(Lines(errors).size(), 1U) << errors;
  EXPECT_NE(errors.find("SDL_VIDEODRIVER wayland"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("set one of them"), std::string::npos) << errors;
}

}  // namespace
}  // namespace narrowfont::testing
