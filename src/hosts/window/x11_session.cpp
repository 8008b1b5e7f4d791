#include "hosts/window/x11_session.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <utility>

#include "hosts/signals/end_signals.h"

namespace narrowfont {

void X11Session::Attach(SDL_Window* window) {
  // The X events behind the keys, to tell a key held from before from a new press.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool on_x11 = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
  display_ = on_x11 ? info.info.x11.display : nullptr;
  window_ = on_x11 ? info.info.x11.window : 0;
  held_unseen_.reset();
  press_awaits_key_ = dropped_press_ = false;
  if (display_ == nullptr) return;
  // The keys down whenever the window gets the keyboard, which SDL may not ask for itself.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, info.info.x11.window, &attributes) != 0) {
    XSelectInput(display_, info.info.x11.window, attributes.your_event_mask | KeymapStateMask);
  }
}

bool X11Session::NothingCameBy(WakeTime deadline) {
  if (display_ == nullptr || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  // Sends what was drawn before the sleep, and takes in what the connection holds already: the
  // events that came in with a reply have been read, so the connection alone would not tell.
  if (XEventsQueued(display_, QueuedAfterFlush) > 0) return false;
  pollfd connection{ConnectionNumber(display_), POLLIN, 0};
  return EndSignals::PollUntil({&connection, 1}, deadline) == 0;
}

void X11Session::KeepShape(Size size) {
  if (display_ == nullptr || size.width <= 0 || size.height <= 0) return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long given = 0;
  // SDL's own hints (position, minimum size) stay as they are.
  XGetWMNormalHints(display_, window_, hints, &given);
  hints->flags |= PAspect;
  hints->min_aspect.x = hints->max_aspect.x = size.width;
  hints->min_aspect.y = hints->max_aspect.y = size.height;
  XSetWMNormalHints(display_, window_, hints);
  XFree(hints);
}

bool X11Session::IsRepeatOfKeyHeldUnseen(const SDL_SysWMmsg& message) {
  if (press_awaits_key_) dropped_press_ = true;
  press_awaits_key_ = false;
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type == KeymapNotify) {
    held_unseen_.reset();
    for (std::size_t code = 8; code < held_unseen_.size(); ++code) {
      if ((event.xkeymap.key_vector[code / 8] >> (code % 8)) & 1) held_unseen_.set(code);
    }
    return false;
  }
  if (event.type != KeyPress && event.type != KeyRelease) return false;
  const unsigned code = event.xkey.keycode;
  const bool held = code < held_unseen_.size() && held_unseen_.test(code);
  if (event.type == KeyRelease) {
    if (held) held_unseen_.reset(code);
    return false;
  }
  if (held) return true;
  // A key the keymap gives no symbol: SDL drops it, or names it by its place on some keyboard,
  // maybe as a modifier. It is a key without a name.
  if (XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0) == NoSymbol) {
    dropped_press_ = true;
    return false;
  }
  press_awaits_key_ = true;
  return false;
}

bool X11Session::KeyDownFromAPress() {
  // SDL's keys from X come only with an X event, which SDL passes on first.
  if (display_ == nullptr) return true;
  const bool from_a_press = press_awaits_key_;
  press_awaits_key_ = false;
  return from_a_press;
}

bool X11Session::TakeDroppedPress() {
  if (press_awaits_key_) dropped_press_ = true;
  press_awaits_key_ = false;
  return std::exchange(dropped_press_, false);
}

}  // namespace narrowfont
