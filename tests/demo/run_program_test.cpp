/*
 * Checks how RunProgram turns each way a demonstration can end into an exit status and one line of
 * text. The first test hands it small functions that return, draw or throw; the second lets it run
 * the default demonstration until a key arrives. Both work through a HeadlessFrontEnd, which has
 * to be installed before RunProgram is called.
 */
#include "demo/run_program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "hosts/headless/headless.h"
#include "platform/front_end.h"
#include "platform/services.h"
#include "render/draw_text.h"

namespace narrowfont {
namespace {

class RunProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallFrontEnd(&front_end_); }
  void TearDown() override { InstallFrontEnd(nullptr); }
  HeadlessFrontEnd front_end_;
};

TEST_F(RunProgramTest, EndsEveryWayWithItsStatusAndLine) {
  // A signal's status is 128 plus its number, so signal 15 is expected as 143, with no line to
  // tell.
  const struct {
    const char* why;
    void (*demonstration)();
    RunOutcome outcome;
    bool text_display_back;
  } cases[] = {
      {"a clean end", [] {}, {0, ""}, false},
      {"a code without a glyph",
       [] {
         SetScreenMode(kGraphicsMode);
         DrawText("\x1f", 6, 121);
       },
       {5, "Unzulässiger Funktionsaufruf (error 5)"},
       true},
      {"no display",
       [] { throw NoDisplay("DISPLAY is not set"); },
       {1, "no display: DISPLAY is not set"},
       false},
      {"a signal", [] { throw EndedBySignal(15); }, {143, ""}, false},
      {"anything else",
       [] {
         SetScreenMode(kGraphicsMode);
         throw std::runtime_error("out of luck");
       },
       {1, "out of luck"},
       true},
  };
  for (const auto& c : cases) {
    // A new front end for each case, so graphics mode left on by one cannot show in the next.
    HeadlessFrontEnd front_end;
    InstallFrontEnd(&front_end);
    EXPECT_EQ(RunProgram(RunSettings{}, c.demonstration), c.outcome) << c.why;
    // The graphics screen is given back before the line is told.
    if (c.text_display_back) {
      EXPECT_FALSE(front_end.graphics_shown()) << c.why;
    }
  }
}

TEST_F(RunProgramTest, RunsTheDemonstrationToTheFirstKey) {
  // Three polls find nothing and the fourth gets the key, hence the 4 below.
  front_end_.QueueKey(TypedKey(U'q'), 3);
  EXPECT_EQ(RunProgram(RunSettings{}), (RunOutcome{0, ""}));
  EXPECT_EQ(front_end_.polls(), 4);
}

}  // namespace
}  // namespace narrowfont
