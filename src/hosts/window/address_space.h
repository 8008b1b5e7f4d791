#pragma once

#include <cstdint>
#include <string>

namespace narrowfont {

// How the window is drawn under a limit on the address space (ulimit -v). Unlimited, the choice
// is SDL's own. Mesa's software renderer, the one most machines without a GPU driver get, reserves
// about 300 MB before it draws anything and, through glibc, some 140 MB more for each of its
// render threads, one per core: under a few hundred MB it dies with SIGSEGV inside its start-up.
struct RenderingPlan {
  bool limited = false;
  std::uint64_t limit_bytes = 0;
  bool software = false;    // SDL's own software renderer, with no OpenGL at all
  int render_threads = -1;  // for Mesa's software renderer; -1: its own choice
  std::string refusal;      // when no way of drawing fits: why, for the user
};

// `desktop_pixels` is the size of the largest frame the window may show (fullscreen);
// `video_driver` is SDL's, since only X11 offers SDL a window surface without OpenGL.
RenderingPlan PlanRendering(std::uint64_t limit_bytes, bool limited, std::uint64_t desktop_pixels,
                            int cores, bool x11, bool threads_chosen_by_user,
                            bool renderer_chosen_by_user);

// Reads the limit and the environment, plans, and applies the plan: SDL hints, Mesa's thread
// count, one malloc arena instead of one per thread. To be called once SDL's video driver runs
// and before any window or renderer exists. Throws NoDisplay with the refusal when nothing fits.
void FitRenderingToAddressSpace(const char* video_driver, std::uint64_t desktop_pixels);

}  // namespace narrowfont
