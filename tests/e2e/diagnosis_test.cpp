// A display that is there but will not take the window, or a program short of what it needs:
// the one line it ends with says what is wrong, not merely that there is no display.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/fault_fixture.h"
#include "hosts/window/display_diagnosis.h"
#include "support/scratch_folder.h"

// Xlib's macros (None, Bool, Status) would clash with GoogleTest's names above.
#include <X11/Xlib.h>

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kNoDisplayStatus = 1;
constexpr int kSignalStatusBase = 128;

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime directory where no compositor lives: libwayland stays quiet there.
    std::filesystem::create_directory(scratch_ / "runtime");
    std::filesystem::permissions(scratch_ / "runtime", std::filesystem::perms::owner_all);
  }

  Launch ProgramLaunch(const VirtualXServer& server) const {
    Launch launch;
    launch.arguments = {kProgram};
    launch.unset = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"};
    launch.environment = {{"DISPLAY", server.display_name()},
                          {"XDG_RUNTIME_DIR", (scratch_ / "runtime").string()}};
    launch.directory = scratch_;
    launch.output = scratch_ / "program.out";
    launch.errors = scratch_ / "program.err";
    launch.core_files = true;
    return launch;
  }

  const ScratchFolder folder_{"diagnosis"};
  const std::filesystem::path scratch_ = folder_.path();
};

struct Trouble {
  const char* name;
  const char* screen;              // Xvfb's
  bool authorisation;              // the server asks for a cookie the program does not have
  int open_files;                  // 0: as the test has it
  const char* video_driver;        // nullptr: SDL's own choice
  std::vector<std::string> words;  // the line must say these
  bool one_client_short = false;   // the server takes one more client before it is full
};

void PrintTo(const Trouble& value, std::ostream* out) { *out << value.name; }

class Diagnosis : public Scratch, public ::testing::WithParamInterface<Trouble> {};

TEST_P(Diagnosis, TheOneLineSaysWhatIsWrong) {
  const Trouble& trouble = GetParam();
  std::vector<std::string> options;
  if (trouble.authorisation) {
    const auto cookies = scratch_ / "server-cookies";
    Launch xauth;
    xauth.arguments = {"xauth", "-q", "-f", cookies.string(),
                       "add",   ":0", ".",  "0123456789abcdef0123456789abcdef"};
    ASSERT_TRUE(RunTool(xauth)) << "xauth could not write a cookie";
    options = {"-auth", cookies.string()};
  }
  // The fewest clients Xvfb takes, so that it fills up quickly.
  if (trouble.one_client_short) options.insert(options.end(), {"-maxclients", "64"});
  VirtualXServer server(scratch_ / "xvfb.log", kFaultDisplays, trouble.screen, options);
  ASSERT_TRUE(server.ready()) << FileBytes(scratch_ / "xvfb.log");
  std::vector<Display*> clients;
  if (trouble.one_client_short) {
    while (Display* client = XOpenDisplay(server.display_name().c_str())) clients.push_back(client);
    ASSERT_FALSE(clients.empty());
    XCloseDisplay(clients.back());
    clients.pop_back();
  }
  const auto close_clients = [&] {
    for (Display* client : clients) XCloseDisplay(client);
    clients.clear();
  };
  Launch launch = ProgramLaunch(server);
  if (trouble.authorisation) {
    // The program's own cookies, none of them for this server.
    std::ofstream(scratch_ / "no-cookies").close();
    launch.environment.emplace_back("XAUTHORITY", (scratch_ / "no-cookies").string());
  }
  if (trouble.video_driver != nullptr) {
    launch.environment.emplace_back("SDL_VIDEODRIVER", trouble.video_driver);
  }
  launch.open_files = trouble.open_files;
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  EXPECT_EQ(ExitFaults(program.WaitFor(5s), kNoDisplayStatus), "");
  close_clients();
  const std::string errors = FileBytes(scratch_ / "program.err");
  const auto lines = Lines(errors);
  ASSERT_EQ(lines.size(), 1U) << errors;
  EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
  for (const std::string& word : trouble.words) {
    EXPECT_NE(lines[0].find(word), std::string::npos) << "\"" << word << "\" not in: " << lines[0];
  }
  EXPECT_EQ(lines[0].find("set one of them"), std::string::npos)
      << "asks for a display, though one was found: " << lines[0];
  EXPECT_TRUE(CoreFiles(scratch_).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, Diagnosis,
    ::testing::Values(Trouble{"AuthorisationRefused",
                              "1280x1024x24",
                              true,
                              0,
                              nullptr,
                              {"refused the connection", "Authorization required"}},
                      Trouble{"AuthorisationRefusedX11ByName",
                              "1280x1024x24",
                              true,
                              0,
                              "x11",
                              {"refused the connection", "Authorization required"}},
                      Trouble{"EightBitPseudoColorScreen",
                              "1280x1024x8",
                              false,
                              0,
                              nullptr,
                              {"no renderer works", "8-bit PseudoColor", "TrueColor"}},
                      // Four are too few for the dynamic loader already, which says so itself.
                      Trouble{"FiveFileDescriptors",
                              "1280x1024x24",
                              false,
                              5,
                              nullptr,
                              {"file descriptors", "ulimit -n"}},
                      Trouble{"SixFileDescriptors",
                              "1280x1024x24",
                              false,
                              6,
                              nullptr,
                              {"file descriptors", "ulimit -n"}},
                      Trouble{"OneClientShortOfFull",
                              "1280x1024x24",
                              false,
                              0,
                              nullptr,
                              {"refused the window's second connection",
                               "Maximum number of clients reached"},
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked for by name, a driver that shows nothing runs the program unseen: said at once, with the
// way out, and the way out works.
class WindowlessDriver : public Scratch, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowlessDriver, SaysAtStartThatNothingWillBeVisibleAndHowToEndIt) {
  VirtualXServer server(scratch_ / "xvfb.log", kFaultDisplays);
  ASSERT_TRUE(server.ready()) << FileBytes(scratch_ / "xvfb.log");
  Launch launch = ProgramLaunch(server);
  launch.environment.emplace_back("SDL_VIDEODRIVER", GetParam());
  ChildProcess program(launch);
  ASSERT_TRUE(program.started());
  std::vector<std::string> lines;
  EXPECT_TRUE(
      Eventually([&] { return !(lines = Lines(FileBytes(scratch_ / "program.err"))).empty(); }, 5s))
      << "nothing said";
  ASSERT_EQ(lines.size(), 1U) << FileBytes(scratch_ / "program.err");
  EXPECT_TRUE(lines[0].starts_with("narrowfont: ")) << lines[0];
  EXPECT_NE(lines[0].find("nothing will be visible"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Ctrl+C"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("kill " + std::to_string(program.pid())), std::string::npos) << lines[0];
  EXPECT_TRUE(program.Running());
  ASSERT_TRUE(program.Signal(SIGINT));
  EXPECT_EQ(ExitFaults(program.WaitFor(5s), kSignalStatusBase + SIGINT), "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowlessDriver, ::testing::Values("dummy", "offscreen"),
                         [](const auto& info) { return std::string(info.param); });

// An X server with no monitor switched on opens, but SDL finds no screen on it and says "No
// available displays". (Xvfb's monitor cannot be switched off, so SDL's words stand in.)
TEST(NoMonitorSwitchedOn, TheLineSaysSoAndAsksForNoDisplay) {
  const ScratchFolder folder("diagnosis");
  const std::filesystem::path& scratch = folder.path();
  {
    VirtualXServer server(scratch / "xvfb.log", kFaultDisplays);
    ASSERT_TRUE(server.ready()) << FileBytes(scratch / "xvfb.log");
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before != nullptr ? before : "";
    setenv("DISPLAY", server.display_name().c_str(), 1);
    const std::string line = NoDisplayFound("", "No available displays").what();
    if (before != nullptr) {
      setenv("DISPLAY", saved.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    EXPECT_NE(line.find("the X display " + server.display_name() + " has no monitor switched on"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("set one of them"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace narrowfont::testing
