#include "demo/command_line.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#ifndef NARROWFONT_VERSION
#error "NARROWFONT_VERSION must be defined by the build (the CMake project version)"
#endif

namespace narrowfont {
namespace {

constexpr std::string_view kUsage =
    "Usage: narrowfont [--fullscreen] [--scale N] [--integer-scale] [--terminal] [--busy]\n"
    "       narrowfont --screenshot FILE\n"
    "       narrowfont --render TEXT FILE [--pitch N] [--ink C] [--paper C]\n"
    "       narrowfont --render-file TEXTFILE FILE [--pitch N] [--ink C] [--paper C]\n"
    "       narrowfont --help | --version\n"
    "       narrowfont --export FORMAT FILE [--force]\n"
    "\n"
    "Shows a narrow 4x8 bitmap font on an emulated EGA screen (640x350, 16 colours) in a\n"
    "window: a chart of its 224 glyphs, samples at three character pitches and a running\n"
    "clock. Without options it runs until a key is pressed. Where no window can be opened\n"
    "and the output is a terminal, it shows the screen in the terminal.\n"
    "\n"
    "Keys in the window (in a terminal every key ends the program):\n"
    "  PrintScreen   save the screen as narrowfont_NNNN.png in the current directory.\n"
    "                Most desktops keep PrintScreen (some Alt+PrintScreen too) for their\n"
    "                own screenshot tool; Shift+PrintScreen and Ctrl+PrintScreen do the\n"
    "                same here and usually get through\n"
    "  Alt+Enter     switch between window and fullscreen\n"
    "  any other key end the program\n"
    "\n"
    "Options:\n"
    "  --fullscreen       start in fullscreen (Alt+Enter gives the window back)\n"
    "  --scale N          start with a window of N times 640x480 pixels, N from 1 to 16;\n"
    "                     without it, the largest such window that fits the desktop\n"
    "  --integer-scale    draw each EGA pixel as a block of whole screen pixels, the\n"
    "                     largest blocks that fit, as near to 4:3 as whole numbers allow,\n"
    "                     with black bars round the picture; without it the picture fills\n"
    "                     the 4:3 box exactly, each pixel's edge softened by at most one\n"
    "                     screen pixel\n"
    "  --screenshot FILE  write the screen at the current time to FILE, the exact 640x350\n"
    "                     PNG that PrintScreen saves, and exit; needs no display and never\n"
    "                     replaces an existing file; FILE - is standard output\n"
    "  --terminal         show the screen in this terminal: sixel or kitty graphics where\n"
    "                     the terminal has them, else coloured block characters\n"
    "  --busy             poll the keyboard without pause, as the loop is written, instead\n"
    "                     of giving the CPU back while waiting for a key\n"
    "  -h, --help         print this text and exit\n"
    "  -V, --version      print the version and exit\n"
    "  --export FORMAT FILE [--force]\n"
    "                     write the font to FILE and exit; FILE - is standard output. An\n"
    "                     existing file is kept unless --force asks to replace it, which\n"
    "                     keeps its mode, owner, group and hard links. FORMAT is one of\n"
    "                       bdf       BDF 2.1 bitmap font (X11, xterm, font editors)\n"
    "                       psf       PSF2 console font with a Unicode table (setfont)\n"
    "                       fon       Windows bitmap font, 4x8 and 8x16 (GDI applications)\n"
    "                       header    C header for microcontrollers and small displays\n"
    "                       specimen  PNG sheet of all 224 glyphs with their codes\n"
    "                     'make fonts' also builds PCF, OTB, TTF and WOFF2 from them.\n"
    "  --render TEXT FILE\n"
    "                     write TEXT in the font to FILE as a PNG (EGA colours) and exit:\n"
    "                     line r at y 8r, glyph k at x = pitch * k, as wide as the longest\n"
    "                     line needs (at most 640 pixels, 43 lines); a character the font\n"
    "                     lacks shows as '?'. Needs no display, never replaces an existing\n"
    "                     file; FILE - writes to standard output\n"
    "  --render-file TEXTFILE FILE\n"
    "                     the same for the lines of a UTF-8 text file\n"
    "  --pitch N          with --render: pixels from one glyph to the next, 4 to 16\n"
    "                     (default 4)\n"
    "  --ink C            with --render: the colour of the glyphs, 0 to 15 (default 15)\n"
    "  --paper C          with --render: the colour around them, 0 to 15 (default 0)\n";

CommandLineOutcome Fail(std::string_view message) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.error = MessageLine(message);
  outcome.exit_status = kUsageErrorStatus;
  return outcome;
}

CommandLineOutcome Answer(std::string_view text) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.output = text;
  return outcome;
}

// One line, so a script's log shows the whole complaint; it names the argument as given.
CommandLineOutcome Refuse(std::string_view complaint, std::string_view argument) {
  return Fail(std::string(complaint) + " '" + std::string(argument) +
              "' (try 'narrowfont --help')");
}

// A whole number from `low` to `high` written in plain decimal digits.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  const bool whole = error == std::errc() && end == text.data() + text.size() && !text.empty() &&
                     text.front() != '-' && text.front() != '+';
  if (whole && number >= low && number <= high) return number;
  return std::nullopt;
}

constexpr int kLastColour = 15;

}  // namespace

CommandLineOutcome ReadCommandLine(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  // The answers in text stand alone.
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version" || first == "-V";
  if ((help || version) && argc > 2) return Refuse("unexpected argument", argv[2]);
  if (help) return Answer(kUsage);
  if (version) return Answer("narrowfont " NARROWFONT_VERSION "\n");
  // --force may come first or last; it goes with --export alone.
  const bool force_first =
      first == "--force" && argc > 2 && std::string_view(argv[2]) == "--export";
  if (first == "--export" || force_first) {
    std::vector<std::string_view> rest(argv + (force_first ? 3 : 2), argv + argc);
    const bool force_last = !force_first && rest.size() == 3 && rest[2] == "--force";
    if (force_last) rest.pop_back();
    if (rest.size() < 2) {
      return Fail("--export needs a FORMAT and a FILE (try 'narrowfont --help')");
    }
    if (rest.size() > 2) return Refuse("unexpected argument", rest[2]);
    CommandLineOutcome outcome;
    outcome.action = StartAction::kExportFont;
    outcome.export_format = rest[0];
    outcome.export_path = rest[1];
    outcome.export_force = force_first || force_last;
    return outcome;
  }

  CommandLineOutcome run;
  RunSettings& settings = run.settings;
  SampleRequest& sample = run.sample;
  std::string_view render_option;  // --render or --render-file, when given
  std::string_view style_option;   // the first of --pitch, --ink and --paper given
  std::string_view demo_option;    // the first option of the demonstration's run given
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An option's value is the next argument, or follows an equals sign in the same one.
    std::string_view name = argument;
    std::optional<std::string_view> attached;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
    // A value may not look like the next option: "--scale --fullscreen" lacks the factor.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (attached) return attached;
      if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) return argv[++i];
      return std::nullopt;
    };
    const bool flag = name == "--busy" || name == "--fullscreen" || name == "--integer-scale" ||
                      name == "--terminal";
    if (flag && attached) return Refuse("option takes no value", argument);
    if (flag || name == "--scale" || name == "--screenshot") {
      if (demo_option.empty()) demo_option = name;
    }

    if (name == "--busy") {
      settings.busy = true;
    } else if (name == "--terminal") {
      settings.terminal = true;
    } else if (name == "--fullscreen") {
      settings.fullscreen = true;
    } else if (name == "--integer-scale") {
      settings.integer_scale = true;
    } else if (name == "--scale") {
      const auto given = value();
      if (!given) return Refuse("missing the factor after", name);
      const auto factor = NumberIn(*given, 1, kLargestScale);
      if (!factor) return Refuse("not a scale from 1 to 16", *given);
      settings.scale = *factor;
    } else if (name == "--screenshot") {
      const auto given = value();
      if (!given || given->empty()) return Refuse("missing the file name after", name);
      settings.screenshot = std::string(*given);
    } else if (name == "--force") {
      return Fail(
          "--force goes with --export only; --screenshot and --render never replace a file (try "
          "'narrowfont --help')");
    } else if (argument == "--render" || argument == "--render-file") {
      // Taken as they stand: a text may well begin with a dash.
      if (!render_option.empty()) return Refuse("unexpected argument", argument);
      if (i + 2 >= argc) {
        return Fail(std::string(argument) + " needs a " +
                    (argument == "--render" ? "TEXT" : "TEXTFILE") +
                    " and a FILE (try 'narrowfont --help')");
      }
      render_option = argument;
      sample.text_is_a_file = argument == "--render-file";
      sample.text = argv[++i];
      sample.path = argv[++i];
      if (sample.text.empty()) {
        return Fail(sample.text_is_a_file ? "--render-file needs the name of a text file"
                                          : "--render needs a text to draw");
      }
      if (sample.path.empty()) return Refuse("missing the file name after", argument);
    } else if (name == "--pitch" || name == "--ink" || name == "--paper") {
      const auto given = value();
      if (!given) return Refuse("missing the number after", name);
      if (style_option.empty()) style_option = name;
      const bool pitch = name == "--pitch";
      const auto number = pitch ? NumberIn(*given, kSmallestSamplePitch, kLargestSamplePitch)
                                : NumberIn(*given, 0, kLastColour);
      if (!number)
        return Refuse(pitch ? "not a pitch from 4 to 16" : "not a colour from 0 to 15", *given);
      (pitch             ? sample.style.pitch
       : name == "--ink" ? sample.style.ink
                         : sample.style.paper) = *number;
    } else if (argument.starts_with('-')) {
      return Refuse("unknown option", argument);
    } else {
      // The program reads no files, so a word that is no option is as wrong as an unknown one.
      return Refuse("unexpected argument", argument);
    }
  }
  if (!render_option.empty()) {
    if (!demo_option.empty()) {
      return Refuse("not an option of " + std::string(render_option), demo_option);
    }
    run.action = StartAction::kRenderSample;
  } else if (!style_option.empty()) {
    return Refuse("option only goes with --render or --render-file", style_option);
  }
  return run;
}

}  // namespace narrowfont
