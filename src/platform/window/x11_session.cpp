#include "platform/window/x11_session.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

namespace narrowfont {
namespace {

// How long an idle window on X11 may go without letting SDL read the X connection itself: events
// that an X reply's read took into the client library's queue show only to SDL.
constexpr Uint64 kFullPumpMs = 8;

}  // namespace

void X11Session::Attach(SDL_Window* window) {
  // The X events behind the keys, to tell a key held from before from a new press.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  display_ = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
                 ? info.info.x11.display
                 : nullptr;
  NoteKeysHeldUnseen();
}

bool X11Session::NothingCame(int timeout_ms) {
  if (display_ == nullptr) return false;
  const Uint64 now_ms = SDL_GetTicks64();
  if (now_ms - last_full_pump_ms_ >= kFullPumpMs || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
      XEventsQueued(display_, QueuedAlready) > 0) {
    last_full_pump_ms_ = now_ms;
    return false;
  }
  XFlush(display_);  // what was drawn must reach the server before the sleep
  pollfd connection{ConnectionNumber(display_), POLLIN, 0};
  return poll(&connection, 1, timeout_ms) == 0;
}

void X11Session::NoteKeysHeldUnseen() {
  held_unseen_.reset();
  if (display_ == nullptr) return;
  char keys[32];
  held_unseen_asked_ = NextRequest(display_);
  XQueryKeymap(display_, keys);
  for (std::size_t code = 0; code < held_unseen_.size(); ++code) {
    if ((keys[code / 8] >> (code % 8)) & 1) held_unseen_.set(code);
  }
}

// SDL passes on each X event just before the key events it makes of it. A press the server made
// before it answered which keys were down is the press itself, come with the keyboard (xdotool
// focuses a window and types at once); a press of a key still down made after that can only be
// its repeat.
bool X11Session::IsRepeatOfKeyHeldUnseen(const SDL_SysWMmsg& message) {
  // Once the keys held from before are let go, the X events need no look.
  if (held_unseen_.none() || message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type != KeyPress && event.type != KeyRelease) return false;
  const unsigned code = event.xkey.keycode;
  if (code >= held_unseen_.size() || !held_unseen_.test(code)) return false;
  held_unseen_.reset(code);
  return event.type == KeyPress && event.xkey.serial >= held_unseen_asked_;
}

}  // namespace narrowfont
