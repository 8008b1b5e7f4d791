#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace narrowfont {

// Holds back what is written to stderr while it lives. Libraries probing for a display print
// their own complaints (libwayland: "XDG_RUNTIME_DIR is invalid..."), which would bury the one
// line the program says when there is no display. Release() passes the held text on, for when a
// display was found after all; Discard() drops it. Either restores stderr; so does the
// destructor, passing the text on. Holders may nest.
class HeldStderr {
 public:
  HeldStderr() {
    std::fflush(stderr);
    holder_ = memfd_create("narrowfont-stderr", MFD_CLOEXEC);
    if (holder_ < 0) return;  // nothing is held back then, which is only noisier
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(holder_, STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      close(holder_);
      saved_ = holder_ = -1;
    }
  }
  ~HeldStderr() { Release(); }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  void Release() { Restore(true); }
  void Discard() { Restore(false); }
  // Drops the held text, but hands it back: what a library said, as the reason for a failure.
  std::string Take() {
    std::string text;
    if (holder_ >= 0 && (std::fflush(stderr), lseek(holder_, 0, SEEK_SET) == 0)) {
      char buffer[4096];
      ssize_t got;
      while ((got = read(holder_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
      }
    }
    Discard();
    return text;
  }

 private:
  void Restore(bool pass_on) {
    if (holder_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (pass_on && lseek(holder_, 0, SEEK_SET) == 0) {
      char buffer[4096];
      ssize_t got;
      while ((got = read(holder_, buffer, sizeof buffer)) > 0) {
        if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) < 0) break;
      }
    }
    close(holder_);
    saved_ = holder_ = -1;
  }

  int saved_ = -1;   // the real stderr
  int holder_ = -1;  // an anonymous file taking its place
};

}  // namespace narrowfont
