#include "demo/screenshot_run.h"

#include <cstdio>
#include <exception>

#include "demo/demonstration.h"
#include "font/load_font.h"
#include "platform/front_end.h"
#include "platform/headless/headless.h"
#include "platform/screenshot_file.h"

namespace narrowfont {

int RunScreenshot(const std::string& path) {
  HeadlessFrontEnd headless;
  headless.QueueKey(KeyEvent{PcKey::kSpace, {}, U' '});
  InstallFrontEnd(&headless);
  std::string error;
  try {
    LoadFont();
    RunDemonstration();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  InstallFrontEnd(nullptr);
  if (error.empty() && WriteScreenshotFile(EgaScreen, path, error) == ScreenshotWrite::kWritten) {
    return 0;
  }
  std::fprintf(stderr, "narrowfont: screenshot not saved: %s\n", error.c_str());
  return 1;
}

}  // namespace narrowfont
