#include "hosts/window/address_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace narrowfont {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kDesktop = 1280 * 1024;
constexpr int kCores = 16;

struct Case {
  std::uint64_t limit_megabytes;  // 0: unlimited
  bool x11;
  bool software;
  int render_threads;
  bool refused;
};

TEST(PlanRendering, FitsTheRendererToTheLimit) {
  const Case cases[] = {
      {0, true, false, -1, false},         // SDL's own choice
      {4096, true, false, kCores, false},  // one thread per core fits
      {600, true, false, 13, false},       // fewer threads
      {360, true, false, 1, false},        // a single one
      {340, true, true, -1, false},        // no room for OpenGL: SDL's software renderer
      {340, false, false, 0, false},       // no window surface without OpenGL off X11
      {200, false, false, -1, true},       // ... and no room for OpenGL either
      {80, true, true, -1, false},        {40, true, false, -1, true},  // nothing fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit_megabytes) + " MB" + (c.x11 ? " on X11" : ""));
    const RenderingPlan plan = PlanRendering(c.limit_megabytes * kMegabyte, c.limit_megabytes != 0,
                                             kDesktop, kCores, c.x11, false, false);
    EXPECT_EQ(plan.software, c.software);
    EXPECT_EQ(plan.render_threads, c.render_threads);
    EXPECT_EQ(!plan.refusal.empty(), c.refused) << plan.refusal;
  }
}

TEST(PlanRendering, LeavesTheUsersOwnChoicesAlone) {
  const RenderingPlan threads =
      PlanRendering(600 * kMegabyte, true, kDesktop, kCores, true, true, false);
  EXPECT_EQ(threads.render_threads, -1);
  const RenderingPlan renderer =
      PlanRendering(340 * kMegabyte, true, kDesktop, kCores, true, false, true);
  EXPECT_FALSE(renderer.software);
  // Too little for anything is said all the same.
  EXPECT_NE(PlanRendering(40 * kMegabyte, true, kDesktop, kCores, true, true, true).refusal, "");
}

}  // namespace
}  // namespace narrowfont
