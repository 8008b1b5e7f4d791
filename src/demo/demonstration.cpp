#include "demo/demonstration.h"

#include <string_view>

#include "platform/services.h"
#include "render/draw_text.h"
#include "render/drawing_values.h"
#include "render/glyph_renderers.h"

namespace narrowfont {
namespace {

// Texts in code page 437: "\xE1" is the sharp s; \xDA \xC4 \xBF \xB3 \xC0 \xD9 are the box
// corners, lines and bars.
constexpr std::string_view kTitle = "Alle ASCII-Zeichen von 32 bis 255:";
constexpr std::string_view kWideSample =
    "Gro\xE1"
    "er Zeichenabstand";
constexpr std::string_view kNarrowerSample = "Kleinerer Zeichenabstand";
constexpr std::string_view kNarrowestSample = " Kleinster Zeichenabstand";
constexpr std::string_view kInvertedSample = " Negativ-Schrift ";
constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr std::string_view kBoxMiddle = "\xB3          \xB3";
constexpr std::string_view kBoxBottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
constexpr int kWidthLineLength = 160;

constexpr std::int16_t kBlack = 0;
constexpr std::int16_t kCyan = 3;
constexpr std::int16_t kLightGrey = 7;
constexpr std::int16_t kLightRed = 12;
constexpr std::int16_t kYellow = 14;
constexpr std::int16_t kBrightWhite = 15;

constexpr double kOrnamentRadius = 30.0;
constexpr std::int16_t kClockRow = 6;
constexpr std::int16_t kClockStart = 121;

void DrawCharacterChart() {
  BackColour = kBlack;
  ForeColour = kYellow;
  LinePitch = 10;
  CharPitch = 6;
  std::int16_t position = 0;
  for (std::int16_t r = 1; r <= 7; ++r) {
    for (std::int16_t c = 0; c <= 31; ++c) {
      position = static_cast<std::int16_t>(position + 2);
      DrawGlyphByLines(static_cast<std::int16_t>(c + 32 * r), static_cast<std::int16_t>(r + 1),
                       position);
    }
    position = 0;
  }
}

void DrawSamples() {
  BackColour = kBlack;
  ForeColour = kBrightWhite;
  LinePitch = 8;
  CharPitch = 8;
  DrawText(kWideSample, 16, 1);
  CharPitch = 5;
  DrawText(kNarrowerSample, 18, 2);
  CharPitch = 4;
  DrawText(kNarrowestSample, 20, 2);
  // Runs from near the left edge to past the right one: the last glyphs are cut off.
  DrawText(std::string(kWidthLineLength, 'A'), 13, 2);
  BackColour = kBrightWhite;
  ForeColour = kBlack;
  DrawText(kInvertedSample, 20, 35);
}

// A cyan disc with a grey crescent along its lower right: the grey circle, drawn first and
// offset, survives only where it lies outside the filled cyan one.
void DrawOrnament() {
  DrawCircle(511, 54, kOrnamentRadius, kLightGrey);
  DrawCircle(509, 52, kOrnamentRadius, kCyan);
  FloodFill(509, 52, kCyan, -1);
}

void DrawClockBox() {
  LinePitch = 8;
  CharPitch = 4;
  BackColour = kCyan;
  ForeColour = kBlack;
  DrawText(kBoxTop, 5, 120);
  DrawText(kBoxMiddle, 6, 120);
  DrawText(kBoxBottom, 7, 120);
}

}  // namespace

void BuildDemonstrationScreen() {
  SetScreenMode(kGraphicsMode);
  ClearScreen();
  SetTextCursor(1, 3);
  WriteText(kTitle);
  DrawCharacterChart();
  DrawSamples();
  DrawOrnament();
  DrawClockBox();
  BackColour = kBlack;
  ForeColour = kLightRed;
}

void DrawClock(const std::string& time_text) {
  std::string clock_text;
  clock_text.reserve(time_text.size() + 2);
  clock_text += ' ';
  clock_text += time_text;
  clock_text += ' ';
  DrawText(clock_text, kClockRow, kClockStart);
}

// Every pass redraws the ten cells, which leaves an unchanged time's pixels as they are, so only
// a new second changes the picture. The pace is PollKey's: it waits for a key or the next second
// (only --busy makes this a busy poll).
void RunClockLoop() {
  for (;;) {
    DrawClock(TimeOfDay());
    if (!PollKey().empty()) return;
  }
}

void RunDemonstration() {
  BuildDemonstrationScreen();
  RunClockLoop();
  SetScreenMode(kTextMode);
}

}  // namespace narrowfont
