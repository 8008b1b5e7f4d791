/*
 * Points file descriptor 2 at an anonymous memory file, then puts the real stderr back and either
 * copies the held text to it or drops it.
 */
#include "platform/window/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace narrowfont {

HeldStderr::HeldStderr() {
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

void HeldStderr::Release() { Restore(true); }

void HeldStderr::Discard() { Restore(false); }

void HeldStderr::Restore(bool pass_on) {
  if (holder_ < 0) return;
  // Flushed before the switch, so buffered text still goes to the holder.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  // Writing left the offset, which duplicated descriptors share, at the end; reading has to start
  // from 0.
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

}  // namespace narrowfont
