#include "platform/web/web_page.h"

#include "demo/run_program.h"
#include "platform/front_end.h"
#include "platform/web/web_front_end.h"

namespace narrowfont {

int RunPage(void (*demonstration)()) {
  WebFrontEnd page;
  InstallFrontEnd(&page);
  const int status = RunProgram(RunSettings{}, demonstration);
  page.ShowEnd(status);
  InstallFrontEnd(nullptr);
  return status;
}

}  // namespace narrowfont
