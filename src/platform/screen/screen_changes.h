#pragma once

#include <cstdint>
#include <span>

#include "platform/screen/screen.h"

namespace narrowfont {

// A whole frame's colour attributes, row by row, as Screen holds them.
using FramePixels = std::span<const std::uint8_t, kScreenWidth * kScreenHeight>;

// The part of the screen that differs between two frames, as a box of screen pixels around every
// pixel that changed; empty (width 0) when none did.
using ChangedBox = Box;

// What each front end asks before it sends a frame: a second of the clock is a few digits, and
// only they are converted and sent.
ChangedBox FindChanges(FramePixels before, FramePixels after);

}  // namespace narrowfont
