#include "platform/web/web_page.h"

#include <cstdio>

#include "demo/run_program.h"
#include "platform/front_end.h"
#include "platform/web/web_front_end.h"

namespace narrowfont {

// The page's one place that prints, as main is the desktop's: the error stream reaches the
// page's error output (page.js), in the words the desktop writes.
int RunPage(void (*demonstration)()) {
  WebFrontEnd page;
  InstallFrontEnd(&page);
  const RunOutcome outcome = RunProgram(RunSettings{}, demonstration);
  if (!outcome.message.empty())
    std::fputs(("narrowfont: " + outcome.message + "\n").c_str(), stderr);
  page.ShowEnd(outcome.exit_status);
  InstallFrontEnd(nullptr);
  return outcome.exit_status;
}

}  // namespace narrowfont
