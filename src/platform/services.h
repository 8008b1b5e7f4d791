#pragma once

// The screen, clock and keyboard services the program calls. Coordinates are signed 16-bit pixel
// positions with (0, 0) at the top left of the 640x350 screen; colours are attributes 0..15.
// Nothing outside the screen is drawn and no argument raises an error. The drawing services draw
// on the EGA screen; the same primitives draw on any surface (surface.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

namespace narrowfont {

inline constexpr std::int16_t kGraphicsMode = 9;  // 640x350, 16 colours
inline constexpr std::int16_t kTextMode = 0;      // 80x25 colour text

// Mode 9: every pixel colour 0, text cursor at row 1, column 1, and the screen shown.
// Mode 0: back to the text display. Other modes are ignored.
void SetScreenMode(std::int16_t mode);

// Row and column from 1; the cell's top left pixel is (8*(column-1), 14*(row-1)).
inline void SetTextCursor(std::int16_t row, std::int16_t column) {
  EgaScreen.cursor_row = row;
  EgaScreen.cursor_column = column;
}

// Draws the bytes (code page 437) into consecutive 8x14 cells from the cursor in colour 15 on 0,
// then moves the cursor to column 1 of the next row.
inline void WriteText(std::string_view text) {
  WriteText(SurfaceOf(EgaScreen), EgaScreen.cursor_row, EgaScreen.cursor_column, text);
}

// The straight line with both ends. Pixel k of the line, counted from the end with the smaller
// x (from (x1, y1) when x1 == x2), takes pattern bit 15 - k mod 16: a 1 sets it to the colour,
// a 0 leaves it. 0xFFFF is a solid line.
inline void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     std::int16_t colour, std::uint16_t pattern) {
  DrawLine(SurfaceOf(EgaScreen), x1, y1, x2, y2, colour, pattern);
}

// The outline of a circle of horizontal radius round(radius) about (x, y), its vertical offsets
// scaled by 187/256 for the screen's tall pixels (radius 30 spans 22 pixels up and down).
inline void DrawCircle(std::int16_t x, std::int16_t y, double radius, std::int16_t colour) {
  DrawCircle(SurfaceOf(EgaScreen), x, y, radius, colour);
}

// Paints the 4-connected area around (x, y) bounded by the border colour; border -1 means the
// fill colour. A start off the screen or on the border colour paints nothing.
inline void FloodFill(std::int16_t x, std::int16_t y, std::int16_t fill, std::int16_t border) {
  FloodFill(SurfaceOf(EgaScreen), x, y, fill, border);
}

// "HH:MM:SS", local time on the 24-hour clock.
std::string TimeOfDay();

// The key (one byte, or two, 0 and the scan code, for a key without a character), which is then
// no longer waiting; a key already waiting comes back at once. Else it gives the CPU back until a
// key comes or the clock's next second, whichever is first, and returns "" then; with
// SetIdleWhileWaiting(false) (--busy) it returns "" at once.
std::string PollKey();

}  // namespace narrowfont
