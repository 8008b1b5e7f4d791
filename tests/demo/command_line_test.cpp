#include "demo/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace narrowfont {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;  // after the program name
  StartAction action;
  int exit_status;
  // Whole-text patterns; "" means the stream stays empty.
  const char* output;
  const char* error;
};

CommandLineOutcome Read(const char* program, const std::vector<const char*>& arguments) {
  std::vector<const char*> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);  // as the system passes it
  return ReadCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

bool WholeMatch(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// Every refusal: one line on stderr that names the argument and points at --help.
#define REFUSAL(argument) "narrowfont: [a-z ]+ '" argument "' \\(try 'narrowfont --help'\\)\n"

const std::vector<CommandLineCase> kCases = {
    {"Nothing", {}, StartAction::kRunDemonstration, 0, "", ""},
    {"Help", {"--help"}, StartAction::kExit, 0, "Usage: narrowfont [^\n]*\n[\\s\\S]*", ""},
    {"Version", {"--version"}, StartAction::kExit, 0, "narrowfont [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
    {"UnknownLongOption", {"--verbose"}, StartAction::kExit, 2, "", REFUSAL("--verbose")},
    {"ShortOptionIsNotKnown", {"-h"}, StartAction::kExit, 2, "", REFUSAL("-h")},
    {"OptionPrefixIsNotEnough", {"--vers"}, StartAction::kExit, 2, "", REFUSAL("--vers")},
    {"OptionWithValue", {"--help=all"}, StartAction::kExit, 2, "", REFUSAL("--help=all")},
    {"CaseMatters", {"--HELP"}, StartAction::kExit, 2, "", REFUSAL("--HELP")},
    {"FileName", {"font.txt"}, StartAction::kExit, 2, "", REFUSAL("font\\.txt")},
    {"EmptyArgument", {""}, StartAction::kExit, 2, "", REFUSAL("")},
    {"LoneDashes", {"--"}, StartAction::kExit, 2, "", REFUSAL("--")},
    {"HelpThenMore", {"--help", "extra"}, StartAction::kExit, 2, "", REFUSAL("extra")},
    {"VersionThenHelp", {"--version", "--help"}, StartAction::kExit, 2, "", REFUSAL("--help")},
    {"UnknownBeforeHelp", {"--fast", "--help"}, StartAction::kExit, 2, "", REFUSAL("--fast")},
    // The format is checked where the formats are known, when the file is written.
    {"Export", {"--export", "any", "font.bdf"}, StartAction::kExportFont, 0, "", ""},
    {"ExportWithoutFile", {"--export", "bdf"}, StartAction::kExit, 2, "",
     "narrowfont: --export needs a FORMAT and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"ExportAlone", {"--export"}, StartAction::kExit, 2, "",
     "narrowfont: --export needs a FORMAT and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"ExportThenMore", {"--export", "bdf", "a.bdf", "b.bdf"}, StartAction::kExit, 2, "",
     REFUSAL("b\\.bdf")},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, GivesActionStatusAndText) {
  const CommandLineCase& c = GetParam();
  const CommandLineOutcome outcome = Read("narrowfont", c.arguments);
  EXPECT_EQ(outcome.action, c.action);
  EXPECT_EQ(outcome.exit_status, c.exit_status);
  EXPECT_TRUE(WholeMatch(outcome.output, c.output)) << "stdout: " << outcome.output;
  EXPECT_TRUE(WholeMatch(outcome.error, c.error)) << "stderr: " << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage text is the user's only guide besides the man page: it must name every key the
// window handles and every option.
TEST(CommandLineHelp, NamesTheKeysAndOptions) {
  const std::string help = Read("narrowfont", {"--help"}).output;
  for (const char* needed :
       {"any other key", "PrintScreen", "narrowfont_NNNN.png", "current directory", "Alt+Enter",
        "fullscreen", "--help", "--version", "--export", "bdf", "psf", "header", "specimen"}) {
    EXPECT_NE(help.find(needed), std::string::npos) << "missing: " << needed;
  }
}

TEST(CommandLineExport, HandsOnTheFormatAndTheFileAsGiven) {
  const CommandLineOutcome outcome = Read("narrowfont", {"--export", "psf", "dir/my font.psf"});
  EXPECT_EQ(outcome.export_format, "psf");
  EXPECT_EQ(outcome.export_path, "dir/my font.psf");
}

// The program name in argv[0] is whatever path started the program; it is never an argument
// and never changes the texts.
TEST(CommandLineProgramName, IsNotReadAsAnArgument) {
  for (const char* program : {"/usr/bin/narrowfont", "./narrowfont", "--help", ""}) {
    EXPECT_EQ(Read(program, {}).action, StartAction::kRunDemonstration) << program;
    EXPECT_EQ(Read(program, {"--version"}).output, Read("narrowfont", {"--version"}).output);
  }
}

}  // namespace
}  // namespace narrowfont
