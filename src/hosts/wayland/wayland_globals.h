#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/window/picture_geometry.h"

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

namespace narrowfont {

// A monitor as the compositor tells it: its scale and its size in device pixels.
struct WaylandOutput {
  wl_output* output = nullptr;
  std::uint32_t name = 0;  // the registry's
  std::int32_t scale = 1;
  Size mode;  // the current mode, 0x0 until told
};

// What the window binds of the compositor's registry. Those it cannot do without are null when
// not offered; the rest are extras it does without.
struct WaylandGlobals {
  WaylandGlobals() = default;
  ~WaylandGlobals();
  WaylandGlobals(const WaylandGlobals&) = delete;
  WaylandGlobals& operator=(const WaylandGlobals&) = delete;

  // Reads the registry (one round trip). What the outputs tell comes with the next one, which the
  // window makes once it listens to the seat too. False when the compositor does not answer.
  bool Bind(wl_display* display);

  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositor_version = 0;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seat_version = 0;
  bool xdg_wm_base = false;  // libdecor binds it itself; the window needs it offered
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractional_scale = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
};

}  // namespace narrowfont
