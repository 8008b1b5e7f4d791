// The program run from an interactive shell in a tmux pane, as a user runs it: what a paste
// leaves for the shell, and how it stops and continues as a job.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "terminal/captured_cells.h"
#include "terminal/tmux_pane.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kColumns = 120;
constexpr int kRows = 40;

class ShellInTmux : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = TestScratch("shell"); }
  void TearDown() override {
    if (!program_pid_.empty()) kill(std::atoi(program_pid_.c_str()), SIGKILL);
    pane_.reset();
    if (!HasFailure()) std::filesystem::remove_all(scratch_);
  }

  // `shell` runs interactively in the scratch folder, with a plain prompt and no start-up files.
  void StartShell(const std::string& shell) {
    pane_ = std::make_unique<TmuxPane>(
        kColumns, kRows,
        "cd '" + scratch_.native() + "' && exec env -u ENV PS1='$ ' " + shell + " -i",
        std::vector<std::pair<std::string, std::string>>{{"COLORTERM", "truecolor"},
                                                         {"LANG", "C.UTF-8"}},
        scratch_);
    ASSERT_TRUE(pane_->started()) << "tmux could not start a pane";
    ASSERT_TRUE(Eventually([&] { return pane_->Capture().find("$ ") != std::string::npos; }, 5s))
        << "no prompt";
  }

  // Types a command line into the shell and waits for the line it writes to the file.
  bool Run(const std::string& command, const std::string& file) {
    if (!pane_->SendKeys({"-l", command}) || !pane_->SendKeys({"Enter"})) return false;
    return Eventually(
        [&] {
          const std::string text = FileBytes(scratch_ / file);
          return !text.empty() && text.back() == '\n';
        },
        5s);
  }

  // Starts the program as the shell's foreground job and waits for its picture.
  void StartProgram() {
    ASSERT_TRUE(Run("stty -g > before", "before"));
    ASSERT_TRUE(pane_->SendKeys(
        {"-l", std::string("sh -c 'echo $$ > pid.new && mv pid.new pid && exec \"$0\" "
                           "--terminal' ") +
                   kProgram}));
    ASSERT_TRUE(pane_->SendKeys({"Enter"}));
    ASSERT_TRUE(Eventually(
        [&] { return std::filesystem::exists(scratch_ / "pid") && ShowsPicture(); }, 10s))
        << "no picture";
    program_pid_ = FileBytes(scratch_ / "pid");
  }

  bool ShowsPicture() {
    return pane_->Format("#{alternate_on}") == "1" &&
           pane_->Capture().find("\x1b[") != std::string::npos;
  }

  // After the program has ended: its exit status, and whether the terminal is as before.
  void ExpectEndedWell() {
    // The main screen comes back at once; the shell only once the program has passed over what
    // the terminal was still sending, and anything typed before then is passed over with it.
    const pid_t pid = std::atoi(program_pid_.c_str());
    ASSERT_TRUE(Eventually(
        [&] { return pane_->Format("#{alternate_on}") == "0" && kill(pid, 0) != 0; }, 10s))
        << "the program did not end";
    ASSERT_TRUE(Run("echo $? > status", "status")) << pane_->Capture();
    EXPECT_EQ(FileBytes(scratch_ / "status"), "0\n");
    ASSERT_TRUE(Run("stty -g > after", "after"));
    EXPECT_EQ(FileBytes(scratch_ / "after"), FileBytes(scratch_ / "before"));
    EXPECT_EQ(pane_->Format("#{cursor_flag}"), "1");
    program_pid_.clear();
  }

  std::filesystem::path scratch_;
  std::unique_ptr<TmuxPane> pane_;
  std::string program_pid_;
};

struct Paste {
  const char* name;
  bool bracketed;  // the terminal marks it (tmux does where the program asked)
};
void PrintTo(const Paste& value, std::ostream* out) { *out << value.name; }

class PastedCommands : public ShellInTmux, public ::testing::WithParamInterface<Paste> {};

// A thousand lines of commands pasted while it runs end it, and the shell runs none of them.
TEST_P(PastedCommands, NeverReachTheShell) {
  constexpr int kLines = 1000;
  ASSERT_NO_FATAL_FAILURE(StartShell("sh"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::filesystem::path paste = scratch_ / "paste.txt";
  {
    std::ofstream lines(paste);
    for (int i = 0; i < kLines; ++i) lines << "touch ran-" << i << "\n";
  }
  ASSERT_FALSE(pane_->Tmux({"load-buffer", paste.native()}).empty());
  std::vector<std::string> arguments = {"paste-buffer", "-d"};
  if (GetParam().bracketed) arguments.push_back("-p");
  ASSERT_FALSE(pane_->Tmux(arguments).empty());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedWell());
  // Whatever was left would have run by now, before the commands typed after it.
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
    if (entry.path().filename().native().rfind("ran-", 0) == 0) ++ran;
  }
  EXPECT_EQ(ran, 0) << "the shell ran " << ran << " of the pasted commands";
}

INSTANTIATE_TEST_SUITE_P(Terminal, PastedCommands,
                         ::testing::Values(Paste{"Bracketed", true}, Paste{"Plain", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Stop {
  const char* name;
  int signal_number;
  bool gives_back;  // the program can act on it before it stops
};
void PrintTo(const Stop& value, std::ostream* out) { *out << value.name; }

class StoppedJob : public ShellInTmux, public ::testing::WithParamInterface<Stop> {};

// Stopped, it leaves the terminal to the shell; continued with fg it takes it again, draws the
// whole picture afresh over whatever the shell drew, and hears a key at once, without Enter.
TEST_P(StoppedJob, GivesTheTerminalBackAndTakesItAgainOnFg) {
  ASSERT_NO_FATAL_FAILURE(StartShell("bash --norc --noprofile"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::string first_text = pane_->SettledCapture(10s);
  ASSERT_NE(first_text, "") << "the picture never settled";
  const CapturedScreen first = ReadCapture(first_text, kColumns);
  ASSERT_EQ(kill(std::atoi(program_pid_.c_str()), GetParam().signal_number), 0);
  ASSERT_TRUE(
      Eventually([&] { return pane_->Capture().find("Stopped") != std::string::npos; }, 10s))
      << "the shell did not see the job stop";
  if (GetParam().gives_back) {
    EXPECT_EQ(pane_->Format("#{alternate_on}"), "0") << "the picture stayed on while stopped";
    EXPECT_EQ(pane_->Format("#{cursor_flag}"), "1") << "the cursor stayed hidden while stopped";
    ASSERT_TRUE(Run("stty -g > during", "during"));
    EXPECT_EQ(FileBytes(scratch_ / "during"), FileBytes(scratch_ / "before"));
  }
  ASSERT_TRUE(pane_->SendKeys({"-l", "fg"}));
  ASSERT_TRUE(pane_->SendKeys({"Enter"}));
  // All of the picture again: every cell as before but those of the clock.
  std::string faults;
  Eventually(
      [&] {
        if (pane_->Format("#{alternate_on}") != "1") {
          faults = "the picture was not taken up again";
          return false;
        }
        const CapturedScreen again = ReadCapture(pane_->Capture(), kColumns);
        int differing = 0;
        for (int row = 0; row < kRows; ++row) {
          for (int column = 0; column < kColumns; ++column) {
            if (!(again.At(column, row) == first.At(column, row))) ++differing;
          }
        }
        // The clock's ten cells of 4x8 pixels cover about 8 columns and 2 rows here.
        faults = differing <= 30 ? "" : std::to_string(differing) + " cells differ";
        return faults.empty();
      },
      10s);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(pane_->Format("#{cursor_flag}"), "0");
  ASSERT_TRUE(pane_->SendKeys({"x"}));
  ASSERT_NO_FATAL_FAILURE(ExpectEndedWell());
}

INSTANTIATE_TEST_SUITE_P(Terminal, StoppedJob,
                         ::testing::Values(Stop{"Tstp", SIGTSTP, true},
                                           Stop{"Stop", SIGSTOP, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont::testing
