// The real program in a real X server, driven by real key presses, as a user meets it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "e2e/child_process.h"
#include "e2e/headless_frame.h"
#include "e2e/png_frame.h"
#include "e2e/virtual_x_server.h"
#include "e2e/window_picture.h"
#include "e2e/x_connection.h"
#include "support/clock_reader.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram = NARROWFONT_PROGRAM;
constexpr const char* kWindowTitle = "narrowfont";
// The clock's ten cells, in EGA pixels.
constexpr ScreenBox kClockCells{489, 48, 40, 8};

// Polls until `condition` holds or `limit` has passed; true if it held.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

bool IsTimeOfDay(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(3, 2)) < 60 &&
         std::stoi(text.substr(6, 2)) < 60;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test has its own X server and its own fresh working directory, and starts the program
// in them; everything is stopped and removed afterwards, whatever happened.
class ProgramInXServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "narrowfont-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory";
    scratch_ = pattern;
    working_directory_ = scratch_ / "run";
    std::filesystem::create_directory(working_directory_);

    server_ = std::make_unique<VirtualXServer>(scratch_ / "xvfb.log");
    ASSERT_TRUE(server_->ready()) << "no Xvfb could start on any display from :60 to :69\n"
                                  << FileBytes(scratch_ / "xvfb.log");
    x_ = std::make_unique<XConnection>(server_->display_name());
    ASSERT_TRUE(x_->open()) << "cannot connect to " << server_->display_name();

    Launch launch;
    launch.arguments = {kProgram};
    // The window belongs in the test's X server, never in a Wayland session around the test.
    launch.environment = {{"DISPLAY", server_->display_name()}, {"SDL_VIDEODRIVER", "x11"}};
    launch.directory = working_directory_;
    program_ = std::make_unique<ChildProcess>(launch);
    ASSERT_TRUE(program_->started());
    Eventually(
        [&] { return (window_ = x_->FindShownWindow(kWindowTitle)) || !program_->Running(); }, 10s);
    ASSERT_TRUE(window_) << "no window titled \"" << kWindowTitle << "\" appeared; the program "
                         << (program_->Running() ? "is still running" : "ended: " + EndOfProgram());
  }

  void TearDown() override {
    program_.reset();
    x_.reset();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  std::string EndOfProgram() {
    const auto status = program_->WaitFor(0ms);
    return status ? DescribeWaitStatus(*status) : "still running";
  }

  bool Xdotool(const std::vector<std::string>& arguments) {
    Launch launch;
    launch.arguments = {"xdotool"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {{"DISPLAY", server_->display_name()}};
    return RunTool(launch);
  }

  // A real key press through the X server's test extension, into the focused window.
  bool PressKey(const std::string& key) {
    return Xdotool({"windowfocus", "--sync", std::to_string(*window_), "key", key});
  }

  // The screenshot once the program has written it completely.
  PngFrame AwaitScreenshot(const std::string& name) {
    PngFrame frame;
    frame.error = name + " did not appear";
    const auto path = working_directory_ / name;
    Eventually(
        [&] { return std::filesystem::exists(path) && (frame = ReadPngFrame(path)).error.empty(); },
        5s);
    return frame;
  }

  // What is wrong with the screenshot `name`, "" if nothing: it must be the headless frame with
  // the time its own clock shows, which goes to `time_text`.
  std::string ScreenshotFaults(const std::string& name, std::string& time_text) {
    const PngFrame frame = AwaitScreenshot(name);
    if (!frame.error.empty()) return frame.error;
    const auto clock = ReadClockText(frame.pixels);
    if (!clock || !IsTimeOfDay(*clock)) return "the clock shows no time of day";
    time_text = *clock;
    return FrameDifferences(frame.pixels, HeadlessFrame(time_text));
  }

  std::filesystem::path scratch_;
  std::filesystem::path working_directory_;
  std::unique_ptr<VirtualXServer> server_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> program_;
  std::optional<Window> window_;
};

TEST_F(ProgramInXServer, PrintScreenSavesTheHeadlessFrameWithTheSameClock) {
  ASSERT_TRUE(PressKey("Print"));
  std::string first_time;
  EXPECT_EQ(ScreenshotFaults("narrowfont_0001.png", first_time), "");
  const std::string first_file = FileBytes(working_directory_ / "narrowfont_0001.png");

  // A second later the next free number, with the clock moved on; the first file stays as it is.
  std::this_thread::sleep_for(1100ms);
  ASSERT_TRUE(PressKey("Print"));
  std::string second_time;
  EXPECT_EQ(ScreenshotFaults("narrowfont_0002.png", second_time), "");
  EXPECT_NE(second_time, first_time);
  EXPECT_EQ(FileBytes(working_directory_ / "narrowfont_0001.png"), first_file);
  EXPECT_TRUE(program_->Running()) << "PrintScreen is the window's own key, not the program's";
}

TEST_F(ProgramInXServer, WindowShowsTheScreenAtFourToThreeWithBlackBars) {
  // The time in the window is not known here, so the clock cells are left out and read instead.
  const auto expected = HeadlessFrame("00:00:00");
  const auto faults_at = [&](std::optional<std::string>* clock) {
    const auto window = x_->Placement(*window_);
    const auto screen = x_->GrabScreen();
    if (!window || !screen) return std::string("cannot see the window");
    if (clock) *clock = ReadClockText(SampleEgaScreen(*screen, PictureArea(*window)));
    return PictureFaults(*screen, *window, expected, kClockCells);
  };

  std::string faults;
  std::optional<std::string> clock;
  EXPECT_TRUE(Eventually([&] { return (faults = faults_at(&clock)).empty(); }, 5s)) << faults;
  ASSERT_TRUE(clock && IsTimeOfDay(*clock)) << "the window shows no clock";
  const std::string first_clock = *clock;
  EXPECT_TRUE(Eventually([&] { return faults_at(&clock).empty() && clock != first_clock; }, 3s))
      << "the clock in the window stays at " << first_clock;

  // Resized wider and then taller than 4:3: bars at the sides, then above and below.
  for (const auto& [width, height] : {std::pair{1000, 500}, std::pair{700, 800}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", std::to_string(*window_), std::to_string(width),
                         std::to_string(height)}));
    EXPECT_TRUE(Eventually([&] { return (faults = faults_at(nullptr)).empty(); }, 5s)) << faults;
  }
}

// Modifier and lock keys alone give no key to the program, so the clock keeps running.
TEST_F(ProgramInXServer, ModifierAndLockKeysAloneLeaveItRunning) {
  for (const char* key : {"shift", "Shift_R", "ctrl", "alt", "Caps_Lock"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(PressKey(key));
    EXPECT_FALSE(program_->WaitFor(1s)) << "ended: " << EndOfProgram();
    EXPECT_TRUE(x_->FindShownWindow(kWindowTitle)) << "the window went away";
  }
}

// A key with a character and a key without one both end the program, with status 0.
class EndingKey : public ProgramInXServer, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndingKey, EndsTheProgramAndClosesTheWindow) {
  ASSERT_TRUE(PressKey(GetParam()));
  const auto status = program_->WaitFor(5s);
  ASSERT_TRUE(status) << "still running 5 s after the key";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
  EXPECT_TRUE(Eventually([&] { return !x_->FindShownWindow(kWindowTitle); }, 2s))
      << "the window is still there";
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKey, ::testing::Values("space", "F1"));

}  // namespace
}  // namespace narrowfont::testing
