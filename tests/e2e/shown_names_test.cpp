// Names, texts and values the user gave come back in the program's lines with their control
// characters escaped as ls --quoting-style=shell-escape shows them: a file name can no longer
// retitle the window, clear the screen or move the cursor through a message about it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "e2e/program_without_display.h"

namespace narrowfont::testing {
namespace {

const std::string kHostile = "\x1b]0;pwned\a\x1b[2J";

struct ShownCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  const char* shown;  // what the line must hold instead of the raw bytes
};

void PrintTo(const ShownCase& value, std::ostream* out) { *out << value.name; }

const std::vector<ShownCase> kCases = {
    {"ExportOverAnExistingFile",
     {"--export", "bdf", kHostile + ".bdf"},
     {},
     "''$'\\033'']0;pwned'$'\\a\\033''[2J.bdf': File exists"},
    {"RenderIntoAMissingFolder",
     {"--render", "x", kHostile + "/a.png"},
     {},
     "''$'\\033'']0;pwned'$'\\a\\033''[2J/a.png'"},
    {"ScreenshotIntoAMissingFolder",
     {"--screenshot", kHostile + "/a.png"},
     {},
     "''$'\\033'']0;pwned'$'\\a\\033''[2J/a.png'"},
    {"RenderFileMissing",
     {"--render-file", kHostile, "a.png"},
     {},
     "cannot read ''$'\\033'']0;pwned'$'\\a\\033''[2J'"},
    {"UnknownFormat",
     {"--export", kHostile, "a.bdf"},
     {},
     "unknown font format ''$'\\033'']0;pwned'$'\\a\\033''[2J'"},
    {"ScaleValue", {"--scale", kHostile}, {}, "invalid scale ''$'\\033'']0;pwned'$'\\a\\033''[2J'"},
    {"UnknownOption", {"--" + kHostile}, {}, "unrecognized option '--'$'\\033'"},
    {"DisplayName", {}, {{"DISPLAY", kHostile}}, "''$'\\033'']0;pwned'$'\\a\\033''[2J'"},
};

class ShownNames : public ProgramWithoutDisplay, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownNames, AreEscaped) {
  const ShownCase& c = GetParam();
  // The first export makes the file the second one is refused for.
  if (c.arguments.size() == 3 && c.arguments[0] == "--export" && c.arguments[1] == "bdf") {
    ASSERT_EQ(WEXITSTATUS(Run(c.arguments).status), 0);
  }
  const Ended ended = Run(c.arguments, c.environment);
  ASSERT_TRUE(WIFEXITED(ended.status)) << DescribeWaitStatus(ended.status);
  EXPECT_NE(WEXITSTATUS(ended.status), 0);
  const auto lines = Lines(ended.errors);
  EXPECT_EQ(lines.size(), 1U) << ended.errors;
  for (const char byte : ended.errors) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_FALSE((code < 0x20 && byte != '\n') || code == 0x7F)
        << "raw control character " << static_cast<int>(code) << " in " << ended.errors;
  }
  EXPECT_NE(ended.errors.find(c.shown), std::string::npos) << ended.errors;
}

INSTANTIATE_TEST_SUITE_P(Lines, ShownNames, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An ordinary name is shown as before: quoted in a sentence, bare where it stands alone.
TEST_F(ShownNames, OrdinaryNamesAsBefore) {
  ASSERT_EQ(WEXITSTATUS(Run({"--export", "bdf", "font.bdf"}).status), 0);
  const Ended again = Run({"--export", "bdf", "font.bdf"});
  EXPECT_EQ(again.errors,
            "narrowfont: cannot write 'font.bdf': File exists (--force replaces it)\n");
}

}  // namespace
}  // namespace narrowfont::testing
