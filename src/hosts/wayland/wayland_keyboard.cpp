/*
 * Turns the seat's keyboard events into a queue of keystrokes that the window empties with Take.
 * Capabilities gets or drops the keyboard as the seat gains or loses one; Keymap and Modifiers
 * feed the XkbKeyboard, which Key then asks what a code means. New presses and repeats both go
 * through Pressed, which sorts out modifiers and the window's own keys. The handlers run as the
 * window dispatches Wayland events, while repeats have no event and arise only when Take is
 * called, so a sleeping window has to wake by NextRepeatAt.
 */
#include "hosts/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace narrowfont {

WaylandKeyboard::WaylandKeyboard(wl_seat* seat) : seat_(seat) {
  static const wl_seat_listener kSeatListener{Capabilities, Name};
  wl_seat_add_listener(seat_, &kSeatListener, this);
}

WaylandKeyboard::~WaylandKeyboard() {
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
}

void WaylandKeyboard::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& self = *static_cast<WaylandKeyboard*>(data);
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && self.keyboard_ == nullptr) {
    static const wl_keyboard_listener kKeyboardListener{Keymap, Enter,     Leave,
                                                        Key,    Modifiers, RepeatInfo};
    self.keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self.keyboard_, &kKeyboardListener, data);
  } else if (!has_keyboard && self.keyboard_ != nullptr) {
    wl_keyboard_destroy(self.keyboard_);
    // Null again, so that a keyboard plugged in later is fetched anew.
    self.keyboard_ = nullptr;
    // The release of a held key can no longer arrive, and without this the key would repeat on.
    self.repeat_.Stop();
  }
}

void WaylandKeyboard::Name(void*, wl_seat*, const char*) {}

void WaylandKeyboard::Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                             std::uint32_t size) {
  auto& self = *static_cast<WaylandKeyboard*>(data);
  // A size of 0 would make the index `size - 1` below wrap round.
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    // Private: the compositor may hand every client the same file.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The text ends with its terminating zero, within `size`.
      if (static_cast<const char*>(text)[size - 1] == '\0') {
        self.xkb_.TakeKeymap(static_cast<const char*>(text));
      }
      munmap(text, size);
    }
  }
  // Reached for every format and after a failed mmap too: the descriptor is the client's to close.
  close(fd);
}

// The keys already down were pressed for someone else: no press here, and no repeat.
void WaylandKeyboard::Enter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  static_cast<WaylandKeyboard*>(data)->repeat_.Stop();
}

void WaylandKeyboard::Leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  static_cast<WaylandKeyboard*>(data)->repeat_.Stop();
}

void WaylandKeyboard::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                          std::uint32_t state) {
  auto& self = *static_cast<WaylandKeyboard*>(data);
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    self.Pressed(key, false);
  } else {
    // Ignored unless it is the repeating key: with A held and then B, letting go of A leaves B
    // repeating.
    self.repeat_.Released(key);
  }
}

void WaylandKeyboard::Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                                std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  static_cast<WaylandKeyboard*>(data)->xkb_.SetModifiers(depressed, latched, locked, group);
}

void WaylandKeyboard::RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  static_cast<WaylandKeyboard*>(data)->repeat_.SetRate(rate, delay);
}

void WaylandKeyboard::Pressed(std::uint32_t code, bool repeat) {
  const KeyEvent press = xkb_.Press(code);
  // Returns before the repeat is touched, so pressing Shift while A is held does not stop A.
  if (KindOf(press.key, press.held) == KeyKind::kModifier) return;
  WindowKey window_key = WindowKey::kNone;
  if (press.key == PcKey::kPrintScreen) window_key = WindowKey::kScreenshot;
  if (press.key == PcKey::kEnter && press.held.alt) window_key = WindowKey::kToggleFullscreen;
  // Holding a key of the window's own must not fill the directory with screenshots or flicker.
  if (window_key != WindowKey::kNone) {
    // A key of the window's own never starts a repeat, so `repeat` is true here only when a held
    // key has become one, as when Alt is pressed while Enter is held.
    if (!repeat) ready_.push_back({{}, window_key});
    return;
  }
  ready_.push_back({press, WindowKey::kNone});
  // Only a real press starts the delay. Were a repeat to do so, keys would come every 600 ms
  // instead of every 40 at the default rate.
  if (!repeat) repeat_.Pressed(code, KeyRepeat::Clock::now());
}

std::optional<WindowKeystroke> WaylandKeyboard::Take() {
  // Presses already queued go first, and a repeat is made only when none waits.
  if (ready_.empty()) {
    if (const auto code = repeat_.TakeDue(KeyRepeat::Clock::now())) Pressed(*code, true);
  }
  // Checked again because a repeat may queue nothing, as for a key of the window's own.
  if (ready_.empty()) return std::nullopt;
  WindowKeystroke keystroke = ready_.front();
  ready_.pop_front();
  return keystroke;
}

}  // namespace narrowfont
