#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <bitset>

#include "platform/front_end.h"
#include "platform/window/display_diagnosis.h"

namespace narrowfont {

// What the window does differently on X11, for as long as SDL runs on it: an X server that goes
// away is told (LostXDisplayReport), an idle pass sleeps on the X connection itself, and the
// repeats of keys held down before the window had the keyboard are told from new presses.
class X11Session {
 public:
  explicit X11Session(const Notice& notice) : lost_display_(notice) {}

  // The window's X connection, once the window exists; without one the session does nothing.
  void Attach(SDL_Window* window);

  // SDL's own wait reads the X connection twice before it sleeps, and that is most of what an
  // idle window costs. With nothing queued anywhere, a sleep on the connection alone does the
  // same: anything the server sends ends it. True when it slept `timeout_ms` and nothing came;
  // false when SDL is to read (something came, something is queued, or SDL's turn is due).
  bool NothingCame(int timeout_ms);
  // A present waits on the X server, and events read with its answers wait in the client
  // library's queue, where only SDL looks: SDL is to read on the next pass.
  void LetSdlReadNext() { last_full_pump_ms_ = 0; }

  // The X server repeats a key held down to whichever window has the keyboard, also when the
  // press went elsewhere (the Enter that started the program from a terminal, held a moment too
  // long), and SDL counts the first repeat as a new press. So the keys down when the window gets
  // the keyboard are noted, and their repeats dropped until they are let go. Other video drivers
  // repeat only presses the window saw.
  void NoteKeysHeldUnseen();
  // Whether the X event behind the next key events is the repeat of a key noted as held: that
  // press is then no key for the program.
  bool IsRepeatOfKeyHeldUnseen(const SDL_SysWMmsg& message);

 private:
  LostXDisplayReport lost_display_;
  ::_XDisplay* display_ = nullptr;
  Uint64 last_full_pump_ms_ = 0;
  // X key codes down when the window got the keyboard, whose press it never saw, and the number
  // of the request that asked: X events made after it carry that number or a higher one.
  std::bitset<256> held_unseen_;
  unsigned long held_unseen_asked_ = 0;
};

}  // namespace narrowfont
