#include "demo/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/usage_text.h"
#include "hosts/files/shell_quoted.h"

#ifndef NARROWFONT_VERSION
#error "NARROWFONT_VERSION must be defined by the build (the CMake project version)"
#endif

namespace narrowfont {
namespace {

// Every refusal is one line, so a script's log shows the whole complaint; the argument it names
// comes first, quoted as a shell would need it.
CommandLineOutcome Refuse(std::string complaint) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.error = MessageLine(complaint + " (try 'narrowfont --help')");
  outcome.exit_status = kUsageErrorStatus;
  return outcome;
}

// A value outside its range names the range instead of pointing at --help.
CommandLineOutcome RefuseValue(std::string_view what, std::string_view value,
                               std::string_view range) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.error = MessageLine("invalid " + std::string(what) + " " + ShellQuoted(value) + " (" +
                              std::string(range) + ")");
  outcome.exit_status = kUsageErrorStatus;
  return outcome;
}

// A successful answer: `exit_status` keeps its default 0 and `error` stays empty, so the text goes
// to stdout alone.
CommandLineOutcome Answer(std::string_view text) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.output = text;
  return outcome;
}

// A whole number from `low` to `high` written in plain decimal digits.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  int number = 0;
  // from_chars skips no blanks, ignores the locale and reports overflow as an error instead of
  // wrapping, so "99999999999" is refused rather than becoming some other number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The parse must reach the end of the text: "12x" stops at the x and is refused. The test for
  // '-' matters because from_chars accepts a minus sign, so "-0" would otherwise pass as 0.
  // Leading zeros are allowed: "007" is 7.
  const bool whole = error == std::errc() && end == text.data() + text.size() && !text.empty() &&
                     text.front() != '-' && text.front() != '+';
  if (whole && number >= low && number <= high) return number;
  return std::nullopt;
}

constexpr int kLastColour = 15;

// What a run does; each option has a meaning in some of them only.
enum Mode : unsigned {
  kDemonstration = 1U << 0,
  kInTerminal = 1U << 1,  // the demonstration with --terminal
  kScreenshot = 1U << 2,
  kExport = 1U << 3,
  kRender = 1U << 4,
  kRenderFile = 1U << 5,
  kHelp = 1U << 6,
  kVersion = 1U << 7,
};

enum Code : int {
  kHelpCode = 'h',
  kVersionCode = 'V',
  kFullscreenCode = 256,
  kScaleCode,
  kIntegerScaleCode,
  kDisplayServerCode,
  kTerminalCode,
  kBusyCode,
  kScreenshotCode,
  kExportCode,
  kForceCode,
  kRenderCode,
  kRenderFileCode,
  kPitchCode,
  kInkCode,
  kPaperCode,
};

struct OptionRule {
  int code;
  const char* name;
  int argument;      // getopt's no_argument or required_argument
  unsigned meaning;  // the modes it means something in
  unsigned mode;     // the mode it chooses, 0 for none
};

constexpr unsigned kWindow = kDemonstration;
constexpr unsigned kAnyDemonstration = kDemonstration | kInTerminal;
constexpr unsigned kAnyRender = kRender | kRenderFile;

constexpr OptionRule kRules[] = {
    {kHelpCode, "help", no_argument, kHelp, kHelp},
    {kVersionCode, "version", no_argument, kVersion, kVersion},
    {kFullscreenCode, "fullscreen", no_argument, kWindow, 0},
    {kScaleCode, "scale", required_argument, kWindow, 0},
    {kIntegerScaleCode, "integer-scale", no_argument, kWindow, 0},
    {kDisplayServerCode, "display-server", required_argument, kWindow, 0},
    {kTerminalCode, "terminal", no_argument, kAnyDemonstration, kInTerminal},
    {kBusyCode, "busy", no_argument, kAnyDemonstration, 0},
    {kScreenshotCode, "screenshot", required_argument, kScreenshot, kScreenshot},
    {kExportCode, "export", required_argument, kExport, kExport},
    {kForceCode, "force", no_argument, kExport, 0},
    {kRenderCode, "render", required_argument, kRender, kRender},
    {kRenderFileCode, "render-file", required_argument, kRenderFile, kRenderFile},
    {kPitchCode, "pitch", required_argument, kAnyRender, 0},
    {kInkCode, "ink", required_argument, kAnyRender, 0},
    {kPaperCode, "paper", required_argument, kAnyRender, 0},
};

const OptionRule& RuleOf(int code) {
  for (const OptionRule& rule : kRules) {
    if (rule.code == code) return rule;
  }
  return kRules[0];
}

std::string LongName(const OptionRule& rule) { return "--" + std::string(rule.name); }

// What getopt_long reads: the rules, and a last entry of zeros.
std::vector<option> LongOptions() {
  std::vector<option> options;
  for (const OptionRule& rule : kRules)
    options.push_back({rule.name, rule.argument, nullptr, rule.code});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// The options a mode is chosen by, as the user reads them in a complaint.
std::string ModeOptions(unsigned modes) {
  std::string names;
  for (const OptionRule& rule : kRules) {
    if ((rule.mode & modes) == 0 || rule.mode == kInTerminal) continue;
    if (!names.empty()) names += " or ";
    names += LongName(rule);
  }
  return names;
}

// The option as it was written, name and value, for the refusals that name it.
struct GivenOption {
  const OptionRule* rule;
  std::string value;
};

CommandLineOutcome RefuseMissingValue(const OptionRule& rule) {
  switch (rule.code) {
    case kExportCode:
      return Refuse("--export needs a FORMAT and a FILE");
    case kRenderCode:
      return Refuse("--render needs a TEXT and a FILE");
    case kRenderFileCode:
      return Refuse("--render-file needs a TEXTFILE and a FILE");
    case kScreenshotCode:
      return Refuse("--screenshot needs a FILE");
    default:
      return Refuse("option " + ShellQuoted(LongName(rule)) + " needs a value");
  }
}

// Checks a value as it is read, so that the first wrong one is the one told.
std::optional<CommandLineOutcome> Take(const OptionRule& rule, std::string_view value,
                                       CommandLineOutcome& run) {
  RunSettings& settings = run.settings;
  SampleStyle& style = run.sample.style;
  switch (rule.code) {
    case kFullscreenCode:
      settings.fullscreen = true;
      break;
    case kIntegerScaleCode:
      settings.integer_scale = true;
      break;
    case kTerminalCode:
      settings.terminal = true;
      break;
    case kBusyCode:
      settings.busy = true;
      break;
    case kForceCode:
      run.export_force = true;
      break;
    case kScaleCode: {
      const auto factor = NumberIn(value, 1, kLargestScale);
      if (!factor) return RefuseValue("scale", value, "1 to 16");
      settings.scale = *factor;
      break;
    }
    case kDisplayServerCode:
      if (value != "x11" && value != "wayland") {
        return RefuseValue("display server", value, "x11 or wayland");
      }
      settings.display_server = std::string(value);
      break;
    case kScreenshotCode:
      if (value.empty()) return RefuseMissingValue(rule);
      settings.screenshot = value;
      break;
    case kExportCode:
      run.export_format = value;
      break;
    case kRenderCode:
    case kRenderFileCode:
      if (value.empty()) {
        return Refuse(rule.code == kRenderCode ? "--render needs a text to draw"
                                               : "--render-file needs the name of a text file");
      }
      run.sample.text = value;
      run.sample.text_is_a_file = rule.code == kRenderFileCode;
      break;
    case kPitchCode: {
      const auto pitch = NumberIn(value, kSmallestSamplePitch, kLargestSamplePitch);
      if (!pitch) return RefuseValue("pitch", value, "4 to 16");
      style.pitch = *pitch;
      break;
    }
    case kInkCode:
    case kPaperCode: {
      const auto colour = NumberIn(value, 0, kLastColour);
      if (!colour) {
        return RefuseValue(rule.code == kInkCode ? "ink colour" : "paper colour", value, "0 to 15");
      }
      (rule.code == kInkCode ? style.ink : style.paper) = *colour;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// The whole name as written: getopt_long also takes an unambiguous beginning, which would stop
// meaning the same option the day another option shares it.
bool WrittenInFull(std::string_view element, const OptionRule& rule) {
  if (!element.starts_with("--")) return true;  // -h, -V
  element.remove_prefix(2);
  return element.substr(0, element.find('=')) == rule.name;
}

// The complaint for what getopt_long could not read.
CommandLineOutcome RefuseUnreadable(int code, std::string_view element) {
  if (element.starts_with("--")) {
    const std::size_t equals = element.find('=');
    if (code == '?' && optopt != 0 && equals != std::string_view::npos) {
      return Refuse("option " + ShellQuoted(element.substr(0, equals)) + " takes no value");
    }
    if (code == ':') return RefuseMissingValue(RuleOf(optopt));
    return Refuse("unrecognized option " + ShellQuoted(element));
  }
  const std::string short_option = {'-', static_cast<char>(optopt)};
  return Refuse("unrecognized option " + ShellQuoted(short_option));
}

// The rules that make a command line mean one thing: one mode, every option meaningful in it,
// one FILE where the mode writes one.
CommandLineOutcome Judge(CommandLineOutcome run, const std::vector<GivenOption>& given,
                         const std::vector<std::string>& operands) {
  const GivenOption* chosen = nullptr;
  unsigned mode = kDemonstration;
  for (const GivenOption& option : given) {
    const unsigned its_mode = option.rule->mode;
    if (its_mode == 0) continue;
    if (its_mode == kInTerminal) {
      if (mode == kDemonstration) mode = kInTerminal;
      continue;
    }
    // --screenshot may be given again, the last one counting, as any value may.
    if (chosen != nullptr && !(its_mode == kScreenshot && mode == kScreenshot)) {
      if (chosen->rule == option.rule) return Refuse(LongName(*option.rule) + " given twice");
      return Refuse(LongName(*chosen->rule) + " and " + LongName(*option.rule) +
                    " do not go together");
    }
    chosen = &option;
    mode = its_mode;
  }
  const bool alone = mode == kHelp || mode == kVersion;
  if (alone && (given.size() > 1 || !operands.empty())) {
    const std::string other =
        given.size() > 1 ? LongName(*(given[0].rule == chosen->rule ? given[1] : given[0]).rule)
                         : operands.front();
    return Refuse(LongName(*chosen->rule) + " stands alone, not with " + ShellQuoted(other));
  }
  if (mode == kHelp) return Answer(UsageText());
  if (mode == kVersion) return Answer("narrowfont " NARROWFONT_VERSION "\n");

  for (const GivenOption& option : given) {
    const OptionRule& rule = *option.rule;
    if ((rule.meaning & mode) != 0) continue;
    if (rule.code == kForceCode) {
      return Refuse(
          "--force goes with --export only; --screenshot and --render never replace "
          "a file");
    }
    if (mode == kDemonstration) {
      return Refuse(LongName(rule) + " goes with " + ModeOptions(rule.meaning) + " only");
    }
    const std::string mode_option = mode == kInTerminal ? "--terminal" : LongName(*chosen->rule);
    return Refuse(LongName(rule) + " means nothing with " + mode_option);
  }

  const bool writes_file = (mode & (kExport | kAnyRender)) != 0;
  const std::size_t files = writes_file ? 1 : 0;
  if (operands.size() > files) return Refuse("extra operand " + ShellQuoted(operands[files]));
  if (!writes_file) return run;
  if (operands.empty()) return RefuseMissingValue(*chosen->rule);
  if (operands.front().empty()) {
    return Refuse(LongName(*chosen->rule) + " needs a FILE, not an empty name");
  }
  if (mode == kExport) {
    run.action = StartAction::kExportFont;
    run.export_path = operands.front();
  } else {
    run.action = StartAction::kRenderSample;
    run.sample.path = operands.front();
  }
  return run;
}

}  // namespace

CommandLineOutcome ReadCommandLine(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  // getopt_long reorders the list it reads, never the texts: a copy of the list does.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
  arguments.push_back(nullptr);
  const std::vector<option> long_options = LongOptions();
  // '-': operands come back in their place, so the order holds even under POSIXLY_CORRECT;
  // ':': a missing value is told apart from an unknown option. opterr 0: the complaints are ours.
  optind = 0;  // glibc's way to start afresh
  opterr = 0;
  CommandLineOutcome run;
  std::vector<GivenOption> given;
  std::vector<std::string> operands;
  for (;;) {
    int index = -1;
    // The element this call reads: operands come back one by one and a bundle of short options
    // stays at its place until its end, so it is the one optind names now.
    const std::string_view element =
        arguments[static_cast<std::size_t>(std::max(optind, 1))] != nullptr
            ? arguments[static_cast<std::size_t>(std::max(optind, 1))]
            : "";
    const int code = getopt_long(argc, arguments.data(), "-:hV", long_options.data(), &index);
    if (code == -1) break;
    if (code == 1) {
      operands.emplace_back(optarg);
      continue;
    }
    if (code == '?' || code == ':') return RefuseUnreadable(code, element);
    const OptionRule& rule = RuleOf(code);
    if (index >= 0) {
      if (!WrittenInFull(element, rule)) {
        return Refuse("unrecognized option " + ShellQuoted(element.substr(0, element.find('='))));
      }
    }
    const std::string_view value = optarg != nullptr ? optarg : "";
    if (auto refusal = Take(rule, value, run)) return std::move(*refusal);
    given.push_back({&rule, std::string(value)});
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(arguments[static_cast<std::size_t>(i)]);
  return Judge(std::move(run), given, operands);
}

}  // namespace narrowfont
