// The bench's reference on Wayland: a bare wl_shm client with an xdg-shell toplevel that draws
// one whole 640x350 frame a second, the least a client can do to show a clock that changes
// every second. No toolkit, no frame, no keyboard: it runs until SIGTERM or SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "xdg-shell-client-protocol.h"

namespace {

// Binds three globals, waits for the window's first configure, then redraws from one of two
// shared-memory buffers when the wall clock's second changes. The listener callbacks share one
// Client with main and run only inside its roundtrip and dispatch calls, so the fields need no
// lock. Signals and the close event end the loop through one flag. Set-up order matters: the
// commit without a buffer draws out the configure, and no buffer may be attached before that
// configure is acknowledged.
constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kPitch = kWidth * 4;
// 2560 bytes a row times 350 rows is 896000 bytes a frame; the pool holds two.
constexpr int kBytes = kPitch * kHeight;

// A signal handler may write this type safely. A signal also interrupts poll, so the loop tests
// the flag without waiting out the second.
volatile std::sig_atomic_t ending = 0;
void End(int) { ending = 1; }

struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  bool configured = false;
  // True from the commit of that buffer until the compositor releases it.
  bool busy[2] = {false, false};
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto& client = *static_cast<Client*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 4 is the first whose surfaces take wl_surface_damage_buffer, which the drawing loop
    // uses.
    client.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client.wm_base =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Client*>(data)->configured = true;
}
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) { ending = 1; }
// The data is the address of this buffer's own busy flag, so no lookup is needed.
void Released(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

// Milliseconds to the wall clock's next whole second, as a plain client would wait for it.
int MillisecondsToNextSecond() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The division rounds down, so the added one keeps poll from waking just before the boundary:
  // 250,000,000 ns into a second gives 750 + 1 = 751 ms. The result is never 0.
  return static_cast<int>((1'000'000'000L - now.tv_nsec) / 1'000'000L) + 1;
}

}  // namespace

int main() {
  std::signal(SIGTERM, End);
  std::signal(SIGINT, End);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bare_wayland: no compositor\n");
    return 1;
  }
  Client client;
  static const wl_registry_listener kRegistry{Global, GlobalRemoved};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &client);
  // Returns once the server has answered, by which time Global has run for the globals it
  // announced.
  wl_display_roundtrip(display);
  if (client.compositor == nullptr || client.shm == nullptr || client.wm_base == nullptr) {
    std::fprintf(stderr,
                 "bare_wayland: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  static const xdg_wm_base_listener kBase{Ping};
  xdg_wm_base_add_listener(client.wm_base, &kBase, nullptr);
  wl_surface* surface = wl_compositor_create_surface(client.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(client.wm_base, surface);
  static const xdg_surface_listener kShellSurface{SurfaceConfigure};
  xdg_surface_add_listener(shell_surface, &kShellSurface, &client);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  // The newer events (bounds, capabilities) are not asked for.
  static xdg_toplevel_listener toplevel_listener{};
  toplevel_listener.configure = ToplevelConfigure;
  toplevel_listener.close = ToplevelClose;
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
  xdg_toplevel_set_title(toplevel, "bare_wayland");
  wl_surface_commit(surface);
  while (!client.configured && wl_display_dispatch(display) >= 0) {
  }

  // Two buffers, so that the one the compositor still reads is never drawn on.
  const int file = memfd_create("bare-wayland", MFD_CLOEXEC);
  if (file < 0 || ftruncate(file, 2 * kBytes) != 0) return 1;
  auto* pixels = static_cast<std::uint32_t*>(
      mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0));
  wl_shm_pool* pool = wl_shm_create_pool(client.shm, file, 2 * kBytes);
  wl_buffer* buffers[2];
  static const wl_buffer_listener kBuffer{Released};
  for (int i = 0; i < 2; ++i) {
    buffers[i] = wl_shm_pool_create_buffer(pool, i * kBytes, kWidth, kHeight, kPitch,
                                           WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffers[i], &kBuffer, &client.busy[i]);
  }
  // The buffers keep the pool's memory alive, and the mapping outlasts the descriptor, so both
  // handles can go now.
  wl_shm_pool_destroy(pool);
  close(file);

  std::uint32_t frame = 0;
  // Matches no current second, so the first pass draws at once.
  time_t drawn_second = -1;
  while (ending == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // With frame 3 and buffer 1 busy, buffer 0 is taken. If both are busy the test below fails and
    // drawn_second stays old, so a later pass tries again.
    const int next = client.busy[frame % 2] ? (frame + 1) % 2 : frame % 2;
    if (now.tv_sec != drawn_second && !client.busy[next]) {
      drawn_second = now.tv_sec;
      std::uint32_t* frame_pixels = pixels + static_cast<std::ptrdiff_t>(next) * kWidth * kHeight;
      // The whole frame, in the blue of the bare SDL2 program's, with a band that moves.
      for (int i = 0; i < kWidth * kHeight; ++i) frame_pixels[i] = 0xFF0000AAU;
      // The white row moves down one line per drawn frame and returns to the top after 350.
      for (int x = 0; x < kWidth; ++x) frame_pixels[(frame % kHeight) * kWidth + x] = 0xFFFFFFFFU;
      wl_surface_attach(surface, buffers[next], 0, 0);
      wl_surface_damage_buffer(surface, 0, 0, kWidth, kHeight);
      wl_surface_commit(surface);
      client.busy[next] = true;
      ++frame;
    }
    // Requests are only queued until flushed; without this poll could sleep with the new frame
    // unsent.
    wl_display_flush(display);
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&connection, 1, MillisecondsToNextSecond()) > 0 && wl_display_dispatch(display) < 0) {
      break;
    }
    wl_display_dispatch_pending(display);
  }
  wl_display_disconnect(display);
  return 0;
}
