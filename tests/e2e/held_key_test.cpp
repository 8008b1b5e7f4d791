// A key held down from before the window had the keyboard (the Enter that started the program
// from a terminal, held a moment too long): the X server's auto-repeat of it is no key for the
// program. Let go and pressed again, it is one. And a key the keymap has no symbol for is a key.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyEndStatus = 0;
constexpr const char* kOtherTitle = "narrowfont-test-other-window";
// Longer than the X server's delay before it starts repeating a key (660 ms), and some repeats.
constexpr auto kHeld = 2s;

// Another client's window has the keyboard when the key goes down, as a terminal would.
class KeyHeldElsewhere : public FaultInXServer {
 protected:
  void OpenTheOtherWindow() {
    Launch other;
    other.arguments = {"xev", "-geometry", "200x200+0+0", "-name", kOtherTitle};
    other.environment = {{"DISPLAY", server_->display_name()}};
    other.output = scratch_ / "xev.out";
    other_ = std::make_unique<ChildProcess>(other);
    ASSERT_TRUE(Eventually([&] { return (other_window_ = x_->FindShownWindow(kOtherTitle)); }, 5s))
        << "xev showed no window";
  }
  void TearDown() override {
    other_.reset();
    FaultInXServer::TearDown();
  }

  // The key held down on the keyboard (the test extension), with the other window's focus: an
  // xdotool keydown after its windowfocus would be a synthetic event to that window, and no key
  // would be down at all, whenever the focus had not yet come.
  bool HoldInTheOtherWindow(const std::string& key) {
    const std::string other = std::to_string(*other_window_);
    return Eventually(
               [&] {
                 return Xdotool({"windowfocus", "--sync", other}) && x_->HasFocus(*other_window_);
               },
               30s) &&
           Xdotool({"keydown", key});
  }

  // The key, let go and pressed again, is a key.
  void ExpectANewPressToEndIt(const std::string& key) {
    EXPECT_TRUE(program_->Running())
        << "ended by the repeat of a key it never saw pressed: " << EndOfProgram();
    ASSERT_TRUE(Xdotool({"keyup", key}));
    if (!program_->Running()) return;
    ASSERT_TRUE(PressKey(key));
    EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "") << "a new press is a key";
  }

  std::unique_ptr<ChildProcess> other_;
  std::optional<Window> other_window_;
};

class HeldFromBefore : public KeyHeldElsewhere,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(HeldFromBefore, ItsRepeatIsNoKeyAndANewPressIs) {
  ASSERT_NO_FATAL_FAILURE(OpenTheOtherWindow());
  const std::string key = GetParam();
  ASSERT_TRUE(HoldInTheOtherWindow(key));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(*window_)}));
  std::this_thread::sleep_for(kHeld);
  ExpectANewPressToEndIt(key);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldFromBefore, ::testing::Values("Return", "a", "F1"),
                         [](const auto& info) { return std::string(info.param); });

// The keyboard comes to the window again and again while the key repeats fast, so that repeats
// arrive together with the news of the keyboard: none of them is a press either.
class HeldWhileTheKeyboardComes : public KeyHeldElsewhere {
 protected:
  void TearDown() override {
    if (x_) x_->SetKeyRepeat(660, 40);  // the X server's own
    KeyHeldElsewhere::TearDown();
  }
};

TEST_F(HeldWhileTheKeyboardComes, NoRepeatEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(OpenTheOtherWindow());
  ASSERT_TRUE(x_->SetKeyRepeat(100, 5));
  ASSERT_TRUE(HoldInTheOtherWindow("Return"));
  std::this_thread::sleep_for(300ms);  // repeating by now
  for (int round = 0; round < 20 && program_->Running(); ++round) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(*window_)}));
    std::this_thread::sleep_for(60ms);
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(*other_window_)}));
  }
  ExpectANewPressToEndIt("Return");
}

// Key codes that Xvfb's keymap gives no symbol: SDL names the first by its place on some
// keyboard, as a modifier, and drops the second.
class KeyWithoutASymbol : public FaultInXServer, public ::testing::WithParamInterface<unsigned> {};

TEST_P(KeyWithoutASymbol, EndsTheProgramLikeAnyOther) {
  ASSERT_TRUE(x_->HasNoKeySymbol(GetParam())) << "the keymap names this key; pick another";
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(*window_)}));
  ASSERT_TRUE(x_->PressKeyCode(GetParam()));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
}

INSTANTIATE_TEST_SUITE_P(KeyCodes, KeyWithoutASymbol, ::testing::Values(93U, 120U),
                         [](const auto& info) { return "KeyCode" + std::to_string(info.param); });

}  // namespace
}  // namespace narrowfont::testing
