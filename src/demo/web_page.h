#pragma once

namespace narrowfont {

// The page's main sequence, as the desktop's main runs it: the web front end installed, the
// program run, and then the text display with how it ended. `demonstration` is the phase the
// program runs. Returns the program's exit status.
int RunPage(void (*demonstration)());

}  // namespace narrowfont
