// The real program in a real terminal: a tmux server of the test's own, read back cell by cell.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

#include "e2e/headless_frame.h"
#include "e2e/program_in_x_server.h"
#include "support/clock_reader.h"
#include "terminal/captured_cells.h"
#include "terminal/shell_line.h"
#include "terminal/tmux_pane.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFaketimeLibrary = NARROWFONT_FAKETIME_LIBRARY;
// The clock stands still at this time (libfaketime without '@'), so that the whole picture can
// be compared with the headless frame of that time.
constexpr const char* kFrozenTime = "2026-11-01 12:34:56";

// Each test runs the program in a pane through a script that notes the terminal's settings
// before and after, the program's process id and its exit status, and then keeps the pane open.
class ProgramInTmux : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = TestScratch("terminal"); }
  void TearDown() override {
    pane_.reset();
    if (!HasFailure()) std::filesystem::remove_all(scratch_);
  }

  // `as_over_ssh`: without tmux's TMUX variable, which ssh does not pass on (its TERM it does).
  void Start(int columns, int rows, std::vector<std::pair<std::string, std::string>> environment,
             bool ignore_hangup = false, bool as_over_ssh = false) {
    const std::filesystem::path script = scratch_ / "run.sh";
    std::ofstream(script)
        << "cd '" << scratch_.native() << "' || exit 1\n"
        << "stty -g > before\n"
        << (ignore_hangup ? "trap '' HUP\n" : "") << (as_over_ssh ? "unset TMUX\n" : "")
        << "sh -c 'echo $$ > pid.new && mv pid.new pid && exec \"$0\" --terminal' '" << kProgram
        << "' 2> errors\n"
        << "echo $? > status.new && mv status.new status\n"
        << "stty -g > after.new; mv after.new after\n"
        << after_program_
        // The pane stays open to be looked at; a script that ignores hangups would outlive it
        // and ends with the program instead.
        << (ignore_hangup ? "" : "exec sleep 600\n");
    pane_ = std::make_unique<TmuxPane>(columns, rows, "sh '" + script.native() + "'", environment,
                                       scratch_);
    ASSERT_TRUE(pane_->started()) << "tmux could not start a pane";
  }

  // Waits until the program has taken the screen and drawn something on it.
  bool AwaitPicture() {
    return Eventually(
        [&] {
          return pane_->Format("#{alternate_on}") == "1" &&
                 pane_->Capture().find("\x1b[") != std::string::npos &&
                 std::filesystem::exists(scratch_ / "pid");
        },
        10s);
  }

  pid_t ProgramPid() { return static_cast<pid_t>(std::atoi(FileBytes(scratch_ / "pid").c_str())); }

  // The exit status once the program has ended, or -1.
  int AwaitStatus(std::chrono::milliseconds limit = 10s) {
    if (!Eventually([&] { return std::filesystem::exists(scratch_ / "after"); }, limit)) return -1;
    return std::atoi(FileBytes(scratch_ / "status").c_str());
  }

  // What is wrong with the terminal after the program, "" if nothing.
  std::string TerminalFaults() {
    std::string faults;
    const std::string before = FileBytes(scratch_ / "before");
    const std::string after = FileBytes(scratch_ / "after");
    if (before.empty() || before != after)
      faults += "stty -g was " + before + " and is " + after + "; ";
    if (pane_->Format("#{cursor_flag}") != "1") faults += "the cursor is hidden; ";
    if (pane_->Format("#{alternate_on}") != "0") faults += "the alternate screen is still on; ";
    if (pane_->Format("#{wrap_flag}") != "1") faults += "lines no longer wrap; ";
    if (const std::string title = pane_->Format("#{pane_title}"); title != pane_->Format("#{host}"))
      faults += "the pane's title is " + title + "; ";
    const std::string errors = FileBytes(scratch_ / "errors");
    if (!errors.empty()) faults += "stderr: " + errors;
    return faults;
  }

  // Where a test leaves its pictures of the terminal, for a person to look at.
  std::filesystem::path PicturePath(const std::string& name) {
    const char* folder = std::getenv("NARROWFONT_TERMINAL_PICTURES");
    return (folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : scratch_) / name;
  }

  std::filesystem::path scratch_;
  std::unique_ptr<TmuxPane> pane_;
  std::string after_program_;  // shell commands run after the program, before the pane waits
};

TEST_F(ProgramInTmux, HalfBlocksShowEveryPixelOfTheScreen) {
  ASSERT_NE(std::string(kFaketimeLibrary), "")
      << "libfaketime is missing; scripts/install-deps.sh test";
  Start(640, 176,
        {{"COLORTERM", "truecolor"},
         {"LD_PRELOAD", kFaketimeLibrary},
         {"FAKETIME", kFrozenTime},
         {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}});
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  const std::vector<std::uint8_t> expected = HeadlessFrame("12:34:56");
  std::string faults = "no capture";
  Eventually(
      [&] {
        const CapturedScreen screen = ReadCapture(pane_->Capture(), 640);
        std::string error;
        const std::vector<std::uint8_t> frame = HalfBlockFrame(screen, error);
        faults = error.empty() ? FrameDifferences(frame, expected) : error;
        if (faults.empty()) WriteCellPicture(screen, 1, 2, PicturePath("terminal-exact.png"));
        return faults.empty();
      },
      10s);
  EXPECT_EQ(faults, "");
  ASSERT_TRUE(pane_->SendKeys({"x"}));
  EXPECT_EQ(AwaitStatus(), 0);
  EXPECT_EQ(TerminalFaults(), "");
}

struct Colours {
  const char* name;
  const char* colour_term;  // "" for a terminal that says nothing: 256 colours
};
void PrintTo(const Colours& value, std::ostream* out) { *out << value.name; }

class FittedPicture : public ProgramInTmux, public ::testing::WithParamInterface<Colours> {};

// At an ordinary size the picture fills the terminal's height at 4:3, centred, and from one
// second to the next only cells of the clock change.
TEST_P(FittedPicture, FillsTheTerminalAtFourToThreeAndOnlyTheClockChanges) {
  constexpr int kColumns = 120;
  constexpr int kRows = 40;
  std::vector<std::pair<std::string, std::string>> environment = {
      {"COLORTERM", GetParam().colour_term}};
  Start(kColumns, kRows, environment);
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  const std::string first_text = pane_->SettledCapture(10s);
  ASSERT_NE(first_text, "") << "the picture never settled";
  const CapturedScreen first = ReadCapture(first_text, kColumns);
  ASSERT_EQ(first.rows, kRows);
  if (std::string(GetParam().colour_term).empty()) {
    EXPECT_EQ(first_text.find("38;2;"), std::string::npos)
        << "24-bit colour sent to a 256-colour terminal";
    EXPECT_EQ(first_text.find("48;2;"), std::string::npos)
        << "24-bit colour sent to a 256-colour terminal";
  }
  // The picture: the cells that are not plain black.
  int left = kColumns, right = -1, top = kRows, bottom = -1;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const CapturedCell& cell = first.At(column, row);
      const bool black = cell.paper <= 0 && (cell.glyph == U' ' || cell.ink <= 0);
      if (black) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  ASSERT_GE(right, 0) << "nothing was drawn";
  // The title starts near the top left and the width line runs to the right edge.
  EXPECT_LE(top, 1);
  const int width = right + 1 - left;
  // 640x350 shown at 4:3 in cells twice as high as wide: 8 columns for every 3 rows, 106 here;
  // the title begins 16 pixels in, the width line ends at the right edge.
  EXPECT_NEAR(width, 106 - 106 * 12 / 640, 3);
  EXPECT_NEAR(left, (kColumns - 106) / 2 + 106 * 13 / 640, 2);

  std::vector<std::pair<int, int>> changed;
  Eventually(
      [&] {
        const CapturedScreen later = ReadCapture(pane_->Capture(), kColumns);
        changed.clear();
        for (int row = 0; row < kRows; ++row) {
          for (int column = 0; column < kColumns; ++column) {
            if (!(later.At(column, row) == first.At(column, row)))
              changed.emplace_back(column, row);
          }
        }
        return !changed.empty();
      },
      5s);
  ASSERT_FALSE(changed.empty()) << "the clock did not change in 5 seconds";
  // The clock's cells: x 489 to 528, y 48 to 55 of the screen, in the 106x40 picture.
  const int picture_left = (kColumns - 106) / 2;
  for (const auto& [column, row] : changed) {
    EXPECT_GE(column, picture_left + 489 * 106 / 640 - 1);
    EXPECT_LE(column, picture_left + 528 * 106 / 640 + 1);
    EXPECT_GE(row, 48 * 40 / 350 - 1);
    EXPECT_LE(row, 55 * 40 / 350 + 1);
  }
  WriteCellPicture(first, 8, 16,
                   PicturePath(std::string("terminal-fitted-") + GetParam().name + ".png"));
  ASSERT_TRUE(pane_->SendKeys({"Enter"}));
  EXPECT_EQ(AwaitStatus(), 0);
  EXPECT_EQ(TerminalFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, FittedPicture,
                         ::testing::Values(Colours{"truecolor", "truecolor"}, Colours{"256", ""}),
                         [](const auto& info) {
                           return std::string(info.param.name) == "256" ? "colours256"
                                                                        : "truecolor";
                         });

struct Ending {
  const char* name;
  const char* key;    // sent with send-keys, or nullptr
  int signal_number;  // sent to the program, or 0
  int status;
};
void PrintTo(const Ending& value, std::ostream* out) { *out << value.name; }

class Endings : public ProgramInTmux, public ::testing::WithParamInterface<Ending> {};

// Every way of ending gives the terminal back as it was.
TEST_P(Endings, GiveTheTerminalBackAsItWas) {
  Start(120, 40, {{"COLORTERM", "truecolor"}});
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  if (GetParam().key != nullptr) {
    ASSERT_TRUE(pane_->SendKeys({GetParam().key}));
  } else {
    ASSERT_EQ(kill(ProgramPid(), GetParam().signal_number), 0);
  }
  EXPECT_EQ(AwaitStatus(), GetParam().status);
  EXPECT_EQ(TerminalFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, Endings,
    ::testing::Values(
        Ending{"Letter", "q", 0, 0}, Ending{"Escape", "Escape", 0, 0},
        Ending{"ArrowUp", "Up", 0, 0}, Ending{"F5", "F5", 0, 0}, Ending{"CtrlC", "C-c", 0, 0},
        Ending{"Sigint", nullptr, SIGINT, 130}, Ending{"Sigterm", nullptr, SIGTERM, 143},
        Ending{"Sighup", nullptr, SIGHUP, 129}, Ending{"Sigquit", nullptr, SIGQUIT, 131},
        Ending{"Sigalrm", nullptr, SIGALRM, 142}, Ending{"Sigusr1", nullptr, SIGUSR1, 138},
        Ending{"Sigusr2", nullptr, SIGUSR2, 140}, Ending{"Sigvtalrm", nullptr, SIGVTALRM, 154},
        Ending{"Sigprof", nullptr, SIGPROF, 155}, Ending{"Sigxcpu", nullptr, SIGXCPU, 152}),
    [](const auto& info) { return std::string(info.param.name); });

// tmux takes an APC string for the pane's title and keeps it after the program has gone: the
// title stays the host's name (tmux's own) while the program runs and after, also where the
// program cannot see the TMUX variable, as over ssh -t.
TEST_F(ProgramInTmux, KeepsThePaneTitle) {
  for (const bool as_over_ssh : {false, true}) {
    Start(120, 40, {{"COLORTERM", "truecolor"}}, false, as_over_ssh);
    ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
    // The answers to its questions are in, or never come, by the time the picture is drawn.
    EXPECT_EQ(pane_->Format("#{pane_title}"), pane_->Format("#{host}")) << as_over_ssh;
    ASSERT_TRUE(pane_->SendKeys({"q"}));
    EXPECT_EQ(AwaitStatus(), 0);
    EXPECT_EQ(TerminalFaults(), "") << as_over_ssh;
    pane_.reset();
    std::filesystem::remove(scratch_ / "after");
  }
}

// After the key the pane shows none of the picture, and the shell's next line starts at column 1
// on a clean line.
TEST_F(ProgramInTmux, LeavesTheShellACleanLine) {
  after_program_ = "printf 'prompt>'\n";
  Start(120, 40, {{"COLORTERM", "truecolor"}});
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  ASSERT_TRUE(pane_->SendKeys({"q"}));
  EXPECT_EQ(AwaitStatus(), 0);
  std::string faults = "no shell line";
  Eventually(
      [&] {
        faults = ShellLineFaults(pane_->Tmux({"capture-pane", "-p"}), "prompt>");
        return faults.empty();
      },
      5s);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(pane_->Capture().find("\x1b["), std::string::npos) << "colours are left";
  EXPECT_EQ(TerminalFaults(), "");
}

// A second signal ends the program at once, from inside the signal handler, without the orderly
// way out: the terminal is still given back as it was. Sent together, the two are usually both
// waiting when the program next runs; should the first have ended it already, that is sound too.
TEST_F(ProgramInTmux, TwoSignalsAtOnceStillGiveTheTerminalBack) {
  Start(120, 40, {{"COLORTERM", "truecolor"}});
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  const pid_t pid = ProgramPid();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  kill(pid, SIGINT);
  const int status = AwaitStatus();
  EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << "status " << status;
  EXPECT_EQ(TerminalFaults(), "");
}

// The terminal goes away while SIGHUP is ignored (nohup): reading it fails, and the program ends
// as if hung up instead of spinning on a dead terminal.
TEST_F(ProgramInTmux, EndsWhenTheTerminalGoesAway) {
  Start(120, 40, {{"COLORTERM", "truecolor"}}, /*ignore_hangup=*/true);
  ASSERT_TRUE(AwaitPicture()) << FileBytes(scratch_ / "errors");
  const pid_t pid = ProgramPid();
  ASSERT_TRUE(pane_->KillPane());
  EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(scratch_ / "status"); }, 5s))
      << "the program is still running without its terminal";
  EXPECT_EQ(std::atoi(FileBytes(scratch_ / "status").c_str()), 129);
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace narrowfont::testing
