#include "hosts/window/window_front_end.h"

#include <SDL.h>

#include <new>

#include "hosts/picture/ega_png.h"
#include "hosts/picture/screenshot.h"

namespace narrowfont {

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(Notice notice, WindowOptions options, Notice report) {
  return std::make_unique<WindowFrontEnd>(std::move(notice), options, std::move(report));
}

void WindowFrontEnd::EnterGraphics() {
  if (!session_) {
    auto session = std::make_unique<WindowSession>(notice_, options_);
    picture_ = session->MakePicture();
    session_ = std::move(session);
  }
  redraw_ = true;
}

void WindowFrontEnd::LeaveGraphics() { CloseWindow(); }

// The picture goes first: it draws in the window.
void WindowFrontEnd::CloseWindow() {
  picture_.reset();
  session_.reset();
}

bool WindowFrontEnd::Present(const Screen& screen, Box changed) {
  return picture_->Paint(screen, changed, redraw_);
}

bool WindowFrontEnd::ShowFrame(const Screen& screen, Box changed) {
  screen_ = &screen;
  if (!session_) return true;
  session_->ShowOnce();
  frame_pending_ = !changed.Empty() || redraw_;
  if (!frame_pending_) return true;
  if (!session_->FrameDue() || !Present(screen, changed)) return false;
  redraw_ = frame_pending_ = false;
  return true;
}

// Reads what has come. With nothing for the program waiting, the wait for the next event is
// what gives the CPU back: it ends at once when a key or anything else comes, and in time for
// whatever is due first.
std::optional<KeyEvent> WindowFrontEnd::TakeKey(std::optional<WakeTime> wake_by) {
  if (session_ && !(wake_by && session_->NothingCameBy(*wake_by, redraw_ || frame_pending_))) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      const WindowNews news = session_->Handle(event);
      if (news == WindowNews::kDeviceReset) picture_->DeviceReset();
      if (news != WindowNews::kNone) redraw_ = true;
    }
  }
  if (const int signal_number = EndSignals::Received()) {
    CloseWindow();
    throw EndedBySignal(signal_number);
  }
  if (!session_) return std::nullopt;
  session_->KeepUp();
  while (const auto keystroke = session_->keys().Take(static_cast<Uint32>(SDL_GetTicks64()))) {
    if (keystroke->host == HostKey::kNone) return keystroke->press;
    RunHostKey(keystroke->host);
  }
  if (session_->TakeCloseRequest()) return KeyEvent{kCloseKey, {}, 0};
  return std::nullopt;
}

void WindowFrontEnd::RunHostKey(HostKey key) {
  if (key == HostKey::kScreenshot) {
    // The frame last offered; keys are read only after one was.
    if (screen_ == nullptr) return;
    // A picture not saved is told, and the program carries on.
    try {
      const std::string name = SaveScreenshot(*screen_);
      if (report_) report_(name);
      session_->ShowSavedInTitle(name);
    } catch (const PictureError& error) {
      notice_(std::string("screenshot not saved: ") + error.what());
    } catch (const std::bad_alloc&) {
      notice_("screenshot not saved: out of memory");
    }
  } else if (key == HostKey::kToggleFullscreen) {
    session_->ToggleFullscreen();
    redraw_ = true;
  }
}

}  // namespace narrowfont
