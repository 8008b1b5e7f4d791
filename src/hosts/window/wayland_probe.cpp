/*
 * Asks the Wayland compositor for its globals over a short-lived connection of its own, before SDL
 * opens one, and takes Wayland out of SDL's driver list when wl_seat is not among them.
 * KeepSdlOffASeatlessCompositor splits the asked list, probes only if Wayland could be picked, and
 * sets the hint SDL reads when its video starts, so it has to run before that.
 */
#include "hosts/window/wayland_probe.h"

#include <SDL_hints.h>
#include <SDL_stdinc.h>
#include <SDL_video.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/front_end.h"

namespace narrowfont {
namespace {

void NoteGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  static_cast<WaylandOffer*>(data)->interfaces.emplace_back(interface);
}

void IgnoreRemoval(void*, wl_registry*, std::uint32_t) {}

// libwayland's complaints while the program only asks (no XDG_RUNTIME_DIR, no compositor) are
// nobody's business: the window may well go to X11. Afterwards, as SDL uses the same library,
// they go to stderr as libwayland's own handler puts them.
bool asking = false;
void LogUnlessAsking(const char* format, va_list arguments) {
  if (!asking) std::vfprintf(stderr, format, arguments);
}

// libwayland keeps this pointer rather than a copy, so the listener must outlive the registry.
const wl_registry_listener kRegistryListener{NoteGlobal, IgnoreRemoval};

std::string CompositorName() {
  const char* named = std::getenv("WAYLAND_DISPLAY");
  return named != nullptr && *named != '\0' ? named : "wayland-0";
}

// The names of a comma-separated list, as SDL reads SDL_VIDEODRIVER.
std::vector<std::string> ListNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // "x11,,wayland" gives x11 and wayland, the empty name being skipped; an empty list gives no
  // names, which the caller takes as SDL's own choice.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

bool IsWayland(std::string_view name) {
  return name.size() == 7 && SDL_strncasecmp(name.data(), "wayland", 7) == 0;
}

}  // namespace

bool WaylandOffer::Offers(const std::string& interface) const {
  return std::find(interfaces.begin(), interfaces.end(), interface) != interfaces.end();
}

std::optional<WaylandOffer> ProbeWayland() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  // Checked before connecting, because wl_display_connect itself would take the descriptor and use
  // it up.
  if (socket != nullptr && *socket != '\0') return std::nullopt;
  wl_log_set_handler_client(LogUnlessAsking);
  asking = true;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    asking = false;
    return std::nullopt;
  }
  WaylandOffer offer;
  offer.display = CompositorName();
  wl_registry* registry = wl_display_get_registry(display);
  bool answered = false;
  if (registry != nullptr) {
    wl_registry_add_listener(registry, &kRegistryListener, &offer);
    // The round trip returns once the compositor has handled the registry request, so NoteGlobal
    // has by then filled offer with the globals.
    answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  asking = false;
  // A list cut short by a failed round trip could lack wl_seat by accident, so it counts as no
  // answer.
  if (!answered) return std::nullopt;
  return offer;
}

std::optional<std::string> KeepSdlOffASeatlessCompositor(const std::string& asked) {
  std::vector<std::string> names = ListNames(asked);
  const bool may_use_wayland = names.empty() || std::any_of(names.begin(), names.end(), IsWayland);
  if (!may_use_wayland) return std::nullopt;
  const std::optional<WaylandOffer> offer = ProbeWayland();
  if (!offer || offer->Offers("wl_seat")) return std::nullopt;

  const std::string reason = "the Wayland compositor " + offer->display +
                             " offers no input seat (wl_seat), so no key could reach the window";
  if (names.empty()) {
    // SDL's own choice: every driver it has, in its order.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) names.emplace_back(SDL_GetVideoDriver(i));
  }
  std::string others;
  for (const std::string& name : names) {
    if (IsWayland(name)) continue;
    others += (others.empty() ? "" : ",") + name;
  }
  if (others.empty()) throw NoDisplay(reason);
  // Override priority is needed because SDL refuses a weaker hint while the SDL_VIDEODRIVER
  // environment variable is set.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
  return reason;
}

}  // namespace narrowfont
