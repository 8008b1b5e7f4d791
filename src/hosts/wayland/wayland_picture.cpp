#include "hosts/wayland/wayland_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "hosts/window/picture_geometry.h"

namespace narrowfont {
namespace {

// Buffers at the window's size: one the compositor shows, one to draw the next frame in.
constexpr std::size_t kBuffersPerSize = 2;

}  // namespace

bool WaylandPicture::CanDraw(Size size) const {
  std::size_t of_this_size = 0;
  for (const auto& buffer : buffers_) {
    if (buffer->size() != size) continue;
    if (!buffer->busy()) return true;
    ++of_this_size;
  }
  return of_this_size < kBuffersPerSize && buffer_failed_ != size;
}

ShmBuffer* WaylandPicture::FreeBuffer(Size size) {
  std::erase_if(buffers_, [&](const std::unique_ptr<ShmBuffer>& buffer) {
    return !buffer->busy() && buffer->size() != size;
  });
  std::size_t of_this_size = 0;
  for (const auto& buffer : buffers_) {
    if (buffer->size() != size) continue;
    ++of_this_size;
    if (!buffer->busy()) return buffer.get();
  }
  if (of_this_size >= kBuffersPerSize) return nullptr;  // the compositor gives one back soon
  auto buffer = std::make_unique<ShmBuffer>(shm_, size);
  if (buffer->buffer() == nullptr) {
    // Told once; the next frame tries again, and the window does not spin on it meanwhile.
    if (buffer_failed_ != size) {
      notice_("cannot make a " + std::to_string(size.width) + "x" + std::to_string(size.height) +
              " picture buffer for the window, the picture waits: " + std::strerror(errno));
    }
    buffer_failed_ = size;
    return nullptr;
  }
  buffer_failed_.reset();
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

std::optional<WaylandPicture::Drawn> WaylandPicture::Draw(const Screen& screen, Box changed,
                                                          bool whole, Size size) {
  if (!picture_ || picture_->surface() != size) {
    picture_.emplace(size, integer_scale_);
    whole = true;
  }
  ShmBuffer* buffer = FreeBuffer(size);
  if (buffer == nullptr) return std::nullopt;
  const PixelRows rows{buffer->pixels(), buffer->pitch(), kEgaArgb, kEgaArgb[0]};
  Box damage;
  if (whole || !buffer->drawn()) {
    damage = picture_->DrawAll(screen, rows);
  } else {
    // The buffer is a frame or two behind: what changed since it was drawn is drawn and
    // damaged, which holds what changed since the frame the compositor shows.
    const Box part = Union(changed, buffer->stale());
    if (part.Empty()) return std::nullopt;
    damage = picture_->DrawPart(screen, part, rows);
  }
  buffer->Drawn();
  for (const auto& other : buffers_) {
    if (other.get() != buffer) other->Changed(changed);
  }
  buffer->HandOver();
  return Drawn{buffer->buffer(), damage};
}

}  // namespace narrowfont
