#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <bitset>

#include "hosts/window/display_diagnosis.h"
#include "hosts/window/picture_geometry.h"
#include "platform/front_end.h"

namespace narrowfont {

// What the window does differently on X11, for as long as SDL runs on it: an X server that goes
// away is told (LostXDisplayReport), an idle pass sleeps on the X connection itself, the repeats
// of keys held down before the window had the keyboard are told from new presses, and a key SDL
// drops still counts.
class X11Session {
 public:
  explicit X11Session(const Notice& notice) : lost_display_(notice) {}

  // The window's X connection, once the window exists; without one the session does nothing.
  void Attach(SDL_Window* window);
  bool attached() const { return display_ != nullptr; }
  // SDL's connection and the X window, for drawing SDL cannot (a 30-bit screen).
  ::_XDisplay* display() const { return display_; }
  unsigned long window() const { return window_; }

  // SDL's own wait reads the X connection twice before it sleeps, and SDL's whole-millisecond
  // timeout wakes it late. With nothing queued anywhere, a sleep on the connection alone does
  // the same to the nanosecond: anything the server sends ends it, and so does an end signal.
  // True when it slept until `deadline` and nothing came; false when SDL is to read (something
  // came or is queued, or an end signal came).
  bool NothingCameBy(WakeTime deadline);

  // Asks the window manager to keep the window's inside at the shape of `size` when the user
  // resizes it (the aspect of WM_NORMAL_HINTS), as far as the manager honours it.
  void KeepShape(Size size);

  // The X server repeats a key held down to whichever window has the keyboard, also when the
  // press went elsewhere (the Enter that started the program from a terminal, held a moment too
  // long), and SDL counts the first repeat as a new press; SDL may also make up a press of its own
  // for a key it finds down when the window gets the keyboard. Neither is a key for the program.
  // The X server tells which keys are down at the moment the window gets the keyboard
  // (KeymapNotify, right after FocusIn), in order with the key events, so that is what counts:
  // their presses until they are let go are repeats. Other video drivers repeat only presses the
  // window saw.
  //
  // Each X event, as SDL passes it on (SDL_SYSWMEVENT) just before the key events it makes of it.
  // True when those are the repeat of a key held from before: no key for the program.
  bool IsRepeatOfKeyHeldUnseen(const SDL_SysWMmsg& message);
  // For each SDL_KEYDOWN: whether an X key press is behind it, rather than SDL itself.
  bool KeyDownFromAPress();
  // Whether an X key press went by that SDL made no key of, or one whose key code has no key
  // symbol in the keymap (a key remapped to nothing, an unusual one), which SDL drops or names
  // by its place on some keyboard, a modifier's maybe. It is a key all the same; SDL's key down
  // for it, if any, is not from a press. Asked before each X event is looked at and once the
  // queue is read.
  bool TakeDroppedPress();

 private:
  LostXDisplayReport lost_display_;
  ::_XDisplay* display_ = nullptr;
  unsigned long window_ = 0;  // the X window
  // X key codes down when the window got the keyboard, whose presses it never saw.
  std::bitset<256> held_unseen_;
  // An X key press has gone by, and the SDL_KEYDOWN it makes has not (yet).
  bool press_awaits_key_ = false;
  bool dropped_press_ = false;
};

}  // namespace narrowfont
