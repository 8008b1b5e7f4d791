/*
 * Runs the demonstration without a display, then saves the screen it left in EgaScreen.
 */
#include "demo/screenshot_run.h"

#include "demo/demonstration.h"
#include "font/load_font.h"
#include "hosts/headless/headless.h"
#include "hosts/picture/screenshot.h"
#include "platform/front_end.h"

namespace narrowfont {

void RunScreenshot(const std::string& path) {
  HeadlessFrontEnd headless;
  headless.QueueKey(KeyEvent{PcKey::kSpace, {}, U' '});
  InstallFrontEnd(&headless);
  try {
    LoadFont();
    RunDemonstration();
  } catch (...) {
    // The installed pointer refers to a local, so it is cleared before unwinding destroys it.
    InstallFrontEnd(nullptr);
    throw;
  }
  InstallFrontEnd(nullptr);
  SaveScreenshotAs(EgaScreen, path);
}

}  // namespace narrowfont
