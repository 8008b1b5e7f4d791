#pragma once

#include <signal.h>

#include <array>

namespace narrowfont {

// While one lives, SIGINT, SIGTERM and SIGHUP only note that they came. A front end that holds
// a display (a window, a terminal in raw mode) sees the note on its next poll and ends the
// program itself, so the display is given back properly instead of dying in the middle of a
// frame. A signal the program was started with ignored stays ignored, as Unix programs do (nohup,
// a background job of a script). The previous handlers come back when it goes.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The first of these signals that came, 0 if none.
  static int Received();

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace narrowfont
