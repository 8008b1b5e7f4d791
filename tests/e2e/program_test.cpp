// The real program in a real X server, driven by real key presses, as a user meets it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "e2e/window_picture.h"
#include "support/clock_reader.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

// The clock's ten cells, in EGA pixels.
constexpr ScreenBox kClockCells{489, 48, 40, 8};

TEST_F(ProgramInXServer, PrintScreenSavesTheHeadlessFrameWithTheSameClock) {
  ASSERT_TRUE(PressKey("Print"));
  std::string first_time;
  EXPECT_EQ(ScreenshotFaults("narrowfont_0001.png", first_time), "");
  const std::string first_file = FileBytes(working_directory_ / "narrowfont_0001.png");

  // Once the window's clock has moved on, the next free number; the first file stays as it is.
  const auto window_clock = [&]() -> std::string {
    const auto placement = x_->Placement(*window_);
    const auto screen = x_->GrabScreen();
    if (!placement || !screen) return "";
    return ReadClockText(SampleEgaScreen(*screen, PictureArea(*placement))).value_or("");
  };
  ASSERT_TRUE(Eventually(
      [&] {
        const std::string shown = window_clock();
        return IsTimeOfDay(shown) && shown != first_time;
      },
      30s))
      << "the window's clock stayed at " << first_time;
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
