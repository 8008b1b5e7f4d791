#include "demo/web_page.h"

#include <cstdio>
#include <string>

#include "demo/run_program.h"
#include "hosts/web/web_front_end.h"
#include "platform/cp437.h"
#include "platform/front_end.h"
#include "platform/screen/screen.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

// The text screen's bytes for characters the page collected; what code page 437 cannot show
// becomes "?", as the PC's console showed such text.
std::string Cp437Line(std::u32string_view line) {
  std::string bytes;
  for (const char32_t character : line) {
    bytes.push_back(static_cast<char>(UnicodeToCp437(character).value_or('?')));
  }
  return bytes;
}

// The text display after the program, as a PC's showed it: what the program wrote to its error
// stream, then a line with its exit status.
void WriteEndScreen(std::u32string_view said, int status) {
  ClearScreen();
  std::size_t start = 0;
  while (start < said.size()) {
    std::size_t end = said.find(U'\n', start);
    if (end == std::u32string_view::npos) end = said.size();
    WriteText(Cp437Line(said.substr(start, end - start)));
    start = end + 1;
  }
  WriteText("narrowfont ended with status " + std::to_string(status) + ".");
}

}  // namespace

// The page's one place that prints, as main is the desktop's: the error stream reaches the
// page's error output (page.js), in the words the desktop writes.
int RunPage(void (*demonstration)()) {
  WebFrontEnd page;
  InstallFrontEnd(&page);
  const RunOutcome outcome = RunProgram(RunSettings{}, demonstration);
  if (!outcome.message.empty())
    std::fputs(("narrowfont: " + outcome.message + "\n").c_str(), stderr);
  WriteEndScreen(page.ErrorOutput(), outcome.exit_status);
  page.ShowEnd(EgaScreen, outcome.exit_status);
  InstallFrontEnd(nullptr);
  return outcome.exit_status;
}

}  // namespace narrowfont
