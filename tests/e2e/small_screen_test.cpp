// Screens no bigger than the window's usual first size: the window must start wholly on the
// screen, as large as fits and 4:3, shrunk below one to one where needed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/fault_fixture.h"

namespace narrowfont::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyEndStatus = 0;
constexpr std::uint32_t kCyan = 0x00AAAA;  // the clock's ornament

struct SmallScreen {
  int width;
  int height;
};

std::string Name(const SmallScreen& screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}
void PrintTo(const SmallScreen& value, std::ostream* out) { *out << Name(value); }

class OnASmallScreen : public FaultInXServer, public ::testing::WithParamInterface<SmallScreen> {
 protected:
  OnASmallScreen() { screen_ = Name(GetParam()) + "x24"; }
};

// What is wrong with where the window lies; "" if nothing.
std::string PlacementFaults(const ScreenBox& window, const SmallScreen& screen) {
  if (window.x < 0 || window.y < 0 || window.x + window.width > screen.width ||
      window.y + window.height > screen.height) {
    return "reaches off the screen";
  }
  // 4:3 to the pixel that rounding costs, and touching two edges of the screen.
  if (std::abs(window.width * 3 - window.height * 4) > 4) return "is not 4:3";
  if (window.width < screen.width - 1 && window.height < screen.height - 1)
    return "is not the largest that fits";
  return "";
}

TEST_P(OnASmallScreen, TheWindowFitsWhollyAndShowsTheClock) {
  std::optional<ScreenBox> window;
  std::string faults = "cannot see the window";
  EXPECT_TRUE(Eventually(
      [&] {
        window = x_->Placement(*window_);
        faults = window ? PlacementFaults(*window, GetParam()) : "cannot see the window";
        return faults.empty();
      },
      5s))
      << "the window " << faults << ": "
      << (window ? std::to_string(window->width) + "x" + std::to_string(window->height) + "+" +
                       std::to_string(window->x) + "+" + std::to_string(window->y)
                 : "");
  // The clock's round ornament is the one cyan thing on the screen; shrunk, it is still there.
  const auto shows_the_ornament = [&] {
    const auto screen = x_->GrabScreen();
    if (!screen) return false;
    int cyan = 0;
    for (const std::uint32_t pixel : screen->pixels) cyan += pixel == kCyan;
    return cyan > 50;
  };
  EXPECT_TRUE(Eventually(shows_the_ornament, 5s)) << "no clock to be seen";
  ASSERT_TRUE(PressKey("space"));
  EXPECT_EQ(ExitFaults(program_->WaitFor(5s), kKeyEndStatus), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, OnASmallScreen,
                         ::testing::Values(SmallScreen{320, 200}, SmallScreen{600, 400},
                                           SmallScreen{640, 480}, SmallScreen{800, 400}),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
}  // namespace narrowfont::testing
