#include "demo/command_line.h"

#include <string_view>
#include <utility>

#ifndef NARROWFONT_VERSION
#error "NARROWFONT_VERSION must be defined by the build (the CMake project version)"
#endif

namespace narrowfont {
namespace {

constexpr std::string_view kUsage =
    "Usage: narrowfont [--terminal] [--busy]\n"
    "       narrowfont --help | --version\n"
    "       narrowfont --export FORMAT FILE\n"
    "\n"
    "Shows a narrow 4x8 bitmap font on an emulated EGA screen (640x350, 16 colours) in a\n"
    "window: a chart of its 224 glyphs, samples at three character pitches and a running\n"
    "clock. Without options it runs until a key is pressed. Where no window can be opened\n"
    "and the output is a terminal, it shows the screen in the terminal.\n"
    "\n"
    "Keys in the window (in a terminal every key ends the program):\n"
    "  PrintScreen   save the screen as narrowfont_NNNN.png in the current directory\n"
    "  Alt+Enter     switch between window and fullscreen\n"
    "  any other key end the program\n"
    "\n"
    "Options:\n"
    "  --terminal    show the screen in this terminal: sixel or kitty graphics where the\n"
    "                terminal has them, else coloured block characters\n"
    "  --busy        poll the keyboard without pause, as the loop is written, instead of\n"
    "                giving the CPU back while waiting for a key\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n"
    "  --export FORMAT FILE\n"
    "                write the font to FILE and exit; FORMAT is one of\n"
    "                  bdf       BDF 2.1 bitmap font (X11, xterm, font editors)\n"
    "                  psf       PSF2 console font with a Unicode table (setfont)\n"
    "                  header    C header for microcontrollers and small displays\n"
    "                  specimen  PNG sheet of all 224 glyphs with their codes\n"
    "                'make fonts' also builds PCF, OTB, TTF and WOFF2 from them.\n";

CommandLineOutcome Fail(std::string line) {
  CommandLineOutcome outcome;
  outcome.action = StartAction::kExit;
  outcome.error = std::move(line);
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
  std::string line = "narrowfont: ";
  line += complaint;
  line += " '";
  line += argument;
  line += "' (try 'narrowfont --help')\n";
  return Fail(std::move(line));
}

}  // namespace

CommandLineOutcome ReadCommandLine(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  // The answers in text stand alone.
  const bool first_answers = first == "--help" || first == "--version";
  if (first_answers && argc > 2) return Refuse("unexpected argument", argv[2]);
  if (first == "--help") return Answer(kUsage);
  if (first == "--version") return Answer("narrowfont " NARROWFONT_VERSION "\n");
  if (first == "--export") {
    if (argc < 4) {
      return Fail("narrowfont: --export needs a FORMAT and a FILE (try 'narrowfont --help')\n");
    }
    if (argc > 4) return Refuse("unexpected argument", argv[4]);
    CommandLineOutcome outcome;
    outcome.action = StartAction::kExportFont;
    outcome.export_format = argv[2];
    outcome.export_path = argv[3];
    return outcome;
  }

  CommandLineOutcome run;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--busy") {
      run.settings.busy = true;
    } else if (argument == "--terminal") {
      run.settings.terminal = true;
    } else if (argument.starts_with('-')) {
      return Refuse("unknown option", argument);
    } else {
      // The program reads no files, so a word that is no option is as wrong as an unknown one.
      return Refuse("unexpected argument", argument);
    }
  }
  return run;
}

}  // namespace narrowfont
