#pragma once

#include "font/load_font.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace narrowfont::bench {

// A headless platform that never has a key, installed for as long as this lives, with the font
// loaded: what the program has once it is past start-up.
class HeadlessRun {
 public:
  HeadlessRun() {
    LoadFont();
    InstallPlatform(&platform_);
  }
  ~HeadlessRun() { InstallPlatform(nullptr); }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  HeadlessPlatform& platform() { return platform_; }

 private:
  HeadlessPlatform platform_;
};

}  // namespace narrowfont::bench
