#pragma once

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

// The main sequence on the installed front end: LoadFont, then the demonstration, which ends
// alike on every front end. It prints nothing: whoever runs it tells the outcome. `demonstration`
// is the phase to run (a test build passes one of its own).
RunOutcome RunProgram(const RunSettings& settings, void (*demonstration)() = RunDemonstration);

}  // namespace narrowfont
