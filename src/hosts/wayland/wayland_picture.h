#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "hosts/wayland/shm_buffer.h"
#include "hosts/window/surface_picture.h"
#include "platform/front_end.h"

struct wl_buffer;
struct wl_shm;

namespace narrowfont {

// The Wayland window's picture: SurfacePicture drawn on the CPU into wl_shm buffers of the
// window's size in device pixels. A compositor may read the buffer it shows until the next one
// replaces it (weston's pixman renderer does), so a second one is made when the first is still
// held, and each keeps the part of the frame that changed since it was drawn: the next frame
// draws that part and what changed anew, nothing more.
class WaylandPicture {
 public:
  WaylandPicture(wl_shm* shm, bool integer_scale, Notice notice)
      : shm_(shm), integer_scale_(integer_scale), notice_(std::move(notice)) {}

  // A buffer drawn for the compositor and the part of it to damage.
  struct Drawn {
    wl_buffer* buffer = nullptr;
    Box damage;
  };
  // Draws `screen` at `size` device pixels: the frame pixels of `changed` (the change since the
  // buffer the compositor shows), or all of it with `whole`. Nothing when no buffer is free (one
  // comes back soon) or when the buffer already shows the frame; the buffer drawn counts as
  // handed over.
  std::optional<Drawn> Draw(const Screen& screen, Box changed, bool whole, Size size);
  // Whether Draw at `size` would find a buffer now, for a window that sleeps until it can.
  bool CanDraw(Size size) const;

 private:
  ShmBuffer* FreeBuffer(Size size);

  wl_shm* shm_;
  bool integer_scale_;
  Notice notice_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  std::optional<SurfacePicture> picture_;
  std::optional<Size> buffer_failed_;  // the size no buffer could be made at
};

}  // namespace narrowfont
