// The box the screen records around its writes, and the box PollKey hands the host: what every
// host paints, and all it paints.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/front_end.h"
#include "platform/services.h"

namespace narrowfont {
namespace {

constexpr Box kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// A host that notes each box it is handed and takes the frame or leaves it, as told.
class NotingFrontEnd : public FrontEnd {
 public:
  void EnterGraphics() override {}
  void LeaveGraphics() override {}
  bool ShowFrame(const Screen&, Box changed) override {
    handed.push_back(changed);
    return takes;
  }
  std::optional<KeyEvent> TakeKey(std::optional<WakeTime>) override { return std::nullopt; }

  std::vector<Box> handed;
  bool takes = true;
};

class ChangedBox : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFrontEnd(&host_);
    SetScreenMode(kGraphicsMode);
    PollKey();  // the cleared screen goes out
    host_.handed.clear();
  }
  void TearDown() override { InstallFrontEnd(nullptr); }

  NotingFrontEnd host_;
};

TEST_F(ChangedBox, HoldsEveryPixelGivenANewColourAndNoOther) {
  const struct {
    const char* name;
    std::function<void()> writes;
    Box box;
  } cases[] = {
      {"one pixel", [] { SetPixel(5, 7, 9); }, {5, 7, 1, 1}},
      {"the last pixel", [] { SetPixel(639, 349, 9); }, {639, 349, 1, 1}},
      {"two far apart",
       [] {
         SetPixel(100, 20, 9);
         SetPixel(30, 40, 9);
       },
       {30, 20, 71, 21}},
      {"a line", [] { DrawLine(200, 310, 10, 300, 14, 0xFFFF); }, {10, 300, 191, 11}},
      {"a line half off the screen", [] { DrawLine(-50, 10, 49, 10, 14, 0xFFFF); }, {0, 10, 50, 1}},
      {"a pattern with its ends left out", [] { DrawLine(0, 0, 15, 0, 3, 0x7FFE); }, {1, 0, 14, 1}},
      {"a circle", [] { DrawCircle(320, 175, 30, 3); }, {290, 153, 61, 45}},
      {"a clear", [] { ClearScreen(); }, kWholeScreen},
      {"a fill of the empty screen", [] { FloodFill(320, 175, 4, -1); }, kWholeScreen},
      {"an unchanged rewrite", [] { SetPixel(5, 7, 0); }, {}},
      {"a colour that is the same attribute", [] { SetPixel(5, 7, 16); }, {}},
      {"off the screen",
       [] {
         SetPixel(-1, 5, 9);
         SetPixel(640, 0, 9);
         SetPixel(0, 350, 9);
         SetPixel(0, -32768, 9);
         DrawLine(-10, -10, -1, 400, 9, 0xFFFF);
       },
       {}},
  };
  for (const auto& c : cases) {
    ClearScreen();
    EgaScreen.changed = {};
    c.writes();
    EXPECT_EQ(EgaScreen.changed, c.box) << c.name;
  }
}

TEST_F(ChangedBox, PollKeyHandsItOverOnceTakenAndLetsItGrowUntilThen) {
  SetPixel(5, 7, 9);
  PollKey();
  // A host that leaves the frame (its display not due yet) is offered the change again, and what
  // comes meanwhile with it.
  host_.takes = false;
  SetPixel(20, 9, 9);
  PollKey();
  SetPixel(3, 30, 9);
  PollKey();
  SetPixel(3, 30, 9);  // no news
  PollKey();
  host_.takes = true;
  PollKey();
  PollKey();
  const std::vector<Box> expected = {{5, 7, 1, 1},   {20, 9, 1, 1},  {3, 9, 18, 22},
                                     {3, 9, 18, 22}, {3, 9, 18, 22}, {}};
  EXPECT_EQ(host_.handed, expected);
  // A new mode clears the screen: all of it is news.
  SetScreenMode(kGraphicsMode);
  PollKey();
  EXPECT_EQ(host_.handed.back(), kWholeScreen);
}

}  // namespace
}  // namespace narrowfont
