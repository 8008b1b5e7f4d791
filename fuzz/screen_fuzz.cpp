// Drives the screen services and the glyph renderers with arbitrary calls and arbitrary signed
// 16-bit arguments, and after every call compares the framebuffer with what the call may leave.
// Memory safety itself is the sanitizers' part; this target adds what they cannot see.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "font/font_buffer.h"
#include "font/load_font.h"
#include "fuzz/screen_model.h"
#include "hosts/headless/headless.h"
#include "platform/services.h"
#include "render/draw_text.h"
#include "render/drawing_values.h"
#include "render/glyph_renderers.h"

namespace narrowfont::fuzz {
namespace {

// The fuzz input picks one of these through ConsumeEnum, which needs values that run from 0
// without gaps and kMaxValue equal to the last one. A new call therefore goes before kMaxValue,
// moves it along, and needs a name in NameOf and a case in RunOneCall.
enum class Call : std::uint8_t {
  kSetPixel,
  kDrawLine,
  kDrawCircle,
  kFloodFill,
  kSetTextCursor,
  kWriteText,
  kClearScreen,
  kSetScreenMode,
  kSetDrawingValues,
  kDrawGlyphByPixels,
  kDrawGlyphByLines,
  kDrawText,
  kPaintNoise,
  kMaxValue = kPaintNoise,
};

const char* NameOf(Call call) {
  // Indexed by the value of Call, so the names must stay in the order of the enumerators.
  static const char* const kNames[] = {
      "SetPixel",         "DrawLine",    "DrawCircle",    "FloodFill",      "SetTextCursor",
      "WriteText",        "ClearScreen", "SetScreenMode", "drawing values", "DrawGlyphByPixels",
      "DrawGlyphByLines", "DrawText",    "noise"};
  return kNames[static_cast<int>(call)];
}

// Set by the fuzz loop ahead of each call, so that Fail can say which call of the input broke a
// rule; the count starts at 1 for every input.
Call current_call;
int call_number;

// The abort is what libFuzzer takes as a crash, upon which it keeps the input for replay.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "screen_fuzz: call %d (%s): %s\n", call_number, NameOf(current_call), what);
  std::abort();
}

void Expect(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// Most arguments are drawn from the whole 16-bit range; the rest land on or near the screen, so
// that calls meet each other and the edges often enough to matter.
std::int16_t Any16(FuzzedDataProvider& data, int near_low, int near_high) {
  if (data.ConsumeBool()) return data.ConsumeIntegral<std::int16_t>();
  return static_cast<std::int16_t>(data.ConsumeIntegralInRange<int>(near_low, near_high));
}
std::int16_t X(FuzzedDataProvider& data) { return Any16(data, -20, kScreenWidth + 20); }
std::int16_t Y(FuzzedDataProvider& data) { return Any16(data, -20, kScreenHeight + 20); }
// The near range runs a little past both ends of 0..15, so that the reduction by ColourModulo16 is
// exercised often.
std::int16_t Colour(FuzzedDataProvider& data) { return Any16(data, -2, 17); }

// Any bit pattern at all (NaN, infinities, huge and tiny values), or a radius that shows.
double Radius(FuzzedDataProvider& data) {
  if (data.ConsumeBool()) return data.ConsumeFloatingPointInRange<double>(-10.0, 400.0);
  std::uint64_t bits = data.ConsumeIntegral<std::uint64_t>();
  double radius;
  // Copying the bytes lets every 64-bit pattern become a double without breaking the aliasing
  // rules.
  std::memcpy(&radius, &bits, sizeof radius);
  return radius;
}

// Reads the drawing values as they stand now, so it has to be called after the last
// kSetDrawingValues and before the renderer for model and renderer to agree.
GlyphPlacement CurrentPlacement() { return {CharPitch, LinePitch, BackColour, ForeColour}; }

// The picture just before the current call, against which changes are found.
Frame before;
// Starts each call as a copy of `before`; the model then draws into it what the call should leave.
Frame expected;

const Frame& Pixels() { return EgaScreen.pixels; }

bool OnTheScreen(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

// Does no range check of its own: ask OnTheScreen first, since x == kScreenWidth would read the
// first pixel of the next row.
int PixelAt(int x, int y) { return Pixels()[static_cast<std::size_t>(y * kScreenWidth + x)]; }

// Calls `check(x, y, colour)` for every pixel the call changed. Rows are compared whole first:
// most calls touch few of them, and a pixel-by-pixel walk of every frame would make the fuzzer
// slow.
template <typename Check>
void ForEachChangedPixel(Check check) {
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kScreenWidth);
    // The length is a count of bytes, which equals a row only while a pixel takes one byte; with
    // wider pixels, changes further right would be missed.
    if (std::memcmp(&Pixels()[row], &before[row], kScreenWidth) == 0) continue;
    for (int x = 0; x < kScreenWidth; ++x) {
      // A pixel redrawn in the colour it already had does not count as changed, so `check` never
      // hears of it.
      if (Pixels()[row + x] != before[row + x]) check(x, y, Pixels()[row + x]);
    }
  }
}

void DrawLineAndCheck(FuzzedDataProvider& data) {
  // Declarators are initialised one after another, so the input bytes go to the arguments in a
  // fixed order. Consumed inside the call's argument list, their order would be left to the
  // compiler and a saved input could replay differently.
  const std::int16_t x1 = X(data), y1 = Y(data), x2 = X(data), y2 = Y(data);
  const std::int16_t colour = Colour(data);
  const auto pattern =
      data.ConsumeBool() ? std::uint16_t{0xFFFF} : data.ConsumeIntegral<std::uint16_t>();
  DrawLine(x1, y1, x2, y2, colour, pattern);

  const std::uint8_t c = ColourModulo16(colour);
  ForEachChangedPixel([&](int x, int y, int now) {
    Expect(now == c, "a line pixel in another colour");
    Expect(x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
               y <= std::max(y1, y2),
           "a line pixel outside the box of its ends");
  });
  // The first pixel takes bit 15, the last one bit 15 - (length mod 16).
  const bool left_first = x1 <= x2;
  // The left end comes first whatever the order of the arguments; on a vertical line x1 == x2
  // makes it the first point given, so (5, 9) to (5, 2) starts at (5, 9).
  const int fx = left_first ? x1 : x2, fy = left_first ? y1 : y2;
  const int lx = left_first ? x2 : x1, ly = left_first ? y2 : y1;
  // Counts steps, one less than the pixels. The subtraction is done in int, so ends at -32768 and
  // 32767 give 65535 without overflow.
  const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  // The ends are looked up in the picture itself, not among the changed pixels, because an end may
  // have held the colour before the call.
  if ((pattern & 0x8000U) && OnTheScreen(fx, fy)) {
    Expect(PixelAt(fx, fy) == c, "the first end of a line left out");
  }
  // With a length of 20, 20 % 16 is 4, so bit 11 decides the last pixel; a length of 0 uses bit 15
  // for both ends.
  if (((pattern >> (15 - length % 16)) & 1U) && OnTheScreen(lx, ly)) {
    Expect(PixelAt(lx, ly) == c, "the last end of a line left out");
  }
}

void DrawCircleAndCheck(FuzzedDataProvider& data) {
  const std::int16_t x = X(data), y = Y(data);
  const double radius = Radius(data);
  const std::int16_t colour = Colour(data);
  DrawCircle(x, y, radius, colour);

  const std::uint8_t c = ColourModulo16(colour);
  ForEachChangedPixel([&](int, int, int now) { Expect(now == c, "a circle pixel off colour"); });
  // For NaN only the colour is checked, as no box can be worked out from it.
  if (std::isnan(radius)) return;
  // Zero and negative radii become a single point: r and v are both 0 and the four extremes fall
  // on the centre.
  const double r = radius <= 0.0 ? 0.0 : std::round(radius);
  // Infinity leaves here too, and what remains is small enough for the casts to int below.
  if (r > 1e6) return;  // nothing it can draw lies outside so large a box
  // The vertical radius is r * 187 / 256 rounded to the nearest whole: for r = 100, 18828 / 256 is
  // 73.5 and the floor gives 73.
  const double v = std::floor((r * 187.0 + 128.0) / 256.0);
  ForEachChangedPixel([&](int px, int py, int) {
    Expect(std::abs(px - x) <= r && std::abs(py - y) <= v, "a circle pixel outside its box");
  });
  const int ri = static_cast<int>(r), vi = static_cast<int>(v);
  const int extremes[4][2] = {{x + ri, y}, {x - ri, y}, {x, y + vi}, {x, y - vi}};
  for (const auto& point : extremes) {
    if (OnTheScreen(point[0], point[1])) {
      Expect(PixelAt(point[0], point[1]) == c, "a circle without its extreme point");
    }
  }
}

void WriteTextAndCheck(FuzzedDataProvider& data) {
  const std::string text = data.ConsumeRandomLengthString(300);
  WriteText(text);
  ForEachChangedPixel(
      [](int, int, int now) { Expect(now == 0 || now == 15, "text in a colour but 15 on 0"); });
  // Required after an empty text too, whatever column an earlier SetTextCursor left.
  Expect(EgaScreen.cursor_column == 1, "the cursor not at column 1 after text");
}

using Renderer = void (*)(std::int16_t code, std::int16_t row, std::int16_t position);

// Renders one glyph with the given renderer; a code without a glyph must draw nothing at all.
void DrawGlyphAndCheck(FuzzedDataProvider& data, Renderer renderer, bool by_lines) {
  const std::int16_t code = Any16(data, 0, 260);
  const std::int16_t row = Any16(data, -4, 50);
  const std::int16_t position = Any16(data, -4, 170);
  const GlyphPlacement placement = CurrentPlacement();
  // The model draws the cell into `expected` and tells whether the code has a glyph, which settles
  // both the error and the picture checked below.
  const bool has_glyph = ExpectGlyph(expected, code, row, position, placement);
  bool raised = false;
  try {
    renderer(code, row, position);
  } catch (const IllegalFunctionCall&) {
    raised = true;
  }
  // Compared both ways: a missing error fails as much as a needless one.
  Expect(raised == !has_glyph, "error 5 raised for a code with a glyph, or missing without");
  if (!has_glyph) {
    Expect(Pixels() == before, "a code without a glyph drew pixels");
    return;
  }
  // The renderers promise the same pixels only while the cell's rows do not wrap past 32767;
  // beyond that a line from the top row to the wrapped bottom one spans the whole range.
  if (!by_lines || !CellRowsWrap(row, placement)) {
    Expect(Pixels() == expected, "the glyph cell differs from its column bytes");
  }
}

void DrawTextAndCheck(FuzzedDataProvider& data) {
  const std::string text = data.ConsumeRandomLengthString(200);
  const std::int16_t row = Any16(data, -4, 50);
  const std::int16_t start = Any16(data, -4, 170);
  const bool whole = ExpectText(expected, text, row, start, CurrentPlacement());
  bool raised = false;
  try {
    DrawText(text, row, start);
  } catch (const IllegalFunctionCall&) {
    raised = true;
  }
  Expect(raised == !whole, "error 5 not raised exactly at a byte without a glyph");
  // Checked after an error as well, since the glyphs ahead of the bad byte must stay on the
  // screen.
  Expect(Pixels() == expected, "a text not drawn glyph by glyph up to its first bad byte");
}

// Two colours sprinkled over a rectangle through SetPixel: walls and gaps for the fill.
void PaintNoiseAndCheck(FuzzedDataProvider& data) {
  const int left = data.ConsumeIntegralInRange(0, kScreenWidth - 1);
  const int top = data.ConsumeIntegralInRange(0, kScreenHeight - 1);
  // Limited by what is left of the screen, so each pixel of the rectangle is a valid index into
  // `expected`; from the last column the width can only be 1.
  const int width = data.ConsumeIntegralInRange(1, kScreenWidth - left);
  const int height = data.ConsumeIntegralInRange(1, kScreenHeight - top);
  const std::int16_t ink = Colour(data), paper = Colour(data);
  const unsigned density = data.ConsumeIntegralInRange(0, 255);
  // Seeded from the input, so the same input always paints the same noise.
  std::minstd_rand random(data.ConsumeIntegral<std::uint32_t>());
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      // A density of 0 gives paper alone; 255 gives ink except where the low byte drawn is 255.
      const std::int16_t colour = (random() & 255U) < density ? ink : paper;
      SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
      expected[static_cast<std::size_t>(y * kScreenWidth + x)] = ColourModulo16(colour);
    }
  }
  Expect(Pixels() == expected, "SetPixel left another picture");
}

// Relies on the caller having set `before` and `expected` to the present picture. Each case that
// can draw checks its own result; the colour range and the recorded box are checked by the caller.
void RunOneCall(FuzzedDataProvider& data, Call call) {
  switch (call) {
    case Call::kSetPixel: {
      const std::int16_t x = X(data), y = Y(data), colour = Colour(data);
      SetPixel(x, y, colour);
      if (OnTheScreen(x, y))
        expected[static_cast<std::size_t>(y * kScreenWidth + x)] = ColourModulo16(colour);
      Expect(Pixels() == expected, "SetPixel changed other pixels than its own");
      break;
    }
    case Call::kDrawLine:
      DrawLineAndCheck(data);
      break;
    case Call::kDrawCircle:
      DrawCircleAndCheck(data);
      break;
    case Call::kFloodFill: {
      const std::int16_t x = X(data), y = Y(data), fill = Colour(data);
      const std::int16_t border = data.ConsumeBool() ? std::int16_t{-1} : Colour(data);
      FloodFill(x, y, fill, border);
      // The model fills `expected`, which still holds the picture from before the call, although
      // FloodFill has already run.
      ExpectFloodFill(expected, x, y, fill, border);
      Expect(Pixels() == expected, "the fill is not the 4-connected area inside its border");
      break;
    }
    case Call::kSetTextCursor: {
      const std::int16_t row = Any16(data, -2, 28), column = Any16(data, -2, 83);
      SetTextCursor(row, column);
      // The cursor must be kept as given, even far off the screen, with no clamping; a later
      // WriteText then starts from there.
      Expect(EgaScreen.cursor_row == row && EgaScreen.cursor_column == column,
             "the cursor is not where it was set");
      Expect(Pixels() == before, "setting the cursor drew");
      break;
    }
    case Call::kWriteText:
      WriteTextAndCheck(data);
      break;
    case Call::kClearScreen:
      ClearScreen();
      expected.fill(0);
      Expect(Pixels() == expected, "ClearScreen left pixels");
      Expect(EgaScreen.cursor_row == 1 && EgaScreen.cursor_column == 1, "cursor not at home");
      break;
    case Call::kSetScreenMode: {
      const std::int16_t mode = Any16(data, -1, 10);
      SetScreenMode(mode);
      // Any other mode number must leave the picture as it was.
      if (mode == kGraphicsMode) expected.fill(0);
      Expect(Pixels() == expected, "a screen mode left the wrong pixels");
      break;
    }
    case Call::kSetDrawingValues:
      // Nothing is compared here: the values show their effect in the glyph and text calls that
      // follow. The near range takes in zero and negative pitches.
      CharPitch = Any16(data, -10, 12);
      LinePitch = Any16(data, -10, 12);
      BackColour = Colour(data);
      ForeColour = Colour(data);
      break;
    case Call::kDrawGlyphByPixels:
      DrawGlyphAndCheck(data, DrawGlyphByPixels, false);
      break;
    case Call::kDrawGlyphByLines:
      DrawGlyphAndCheck(data, DrawGlyphByLines, true);
      break;
    case Call::kDrawText:
      DrawTextAndCheck(data);
      break;
    case Call::kPaintNoise:
      PaintNoiseAndCheck(data);
      break;
  }
}

HeadlessFrontEnd front_end;
std::array<std::uint8_t, kFontBufferSize> loaded_font;

}  // namespace
}  // namespace narrowfont::fuzz

// Runs once, before the first input. The font has to be loaded before the copy is taken, as the
// copy is the reference for every later input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace narrowfont;
  LoadFont();
  fuzz::loaded_font = FontBuffer;
  InstallFrontEnd(&fuzz::front_end);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace narrowfont;
  using namespace narrowfont::fuzz;
  FuzzedDataProvider data(bytes, size);
  // Each input starts from a cleared picture and zero drawing values, so that a failure does not
  // hang on the inputs run before it.
  SetScreenMode(kGraphicsMode);
  CharPitch = LinePitch = BackColour = ForeColour = 0;
  call_number = 0;
  // Choosing the call uses up input, so the loop ends. A call that runs out of bytes midway still
  // gets arguments, as the provider then hands out fixed fallback values.
  while (data.remaining_bytes() > 0) {
    current_call = data.ConsumeEnum<Call>();
    ++call_number;
    before = EgaScreen.pixels;
    expected = before;
    // Emptied before each call so that the box read afterwards speaks for this call alone; noise,
    // made of many SetPixel calls, must gather them all in one box.
    EgaScreen.changed = {};
    RunOneCall(data, current_call);
    const Box box = EgaScreen.changed;
    ForEachChangedPixel([&box](int x, int y, int now) {
      Expect(now < 16, "a pixel outside the colours 0..15");
      // The right and bottom edges are exclusive. A box larger than the change passes; only a
      // change outside it fails.
      Expect(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height,
             "a pixel changed outside the box the screen recorded");
    });
  }
  // Compared once per input, so the call named in the message is the last one run, not necessarily
  // the one that wrote.
  Expect(FontBuffer == loaded_font, "the font buffer was written");
  return 0;
}
