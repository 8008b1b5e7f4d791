#include "hosts/terminal/link_pace.h"

#include <gtest/gtest.h>

#include <string>

namespace narrowfont {
namespace {

using namespace std::chrono_literals;
using Clock = LinkPace::Clock;

// A question goes only where it cuts nothing: not inside a control sequence, a sixel image, a
// kitty chunk, an OSC string or a UTF-8 character.
TEST(SafeCut, NeverCutsASequenceOrACharacter) {
  struct Case {
    std::string bytes;
    std::size_t at_least;
    std::size_t cut;
  };
  const std::string sixel = "\x1bP9;1;0q#0;2;0;0;0#0~~~-~~\x1b\\";
  for (const Case& c : {
           Case{"abcdef", 3, 3},
           Case{"\x1b[38;2;1;2;3mX", 2, 13},
           Case{sixel + "x", 3, sixel.size()},
           Case{"\x1b_Gm=1;QUFB\x1b\\\x1b_Gm=0;QQ==\x1b\\", 1, 13},
           Case{"\x1b]0;title\ax", 2, 10},
           Case{"\xe2\x96\x80\xe2\x96\x84", 1, 3},
           Case{"\x1b(Bz", 1, 3},
           Case{"\x1b[0m", 1, 4},
       }) {
    EXPECT_EQ(SafeCut(c.bytes, 0, c.at_least), c.cut) << c.bytes;
  }
}

// The window follows the rate the answers show: about a second of it, measured over a link that
// takes 1000 bytes a second and answers 200 ms later.
TEST(LinkPace, HoldsAboutASecondOfTheMeasuredRate) {
  LinkPace pace;
  EXPECT_EQ(pace.Window(), LinkPace::kFirstWindow);
  constexpr std::uint64_t kPart = 500;
  std::uint64_t written = 0;
  const auto send_part = [&](Clock::time_point now) {
    written += kPart;
    pace.Wrote(written, now);
    pace.Asked(written, now);
  };
  // Two parts at once, then one more each time an answer says one was read: part k is read at
  // k * 0.5 s, and its answer comes 0.2 s after that.
  const Clock::time_point start{};
  send_part(start);
  send_part(start);
  for (int part = 1; part <= 20; ++part) {
    const Clock::time_point answer = start + part * 500ms + 200ms;
    pace.Answered(answer);
    send_part(answer);
  }
  EXPECT_TRUE(pace.paced());
  EXPECT_NEAR(static_cast<double>(pace.Window()), 1000.0, 150.0);
}

// A terminal that never answers a status report is not held up: after the bound it gets all.
TEST(LinkPace, GivesUpOnATerminalThatNeverAnswers) {
  LinkPace pace;
  const Clock::time_point start{};
  pace.Wrote(600, start);
  pace.Asked(600, start);
  EXPECT_TRUE(pace.Awaited(start + 4s));
  EXPECT_FALSE(pace.Awaited(start + LinkPace::kAnswerBound));
  EXPECT_FALSE(pace.paced());
  EXPECT_GT(pace.Window(), std::size_t{1} << 40);
}

}  // namespace
}  // namespace narrowfont
