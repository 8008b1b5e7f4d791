#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "demo/command_line.h"
#include "demo/demonstration.h"
#include "demo/render_run.h"
#include "demo/run_program.h"
#include "demo/screenshot_run.h"
#include "font/load_font.h"
#include "font_files/export_font_file.h"
#include "hosts/desktop/desktop_window.h"
#include "hosts/files/shell_quoted.h"
#include "hosts/files/standard_streams.h"
#include "hosts/signals/end_signals.h"
#include "hosts/terminal/terminal_front_end.h"
#include "platform/exit_status.h"
#include "platform/failure_reason.h"
#include "platform/front_end.h"

// The one place that prints: what the command line answers, how a run ended, and what the front
// end has to tell while it runs.
namespace {

// MessageLine's form, written without allocating: it also tells that memory ran out.
void Say(std::string_view line) {
  std::fprintf(stderr, "narrowfont: %.*s\n", static_cast<int>(line.size()), line.data());
}

// A screenshot saved: its name on stdout at once, one line each, for the user or a script. Only
// a courtesy: a reader that has gone (EPIPE) or a full disk costs the line, nothing else.
void TellSaved(const std::string& name) {
  std::fprintf(stdout, "saved %s\n",
               narrowfont::ShellQuoted(name, narrowfont::Quotes::kWhenNeeded).c_str());
  if (std::fflush(stdout) != 0) std::clearerr(stdout);
}

// Writes an outcome's text to stdout and stderr and returns its exit status.
int ReportCommandLine(const narrowfont::CommandLineOutcome& outcome) {
  std::fputs(outcome.output.c_str(), stdout);
  std::fputs(outcome.error.c_str(), stderr);
  // Help that never reached its reader (a full disk, a closed pipe) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say("cannot write to standard output");
    return outcome.exit_status == 0 ? 1 : outcome.exit_status;
  }
  return outcome.exit_status;
}

// The demonstration on the first front end that can show it. Only `NoDisplay` from the one
// before moves on to the next: it comes before anything was shown.
void RunOnFirst(const std::vector<narrowfont::FrontEnd*>& front_ends) {
  using namespace narrowfont;
  for (std::size_t i = 0;; ++i) {
    InstallFrontEnd(front_ends[i]);
    try {
      RunDemonstration();
      return;
    } catch (const NoDisplay&) {
      if (i + 1 == front_ends.size()) throw;
    }
  }
}

// No window, and no terminal to fall back on: the user may have meant one, as over ssh, which
// gives a command no terminal without -t.
void RunInWindowOnly(narrowfont::FrontEnd& window) {
  try {
    RunOnFirst({&window});
  } catch (const narrowfont::NoDisplay& error) {
    throw narrowfont::NoDisplay(std::string(error.what()) +
                                "; nor is standard output a terminal to draw in (over ssh, "
                                "ssh -t gives the program one)");
  }
}

// --screenshot FILE: the picture without a display, and one line if it cannot be saved.
int WriteScreenshot(const std::string& path) {
  try {
    narrowfont::RunScreenshot(path);
    return 0;
  } catch (const std::exception& error) {
    Say(std::string("screenshot not saved: ") + narrowfont::FailureReason(error));
    return narrowfont::kFailureStatus;
  }
}

narrowfont::WindowOptions WindowOptionsOf(const narrowfont::RunSettings& settings) {
  using narrowfont::DisplayServer;
  const DisplayServer server = settings.display_server == "x11"       ? DisplayServer::kX11
                               : settings.display_server == "wayland" ? DisplayServer::kWayland
                                                                      : DisplayServer::kAny;
  return {settings.fullscreen, settings.scale, settings.integer_scale, server};
}

// Where even the exception for a failed allocation cannot be made (the C++ runtime's reserve for
// it could not be taken at start, under a very tight ulimit -v) or one escapes where none may,
// the runtime ends the program here: still one line and status 1, the terminal given back first.
[[noreturn]] void EndUnhandled() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  const char* reason = type == nullptr || *type == typeid(std::bad_alloc)
                           ? "out of memory"
                           : "ended by an error it could not handle";
  narrowfont::EndSignals::SayLastWords();
  std::fprintf(stderr, "narrowfont: %s\n", reason);
  _exit(narrowfont::kFailureStatus);
}

// The program's whole run; main only turns what escapes it into a line.
int Run(int argc, char** argv) {
  const narrowfont::CommandLineOutcome command = narrowfont::ReadCommandLine(argc, argv);
  if (command.action == narrowfont::StartAction::kExit) {
    // Help written to a closed stdout still fails, as it should.
    return ReportCommandLine(command);
  }
  // Before anything opens a file or a socket (reading the command line opens nothing): a font
  // file or the display's connection would otherwise take the number of a closed stream, and
  // stderr's lines would land in it. A descriptor that cannot be filled leaves nowhere to say so.
  if (!narrowfont::OpenClosedStandardStreams()) return narrowfont::kFailureStatus;
  // Everything from here writes files or streams, and reports a failed write rather than dying.
  narrowfont::IgnoreWriteSignals();
  if (command.action == narrowfont::StartAction::kExportFont) {
    narrowfont::LoadFont();
    const narrowfont::ExportOutcome exported =
        narrowfont::ExportFontFile(command.export_format, command.export_path,
                                   command.export_force ? narrowfont::ExistingFile::kReplace
                                                        : narrowfont::ExistingFile::kKeep);
    std::fputs(exported.error.c_str(), stderr);
    return exported.exit_status;
  }
  if (command.action == narrowfont::StartAction::kRenderSample) {
    const narrowfont::RenderOutcome rendered = narrowfont::RenderSample(command.sample);
    for (const std::string& line : rendered.messages) Say(line);
    return rendered.exit_status;
  }
  if (!command.settings.screenshot.empty()) return WriteScreenshot(command.settings.screenshot);
  // The window, and where none can be opened the terminal the output goes to, if it goes to one.
  const auto window =
      narrowfont::MakeDesktopWindow(Say, WindowOptionsOf(command.settings), TellSaved);
  narrowfont::TerminalFrontEnd terminal(/*by_hand=*/command.settings.terminal);
  const narrowfont::RunOutcome outcome = narrowfont::RunProgram(command.settings, [&] {
    if (command.settings.terminal) {
      RunOnFirst({&terminal});
    } else if (isatty(STDOUT_FILENO) != 0) {
      RunOnFirst({window.get(), &terminal});
    } else {
      RunInWindowOnly(*window);
    }
  });
  if (!outcome.message.empty()) Say(outcome.message);
  narrowfont::InstallFrontEnd(nullptr);
  return outcome.exit_status;
}

}  // namespace

// Whatever fails on the way (an allocation under a tight ulimit -v, most likely) has unwound the
// window or the terminal by the time it gets here, which gives the display back first.
int main(int argc, char** argv) {
  std::set_terminate(EndUnhandled);
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    narrowfont::InstallFrontEnd(nullptr);
    Say(narrowfont::FailureReason(error));
  } catch (...) {
    narrowfont::InstallFrontEnd(nullptr);
    Say("failed for a reason it cannot name");
  }
  return narrowfont::kFailureStatus;
}
