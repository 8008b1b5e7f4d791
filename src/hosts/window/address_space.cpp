#include "hosts/window/address_space.h"

#include <SDL_hints.h>
#include <SDL_stdinc.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/front_end.h"

namespace narrowfont {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
// Measured on Debian 12 with a 1280x960 window, malloc held to one arena: Mesa's software
// renderer ran in 294 MB with no render thread of its own and took 16 MB more for each; SDL's
// software renderer, without OpenGL, ran in 42 MB. The figures below leave room over them.
constexpr std::uint64_t kOpenGlBase = 320 * kMegabyte;
constexpr std::uint64_t kPerRenderThread = 20 * kMegabyte;
constexpr std::uint64_t kSoftwareBase = 32 * kMegabyte;
// Per pixel of the largest frame: the window's surface, SDL's copy of it and the scaled picture,
// four bytes each, and one more for good measure.
constexpr std::uint64_t kBytesPerDesktopPixel = 4 * 4;

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes / kMegabyte) + " MB"; }

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

RenderingPlan PlanRendering(std::uint64_t limit_bytes, bool limited, std::uint64_t desktop_pixels,
                            int cores, bool x11, bool threads_chosen_by_user,
                            bool renderer_chosen_by_user) {
  RenderingPlan plan;
  plan.limited = limited;
  plan.limit_bytes = limit_bytes;
  if (!limited) return plan;
  const std::uint64_t frames = desktop_pixels * kBytesPerDesktopPixel;
  const std::uint64_t software_need = kSoftwareBase + frames;
  const std::uint64_t open_gl_need = kOpenGlBase + frames;
  if (limit_bytes < software_need) {
    plan.refusal = "the address space is limited to " + Megabytes(limit_bytes) +
                   " (ulimit -v), and the window needs at least " + Megabytes(software_need) +
                   " on this display";
    return plan;
  }
  if (renderer_chosen_by_user) return plan;
  if (limit_bytes < open_gl_need + kPerRenderThread) {
    if (x11) {
      plan.software = true;
      return plan;
    }
    if (limit_bytes < open_gl_need) {
      plan.refusal = "the address space is limited to " + Megabytes(limit_bytes) +
                     " (ulimit -v), and drawing with OpenGL here needs at least " +
                     Megabytes(open_gl_need);
      return plan;
    }
  }
  if (!threads_chosen_by_user) {
    const std::uint64_t room = limit_bytes > open_gl_need ? limit_bytes - open_gl_need : 0;
    plan.render_threads = static_cast<int>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::max(cores, 1)), room / kPerRenderThread));
  }
  return plan;
}

void FitRenderingToAddressSpace(const char* video_driver, std::uint64_t desktop_pixels) {
  rlimit limit{};
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  const bool x11 = video_driver != nullptr && SDL_strcasecmp(video_driver, "x11") == 0;
  const RenderingPlan plan =
      PlanRendering(limited ? limit.rlim_cur : 0, limited, desktop_pixels,
                    static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), x11, IsSet("LP_NUM_THREADS"),
                    IsSet("SDL_RENDER_DRIVER") || IsSet("SDL_FRAMEBUFFER_ACCELERATION"));
  if (!plan.limited) return;
  if (!plan.refusal.empty()) throw NoDisplay(plan.refusal);
  // Each thread's own malloc arena reserves 64 MB of address space or more; the window's few
  // threads do not need them.
  mallopt(M_ARENA_MAX, 1);
  if (plan.software) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (plan.render_threads >= 0) {
    setenv("LP_NUM_THREADS", std::to_string(plan.render_threads).c_str(), 1);
  }
}

}  // namespace narrowfont
