#pragma once

#include "font/load_font.h"
#include "hosts/headless/headless.h"
#include "platform/clock.h"

namespace narrowfont::bench {

// A headless front end that never has a key, installed for as long as this lives, with the font
// loaded: what the program has once it is past start-up.
class HeadlessRun {
 public:
  HeadlessRun() {
    LoadFont();
    InstallFrontEnd(&front_end_);
  }
  ~HeadlessRun() {
    InstallFrontEnd(nullptr);
    SetTimeSource(nullptr);
  }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  HeadlessFrontEnd& front_end() { return front_end_; }

 private:
  HeadlessFrontEnd front_end_;
};

}  // namespace narrowfont::bench
