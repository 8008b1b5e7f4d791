#pragma once

#include <optional>
#include <string>
#include <vector>

namespace narrowfont {

// What a Wayland compositor offers, as far as the window needs it.
struct WaylandOffer {
  std::string display;                  // the socket's name or path, for messages
  std::vector<std::string> interfaces;  // the globals of its registry
  bool Offers(const std::string& interface) const;
};

// Connects to the Wayland compositor the environment names (WAYLAND_DISPLAY, or the default
// wayland-0 in XDG_RUNTIME_DIR) and lists what its registry offers; empty when none answers. It
// never touches WAYLAND_SOCKET, a descriptor that is good for one connection only, SDL's.
std::optional<WaylandOffer> ProbeWayland();

// SDL's Wayland driver needs an input seat and dies (SIGSEGV) in its start-up without one, as
// under a headless or kiosk compositor. Called before SDL starts: when the compositor SDL may pick
// offers no wl_seat, the video drivers SDL may try become those of `asked` (SDL_VIDEODRIVER, or
// empty for SDL's own choice) without Wayland, and the reason comes back for a message should
// nothing else work; nothing comes back when Wayland may be used or cannot be reached anyway.
// Throws NoDisplay when Wayland was the only driver asked for.
std::optional<std::string> KeepSdlOffASeatlessCompositor(const std::string& asked);

}  // namespace narrowfont
