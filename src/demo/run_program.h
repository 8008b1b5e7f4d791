#pragma once

#include <functional>
#include <string>

#include "demo/command_line.h"
#include "demo/demonstration.h"

namespace narrowfont {

// How a run ended: its exit status, and the line to tell the user ("" for none), without the
// program's name. 0; the run-time error's own number with its message; 1 when there is no
// display or anything else failed; 128 + n after signal n.
struct RunOutcome {
  int exit_status = 0;
  std::string message;

  bool operator==(const RunOutcome&) const = default;
};

// The main sequence: LoadFont, then the demonstration, which ends alike on every front end. It
// prints nothing: whoever runs it tells the outcome. `demonstration` is the phase to run on the
// installed front end: RunDemonstration, or one that picks the front end first (the desktop
// tries the window, then the terminal), or a test build's own.
RunOutcome RunProgram(const RunSettings& settings,
                      const std::function<void()>& demonstration = RunDemonstration);

}  // namespace narrowfont
