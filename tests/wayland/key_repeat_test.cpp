/*
 * Checks key repeat with time points passed in by hand, so nothing sleeps and a due time can be
 * tested to the millisecond. Pressed schedules a key, NextAt tells when it is due, and TakeDue
 * hands it out and moves that time on.
 */
#include "hosts/wayland/key_repeat.h"

#include <gtest/gtest.h>

namespace narrowfont {
namespace {

using namespace std::chrono_literals;
using Clock = KeyRepeat::Clock;

TEST(KeyRepeat, RepeatsAfterTheDelayAtTheRateUntilLetGo) {
  KeyRepeat repeat;
  repeat.SetRate(25, 600);  // one every 40 ms after 600 ms
  const auto pressed = Clock::time_point{} + 10s;
  repeat.Pressed(30, pressed);
  EXPECT_EQ(repeat.NextAt(), pressed + 600ms);
  EXPECT_EQ(repeat.TakeDue(pressed + 599ms), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(pressed + 600ms), 30U);
  EXPECT_EQ(repeat.NextAt(), pressed + 640ms);
  EXPECT_EQ(repeat.TakeDue(pressed + 639ms), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(pressed + 640ms), 30U);
  repeat.Released(31);  // another key let go: this one still repeats
  EXPECT_TRUE(repeat.NextAt().has_value());
  repeat.Released(30);
  EXPECT_EQ(repeat.NextAt(), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(pressed + 10s), std::nullopt);
}

TEST(KeyRepeat, AWindowThatSleptLongGetsOneRepeatNotABurst) {
  KeyRepeat repeat;
  repeat.SetRate(50, 200);
  const auto pressed = Clock::time_point{} + 1s;
  repeat.Pressed(17, pressed);
  // The first repeat was due 200 ms after the press, so 4.8 s or 240 intervals were missed; the
  // next one counts from this look, 20 ms on.
  EXPECT_EQ(repeat.TakeDue(pressed + 5s), 17U);
  EXPECT_EQ(repeat.TakeDue(pressed + 5s), std::nullopt);
  EXPECT_EQ(repeat.NextAt(), pressed + 5s + 20ms);
}

TEST(KeyRepeat, TheLastKeyPressedRepeatsAndARateOfZeroRepeatsNothing) {
  KeyRepeat repeat;
  repeat.SetRate(10, 100);
  const auto at = Clock::time_point{} + 1s;
  repeat.Pressed(30, at);
  repeat.Pressed(48, at + 50ms);
  // The second press takes over from key 30 and starts its own delay: 50 + 100 = 150 ms.
  EXPECT_EQ(repeat.TakeDue(at + 150ms), 48U);
  // A rate of zero also cancels the repeat already under way.
  repeat.SetRate(0, 100);
  EXPECT_EQ(repeat.NextAt(), std::nullopt);
  repeat.Pressed(30, at + 1s);
  EXPECT_EQ(repeat.TakeDue(at + 10s), std::nullopt);
}

TEST(KeyRepeat, LosingTheKeyboardStopsIt) {
  KeyRepeat repeat;
  repeat.Pressed(30, Clock::time_point{});
  repeat.Stop();
  EXPECT_EQ(repeat.NextAt(), std::nullopt);
}

}  // namespace
}  // namespace narrowfont
