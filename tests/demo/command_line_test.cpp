#include "demo/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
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

// The cases are named in the test log by what they stand for. GoogleTest's fallback would print
// their bytes, padding and all, which Valgrind rightly reports as uninitialised reads.
void PrintTo(const CommandLineCase& value, std::ostream* out) { *out << value.name; }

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
#define REFUSAL(argument) "narrowfont: [a-z0-9 ]+ '" argument "' \\(try 'narrowfont --help'\\)\n"

const std::vector<CommandLineCase> kCases = {
    {"Nothing", {}, StartAction::kRunDemonstration, 0, "", ""},
    {"Help", {"--help"}, StartAction::kExit, 0, "Usage: narrowfont [^\n]*\n[\\s\\S]*", ""},
    {"Version", {"--version"}, StartAction::kExit, 0, "narrowfont [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
    {"UnknownLongOption", {"--verbose"}, StartAction::kExit, 2, "", REFUSAL("--verbose")},
    {"ShortHelp", {"-h"}, StartAction::kExit, 0, "Usage: narrowfont [^\n]*\n[\\s\\S]*", ""},
    {"ShortVersion", {"-V"}, StartAction::kExit, 0, "narrowfont [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
    {"ShortHelpThenMore", {"-h", "--busy"}, StartAction::kExit, 2, "", REFUSAL("--busy")},
    {"OtherShortOption", {"-v"}, StartAction::kExit, 2, "", REFUSAL("-v")},
    {"ShortOptionsAreNotBundled", {"-hV"}, StartAction::kExit, 2, "", REFUSAL("-hV")},
    {"OptionPrefixIsNotEnough", {"--vers"}, StartAction::kExit, 2, "", REFUSAL("--vers")},
    {"OptionWithValue", {"--help=all"}, StartAction::kExit, 2, "", REFUSAL("--help=all")},
    {"CaseMatters", {"--HELP"}, StartAction::kExit, 2, "", REFUSAL("--HELP")},
    {"FileName", {"font.txt"}, StartAction::kExit, 2, "", REFUSAL("font\\.txt")},
    {"EmptyArgument", {""}, StartAction::kExit, 2, "", REFUSAL("")},
    {"LoneDashes", {"--"}, StartAction::kExit, 2, "", REFUSAL("--")},
    {"HelpThenMore", {"--help", "extra"}, StartAction::kExit, 2, "", REFUSAL("extra")},
    {"VersionThenHelp", {"--version", "--help"}, StartAction::kExit, 2, "", REFUSAL("--help")},
    {"UnknownBeforeHelp", {"--fast", "--help"}, StartAction::kExit, 2, "", REFUSAL("--fast")},
    {"HelpAfterAnOption", {"--busy", "--help"}, StartAction::kExit, 2, "", REFUSAL("--help")},
    {"FlagWithValue", {"--fullscreen=yes"}, StartAction::kExit, 2, "", REFUSAL("--fullscreen=yes")},
    {"ScaleWithoutFactor", {"--scale"}, StartAction::kExit, 2, "", REFUSAL("--scale")},
    {"ScaleBeforeAnOption", {"--scale", "--busy"}, StartAction::kExit, 2, "", REFUSAL("--scale")},
    {"ScaleZero", {"--scale", "0"}, StartAction::kExit, 2, "", REFUSAL("0")},
    {"ScaleTooLarge", {"--scale=17"}, StartAction::kExit, 2, "", REFUSAL("17")},
    {"ScaleNegative", {"--scale", "-2"}, StartAction::kExit, 2, "", REFUSAL("-2")},
    {"ScaleSigned", {"--scale", "+2"}, StartAction::kExit, 2, "", REFUSAL("\\+2")},
    {"ScaleFraction", {"--scale", "1.5"}, StartAction::kExit, 2, "", REFUSAL("1\\.5")},
    {"ScaleWithText", {"--scale", "2x"}, StartAction::kExit, 2, "", REFUSAL("2x")},
    {"ScaleEmpty", {"--scale="}, StartAction::kExit, 2, "", REFUSAL("")},
    {"ScaleHuge", {"--scale", "99999999999"}, StartAction::kExit, 2, "", REFUSAL("99999999999")},
    {"ScreenshotWithoutFile", {"--screenshot"}, StartAction::kExit, 2, "", REFUSAL("--screenshot")},
    {"ScreenshotEmptyName", {"--screenshot="}, StartAction::kExit, 2, "", REFUSAL("--screenshot")},
    {"ScreenshotThenWord",
     {"--screenshot", "a.png", "b.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("b\\.png")},
    // The format is checked where the formats are known, when the file is written.
    {"Export", {"--export", "any", "font.bdf"}, StartAction::kExportFont, 0, "", ""},
    {"ExportWithoutFile",
     {"--export", "bdf"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: --export needs a FORMAT and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"ExportAlone",
     {"--export"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: --export needs a FORMAT and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"ExportThenMore",
     {"--export", "bdf", "a.bdf", "b.bdf"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("b\\.bdf")},
    {"RenderWithoutFile",
     {"--render", "Hallo"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: --render needs a TEXT and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"RenderFileAlone",
     {"--render-file"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: --render-file needs a TEXTFILE and a FILE \\(try 'narrowfont --help'\\)\n"},
    {"RenderNoText",
     {"--render", "", "a.png"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: --render needs a text to draw\n"},
    {"RenderEmptyFileName",
     {"--render", "x", ""},
     StartAction::kExit,
     2,
     "",
     "narrowfont: missing the file name after '--render' \\(try 'narrowfont --help'\\)\n"},
    {"RenderTwice",
     {"--render", "a", "a.png", "--render", "b", "b.png"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: unexpected argument '--render' [^\n]*\n"},
    {"PitchBelowFour",
     {"--render", "a", "a.png", "--pitch", "3"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not a pitch from 4 to 16 '3' [^\n]*\n"},
    {"PitchAboveSixteen",
     {"--pitch=17", "--render", "a", "a.png"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not a pitch from 4 to 16 '17' [^\n]*\n"},
    {"PitchWithoutNumber",
     {"--render", "a", "a.png", "--pitch"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: missing the number after '--pitch' [^\n]*\n"},
    {"InkBeyondThePalette",
     {"--render", "a", "a.png", "--ink", "16"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not a colour from 0 to 15 '16' [^\n]*\n"},
    {"PaperNegative",
     {"--render", "a", "a.png", "--paper", "-1"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not a colour from 0 to 15 '-1' [^\n]*\n"},
    {"PitchWithoutRender",
     {"--pitch", "5"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: option only goes with --render or --render-file '--pitch' [^\n]*\n"},
    {"RenderWithAWindowOption",
     {"--render", "a", "a.png", "--fullscreen"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not an option of --render '--fullscreen' [^\n]*\n"},
    {"RenderWithScreenshot",
     {"--screenshot", "s.png", "--render-file", "t", "a.png"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: not an option of --render-file '--screenshot' [^\n]*\n"},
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

// The options that shape the run: each sets its own field and nothing else, in any order, with
// its value as the next argument or after an equals sign.
struct RunCase {
  const char* name;
  std::vector<const char*> arguments;
  RunSettings settings;
};

void PrintTo(const RunCase& value, std::ostream* out) { *out << value.name; }

RunSettings With(void (*change)(RunSettings&)) {
  RunSettings settings;
  change(settings);
  return settings;
}

const std::vector<RunCase> kRunCases = {
    {"Busy", {"--busy"}, With([](RunSettings& s) { s.busy = true; })},
    {"Fullscreen", {"--fullscreen"}, With([](RunSettings& s) { s.fullscreen = true; })},
    {"IntegerScale", {"--integer-scale"}, With([](RunSettings& s) { s.integer_scale = true; })},
    {"ScaleOne", {"--scale", "1"}, With([](RunSettings& s) { s.scale = 1; })},
    {"ScaleLargest", {"--scale=16"}, With([](RunSettings& s) { s.scale = 16; })},
    {"ScaleLastWins", {"--scale", "2", "--scale", "3"}, With([](RunSettings& s) { s.scale = 3; })},
    {"Screenshot", {"--screenshot", "frame.png"}, With([](RunSettings& s) {
       s.screenshot = "frame.png";
     })},
    {"ScreenshotAttached", {"--screenshot=dir/a b.png"}, With([](RunSettings& s) {
       s.screenshot = "dir/a b.png";
     })},
    {"ScreenshotNameLikeAnOption", {"--screenshot", "-"}, With([](RunSettings& s) {
       s.screenshot = "-";
     })},
    {"All", {"--integer-scale", "--scale", "2", "--busy", "--fullscreen"}, With([](RunSettings& s) {
       s.busy = s.fullscreen = s.integer_scale = true, s.scale = 2;
     })},
};

class RunOptionTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunOptionTest, SetsItsSettingAndRuns) {
  const CommandLineOutcome outcome = Read("narrowfont", GetParam().arguments);
  EXPECT_EQ(outcome.action, StartAction::kRunDemonstration) << outcome.error;
  EXPECT_EQ(outcome.settings, GetParam().settings);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.error, "");
}

INSTANTIATE_TEST_SUITE_P(Options, RunOptionTest, testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What --render and --render-file hand on: the text (or its file) and the picture's name as
// given, a dash or a leading dash included, and the style, defaults 4, 15 on 0.
struct RenderCase {
  const char* name;
  std::vector<const char*> arguments;
  SampleRequest request;
};

void PrintTo(const RenderCase& value, std::ostream* out) { *out << value.name; }

const std::vector<RenderCase> kRenderCases = {
    {"Defaults", {"--render", "Hallo Welt", "a.png"}, {"Hallo Welt", false, "a.png", {4, 15, 0}}},
    {"ToStandardOutput", {"--render", "x", "-"}, {"x", false, "-", {4, 15, 0}}},
    {"TextLikeAnOption", {"--render", "--pitch", "a.png"}, {"--pitch", false, "a.png", {4, 15, 0}}},
    {"FromAFile", {"--render-file", "t.txt", "a.png"}, {"t.txt", true, "a.png", {4, 15, 0}}},
    {"StyleBefore",
     {"--pitch", "16", "--ink=0", "--paper", "15", "--render", "a", "b"},
     {"a", false, "b", {16, 0, 15}}},
    {"StyleAfter",
     {"--render", "a", "b", "--pitch=5", "--ink", "14", "--paper=1"},
     {"a", false, "b", {5, 14, 1}}},
};

class RenderOptionTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderOptionTest, HandsOnTheRequest) {
  const CommandLineOutcome outcome = Read("narrowfont", GetParam().arguments);
  EXPECT_EQ(outcome.action, StartAction::kRenderSample) << outcome.error;
  EXPECT_EQ(outcome.sample, GetParam().request);
  EXPECT_EQ(outcome.output + outcome.error, "");
}

INSTANTIATE_TEST_SUITE_P(Options, RenderOptionTest, testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage text is the user's only guide besides the man page: it must name every key the
// window handles and every option.
TEST(CommandLineHelp, NamesTheKeysAndOptions) {
  const std::string help = Read("narrowfont", {"--help"}).output;
  for (const char* needed : {"any other key",
                             "PrintScreen",
                             "narrowfont_NNNN.png",
                             "current directory",
                             "Alt+Enter",
                             "fullscreen",
                             "--help",
                             "-h,",
                             "--version",
                             "-V,",
                             "--busy",
                             "--fullscreen",
                             "--scale N",
                             "--integer-scale",
                             "--screenshot FILE",
                             "Shift+PrintScreen",
                             "--export",
                             "bdf",
                             "psf",
                             "fon",
                             "header",
                             "specimen",
                             "--render TEXT FILE",
                             "--render-file TEXTFILE FILE",
                             "--pitch N",
                             "--ink C",
                             "--paper C"}) {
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
