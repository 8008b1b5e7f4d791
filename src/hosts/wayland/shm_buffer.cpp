/*
 * Makes a picture buffer out of an anonymous file: sized, sealed, mapped for drawing, then offered
 * to the compositor as a pool that one buffer fills. A bad size or a failure to get the memory
 * returns before the pool is made, with buffer() still null.
 */
#include "hosts/wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace narrowfont {

ShmBuffer::ShmBuffer(wl_shm* shm, Size size) : size_(size) {
  if (size.width <= 0 || size.height <= 0) return;
  bytes_ = static_cast<std::size_t>(size.width) * 4 * static_cast<std::size_t>(size.height);
  // A pool's size is a signed 32-bit number.
  if (bytes_ > 0x7FFFFFFFU) return;
  // Sealed against shrinking: a compositor reading a file that shrank under it would fault.
  const int file = memfd_create("narrowfont-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return;
  if (ftruncate(file, static_cast<off_t>(bytes_)) != 0) {
    close(file);
    return;
  }
  fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  void* pixels = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (pixels == MAP_FAILED) {
    close(file);
    return;
  }
  pixels_ = pixels;
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes_));
  buffer_ =
      wl_shm_pool_create_buffer(pool, 0, size.width, size.height, pitch(), WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so neither
  // handle is needed any longer.
  wl_shm_pool_destroy(pool);
  close(file);
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_buffer_listener kListener{Released};
  wl_buffer_add_listener(buffer_, &kListener, this);
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

void ShmBuffer::Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

}  // namespace narrowfont
