#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "hosts/wayland/key_repeat.h"
#include "hosts/wayland/xkb_keyboard.h"
#include "platform/pc_keyboard.h"

struct wl_array;
struct wl_keyboard;
struct wl_seat;
struct wl_surface;

namespace narrowfont {

// Keys the window keeps for itself; the program never sees them.
enum class WindowKey { kNone, kScreenshot, kToggleFullscreen };

// One press as the window passes it on: a press for the program, or a key of the window's own.
struct WindowKeystroke {
  KeyEvent press;
  WindowKey window_key = WindowKey::kNone;
};

// The seat's keyboard while the window lives: presses told as the PC keyboard (XkbKeyboard) in
// the order they came, repeated as the compositor asks (KeyRepeat). A key held down when the
// window got the keyboard gives nothing until it is let go and pressed again: its press went
// elsewhere. Modifiers and locks alone give nothing, as on a PC.
class WaylandKeyboard {
 public:
  explicit WaylandKeyboard(wl_seat* seat);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // The oldest keystroke, repeats due by now included.
  std::optional<WindowKeystroke> Take();
  // When the held key next repeats, for a window that sleeps.
  std::optional<KeyRepeat::Clock::time_point> NextRepeatAt() const { return repeat_.NextAt(); }

 private:
  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void Name(void* data, wl_seat* seat, const char* name);
  static void Keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void Enter(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface*,
                    wl_array* keys);
  static void Leave(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface*);
  static void Key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                  std::uint32_t key, std::uint32_t state);
  static void Modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group);
  static void RepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);

  void Pressed(std::uint32_t code, bool repeat);

  wl_seat* seat_;
  wl_keyboard* keyboard_ = nullptr;
  XkbKeyboard xkb_;
  KeyRepeat repeat_;
  std::deque<WindowKeystroke> ready_;
};

}  // namespace narrowfont
