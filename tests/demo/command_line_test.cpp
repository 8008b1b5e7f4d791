/*
 * Runs whole command lines through ReadCommandLine and compares what comes back: the action, the
 * exit status, the texts for the two output streams and the settings or request handed on. Three
 * tables drive most of it, one for exits and refusals, one for lines that shape the run, one for
 * lines that draw a sample; each has its own fixture, and every row becomes a test of its own.
 * Single tests at the end cover the help text, export, the program name, the order of arguments
 * and repeated readings. All of them build their argument array through one helper, so no test
 * starts the program itself.
 */
#include "demo/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace narrowfont {
namespace {

// One row of the table of exits and refusals. The rows are aggregates filled by position, so a new
// field belongs at the end or every row has to change.
struct CommandLineCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters and digits, as GoogleTest demands.
  const char* name;
  // The pointers are not owned; in this table they point to string literals, which outlive every
  // test.
  std::vector<const char*> arguments;  // after the program name
  StartAction action;
  // In this table 2 goes with each refusal and 0 with everything else, help and version included.
  int exit_status;
  // Whole-text patterns; "" means the stream stays empty.
  const char* output;
  // Like the output, a regular expression and not plain text, so parentheses, dots, plus signs and
  // dollar signs that are meant literally need a backslash.
  const char* error;
};

// The cases are named in the test log by what they stand for. GoogleTest's fallback would print
// their bytes, padding and all, which Valgrind rightly reports as uninitialised reads.
void PrintTo(const CommandLineCase& value, std::ostream* out) { *out << value.name; }

// Builds the argument array a program's main would get and reads it. The array is gone when the
// function returns, but the strings in it belong to the caller.
CommandLineOutcome Read(const char* program, const std::vector<const char*>& arguments) {
  std::vector<const char*> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);  // as the system passes it
  // The closing null is not counted: a program name and two arguments make a vector of 4 and an
  // argument count of 3.
  return ReadCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// The match must span the whole text, not just a part of it. That is why an empty pattern accepts
// only an empty stream, and why a second line after an expected one-line message makes the test
// fail.
bool WholeMatch(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// Every refusal of the command line's shape: one line on stderr that points at --help.
#define REFUSAL(text) "narrowfont: " text " \\(try 'narrowfont --help'\\)\n"
// A value out of its range: the option's value first, then the range.
#define INVALID(what, value, range) "narrowfont: invalid " what " '" value "' \\(" range "\\)\n"
// The first line is pinned to its beginning, the rest is free. In this regex dialect a dot does
// not match a line break, so the remaining lines need a class that takes every character.
#define USAGE "Usage: narrowfont [^\n]*\n[\\s\\S]*"
// Any three numbers will do, so a new release needs no change here, but nothing may follow the
// line break.
#define VERSION_LINE "narrowfont [0-9]+\\.[0-9]+\\.[0-9]+\n"

// Several rows settle which of two complaints wins or how it is worded. An unknown option is
// reported even when --help follows it, and a bad letter in a bundle is named alone: '-x' for -xh.
// Two actions that exclude each other are named in the order given, while an option that is out of
// place is named before the action it does not fit, wherever it stood. An option that needs a
// value takes the next argument whatever it looks like, so --scale --busy is a bad scale. Control
// bytes are expected in shell quoting, the escape byte as $'\033'.
const std::vector<CommandLineCase> kCases = {
    {"Nothing", {}, StartAction::kRunDemonstration, 0, "", ""},
    {"Help", {"--help"}, StartAction::kExit, 0, USAGE, ""},
    {"Version", {"--version"}, StartAction::kExit, 0, VERSION_LINE, ""},
    {"ShortHelp", {"-h"}, StartAction::kExit, 0, USAGE, ""},
    {"ShortVersion", {"-V"}, StartAction::kExit, 0, VERSION_LINE, ""},
    // "--" ends the options; with nothing after it the run is the plain one.
    {"LoneDashes", {"--"}, StartAction::kRunDemonstration, 0, "", ""},
    {"HelpBeforeDashes", {"--help", "--"}, StartAction::kExit, 0, USAGE, ""},

    // Names the program does not have, and beginnings of those it has.
    {"UnknownLongOption",
     {"--verbose"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '--verbose'")},
    {"OtherShortOption", {"-v"}, StartAction::kExit, 2, "", REFUSAL("unrecognized option '-v'")},
    {"UnknownShortInABundle",
     {"--busy", "-xh"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '-x'")},
    {"OptionPrefixIsNotEnough",
     {"--vers"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '--vers'")},
    {"PrefixWithAValue",
     {"--pit=5", "--render", "a", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '--pit'")},
    {"AmbiguousPrefix", {"--s"}, StartAction::kExit, 2, "", REFUSAL("unrecognized option '--s'")},
    {"CaseMatters", {"--HELP"}, StartAction::kExit, 2, "", REFUSAL("unrecognized option '--HELP'")},
    {"UnknownAfterDashesIsAnOperand",
     {"--", "--verbose"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("extra operand '--verbose'")},
    {"ControlCharactersEscaped",
     {"--\x1b]0;pwned\a"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '--'\\$'\\\\033'']0;pwned'\\$'\\\\a'")},

    // Operands where the run writes no file.
    {"FileName", {"font.txt"}, StartAction::kExit, 2, "", REFUSAL("extra operand 'font\\.txt'")},
    {"EmptyArgument", {""}, StartAction::kExit, 2, "", REFUSAL("extra operand ''")},
    {"ScreenshotThenWord",
     {"--screenshot", "a.png", "b.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("extra operand 'b\\.png'")},

    // --help and --version stand alone.
    {"ShortHelpThenMore",
     {"-h", "--busy"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--help stands alone, not with '--busy'")},
    {"HelpThenMore",
     {"--help", "extra"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--help stands alone, not with 'extra'")},
    {"HelpAfterAnOption",
     {"--busy", "--help"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--help stands alone, not with '--busy'")},
    {"VersionThenHelp",
     {"--version", "--help"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--version and --help do not go together")},
    {"ShortOptionsBundled",
     {"-hV"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--help and --version do not go together")},
    {"UnknownBeforeHelp",
     {"--fast", "--help"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("unrecognized option '--fast'")},

    // Values: missing, unwanted, out of range.
    {"OptionWithValue",
     {"--help=all"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("option '--help' takes no value")},
    {"FlagWithValue",
     {"--fullscreen=yes"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("option '--fullscreen' takes no value")},
    {"DisplayServerWithoutName",
     {"--display-server"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("option '--display-server' needs a value")},
    {"DisplayServerUnknown",
     {"--display-server", "mir"},
     StartAction::kExit,
     2,
     "",
     INVALID("display server", "mir", "x11 or wayland")},
    {"DisplayServerCaseMatters",
     {"--display-server=X11"},
     StartAction::kExit,
     2,
     "",
     INVALID("display server", "X11", "x11 or wayland")},
    {"ScaleWithoutFactor",
     {"--scale"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("option '--scale' needs a value")},
    {"ScaleTakesTheNextArgument",
     {"--scale", "--busy"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "--busy", "1 to 16")},
    {"ScaleZero", {"--scale", "0"}, StartAction::kExit, 2, "", INVALID("scale", "0", "1 to 16")},
    {"ScaleTooLarge", {"--scale=17"}, StartAction::kExit, 2, "", INVALID("scale", "17", "1 to 16")},
    {"ScaleNegative",
     {"--scale", "-2"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "-2", "1 to 16")},
    {"ScaleSigned",
     {"--scale", "+2"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "\\+2", "1 to 16")},
    {"ScaleFraction",
     {"--scale", "1.5"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "1\\.5", "1 to 16")},
    {"ScaleWithText",
     {"--scale", "2x"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "2x", "1 to 16")},
    {"ScaleEmpty", {"--scale="}, StartAction::kExit, 2, "", INVALID("scale", "", "1 to 16")},
    {"ScaleHuge",
     {"--scale", "99999999999"},
     StartAction::kExit,
     2,
     "",
     INVALID("scale", "99999999999", "1 to 16")},
    {"ScaleControlCharacters",
     {"--scale", "\x1b[2J"},
     StartAction::kExit,
     2,
     "",
     "narrowfont: invalid scale ''\\$'\\\\033''\\[2J' \\(1 to 16\\)\n"},
    {"ScreenshotWithoutFile",
     {"--screenshot"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--screenshot needs a FILE")},
    {"ScreenshotEmptyName",
     {"--screenshot="},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--screenshot needs a FILE")},
    {"PitchBelowFour",
     {"--render", "a", "a.png", "--pitch", "3"},
     StartAction::kExit,
     2,
     "",
     INVALID("pitch", "3", "4 to 16")},
    {"PitchAboveSixteen",
     {"--pitch=17", "--render", "a", "a.png"},
     StartAction::kExit,
     2,
     "",
     INVALID("pitch", "17", "4 to 16")},
    {"PitchWithoutNumber",
     {"--render", "a", "a.png", "--pitch"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("option '--pitch' needs a value")},
    {"InkBeyondThePalette",
     {"--render", "a", "a.png", "--ink", "16"},
     StartAction::kExit,
     2,
     "",
     INVALID("ink colour", "16", "0 to 15")},
    {"PaperNegative",
     {"--render", "a", "a.png", "--paper", "-1"},
     StartAction::kExit,
     2,
     "",
     INVALID("paper colour", "-1", "0 to 15")},

    // --export, --render and --render-file: a value and one FILE.
    // The format is checked where the formats are known, when the file is written.
    {"Export", {"--export", "any", "font.bdf"}, StartAction::kExportFont, 0, "", ""},
    {"ExportWithoutFile",
     {"--export", "bdf"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--export needs a FORMAT and a FILE")},
    {"ExportAlone",
     {"--export"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--export needs a FORMAT and a FILE")},
    {"ExportThenMore",
     {"--export", "bdf", "a.bdf", "b.bdf"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("extra operand 'b\\.bdf'")},
    {"ExportEmptyFileName",
     {"--export", "bdf", ""},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--export needs a FILE, not an empty name")},
    {"RenderWithoutFile",
     {"--render", "Hallo"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render needs a TEXT and a FILE")},
    {"RenderFileAlone",
     {"--render-file"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render-file needs a TEXTFILE and a FILE")},
    {"RenderNoText",
     {"--render", "", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render needs a text to draw")},
    {"RenderFileNoName",
     {"--render-file=", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render-file needs the name of a text file")},
    {"RenderEmptyFileName",
     {"--render", "x", ""},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render needs a FILE, not an empty name")},
    {"RenderTwice",
     {"--render", "a", "a.png", "--render", "b", "b.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render given twice")},
    {"RenderAndRenderFile",
     {"--render", "a", "--render-file", "t", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--render and --render-file do not go together")},
    {"RenderAndExport",
     {"--export", "bdf", "--render", "a", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--export and --render do not go together")},
    {"RenderWithScreenshot",
     {"--screenshot", "s.png", "--render-file", "t", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--screenshot and --render-file do not go together")},

    // Options that mean nothing beside the others.
    {"ForceAlone",
     {"--force"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--force goes with --export only; --screenshot and --render never replace a file")},
    {"ForceWithRender",
     {"--render", "a", "a.png", "--force"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--force goes with --export only; --screenshot and --render never replace a file")},
    {"ForceWithRenderFile",
     {"--force", "--render-file", "t", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--force goes with --export only; --screenshot and --render never replace a file")},
    {"ForceWithScreenshot",
     {"--screenshot", "s.png", "--force"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--force goes with --export only; --screenshot and --render never replace a file")},
    {"PitchWithoutRender",
     {"--pitch", "5"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--pitch goes with --render or --render-file only")},
    {"InkWithExport",
     {"--export", "bdf", "f.bdf", "--ink", "3"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--ink means nothing with --export")},
    {"PaperWithScreenshot",
     {"--paper=3", "--screenshot", "s.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--paper means nothing with --screenshot")},
    {"RenderWithAWindowOption",
     {"--render", "a", "a.png", "--fullscreen"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--fullscreen means nothing with --render")},
    {"RenderWithTerminal",
     {"--terminal", "--render", "a", "a.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--terminal means nothing with --render")},
    {"ExportWithBusy",
     {"--busy", "--export", "bdf", "f.bdf"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--busy means nothing with --export")},
    {"ScreenshotWithScale",
     {"--screenshot", "s.png", "--scale", "2"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--scale means nothing with --screenshot")},
    {"ScreenshotWithBusy",
     {"--busy", "--screenshot", "s.png"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--busy means nothing with --screenshot")},
    {"TerminalWithFullscreen",
     {"--terminal", "--fullscreen"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--fullscreen means nothing with --terminal")},
    {"TerminalWithScale",
     {"--scale=2", "--terminal"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--scale means nothing with --terminal")},
    {"TerminalWithIntegerScale",
     {"--integer-scale", "--terminal"},
     StartAction::kExit,
     2,
     "",
     REFUSAL("--integer-scale means nothing with --terminal")},
};

// Empty, because the cases share no setup; it only ties the test body to the table by its name.
class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Status and both streams are checked together, so that a refusal which also printed to stdout, or
// a help text which also complained on stderr, would fail. The checks go on after a failure and
// show every part that is wrong.
TEST_P(CommandLineTest, GivesActionStatusAndText) {
  const CommandLineCase& c = GetParam();
  // The program name is fixed, although the expected messages begin with the same word; a later
  // test shows that other names change nothing.
  const CommandLineOutcome outcome = Read("narrowfont", c.arguments);
  EXPECT_EQ(outcome.action, c.action);
  EXPECT_EQ(outcome.exit_status, c.exit_status);
  // The actual text is added to the message, because a failed match by itself reports only that a
  // value was false.
  EXPECT_TRUE(WholeMatch(outcome.output, c.output)) << "stdout: " << outcome.output;
  EXPECT_TRUE(WholeMatch(outcome.error, c.error)) << "stderr: " << outcome.error;
}

// The last argument replaces GoogleTest's running numbers by the row's name, as in
// Arguments/CommandLineTest.GivesActionStatusAndText/ScaleZero, so that a single case can be
// picked with a filter and keeps its name when rows are inserted.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The options that shape the run: each sets its own field and nothing else, in any order, with
// its value as the next argument or after an equals sign.
struct RunCase {
  // Under the same naming rule as in the first table; the same name may appear in both, since the
  // fixtures differ.
  const char* name;
  std::vector<const char*> arguments;
  // The complete expected settings, not only the field under test, so an option that also touched
  // another field is caught.
  RunSettings settings;
};

// GoogleTest finds this overload through the namespace of the type, so the two must stay in the
// same one.
void PrintTo(const RunCase& value, std::ostream* out) { *out << value.name; }

// Starts from the default settings and lets the row change what its options should change. A field
// added to RunSettings later is then expected at its default in each row without an edit. The
// parameter is a plain function pointer, so the lambdas in the table cannot capture anything.
RunSettings With(void (*change)(RunSettings&)) {
  RunSettings settings;
  change(settings);
  return settings;
}

// No row here ends the program: --screenshot too is a setting of the demonstration run and not an
// action of its own. Where an option is repeated, the later value replaces the earlier one, so
// --scale 2 --scale 3 gives 3 and is not refused, unlike a second --render.
const std::vector<RunCase> kRunCases = {
    {"Busy", {"--busy"}, With([](RunSettings& s) { s.busy = true; })},
    {"Fullscreen", {"--fullscreen"}, With([](RunSettings& s) { s.fullscreen = true; })},
    {"IntegerScale", {"--integer-scale"}, With([](RunSettings& s) { s.integer_scale = true; })},
    {"DisplayServerX11", {"--display-server", "x11"}, With([](RunSettings& s) {
       // The name is handed on as text, exactly as it was typed.
       s.display_server = "x11";
     })},
    {"DisplayServerWayland", {"--display-server=wayland"}, With([](RunSettings& s) {
       // The equals sign separates option and value and is not part of the name.
       s.display_server = "wayland";
     })},
    {"ScaleOne", {"--scale", "1"}, With([](RunSettings& s) { s.scale = 1; })},
    {"ScaleLargest", {"--scale=16"}, With([](RunSettings& s) { s.scale = 16; })},
    {"ScaleLastWins", {"--scale", "2", "--scale", "3"}, With([](RunSettings& s) { s.scale = 3; })},
    {"Screenshot", {"--screenshot", "frame.png"}, With([](RunSettings& s) {
       s.screenshot = "frame.png";
     })},
    {"ScreenshotAttached", {"--screenshot=dir/a b.png"}, With([](RunSettings& s) {
       // Slash and space come through untouched, because the argument is already one string and is
       // not split again.
       s.screenshot = "dir/a b.png";
     })},
    {"ScreenshotNameLikeAnOption", {"--screenshot", "-"}, With([](RunSettings& s) {
       // A lone dash is accepted as the value and is neither an option nor an operand here.
       s.screenshot = "-";
     })},
    {"All", {"--integer-scale", "--scale", "2", "--busy", "--fullscreen"}, With([](RunSettings& s) {
       // The line gives these options in another order than the fields are set here; the result
       // must be the same either way.
       s.busy = s.fullscreen = s.integer_scale = true, s.scale = 2;
     })},
    {"Terminal", {"--terminal"}, With([](RunSettings& s) { s.terminal = true; })},
    {"TerminalBusy", {"--busy", "--terminal"}, With([](RunSettings& s) {
       // These two may be combined, whereas --fullscreen, --scale and --integer-scale are refused
       // beside --terminal in the first table.
       s.busy = s.terminal = true;
     })},
    {"ScreenshotLastWins",
     {"--screenshot", "a.png", "--screenshot=b.png"},
     With([](RunSettings& s) { s.screenshot = "b.png"; })},
    {"DashesAfterOptions", {"--busy", "--"}, With([](RunSettings& s) { s.busy = true; })},
};

// A separate fixture, since the parameter type of a fixture is fixed and these rows carry settings
// in place of texts.
class RunOptionTest : public testing::TestWithParam<RunCase> {};

// An accepted line must be silent as well as correct: both streams are compared with the empty
// string.
TEST_P(RunOptionTest, SetsItsSettingAndRuns) {
  const CommandLineOutcome outcome = Read("narrowfont", GetParam().arguments);
  // If the line was refused by mistake, the refusal is printed with the failure and says why.
  EXPECT_EQ(outcome.action, StartAction::kRunDemonstration) << outcome.error;
  // Compares the whole structure through its equality operator, so the fields that the row left
  // alone count as well.
  EXPECT_EQ(outcome.settings, GetParam().settings);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.error, "");
}

// The word Options serves as prefix here and for the sample cases below; the fixture name keeps
// the two sets of tests apart.
INSTANTIATE_TEST_SUITE_P(Options, RunOptionTest, testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What --render and --render-file hand on: the text (or its file) and the picture's name as
// given, a dash or a leading dash included, and the style, defaults 4, 15 on 0.
struct RenderCase {
  // Used as the end of the test's name, so again unique within its table.
  const char* name;
  std::vector<const char*> arguments;
  // Filled by position: the text or the name of its file, whether it is a file, the picture's
  // name, then the style as pitch, ink and paper. The last three are all integers, so a swapped
  // pair would still compile.
  SampleRequest request;
};

// Without it a failing row would be printed as raw bytes, just as for the other two tables.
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
    // Options anywhere: between the text and the FILE, the FILE first, values after '='.
    {"StyleBetween",
     {"--render", "Hi", "--pitch", "5", "out.png"},
     {"Hi", false, "out.png", {5, 15, 0}}},
    {"FileFirst", {"out.png", "--ink=3", "--render", "Hi"}, {"Hi", false, "out.png", {4, 3, 0}}},
    {"TextAttached", {"--render=a b", "out.png"}, {"a b", false, "out.png", {4, 15, 0}}},
    {"TextAttachedEmptyLooking", {"--render==", "out.png"}, {"=", false, "out.png", {4, 15, 0}}},
    {"FileBeginningWithADash",
     {"--render", "x", "--", "-out.png"},
     {"x", false, "-out.png", {4, 15, 0}}},
    {"OptionNameAsFileAfterDashes",
     {"--pitch=6", "--render", "x", "--", "--ink"},
     {"x", false, "--ink", {6, 15, 0}}},
    {"FromStandardInput", {"--render-file", "-", "out.png"}, {"-", true, "out.png", {4, 15, 0}}},
    {"FileNamedDash", {"--render-file", "./-", "-"}, {"./-", true, "-", {4, 15, 0}}},
};

// Rows of this table end in the sample action and carry a request, hence a third fixture.
class RenderOptionTest : public testing::TestWithParam<RenderCase> {};

// Only the reading is tested: no text file is opened and no picture is written, so the names in
// the table need not exist.
TEST_P(RenderOptionTest, HandsOnTheRequest) {
  const CommandLineOutcome outcome = Read("narrowfont", GetParam().arguments);
  EXPECT_EQ(outcome.action, StartAction::kRenderSample) << outcome.error;
  // Text, source, name and style are compared at once, so a default that changed by accident shows
  // up in the rows that give no style.
  EXPECT_EQ(outcome.sample, GetParam().request);
  // The joined text is empty only if both streams are.
  EXPECT_EQ(outcome.output + outcome.error, "");
}

INSTANTIATE_TEST_SUITE_P(Options, RenderOptionTest, testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage text is the user's only guide besides the man page: it must name every key the
// window handles and every option.
TEST(CommandLineHelp, NamesTheKeysAndOptions) {
  const std::string help = Read("narrowfont", {"--help"}).output;
  // Looked for as plain substrings, so the wording around them is free. The comma in "-h,"
  // matters: without it the search would already succeed inside --help. The placeholders matter
  // likewise, for they show that an option's values are explained along with its name. A new
  // option or key needs its entry here.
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
    // The loop goes on after a miss, so one run lists everything the text lacks.
    EXPECT_NE(help.find(needed), std::string::npos) << "missing: " << needed;
  }
}

TEST(CommandLineExport, HandsOnTheFormatAndTheFileAsGiven) {
  // A directory and a space in the name show that the path is neither split nor shortened.
  const CommandLineOutcome outcome = Read("narrowfont", {"--export", "psf", "dir/my font.psf"});
  // The format is only carried along here; the first table even accepts the word "any" for it.
  EXPECT_EQ(outcome.export_format, "psf");
  EXPECT_EQ(outcome.export_path, "dir/my font.psf");
}

// The program name in argv[0] is whatever path started the program; it is never an argument
// and never changes the texts.
TEST(CommandLineProgramName, IsNotReadAsAnArgument) {
  // The name --help is the telling one: if the reading began one place too early, it would end in
  // the help text and not in a run. The empty name covers a caller that passes no useful one.
  for (const char* program : {"/usr/bin/narrowfont", "./narrowfont", "--help", ""}) {
    EXPECT_EQ(Read(program, {}).action, StartAction::kRunDemonstration) << program;
    // Both readings must print the same, which fails as soon as the version line takes its name
    // from argv[0].
    EXPECT_EQ(Read(program, {"--version"}).output, Read("narrowfont", {"--version"}).output);
  }
}

}  // namespace
}  // namespace narrowfont

namespace narrowfont {
namespace {

// --force first or last, as it always went, and now anywhere.
TEST(CommandLineExport, ForceAnywhere) {
  // Four spellings of one request: the flag before, after and between the other arguments, the
  // format attached or separate, the file first or last. They share one set of expectations, so a
  // position that changed the meaning would stand out.
  const std::vector<std::vector<const char*>> lines = {{"--force", "--export", "bdf", "f.bdf"},
                                                       {"--export", "bdf", "f.bdf", "--force"},
                                                       {"--export=bdf", "--force", "f.bdf"},
                                                       {"f.bdf", "--force", "--export", "bdf"}};
  for (const auto& line : lines) {
    const CommandLineOutcome outcome = Read("narrowfont", line);
    // The refusal goes into the message, which also helps to tell the four lines apart.
    EXPECT_EQ(outcome.action, StartAction::kExportFont) << outcome.error;
    EXPECT_TRUE(outcome.export_force);
    EXPECT_EQ(outcome.export_format, "bdf");
    EXPECT_EQ(outcome.export_path, "f.bdf");
  }
  // The counterpart without the flag: were it always set, the loop above would pass all the same.
  EXPECT_FALSE(Read("narrowfont", {"--export", "bdf", "f.bdf"}).export_force);
}

// The order of options and operands is the program's own, whatever the environment asks of
// getopt; and one reading leaves nothing behind for the next.
TEST(CommandLineOrder, HoldsUnderPosixlyCorrect) {
  // With this variable set, GNU getopt stops at the first operand. Here that is out.png, so
  // --pitch 5 would be left over as two more operands and never set the pitch.
  setenv("POSIXLY_CORRECT", "1", 1);
  const CommandLineOutcome outcome =
      Read("narrowfont", {"--render", "Hi", "out.png", "--pitch", "5"});
  // Removed before the checks, so that the tests that run later in the same process do not inherit
  // it.
  unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(outcome.action, StartAction::kRenderSample) << outcome.error;
  // The default is 4, so 5 proves that the option behind the operand was read.
  EXPECT_EQ(outcome.sample.style.pitch, 5);
  EXPECT_EQ(outcome.sample.path, "out.png");
}

// Four readings in one process, where the refused ones come first on purpose. getopt keeps its
// place in static variables, even inside a bundle of short options, so a reading broken off in -hV
// could otherwise disturb the plain -h that follows. The order of these lines is therefore part of
// the test.
TEST(CommandLineOrder, EachReadingStartsAfresh) {
  EXPECT_EQ(Read("narrowfont", {"-hV"}).exit_status, 2);
  EXPECT_EQ(Read("narrowfont", {"-h"}).exit_status, 0);
  // The same once more with a long option that was already accepted when the unknown letter turned
  // up; the next line repeats only the good part and must run.
  EXPECT_EQ(Read("narrowfont", {"--busy", "-x"}).exit_status, 2);
  EXPECT_EQ(Read("narrowfont", {"--busy"}).action, StartAction::kRunDemonstration);
}

}  // namespace
}  // namespace narrowfont
