#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "font/load_font.h"
#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "render/drawing_values.h"

namespace narrowfont::testing {

// A fresh headless screen in graphics mode with the font loaded and the drawing values at 0.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadFont();
    InstallFrontEnd(&front_end_);
    SetTimeSource([] { return ClockTime{12, 0, 0}; });
    SetScreenMode(kGraphicsMode);
    CharPitch = LinePitch = BackColour = ForeColour = 0;
  }
  void TearDown() override {
    InstallFrontEnd(nullptr);
    SetTimeSource(nullptr);
  }

  // A clock standing still at this time.
  static void SetTime(ClockTime time) {
    SetTimeSource([time] { return time; });
  }

  static int Pixel(int x, int y) {
    return EgaScreen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  }

  static void FillWithNoise(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& pixel : EgaScreen.pixels) pixel = static_cast<std::uint8_t>(random() & 15U);
  }

  // Pixels of colour `colour` inside the box, both corners included.
  static int CountColour(int colour, int x0 = 0, int y0 = 0, int x1 = kScreenWidth - 1,
                         int y1 = kScreenHeight - 1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) count += Pixel(x, y) == colour;
    return count;
  }

  HeadlessFrontEnd front_end_;
};

}  // namespace narrowfont::testing
