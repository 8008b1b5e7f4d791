#include "platform/services.h"

#include "platform/clock_text.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace narrowfont {
namespace {

Platform* installed = nullptr;

}  // namespace

void InstallPlatform(Platform* platform) { installed = platform; }

Platform& CurrentPlatform() {
  static HeadlessPlatform fallback;
  return installed != nullptr ? *installed : fallback;
}

void SetScreenMode(std::int16_t mode) {
  if (mode == kGraphicsMode) {
    ClearScreen();
    CurrentPlatform().ShowGraphics();
  } else if (mode == kTextMode) {
    CurrentPlatform().ShowText();
  }
}

std::string TimeOfDay() { return FormatClockTime(CurrentPlatform().LocalTime()); }

std::string PollKey() { return CurrentPlatform().TakeKey(); }

}  // namespace narrowfont
