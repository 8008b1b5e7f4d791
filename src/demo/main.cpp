#include <cstdio>
#include <exception>

#include "demo/command_line.h"
#include "demo/demonstration.h"
#include "demo/standard_streams.h"
#include "font/font_buffer.h"
#include "font/load_font.h"
#include "platform/front_end.h"
#include "platform/services.h"
#include "platform/window/window_front_end.h"

namespace {

// Exit statuses besides 0: the run-time error's own number, so a script can tell it from the
// others; 1 when there is no display or anything else failed; 128 + n after signal n, as a shell
// reports it.
constexpr int kNoDisplayStatus = 1;
constexpr int kFailureStatus = 1;
constexpr int kSignalStatusBase = 128;

// Runs the demonstration on the installed front end; the one place that reports how it ended.
int Run(const narrowfont::RunSettings& settings) {
  using namespace narrowfont;
  SetIdleWhileWaiting(!settings.busy);
  try {
    LoadFont();
    RunDemonstration();
    return 0;
  } catch (const IllegalFunctionCall& error) {
    SetScreenMode(kTextMode);
    std::fprintf(stderr, "narrowfont: %s (error %d)\n", error.what(),
                 IllegalFunctionCall::kErrorNumber);
    return IllegalFunctionCall::kErrorNumber;
  } catch (const NoDisplay& error) {
    std::fprintf(stderr, "narrowfont: no display: %s\n", error.what());
    return kNoDisplayStatus;
  } catch (const EndedBySignal& ended) {
    return kSignalStatusBase + ended.signal_number();
  } catch (const std::exception& error) {
    // Anything else (out of memory, say) still closes the window and ends with one line.
    SetScreenMode(kTextMode);
    std::fprintf(stderr, "narrowfont: %s\n", error.what());
    return kFailureStatus;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const narrowfont::CommandLineOutcome command = narrowfont::ReadCommandLine(argc, argv);
  if (command.action == narrowfont::StartAction::kExit) {
    // Help written to a closed stdout still fails, as it should.
    return narrowfont::ReportCommandLine(command);
  }
  // Before anything opens a file or a socket (reading the command line opens nothing). A
  // descriptor that cannot be filled would let the display's connection take its number; there
  // is nowhere to say so then.
  if (!narrowfont::OpenClosedStandardStreams()) return kFailureStatus;
  narrowfont::WindowFrontEnd window;
  narrowfont::InstallFrontEnd(&window);
  const int status = Run(command.settings);
  narrowfont::InstallFrontEnd(nullptr);
  return status;
}
