#include "hosts/desktop/desktop_window.h"

#include <SDL_hints.h>

#include <cstdlib>
#include <utility>

#include "hosts/wayland/wayland_window.h"

namespace narrowfont {
namespace {

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

// The window is made when graphics are first set up, on the display server chosen then; until
// then, and after the choice, it only passes the services' calls on.
class DesktopWindow : public FrontEnd {
 public:
  DesktopWindow(Notice notice, WindowOptions options, Notice report)
      : notice_(std::move(notice)), report_(std::move(report)), options_(options) {}

  void EnterGraphics() override {
    if (!chosen_) Choose();
    chosen_->EnterGraphics();
  }
  void LeaveGraphics() override {
    if (chosen_) chosen_->LeaveGraphics();
  }
  bool ShowFrame(const Screen& screen, Box changed) override {
    return !chosen_ || chosen_->ShowFrame(screen, changed);
  }
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime> wake_by) override {
    if (!chosen_) return std::nullopt;
    return chosen_->TakeKey(wake_by);
  }

 private:
  void Choose() {
    const WindowKind kind = ChooseWindow(options_.display_server, std::getenv("SDL_VIDEODRIVER"),
                                         std::getenv("WAYLAND_DISPLAY"));
    if (kind != WindowKind::kSdl) {
      auto wayland = std::make_unique<WaylandWindow>(notice_, options_, report_);
      try {
        wayland->EnterGraphics();
        chosen_ = std::move(wayland);
        return;
      } catch (const NoDisplay&) {
        // SDL tells why Wayland would not do, beside why nothing else did, where it comes to that.
        if (kind == WindowKind::kWayland) throw;
      }
    }
    if (options_.display_server == DisplayServer::kX11) {
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    }
    chosen_ = MakeWindowFrontEnd(notice_, options_, report_);
  }

  Notice notice_;
  Notice report_;
  WindowOptions options_;
  std::unique_ptr<FrontEnd> chosen_;
};

}  // namespace

WindowKind ChooseWindow(DisplayServer asked, const char* sdl_video_driver,
                        const char* wayland_display) {
  if (asked == DisplayServer::kWayland) return WindowKind::kWayland;
  if (asked == DisplayServer::kX11 || Named(sdl_video_driver)) return WindowKind::kSdl;
  return Named(wayland_display) ? WindowKind::kWaylandElseSdl : WindowKind::kSdl;
}

std::unique_ptr<FrontEnd> MakeDesktopWindow(Notice notice, WindowOptions options, Notice report) {
  return std::make_unique<DesktopWindow>(std::move(notice), options, std::move(report));
}

}  // namespace narrowfont
