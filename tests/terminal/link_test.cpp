// The terminal as links and terminals really behave: slow, stuck, answering late, in pieces or
// with sizes no screen has, or not able to show pictures at all. Each runs the real program on
// a pty the test drives.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal/pty_terminal.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The last of the program's questions, and what its first whole picture begins with.
constexpr std::string_view kLastQuestion = "\x1b[c";
constexpr std::string_view kPictureStart = "\x1b[48;5;16m\x1b[2J";

// About 9600 baud: the test reads 10 bytes every 10 ms.
constexpr std::size_t kSlowBytesPerRead = 10;
constexpr std::size_t kSlowBytesPerSecond = 1000;

// A key while a picture is still going out over a slow link is heard at once, the rest of the
// picture is dropped, and the terminal is given back within a moment, not after the whole
// picture (which takes minutes at this speed).
TEST(SlowLink, AKeyEndsItWhileThePictureIsGoingOut) {
  for (const char* key : {"q", "\x03"}) {
    SCOPED_TRACE(key[0] == 'q' ? "q" : "Ctrl+C");
    PtyTerminal terminal(300, 90);
    ASSERT_TRUE(terminal.ok());
    terminal.AnswerQuestions("\x1b[?62;22c");
    terminal.Start({"--terminal"});
    ASSERT_TRUE(terminal.ReadUntil(kLastQuestion, 3s, kSlowBytesPerRead));
    // The picture starts to come out, slowly.
    EXPECT_EQ(terminal.AwaitEnd(1s, kSlowBytesPerRead), "");
    ASSERT_NE(terminal.output().find(kPictureStart), std::string::npos);
    const std::size_t shown = terminal.output().size();
    ASSERT_TRUE(terminal.Type(key));
    EXPECT_EQ(terminal.AwaitEnd(10s, kSlowBytesPerRead), "exit status 0");
    EXPECT_NE(terminal.output().rfind(kGiveBackEnd), std::string::npos)
        << "the terminal was not given back";
    // What was on its way when the key came: about a second of the link's worth, not all that
    // the link's buffers hold.
    const std::size_t give_back = terminal.output().find("\x18\x1b[0m", shown);
    ASSERT_NE(give_back, std::string::npos);
    RecordProperty(key[0] == 'q' ? "bytes_after_q" : "bytes_after_ctrl_c",
                   std::to_string(give_back - shown));
    EXPECT_LE(give_back - shown, 2 * kSlowBytesPerSecond) << "on its way after the key";
    EXPECT_EQ(terminal.SettingsFault(), "");
  }
}

// Over a slow link the answers come after the program has begun its block picture: the sixel
// picture they allow replaces what of it has not gone out yet, instead of waiting behind it (at
// this size and speed a minute and more).
TEST(SlowLink, LateAnswersReplaceThePictureOnItsWay) {
  PtyTerminal terminal(300, 90, 3000, 1800);
  ASSERT_TRUE(terminal.ok());
  terminal.AnswerQuestions("");
  terminal.Start({"--terminal"});
  ASSERT_TRUE(terminal.ReadUntil(kPictureStart, 3s, kSlowBytesPerRead));
  ASSERT_TRUE(terminal.ReadUntil("\xe2\x96", 3s, kSlowBytesPerRead)) << "blocks at first";
  ASSERT_TRUE(terminal.Type("\x1b[?1;0;256S\x1b[?62;4;22c"));
  EXPECT_TRUE(terminal.ReadUntil("\x1bP9;1;0q", 5s, kSlowBytesPerRead))
      << "the sixel picture waits behind the blocks";
  ASSERT_TRUE(terminal.Type("q"));
  EXPECT_EQ(terminal.AwaitEnd(10s, kSlowBytesPerRead), "exit status 0");
  EXPECT_EQ(terminal.SettingsFault(), "");
}

class StuckOutput : public ::testing::TestWithParam<int> {};

// Nobody reads the terminal: the program cannot write a byte more. An ending signal drops what
// is stuck and still gives the terminal back, in good order and at once.
TEST_P(StuckOutput, IsDroppedAndTheTerminalGivenBack) {
  // Half blocks for every pixel: some 170 KB, more than a pty holds.
  PtyTerminal terminal(640, 176);
  ASSERT_TRUE(terminal.ok());
  terminal.Start({"--terminal"});
  // The questions' 0.4 s; the output held to what the terminal confirms (its first kilobyte, less
  // than the wait below looks for) until it is taken for one that does not answer (5 s); then a
  // picture far larger than the pty holds, written until the writes can go no further.
  ASSERT_TRUE(terminal.AwaitStuckWriting(30s)) << "the program never got stuck writing";
  ASSERT_EQ(kill(terminal.pid(), GetParam()), 0);
  // Still nobody reads until it has ended.
  EXPECT_EQ(terminal.AwaitEnd(10s, 0), "exit status " + std::to_string(128 + GetParam()));
  const std::string& output = terminal.output();
  const std::size_t give_back = output.rfind("\x18\x1b[0m");
  ASSERT_NE(give_back, std::string::npos) << "no give-back came through";
  EXPECT_NE(output.find(kGiveBackEnd, give_back), std::string::npos)
      << "the give-back was cut: " << output.substr(give_back);
  EXPECT_EQ(terminal.SettingsFault(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StuckOutput, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::to_string(info.param); });

struct Answers {
  const char* name;
  int columns, rows;
  std::vector<std::string> pieces;  // the answers as the link brings them, 0.2 s apart
  bool after_timeout;               // they come after the program stopped waiting for them
};
void PrintTo(const Answers& value, std::ostream* out) { *out << value.name; }

class OddAnswers : public ::testing::TestWithParam<Answers> {};

// Answers no screen could give, or answers that come late and split across reads, are never
// keys and hold nothing up: the picture comes, the program runs on, and a key still ends it.
TEST_P(OddAnswers, AreNoKeysAndHoldNothingUp) {
  const Answers& answers = GetParam();
  PtyTerminal terminal(answers.columns, answers.rows);
  ASSERT_TRUE(terminal.ok());
  terminal.Start({"--terminal"});
  ASSERT_TRUE(terminal.ReadUntil(kLastQuestion, 3s));
  if (answers.after_timeout) {
    ASSERT_TRUE(terminal.ReadUntil(kPictureStart, 3s));
  }
  for (const std::string& piece : answers.pieces) {
    ASSERT_TRUE(terminal.Type(piece));
    EXPECT_EQ(terminal.AwaitEnd(200ms), "") << "ended by a piece of an answer";
  }
  ASSERT_TRUE(terminal.ReadUntil(kPictureStart, 5s)) << "no picture";
  EXPECT_EQ(terminal.AwaitEnd(800ms), "") << "ended by an answer";
  ASSERT_TRUE(terminal.Type("q"));
  EXPECT_EQ(terminal.AwaitEnd(10s), "exit status 0") << "the key was not heard";
  EXPECT_EQ(terminal.SettingsFault(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, OddAnswers,
    ::testing::Values(
        Answers{"HugeWindowAndCells",
                120,
                40,
                {"\x1b[4;9999999;9999999t\x1b[6;40000;40000t\x1b[?1;0;65535S"
                 "\x1b[?2;0;9999999;9999999S\x1b[?62;4;22c"},
                false},
        Answers{"WidestTerminalWithHugeCells",
                65535,
                65535,
                {"\x1b[6;40000;40000t\x1b[?62;4;22c"},
                false},
        Answers{"KittyWithHugeWindow",
                200,
                60,
                {"\x1b_Gi=31;OK\x1b\\\x1b[4;9999999;9999999t\x1b[?62;22c"},
                false},
        Answers{"LateAttributesInTwo", 120, 40, {"\x1b[?62;", "4;22c"}, true},
        Answers{"LateAfterTheirEsc", 120, 40, {"\x1b", "[?62;4;22c"}, true},
        Answers{"LateKittyAnswerInTwo", 120, 40, {"\x1b_Gi=31;", "OK\x1b\\", "\x1b[?62c"}, true},
        Answers{"LateWindowReportInThree", 120, 40, {"\x1b[4;", "350;", "640t\x1b[?62c"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal that answers after the program stopped waiting, as over a slow link, still gets the
// picture its answers allow: sixel, where blocks were drawn at first.
TEST(LateAnswers, StillChooseThePicture) {
  PtyTerminal terminal(120, 40, 1200, 800);
  ASSERT_TRUE(terminal.ok());
  // It confirms what it reads, as every terminal does, but says what it has late.
  terminal.AnswerQuestions("");
  terminal.Start({"--terminal"});
  ASSERT_TRUE(terminal.ReadUntil(kLastQuestion, 3s));
  ASSERT_TRUE(terminal.ReadUntil(kPictureStart, 3s));
  ASSERT_TRUE(terminal.ReadUntil("\xe2\x96", 3s)) << "blocks at first";
  ASSERT_TRUE(terminal.Type("\x1b[?1;0;256S\x1b[?62;4;22c"));
  EXPECT_TRUE(terminal.ReadUntil("\x1bP9;1;0q", 3s)) << "no sixel picture after the answers";
  ASSERT_TRUE(terminal.Type("q"));
  EXPECT_EQ(terminal.AwaitEnd(10s), "exit status 0");
  EXPECT_EQ(terminal.SettingsFault(), "");
}

struct Limited {
  const char* name;
  std::vector<std::string> arguments;
  Environment environment;
  const char* says;  // in its one line; nullptr where it draws
};
void PrintTo(const Limited& value, std::ostream* out) { *out << value.name; }

class LimitedTerminal : public ::testing::TestWithParam<Limited> {};

// A terminal that cannot show the picture: where the program chose the terminal on its own it
// says so in one line and ends without flooding it; asked for by hand, it draws all the same.
TEST_P(LimitedTerminal, IsToldOrDrawnInAsAsked) {
  const Limited& limited = GetParam();
  PtyTerminal terminal(120, 40);
  ASSERT_TRUE(terminal.ok());
  // A terminal without graphics that answers at once.
  terminal.AnswerQuestions("\x1b[?62;22c");
  terminal.Start(limited.arguments, limited.environment);
  if (limited.says == nullptr) {
    ASSERT_TRUE(terminal.ReadUntil(kPictureStart, 3s)) << terminal.output().substr(0, 200);
    ASSERT_TRUE(terminal.Type("q"));
    EXPECT_EQ(terminal.AwaitEnd(10s), "exit status 0");
  } else {
    EXPECT_EQ(terminal.AwaitEnd(10s), "exit status 1");
    const std::string& output = terminal.output();
    const std::size_t line = output.find("narrowfont: ");
    ASSERT_NE(line, std::string::npos) << output;
    const std::string text = output.substr(line);
    EXPECT_NE(text.find(limited.says), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "more than one line: " << text;
    EXPECT_EQ(output.find("\xe2\x96"), std::string::npos) << "block characters were sent";
    if (std::string(limited.says).find("TERM") != std::string::npos) {
      EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escapes sent to a dumb terminal";
    } else if (output.find('\x1b') != std::string::npos) {
      EXPECT_NE(output.rfind(kGiveBackEnd), std::string::npos) << "not given back";
    }
  }
  EXPECT_EQ(terminal.SettingsFault(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, LimitedTerminal,
    ::testing::Values(Limited{"Dumb", {}, {{"TERM", "dumb"}}, "TERM=dumb"},
                      Limited{"NoTerm", {}, {{"TERM", std::nullopt}}, "TERM unset"},
                      Limited{"AsciiLocale", {}, {{"LANG", "C"}}, "LANG=C"},
                      Limited{"Latin1Locale", {}, {{"LC_ALL", "de_DE.ISO-8859-1"}}, "not UTF-8"},
                      Limited{"DumbByHand", {"--terminal"}, {{"TERM", "dumb"}}, nullptr},
                      Limited{"AsciiByHand", {"--terminal"}, {{"LANG", "C"}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
