/*
 * Passes the option and the two environment values straight to ChooseWindow as arguments and
 * compares the window kind it returns, one parameterized case at a time, so no case has to change
 * the environment.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "hosts/desktop/desktop_window.h"

namespace narrowfont {
namespace {

struct ChoiceCase {
  const char* name;
  DisplayServer asked;
  const char* sdl_video_driver;
  // The cases expect null and an empty string to count alike: nullptr and "" both give kSdl here
  // when nothing else is asked.
  const char* wayland_display;
  WindowKind kind;
};

void PrintTo(const ChoiceCase& value, std::ostream* out) { *out << value.name; }

class WindowChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowChoice, FollowsTheOptionThenSdlVideoDriverThenWaylandDisplay) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChooseWindow(c.asked, c.sdl_video_driver, c.wayland_display), c.kind);
}

// OptionWaylandBeatsSdl expects kWayland rather than kWaylandElseSdl, although the driver says
// "x11" and there is no display.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowChoice,
    ::testing::Values(
        ChoiceCase{"WaylandDesktop", DisplayServer::kAny, nullptr, "wayland-0",
                   WindowKind::kWaylandElseSdl},
        ChoiceCase{"X11Desktop", DisplayServer::kAny, nullptr, nullptr, WindowKind::kSdl},
        ChoiceCase{"EmptyWaylandDisplay", DisplayServer::kAny, nullptr, "", WindowKind::kSdl},
        ChoiceCase{"SdlAskedByName", DisplayServer::kAny, "wayland", "wayland-0", WindowKind::kSdl},
        ChoiceCase{"SdlVideoDriverEmpty", DisplayServer::kAny, "", "wayland-0",
                   WindowKind::kWaylandElseSdl},
        ChoiceCase{"OptionX11", DisplayServer::kX11, nullptr, "wayland-0", WindowKind::kSdl},
        ChoiceCase{"OptionWaylandBeatsSdl", DisplayServer::kWayland, "x11", nullptr,
                   WindowKind::kWayland}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace narrowfont
