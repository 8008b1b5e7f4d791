/*
 * Renders the demonstration screen without a window, as the reference for what the real program
 * shows, and compares frames pixel by pixel. The drawing goes through the global `EgaScreen`, so a
 * front end must be installed first and the result copied out before the function returns.
 */
#include "e2e/headless_frame.h"

#include <algorithm>

#include "demo/demonstration.h"
#include "font/load_font.h"
#include "hosts/headless/headless.h"
#include "platform/screen/screen.h"

namespace narrowfont::testing {

std::vector<std::uint8_t> HeadlessFrame(const std::string& time_text) {
  HeadlessFrontEnd front_end;
  InstallFrontEnd(&front_end);
  LoadFont();
  BuildDemonstrationScreen();
  DrawClock(time_text);
  std::vector<std::uint8_t> frame(EgaScreen.pixels.begin(), EgaScreen.pixels.end());
  // Uninstalled before `front_end` goes out of scope, so that no pointer to a dead local stays
  // behind.
  InstallFrontEnd(nullptr);
  return frame;
}

Screen HeadlessScreen(const std::string& time_text) {
  const std::vector<std::uint8_t> frame = HeadlessFrame(time_text);
  // Only the pixels are filled in; `changed` stays as a new Screen has it.
  Screen screen;
  std::copy(frame.begin(), frame.end(), screen.pixels.begin());
  return screen;
}

Screen HeadlessSecond(const std::string& before, const std::string& after) {
  HeadlessFrontEnd front_end;
  InstallFrontEnd(&front_end);
  LoadFont();
  BuildDemonstrationScreen();
  DrawClock(before);
  // Cleared between the two draws, so that the box covers the second one alone and not the
  // building of the screen.
  EgaScreen.changed = {};
  DrawClock(after);
  const Screen screen = EgaScreen;
  InstallFrontEnd(nullptr);
  return screen;
}

std::string FrameDifferences(std::span<const std::uint8_t> actual,
                             std::span<const std::uint8_t> expected) {
  // Checked first, because the loop below indexes both frames by the size of `actual`.
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " pixels instead of " + std::to_string(expected.size());
  }
  long differing = 0;
  std::string first;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (differing++ == 0) {
      first = "pixel " + std::to_string(i % kScreenWidth) + "," + std::to_string(i / kScreenWidth) +
              " is " + std::to_string(actual[i]) + " instead of " + std::to_string(expected[i]);
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ; the first: " + first;
}

}  // namespace narrowfont::testing
