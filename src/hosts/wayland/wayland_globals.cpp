/*
 * Collects the compositor's offers into a WaylandGlobals. Bind attaches the registry listener and
 * makes a round trip, during which Global runs once for each offer and binds those it knows, at a
 * version both sides speak. Outputs get a listener of their own, which fills in mode and scale
 * when later events are dispatched. GlobalRemoved takes outputs away again while the window runs,
 * and the destructor releases whatever was bound. The listeners hold raw pointers to the
 * WaylandGlobals and to each WaylandOutput, so neither may move while its proxy lives.
 */
#include "hosts/wayland/wayland_globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace narrowfont {
namespace {

// The versions the window speaks: damage in buffer pixels came with wl_compositor 4, the key
// repeat's rate with wl_seat 4, an output's scale with wl_output 2.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 2;

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  // An output may tell several modes; the one in use carries this flag, and the others must not
  // overwrite it.
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    static_cast<WaylandOutput*>(data)->mode = {width, height};
  }
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // Never below 1, so that the scale can be multiplied or divided by.
  static_cast<WaylandOutput*>(data)->scale = std::max(factor, 1);
}
// Its name and description (version 4) are not asked for.
const wl_output_listener kOutputListener = [] {
  // Filled by field name, which leaves the later events' handlers null. That holds only while
  // outputs are bound at version 2: libwayland aborts on an event whose handler is null.
  wl_output_listener listener{};
  listener.geometry = OutputGeometry;
  listener.mode = OutputMode;
  listener.done = OutputDone;
  listener.scale = OutputScale;
  return listener;
}();

// wl_registry_bind returns an untyped pointer, so `Proxy` and `interface` must name the same
// thing; the compiler does not check it.
template <typename Proxy>
Proxy* BindAs(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
              std::uint32_t offered, std::uint32_t wanted) {
  // Asking for more than is offered is a protocol error, which ends the connection. With 4 wanted,
  // an offer of 6 binds 4 and an offer of 3 binds 3.
  return static_cast<Proxy*>(
      wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto& globals = *static_cast<WaylandGlobals*>(data);
  const auto is = [&](const wl_interface& known) {
    return std::strcmp(interface, known.name) == 0;
  };
  // The null test keeps the first offer of a kind; a second seat, say, matches no branch and is
  // passed over.
  if (is(wl_compositor_interface) && globals.compositor == nullptr) {
    globals.compositor_version = std::min(version, kCompositorVersion);
    globals.compositor =
        BindAs<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion);
  } else if (is(wl_shm_interface) && globals.shm == nullptr) {
    globals.shm = BindAs<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (is(wl_seat_interface) && globals.seat == nullptr) {
    globals.seat_version = std::min(version, kSeatVersion);
    globals.seat = BindAs<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion);
  } else if (std::strcmp(interface, "xdg_wm_base") == 0) {
    globals.xdg_wm_base = true;
  } else if (is(wp_viewporter_interface) && globals.viewporter == nullptr) {
    globals.viewporter = BindAs<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
  } else if (is(wp_fractional_scale_manager_v1_interface) && globals.fractional_scale == nullptr) {
    globals.fractional_scale = BindAs<wp_fractional_scale_manager_v1>(
        registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (is(wl_output_interface) && version >= kOutputVersion) {
    auto output = std::make_unique<WaylandOutput>();
    output->name = name;
    output->output =
        BindAs<wl_output>(registry, name, wl_output_interface, version, kOutputVersion);
    // The listener gets the heap object's address, which stays the same when the vector grows and
    // moves its unique_ptrs.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    globals.outputs.push_back(std::move(output));
  }
}

// An output unplugged; the rest are the window's for as long as it lives.
void GlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
  auto& outputs = static_cast<WaylandGlobals*>(data)->outputs;
  std::erase_if(outputs, [&](const std::unique_ptr<WaylandOutput>& output) {
    if (output->name != name) return false;
    // The proxy goes before erase_if frees the WaylandOutput its listener points to.
    wl_output_destroy(output->output);
    return true;
  });
}

const wl_registry_listener kRegistryListener{Global, GlobalRemoved};

}  // namespace

bool WaylandGlobals::Bind(wl_display* display) {
  registry = wl_display_get_registry(display);
  if (registry == nullptr) return false;
  // Attached before the round trip, since the offers are dispatched within it and would otherwise
  // be lost.
  wl_registry_add_listener(registry, &kRegistryListener, this);
  return wl_display_roundtrip(display) >= 0;
}

// Must run before the display is disconnected, because destroying a proxy still uses the
// connection. The null checks also cover a Bind that failed halfway.
WaylandGlobals::~WaylandGlobals() {
  for (const auto& output : outputs) wl_output_destroy(output->output);
  if (fractional_scale != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_scale);
  if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
  if (seat != nullptr) wl_seat_destroy(seat);
  if (shm != nullptr) wl_shm_destroy(shm);
  if (compositor != nullptr) wl_compositor_destroy(compositor);
  if (registry != nullptr) wl_registry_destroy(registry);
}

}  // namespace narrowfont
