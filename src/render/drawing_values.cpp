/*
 * Shared drawing state; while both pitches are 0, glyphs land on one cell.
 */
#include "render/drawing_values.h"

namespace narrowfont {

std::int16_t CharPitch = 0;
std::int16_t LinePitch = 0;
std::int16_t BackColour = 0;
std::int16_t ForeColour = 0;

}  // namespace narrowfont
