#pragma once

#include <SDL_events.h>

#include <cstring>

// SDL's key and text events as a window gets them, made by hand for the key translator.
namespace narrowfont {

inline SDL_Event KeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                         bool repeat = false) {
  SDL_Event event{};
  event.key.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

inline SDL_Event KeyUp(SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event event = KeyDown(scancode, sym);
  event.key.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

inline SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.text.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

}  // namespace narrowfont
