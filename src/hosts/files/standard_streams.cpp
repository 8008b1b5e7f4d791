#include "hosts/files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace narrowfont {
namespace {

bool standard_output_was_closed = false;

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

// open() gives the lowest free number, so filling the gaps in order puts each one where it is
// missing. Without /dev/null (a bare chroot) the root directory, opened for reading, still holds
// the number: reading it and writing to it fail, and nothing reaches a file or a socket.
bool Fill(int descriptor) {
  const int flags = descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY;
  int opened = open("/dev/null", flags);
  if (opened < 0) opened = open("/", O_RDONLY | O_DIRECTORY);
  if (opened < 0) return false;
  if (opened == descriptor) return true;
  // A lower number was free after all (closed meanwhile by no one but us): move it into place.
  const bool moved = dup2(opened, descriptor) == descriptor;
  close(opened);
  return moved;
}

}  // namespace

bool OpenClosedStandardStreams() {
  bool all_open = true;
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (IsOpen(descriptor)) continue;
    if (descriptor == STDOUT_FILENO) standard_output_was_closed = true;
    all_open = Fill(descriptor) && all_open;
  }
  return all_open;
}

bool StandardOutputWasClosed() { return standard_output_was_closed; }

}  // namespace narrowfont
