// The program in the graphics terminals people use, each in an X server of the test's own: what
// the screen shows must be the headless frame, at the first picture and after the clock has moved
// on, with every EGA pixel a whole block of screen pixels and black all around.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_in_x_server.h"
#include "terminal/shell_line.h"
#include "terminal/terminal_in_x.h"
#include "x_server/child_process.h"

namespace narrowfont::testing {
namespace {

struct GraphicsTerminal {
  const char* name;
  TerminalCommand command;
  std::string screen;  // the X server's
  int scale_x;         // the scale the program must choose in the terminal's window
  int scale_y;
};

void PrintTo(const GraphicsTerminal& terminal, std::ostream* out) { *out << terminal.name; }

// What each must show. The margin around the picture must be black for a few cells.
constexpr int kMargin = 24;

const std::vector<GraphicsTerminal>& Terminals() {
  static const std::vector<GraphicsTerminal> terminals = {
      // A VT340 with 16 colour registers and room for the 640x350 screen.
      {"xterm", SixelXterm(), "1280x1024x24", 1, 1},
      // Blanks the rest of every cell an image covers only in part.
      {"mlterm", {{"mlterm", "-g", "120x40+0+0"}, {"-e"}, {}}, "1280x1024x24", 1, 1},
      // Gives the cells right of and below an image its default background, a dark grey.
      {"konsole",
       {{"konsole", "--separate", "--nofork", "--hide-menubar", "--hide-tabbar", "-p",
         "TerminalColumns=120", "-p", "TerminalRows=40"},
        {"-e"},
        {{"QT_QPA_PLATFORM", "xcb"}}},
       "1280x1024x24",
       1,
       1},
      // Room for 2x3: kitty must not stretch it to whole cells.
      {"kitty",
       {{"kitty", "--config", "NONE", "-o", "initial_window_width=1400", "-o",
         "initial_window_height=1200", "-o", "remember_window_size=no"},
        {},
        {{"LIBGL_ALWAYS_SOFTWARE", "1"}}},
       "1600x1300x24",
       2,
       3},
  };
  return terminals;
}

class GraphicsTerminalTest : public ::testing::TestWithParam<GraphicsTerminal> {};

TEST_P(GraphicsTerminalTest, ShowsTheScreenExactlyAndKeepsItExact) {
  const GraphicsTerminal& terminal = GetParam();
  TerminalInX run(terminal.name, terminal.screen);
  ASSERT_TRUE(run.ready());
  ASSERT_TRUE(run.Start(terminal.command)) << run.Messages();
  const ShownPicture first = run.WaitForPicture(terminal.scale_x, terminal.scale_y, kMargin);
  EXPECT_EQ(first.faults, "") << run.Messages();
  // The clock's seconds go out as small images of the cells they touch.
  const ShownPicture later =
      run.WaitForPicture(terminal.scale_x, terminal.scale_y, kMargin, first.time);
  EXPECT_EQ(later.faults, "") << run.Messages();
  EXPECT_NE(later.time, first.time) << "the clock did not move on";
  run.SaveWindow(std::string("terminal-") + terminal.name + ".png");
  EXPECT_EQ(run.EndWithKey(), "") << run.Messages();
}

INSTANTIATE_TEST_SUITE_P(Terminals, GraphicsTerminalTest, ::testing::ValuesIn(Terminals()),
                         [](const auto& info) { return std::string(info.param.name); });

// A sixel terminal too small for 1:1 shows block characters; enlarged, it shows the picture: the
// window's new pixels and xterm's sixel limit, which follows the window, are asked again.
TEST(GraphicsTerminalResize, TakesThePictureOnceThereIsRoom) {
  TerminalInX run("xterm-resize");
  ASSERT_TRUE(run.ready());
  TerminalCommand xterm{
      {"xterm", "-ti", "vt340", "-geometry", "60x20+0+0", "-fn", "6x13", "-b", "0", "-xrm",
       "XTerm*decTerminalID: vt340", "-xrm", "XTerm*numColorRegisters: 16"},
      {"-e"},
      {}};
  ASSERT_TRUE(run.Start(xterm)) << run.Messages();
  // Drawn in blocks first: the program's black over most of xterm's white, and the screen's
  // colours in it (xterm's own text is black and white).
  const auto shows_blocks = [&] {
    const auto box = run.WindowBox();
    const auto screen = run.x().GrabScreen();
    if (!box || !screen) return false;
    long black = 0;
    bool coloured = false;
    for (int y = box->y; y < box->y + box->height && y < screen->height; ++y) {
      for (int x = box->x; x < box->x + box->width && x < screen->width; ++x) {
        const std::uint32_t rgb = screen->At(x, y) & 0xFFFFFF;
        black += rgb == 0;
        coloured |= (rgb >> 16 & 0xFF) != (rgb & 0xFF) || (rgb >> 8 & 0xFF) != (rgb & 0xFF);
      }
    }
    return coloured && black * 2 > static_cast<long>(box->width) * box->height;
  };
  ASSERT_TRUE(Eventually(shows_blocks, std::chrono::seconds(30))) << "no picture in blocks came\n"
                                                                  << run.Messages();
  Launch resize;
  resize.arguments = {"xdotool", "search",     "--sync", "--class",
                      "xterm",   "windowsize", "900",    "600"};
  resize.environment = {{"DISPLAY", run.display_name()}};
  ASSERT_TRUE(RunTool(resize));
  const ShownPicture shown = run.WaitForPicture(1, 1, kMargin);
  EXPECT_EQ(shown.faults, "") << run.Messages();
  EXPECT_EQ(run.EndWithKey(), "") << run.Messages();
}

// After the key xterm shows none of the picture, and the shell's next line starts at column 1 on
// a clean line. xterm prints its screen's text (CSI i) to a file for the test to read.
TEST(GraphicsTerminalEnd, LeavesTheShellACleanLine) {
  TerminalInX run("xterm-end");
  ASSERT_TRUE(run.ready());
  const std::filesystem::path printed = run.scratch() / "printed";
  TerminalCommand xterm = SixelXterm();
  xterm.arguments.insert(xterm.arguments.end(),
                         {"-xrm", "XTerm*printerCommand: cat > '" + printed.native() + "'", "-xrm",
                          "XTerm*printAttributes: 0", "-xrm", "XTerm*printerAutoClose: true"});
  ASSERT_TRUE(run.Start(xterm, {}, "printf 'before\\nprompt>'\nprintf '\\033[i'\nexec sleep 600\n"))
      << run.Messages();
  const ShownPicture shown = run.WaitForPicture(1, 1, kMargin);
  ASSERT_EQ(shown.faults, "") << run.Messages();
  EXPECT_EQ(run.EndWithKey(), "") << run.Messages();
  ASSERT_TRUE(Eventually([&] { return FileBytes(printed).find("prompt>") != std::string::npos; },
                         std::chrono::seconds(10)))
      << "xterm printed no screen";
  EXPECT_EQ(ShellLineFaults(FileBytes(printed), "prompt>"), "");
  // The picture is pixels, which no text shows: none of the EGA colours may be left but xterm's
  // own black and white.
  const auto screen = run.x().GrabScreen();
  const auto box = run.WindowBox();
  ASSERT_TRUE(screen && box);
  int picture_pixels = 0;
  for (int y = std::max(box->y, 0); y < std::min(box->y + box->height, screen->height); ++y) {
    for (int x = std::max(box->x, 0); x < std::min(box->x + box->width, screen->width); ++x) {
      const std::uint32_t rgb = screen->At(x, y) & 0xFFFFFF;
      if (rgb != 0 && rgb != 0xFFFFFF) ++picture_pixels;
    }
  }
  EXPECT_EQ(picture_pixels, 0) << "pixels of the picture are left";
  run.SaveWindow("terminal-xterm-end.png");
}

}  // namespace
}  // namespace narrowfont::testing
