#pragma once

#include <string>

namespace narrowfont {

// A time of day on the 24-hour clock.
struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// What stands behind the screen, clock and keyboard services: a real window, or a headless
// stand-in for tests and benchmarks. The services own the screen's contents; a platform only
// shows them, supplies keys and tells the time.
class Platform {
 public:
  virtual ~Platform() = default;
  // The graphics screen has been set up (mode 9): make it visible.
  virtual void ShowGraphics() = 0;
  // Back to the text display (mode 0): the graphics screen goes away.
  virtual void ShowText() = 0;
  // Returns at once: "" when no key is waiting, else the next key's text. Showing the latest
  // screen happens here too, so a picture is never shown half-built.
  virtual std::string TakeKey() = 0;
  // The local time of day, to the second.
  virtual ClockTime LocalTime() = 0;
};

// Makes `platform` the one the services use; it must outlive its use. nullptr restores the
// built-in headless platform.
void InstallPlatform(Platform* platform);
Platform& CurrentPlatform();

}  // namespace narrowfont
