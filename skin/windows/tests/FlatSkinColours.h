#pragma once
// The colours of the flat test skin, computed as its generator computes them: every section has a
// normal and a hot colour from its place in the generator's table, every title-button state a
// colour from its image's place among the icons. Tests expect these at computed pixels.

#include <cmath>

#include "platform/core/Types.h"

namespace tervane::flat_skin {

struct Rgb {
  Byte R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Places in the generator's tables.
inline constexpr int kFormSection = 1;
inline constexpr int kFormTitleSection = 2;
inline constexpr int kCloseIcon = 9;
inline constexpr int kMaxIcon = 10;
inline constexpr int kMinIcon = 11;

// colorsys.hsv_to_rgb, each channel rounded half to even (Python's round).
inline Rgb HsvToRgb(double h, double s, double v) {
  const int i = static_cast<int>(h * 6.0);
  const double f = h * 6.0 - i;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  double r = v, g = t, b = p;
  switch (i % 6) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  auto channel = [](double c) { return static_cast<Byte>(std::nearbyint(c * 255)); };
  return {channel(r), channel(g), channel(b)};
}

inline Rgb SectionColour(int index, bool hot) {
  const double hue = std::fmod(index * 0.618034, 1.0);
  return hot ? HsvToRgb(hue, 0.5, 0.95) : HsvToRgb(hue, 0.7, 0.75);
}

inline Rgb IconColour(int index, int state) {
  const double hue = std::fmod(0.05 + index * 0.37 + state * 0.11, 1.0);
  return HsvToRgb(hue, 0.9, 0.6);
}

}  // namespace tervane::flat_skin
