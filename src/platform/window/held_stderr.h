#pragma once

namespace narrowfont {

// Holds back what is written to stderr while it lives. Libraries probing for a display print
// their own complaints (libwayland: "XDG_RUNTIME_DIR is invalid..."), which would bury the one
// line the program says when there is no display. Release() passes the held text on, for when a
// display was found after all; Discard() drops it. Either restores stderr; so does the destructor,
// passing the text on.
class HeldStderr {
 public:
  HeldStderr();
  ~HeldStderr() { Release(); }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  void Release();
  void Discard();

 private:
  void Restore(bool pass_on);

  int saved_ = -1;   // the real stderr
  int holder_ = -1;  // an anonymous file taking its place
};

}  // namespace narrowfont
