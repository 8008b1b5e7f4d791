#pragma once

#include <string>

#include "platform/exit_status.h"
#include "render/font_sample.h"

namespace narrowfont {

enum class StartAction {
  kRunDemonstration,  // no arguments: what the program is for
  kExit,              // the command line was answered (or refused) with text alone
  kExportFont,        // --export FORMAT FILE [--force]: write the font as a file, show nothing
  kRenderSample,      // --render TEXT FILE or --render-file TEXTFILE FILE: the text as a PNG
};

// What --render and --render-file ask for. The text file is read when the picture is drawn.
struct SampleRequest {
  std::string text;  // --render's text, or the file --render-file reads it from
  bool text_is_a_file = false;
  std::string path;   // the PNG to write; "-" is standard output
  SampleStyle style;  // --pitch, --ink, --paper

  bool operator==(const SampleRequest&) const = default;
};

// How the demonstration is to run, as the options ask.
struct RunSettings {
  bool busy = false;           // poll the keyboard without ever giving the CPU back
  bool fullscreen = false;     // start in desktop fullscreen rather than in a window
  int scale = 0;               // start size N x 640x480; 0: the largest that fits the desktop
  bool integer_scale = false;  // whole scale factors only, black bars round the picture
  std::string screenshot;      // not empty: write the screen to this PNG without a display, end
  bool terminal = false;       // show the screen in the terminal instead of a window
  std::string display_server;  // --display-server: "x11", "wayland", or "" for the desktop's own

  bool operator==(const RunSettings&) const = default;
};

// What the command line asks for, and, when the answer is text alone, that text and the exit
// status. Output is for stdout, error for stderr; at most one of them is set.
struct CommandLineOutcome {
  StartAction action = StartAction::kRunDemonstration;
  RunSettings settings;
  std::string output;
  std::string error;
  int exit_status = 0;
  // For kExportFont: the format's name, unchecked here, and the file to write.
  std::string export_format;
  std::string export_path;
  bool export_force = false;  // --force: an existing file is replaced, not kept
  // For kRenderSample.
  SampleRequest sample;
};

// The start sizes --scale accepts, in multiples of 640x480.
inline constexpr int kLargestScale = 16;

// Reads main's argc and argv (argv[0] is the program name and is not an argument). Pure: it
// prints nothing, so the answer to every command line can be checked as data.
CommandLineOutcome ReadCommandLine(int argc, const char* const* argv);

}  // namespace narrowfont
