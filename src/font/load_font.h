#pragma once

namespace narrowfont {

// Decodes FontTable into FontBuffer: value b of record a goes to position 20a + b.
// Runs once, first thing at start-up; touches no screen, clock or keyboard.
void LoadFont();

}  // namespace narrowfont
