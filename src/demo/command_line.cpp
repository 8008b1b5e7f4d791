#include "demo/command_line.h"

#include <string_view>
#include <utility>

#ifndef NARROWFONT_VERSION
#error "NARROWFONT_VERSION must be defined by the build (the CMake project version)"
#endif

namespace narrowfont {
namespace {

constexpr std::string_view kUsage =
    "Usage: narrowfont [--busy]\n"
    "       narrowfont --help | --version\n"
    "\n"
    "Shows a narrow 4x8 bitmap font on an emulated EGA screen (640x350, 16 colours) in a\n"
    "window: a chart of its 224 glyphs, samples at three character pitches and a running\n"
    "clock. Without options it runs until a key is pressed.\n"
    "\n"
    "Keys:\n"
    "  PrintScreen   save the screen as narrowfont_NNNN.png in the current directory\n"
    "  Alt+Enter     switch between window and fullscreen\n"
    "  any other key end the program\n"
    "\n"
    "Options:\n"
    "  --busy        poll the keyboard without pause, as the loop is written, instead of\n"
    "                giving the CPU back while waiting for a key\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n";

CommandLineOutcome Answer(std::string_view text) {
  return {StartAction::kExit, {}, std::string(text), {}, 0};
}

// One line, so a script's log shows the whole complaint; it names the argument as given.
CommandLineOutcome Refuse(std::string_view complaint, std::string_view argument) {
  std::string line = "narrowfont: ";
  line += complaint;
  line += " '";
  line += argument;
  line += "' (try 'narrowfont --help')\n";
  return {StartAction::kExit, {}, {}, std::move(line), kUsageErrorStatus};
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

  CommandLineOutcome run;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--busy") {
      run.settings.busy = true;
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
