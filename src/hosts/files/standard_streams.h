#pragma once

namespace narrowfont {

// A launcher may start the program with stdin, stdout or stderr closed. The next file or socket
// opened would then take that number, and anything written to stderr (a screenshot that could
// not be saved, a library's warning) would land in it: in the X connection it corrupts the
// protocol stream. Called first thing in main, before anything is opened, this puts /dev/null
// on each of 0, 1 and 2 that is closed. Returns false if one of them stays closed.
bool OpenClosedStandardStreams();

// Whether standard output was closed when OpenClosedStandardStreams ran: what goes to "-" then
// goes nowhere, which is no success.
bool StandardOutputWasClosed();

}  // namespace narrowfont
