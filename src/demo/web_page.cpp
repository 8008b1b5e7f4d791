#include "demo/web_page.h"

#include <cstdio>
#include <string>

#include "demo/run_program.h"
#include "hosts/web/web_front_end.h"
#include "platform/cp437.h"
#include "platform/exit_status.h"
#include "platform/front_end.h"
#include "platform/screen/screen.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

// The text display after the program, as a PC's showed it: what the program wrote to its error
// stream, then a line with its exit status.
void WriteEndScreen(std::u32string_view said, int status) {
  ClearScreen();
  for (const std::u32string_view line : SplitLines(said)) WriteText(ToCp437(line).codes);
  WriteText("narrowfont ended with status " + std::to_string(status) + ".");
}

}  // namespace

// The page's one place that prints, as main is the desktop's: the error stream reaches the
// page's error output (page.js), in the words the desktop writes.
int RunPage(void (*demonstration)()) {
  WebFrontEnd page;
  InstallFrontEnd(&page);
  const RunOutcome outcome = RunProgram(RunSettings{}, demonstration);
  if (!outcome.message.empty()) std::fputs(MessageLine(outcome.message).c_str(), stderr);
  WriteEndScreen(page.ErrorOutput(), outcome.exit_status);
  page.ShowEnd(EgaScreen, outcome.exit_status);
  InstallFrontEnd(nullptr);
  return outcome.exit_status;
}

}  // namespace narrowfont
