// Graphics pictures beyond sixel: their whole scales, kitty's commands, and what is chosen for
// the sizes and the multiplexer a terminal claims.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e/headless_frame.h"
#include "hosts/terminal/graphics_picture.h"
#include "hosts/terminal/terminal_abilities.h"
#include "hosts/terminal/terminal_front_end.h"
#include "platform/screen/screen.h"
#include "support/ega_colours.h"

namespace narrowfont {
namespace {

using testing::HeadlessScreen;
using testing::HeadlessSecond;

// The terminal's whole scales are the window's integer mode's: the same blocks on the same room.
TEST(GraphicsPictureTest, WholeScalesAreTheWindowsNearestToFourToThree) {
  TerminalAbilities kitty;
  kitty.answered = kitty.kitty_graphics = true;
  kitty.cell_width_pixels = 10;
  kitty.cell_height_pixels = 20;
  struct Room {
    int width, height;  // in whole cells, and a row spare below
    std::string shown;  // the picture's size in kitty's keys; "" for block characters
  };
  for (const Room& room : {
           Room{630, 1000, ""}, Room{720, 400, "s=640,v=350"},
           Room{1280, 720, "s=1280,v=700"},    // no 4:3 shape fits: the screen's own
           Room{1920, 1080, "s=1280,v=1050"},  // 2x3
           Room{3840, 2100, "s=2560,v=2100"},  // 4x6, as the window at 3840x2160
       }) {
    const TerminalSize size{room.width / 10, room.height / 20 + 1, room.width, room.height + 20};
    const auto picture = ChooseTerminalPicture(kitty, size, true);
    std::string out;
    picture->Draw(HeadlessScreen("12:00:00"), {}, true, out);
    const std::size_t keys = out.find("s=");
    EXPECT_EQ(keys == std::string::npos ? "" : out.substr(keys, room.shown.size()), room.shown)
        << room.width << "x" << room.height;
  }
}

// A kitty graphics command as the picture sends it: its keys, and its data put together from
// its chunks, decoded and uncompressed.
struct KittyCommand {
  std::string keys;
  std::string data;
};

std::vector<KittyCommand> KittyCommands(const std::string& out, std::string& error) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<KittyCommand> commands;
  std::string encoded;
  bool more = false;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
       at = out.find("\x1b_G", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    const std::size_t semicolon = out.find(';', at);
    const std::string keys = out.substr(at + 3, semicolon - at - 3);
    if (!more) commands.push_back({keys, ""});
    encoded += out.substr(semicolon + 1, end - semicolon - 1);
    more = keys.find("m=1") != std::string::npos;
    if (more) continue;
    std::string packed;
    unsigned bits = 0;
    int count = 0;
    for (const char c : encoded) {
      if (c == '=') break;
      bits = bits << 6 | static_cast<unsigned>(kDigits.find(c));
      count += 6;
      if (count >= 8) {
        count -= 8;
        packed += static_cast<char>(bits >> count & 0xFF);
      }
    }
    encoded.clear();
    std::string& data = commands.back().data;
    data.resize(64u << 20);
    uLongf size = static_cast<uLongf>(data.size());
    if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK) {
      error = "data that zlib cannot uncompress";
      return commands;
    }
    data.resize(size);
  }
  return commands;
}

// At 2x3 the picture goes out already scaled, shown at its own size (no cells to stretch it to),
// and a second of the clock replaces the scaled pixels of what changed.
TEST(KittyPictureTest, SendsThePictureScaledInPixels) {
  const PixelPlacement p{
      .scale_x = 2, .scale_y = 3, .left = 5, .top = 2, .cell_width = 9, .cell_height = 19};
  KittyPicture picture(p);
  const Screen first = HeadlessScreen("12:34:56");
  const Screen later = HeadlessSecond("12:34:56", "12:34:57");
  auto scaled_rgb = [](const Screen& screen, int x, int y) {
    const std::uint32_t rgb =
        testing::kEgaColours[screen.pixels[static_cast<std::size_t>(y / 3 * 640 + x / 2)]];
    return std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF),
                       static_cast<char>(rgb & 0xFF)};
  };
  for (const bool whole : {true, false}) {
    std::string out;
    picture.Draw(whole ? first : later, later.changed, whole, out);
    std::string error;
    const std::vector<KittyCommand> commands = KittyCommands(out, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(commands.size(), 1u);
    const std::string& keys = commands[0].keys;
    int x = 0, y = 0, width = 0, height = 0;
    for (const auto& [key, value] : {std::pair{",x=", &x}, std::pair{",y=", &y},
                                     std::pair{",s=", &width}, std::pair{",v=", &height}}) {
      const std::size_t at = keys.find(key);
      if (at != std::string::npos) *value = std::atoi(keys.c_str() + at + 3);
    }
    if (whole) {
      EXPECT_EQ(out.rfind("\x1b[3;6H", 0), 0u);
      EXPECT_EQ(std::pair(width, height), std::pair(1280, 1050)) << keys;
      EXPECT_EQ(keys.find(",c="), std::string::npos) << keys;
      EXPECT_EQ(keys.find(",r="), std::string::npos) << keys;
    } else {
      EXPECT_EQ(keys.rfind("a=f,", 0), 0u) << keys;
      EXPECT_EQ(x % 2 + y % 3 + width % 2 + height % 3, 0) << keys;
      EXPECT_LT(width * height, 32 * 32 * 6) << keys;
    }
    ASSERT_EQ(commands[0].data.size(), static_cast<std::size_t>(width * height * 3));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        ASSERT_EQ(commands[0].data.substr(static_cast<std::size_t>((row * width + column) * 3), 3),
                  scaled_rgb(whole ? first : later, x + column, y + row))
            << column << "," << row;
      }
    }
  }
}

// Centred to the pixel: the cell, and the offset in it that kitty's placement takes.
TEST(KittyPictureTest, CentresThePictureToThePixel) {
  TerminalAbilities kitty;
  kitty.answered = kitty.kitty_graphics = true;
  kitty.cell_width_pixels = 9;
  kitty.cell_height_pixels = 19;
  // 1350 pixels across: 35 on either side of 1280; 59 rows of 19 above the spare one: 35 above
  // and 36 below 1050.
  const auto picture = ChooseTerminalPicture(kitty, {150, 60, 1350, 1140}, true);
  std::string out;
  picture->Draw(HeadlessScreen("12:00:00"), {}, true, out);
  EXPECT_EQ(out.rfind("\x1b[2;4H\x1b_G", 0), 0u) << out.substr(0, 12);
  const std::string keys = out.substr(0, out.find(';', out.find("\x1b_G")));
  EXPECT_NE(keys.find(",X=8"), std::string::npos) << keys;
  EXPECT_NE(keys.find(",Y=16"), std::string::npos) << keys;
  EXPECT_NE(keys.find(",s=1280,v=1050"), std::string::npos) << keys;
}

struct HostileSizes {
  const char* name;
  TerminalSize size;
  TerminalAbilities abilities;
};

// Whatever sizes a terminal claims, the choice is made at once and the picture it makes stays
// within a real screen's size.
TEST(ChooseTerminalPictureTest, HoldsClaimedSizesToARealScreens) {
  TerminalAbilities sixel;
  sixel.answered = sixel.sixel = true;
  TerminalAbilities kitty;
  kitty.answered = kitty.kitty_graphics = true;
  auto with_sizes = [](TerminalAbilities a, int window, int cell, int sixel_max) {
    a.window_width_pixels = a.window_height_pixels = window;
    a.cell_width_pixels = a.cell_height_pixels = cell;
    a.sixel_max_width = a.sixel_max_height = sixel_max;
    return a;
  };
  for (const HostileSizes& c : {
           HostileSizes{
               "a window of 9999999 pixels", {200, 60, 0, 0}, with_sizes(sixel, 9999999, 0, 0)},
           HostileSizes{
               "cells of 40000 pixels", {200, 60, 0, 0}, with_sizes(sixel, 9999999, 40000, 0)},
           HostileSizes{"65535 columns and rows",
                        {65535, 65535, 65535, 65535},
                        with_sizes(kitty, 0, 9999, 0)},
           HostileSizes{"negative sizes", {-5, -5, -1, -1}, with_sizes(sixel, -100, -7, -3)},
       }) {
    SCOPED_TRACE(c.name);
    const auto picture = ChooseTerminalPicture(c.abilities, c.size, true);
    ASSERT_NE(picture, nullptr);
    std::string out;
    picture->Draw(HeadlessScreen("12:00:00"), {}, true, out);
    EXPECT_LT(out.size(), 64u << 20);
  }
}

struct MultiplexerCase {
  const char* term;
  const char* tmux;
  const char* sty;
  bool behind;
};

// tmux and GNU screen are told by their variables, or by the TERM they give, which ssh passes on.
TEST(AbilityQuestionsTest, NoKittyQueryThroughAMultiplexer) {
  const char* term = std::getenv("TERM");
  const std::string saved_term = term != nullptr ? term : "";
  for (const MultiplexerCase& c :
       {MultiplexerCase{"xterm-256color", nullptr, nullptr, false},
        MultiplexerCase{"xterm-kitty", nullptr, nullptr, false},
        MultiplexerCase{"tmux-256color", nullptr, nullptr, true},
        MultiplexerCase{"screen.xterm-256color", nullptr, nullptr, true},
        MultiplexerCase{"xterm", "/tmp/tmux-0/default,1,0", nullptr, true},
        MultiplexerCase{"xterm", nullptr, "1234.pts-0.host", true}}) {
    ::setenv("TERM", c.term, 1);
    for (const auto& [name, value] : {std::pair{"TMUX", c.tmux}, std::pair{"STY", c.sty}}) {
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    EXPECT_EQ(BehindMultiplexer(), c.behind) << c.term;
    const std::string questions = AbilityQuestions(BehindMultiplexer());
    EXPECT_EQ(questions.find("\x1b_G") == std::string::npos, c.behind) << c.term;
    EXPECT_EQ(questions.substr(questions.size() - 3), "\x1b[c");  // the attributes last
  }
  ::unsetenv("TMUX");
  ::unsetenv("STY");
  ::setenv("TERM", saved_term.c_str(), 1);
}

}  // namespace
}  // namespace narrowfont
