/*
 * Turns a TColor into plain 0x00BBGGRR: a value with 0xFF in its top byte is looked up by its low
 * byte, and other values just lose their top byte.
 */
#include "platform/graphics/Colors.h"

#include <array>

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

#ifndef _WIN32
// By system colour index, 0 (scroll bar) to 30 (menu bar).
constexpr std::array<TColor, 31> SystemColours{
    RGBColor(255, 255, 255), RGBColor(37, 111, 149),  RGBColor(50, 150, 250),  RGBColor(128, 128, 128),
    RGBColor(255, 255, 255), RGBColor(255, 255, 255), RGBColor(158, 158, 158), RGBColor(0, 0, 0),
    RGBColor(0, 0, 0),       RGBColor(0, 0, 0),       RGBColor(255, 255, 255), RGBColor(255, 255, 255),
    RGBColor(128, 128, 128), RGBColor(48, 150, 250),  RGBColor(255, 255, 255), RGBColor(245, 245, 245),
    RGBColor(166, 166, 166), RGBColor(166, 166, 166), RGBColor(0, 0, 0),       RGBColor(200, 200, 200),
    RGBColor(255, 255, 255), RGBColor(106, 106, 106), RGBColor(227, 227, 227), RGBColor(0, 0, 0),
    RGBColor(255, 255, 255), RGBColor(255, 255, 255), RGBColor(224, 224, 224), RGBColor(50, 150, 250),
    RGBColor(128, 128, 128), RGBColor(48, 150, 250),  RGBColor(255, 255, 255)};
#endif

TColor SystemColour(Integer index) {
#ifdef _WIN32
  return static_cast<TColor>(::GetSysColor(index));
#else
  // The caller masks the index to 0..255, so only the upper bound needs a test; 31 to 255 give
  // black.
  return index < static_cast<Integer>(SystemColours.size()) ? SystemColours[static_cast<std::size_t>(index)] : 0;
#endif
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (IsSystemColor(color)) return SystemColour(color & 0xFF);
  // The special values are not resolved here: clDefault comes out as black and clNone as white, so
  // a painter has to test for them before calling.
  return color & 0x00FFFFFF;
}

}  // namespace tervane
