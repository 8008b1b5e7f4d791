// `narrowfont --render TEXT FILE` and `--render-file TEXTFILE FILE` as a script runs them: no
// display anywhere, the text drawn exactly as the font table has it, and nothing written or
// replaced when the command cannot be carried out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "e2e/program_in_x_server.h"
#include "e2e/program_without_display.h"
#include "support/font_sample_cases.h"
#include "support/png_frame.h"

namespace narrowfont::testing {

// gtest finds this by argument-dependent lookup, which does not search an unnamed namespace for a
// type declared outside it, so it has to stand before the one below.
void PrintTo(const SampleCase& value, std::ostream* out) { *out << value.name; }

namespace {

namespace fs = std::filesystem;

// The exit code means something only after a normal exit. The -1 of a run that timed out is no
// normal exit, so it matches no code.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

class RenderOption : public ProgramWithoutDisplay {
 protected:
  // Names are relative to the program's working directory, so a command can use the same bare
  // name. The temporary stream closes at the end of the statement, which puts the bytes in the
  // file before the next Run.
  void WriteFile(const fs::path& name, const std::string& bytes) {
    std::ofstream(scratch_ / name, std::ios::binary) << bytes;
  }
};

// "" when the PNG shows the expected sample, else what differs.
std::string Differences(const PngFrame& picture, const ExpectedSample& expected) {
  if (!picture.error.empty()) return picture.error;
  if (!picture.indexed) return "not an indexed PNG";
  // Sizes must agree before the loop below, which uses the picture's index for the expected pixels
  // too.
  if (picture.width != expected.width || picture.height != expected.height) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height) + ", not " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (picture.pixels[i] != expected.pixels[i]) {
      const auto width = static_cast<std::size_t>(picture.width);
      // Pixels lie row by row: in a picture 100 wide, index 250 is reported as "pixel 50,2".
      return "pixel " + std::to_string(i % width) + "," + std::to_string(i / width) + " differs";
    }
  }
  return "";
}

// Each option and its value are separate arguments, as no shell is there to split them.
std::vector<std::string> StyleArguments(const SampleStyle& style) {
  return {"--pitch", std::to_string(style.pitch), "--ink", std::to_string(style.ink),
          "--paper", std::to_string(style.paper)};
}

class RenderedText : public RenderOption, public ::testing::WithParamInterface<SampleCase> {};

// The expected picture is drawn by the test's own code from the same case, and both ways of giving
// the text are held to it.
TEST_P(RenderedText, IsTheDrawingFromTheFontTable) {
  const SampleCase& c = GetParam();
  const ExpectedSample expected = DrawExpectedSample(c);
  WriteFile("text.txt", c.text);
  std::vector<std::string> from_file = {"--render-file", "text.txt", "file.png"};
  for (const std::string& argument : StyleArguments(c.style)) from_file.push_back(argument);
  const Ended ended = Run(from_file);
  ASSERT_TRUE(ExitedWith(ended.status, 0)) << DescribeWaitStatus(ended.status) << ended.errors;
  EXPECT_EQ(Differences(ReadPngPicture(scratch_ / "file.png"), expected), "");

  // The same text as an argument, where an argument can hold it.
  if (c.text.find('\n') == std::string::npos) {
    // The style options come first here and last in the run above, so both orders have to be
    // accepted.
    std::vector<std::string> from_argument = StyleArguments(c.style);
    for (const char* argument : {"--render", c.text.c_str(), "argument.png"}) {
      from_argument.push_back(argument);
    }
    ASSERT_TRUE(ExitedWith(Run(from_argument).status, 0));
    EXPECT_EQ(Differences(ReadPngPicture(scratch_ / "argument.png"), expected), "");
  }
}

// gtest takes only letters, digits and underscores in these names, and no name twice, so the
// sample cases' names must keep to that.
INSTANTIATE_TEST_SUITE_P(Texts, RenderedText, ::testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return info.param.name; });

// One line on stderr and the documented status; nothing written, nothing there replaced.
TEST_F(RenderOption, RefusesWithOneLineAndLeavesFilesAlone) {
  WriteFile("taken.png", "someone's picture");
  // The link's target does not exist, so a program that opened the link for writing would create
  // elsewhere.png; the check at the end looks for it.
  fs::create_symlink(scratch_ / "elsewhere.png", scratch_ / "link.png");
  // Two line ends and no character: a readable file with nothing to draw, refused with status 2
  // just as the empty argument is.
  WriteFile("empty.txt", "\n\n");
  struct Refusal {
    std::vector<std::string> arguments;
    int status;
  };
  // Status 1 goes with files that cannot be read or written, status 2 with an option value or a
  // text that is not accepted. Paper 16 is one past the last colour attribute, 15.
  const Refusal refusals[] = {
      {{"--render", "x", "taken.png"}, 1},
      {{"--render", "x", "link.png"}, 1},
      {{"--render", "x", "no/such/dir.png"}, 1},
      {{"--render-file", "missing.txt", "new.png"}, 1},
      {{"--render-file", ".", "new.png"}, 1},  // a directory, which cannot be read
      {{"--render", "x", "new.png", "--pitch", "3"}, 2},
      {{"--render", "x", "new.png", "--paper", "16"}, 2},
      {{"--render", "", "new.png"}, 2},
      {{"--render-file", "empty.txt", "new.png"}, 2},
  };
  for (const Refusal& refusal : refusals) {
    // Each row needs at least three arguments, since the second and third name it in the log.
    SCOPED_TRACE(refusal.arguments[1] + " " + refusal.arguments[2]);
    const Ended ended = Run(refusal.arguments);
    EXPECT_TRUE(ExitedWith(ended.status, refusal.status)) << DescribeWaitStatus(ended.status);
    EXPECT_EQ(Lines(ended.errors).size(), 1u) << ended.errors;
    EXPECT_EQ(ended.output, "");
  }
  // Looked at once after all the refusals, which share one folder, so damage done by any of them
  // shows here.
  EXPECT_EQ(FileBytes(scratch_ / "taken.png"), "someone's picture");
  EXPECT_FALSE(fs::exists(scratch_ / "elsewhere.png")) << "the link was followed";
  EXPECT_FALSE(fs::exists(scratch_ / "new.png"));
}

// "-" is standard output: the PNG itself down a pipe or into a file, but never onto a terminal.
TEST_F(RenderOption, DashIsStandardOutputButNotATerminal) {
  const Ended piped = Run({"--render", "Hallo", "-"});
  ASSERT_TRUE(ExitedWith(piped.status, 0)) << piped.errors;
  // Run has read stdout back from its file; saved under a name of its own, it can be decoded like
  // any picture. Text printed ahead of the PNG would spoil its signature and fail the comparison.
  WriteFile("piped.png", piped.output);
  // The empty braces leave the style at its defaults, matching a command without style options.
  const ExpectedSample expected = DrawExpectedSample({"Hallo", "Hallo", {}, 0});
  EXPECT_EQ(Differences(ReadPngPicture(scratch_ / "piped.png"), expected), "");
  // The dash must not have been taken for a file name.
  EXPECT_FALSE(fs::exists(scratch_ / "-"));

  // A pseudo-terminal stands in for the user's. O_NOCTTY keeps it from becoming the test's
  // controlling terminal, and grantpt and unlockpt must come before its other end can be opened.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // The program's stdout is the terminal end named by ptsname, and this side stays open until the
  // run is over. Nothing is read back from it, so the status and stderr carry the verdict.
  const Ended onto_terminal = Run({"--render", "Hallo", "-"}, {}, ptsname(terminal));
  close(terminal);
  EXPECT_TRUE(ExitedWith(onto_terminal.status, 1)) << DescribeWaitStatus(onto_terminal.status);
  EXPECT_NE(onto_terminal.errors.find("terminal"), std::string::npos) << onto_terminal.errors;
}

}  // namespace
}  // namespace narrowfont::testing
