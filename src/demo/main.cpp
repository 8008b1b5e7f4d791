#include "demo/command_line.h"
#include "demo/run_program.h"
#include "platform/front_end.h"
#include "platform/window/window_front_end.h"

int main(int argc, char** argv) {
  const narrowfont::CommandLineOutcome command = narrowfont::ReadCommandLine(argc, argv);
  if (command.action == narrowfont::StartAction::kExit) {
    return narrowfont::ReportCommandLine(command);
  }
  narrowfont::WindowFrontEnd window;
  narrowfont::InstallFrontEnd(&window);
  const int status = narrowfont::RunProgram(command.settings);
  narrowfont::InstallFrontEnd(nullptr);
  return status;
}
