#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/window/picture_geometry.h"
#include "platform/screen/box.h"

struct wl_buffer;
struct wl_shm;

namespace narrowfont {

// One picture buffer shared with the compositor (wl_shm, 32-bit XRGB), and the frame it holds.
// The compositor reads it from the commit that hands it over until it lets it go (release); only
// then may it be drawn on again.
class ShmBuffer {
 public:
  // Null buffer() when the memory could not be had (no memfd, too little room).
  ShmBuffer(wl_shm* shm, Size size);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  Size size() const { return size_; }
  void* pixels() const { return pixels_; }
  int pitch() const { return size_.width * 4; }

  bool busy() const { return busy_; }
  void HandOver() { busy_ = true; }

  // Whether the pixels show a whole frame, and the part of the frame that changed since they
  // were drawn (while the compositor showed the other buffers).
  bool drawn() const { return drawn_; }
  Box stale() const { return stale_; }
  void Drawn() {
    drawn_ = true;
    stale_ = {};
  }
  void Changed(Box part) { stale_ = Union(stale_, part); }
  void Forget() { drawn_ = false; }

 private:
  static void Released(void* data, wl_buffer* buffer);

  Size size_;
  std::size_t bytes_ = 0;
  void* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
  bool drawn_ = false;
  Box stale_;
};

}  // namespace narrowfont
