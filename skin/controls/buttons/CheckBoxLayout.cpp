/*
 * Turns button style bits and pixel sizes into a yes or no, sizes, rectangles and text flags,
 * keeping no state between calls. The frame size feeds the image's place, while the caption's
 * place needs just an image width. The group box band depends on neither.
 */
#include "skin/controls/buttons/CheckBoxLayout.h"

#include <algorithm>

namespace tervane {

namespace check_box_layout {
constexpr Cardinal kRight = 0x2;             // DT_RIGHT
constexpr Cardinal kRightToLeft = 0x20000;   // DT_RTLREADING
}  // namespace check_box_layout

bool IsRadioButtonStyle(LongWord style) {
  // Types 4 and 9 pass; 5, 6 and 7 also carry bit 4, so the later masks turn them away.
  return ((style & 4) != 0 || (style & 9) == 9) && (style & 3) != 3 && (style & 2) == 0 && (style & 5) != 5;
}

TSize CheckFrameSize(const TacStateImage& image) {
  if (image.OwnWidth > 0 || image.OwnHeight > 0) return {image.OwnWidth / 3, image.OwnHeight / 2};
  const Integer frames = std::max<Integer>(1, image.FrameCount);
  const Integer bands = std::max<Integer>(1, image.MaskLayout + 1);
  return {image.SourceWidth / frames, image.SourceHeight / bands};
}

TRect CheckImageRect(TSize frame, TSize window, bool leftText) {
  const Integer top = (window.cy - frame.cy) / 2;
  if (leftText) return {window.cx - frame.cx, top, window.cx, top + frame.cy};
  return {0, top, frame.cx, top + frame.cy};
}

TacCheckText CheckTextPlace(TSize window, Integer imageWidth, TSize text, bool multiLine, bool leftText,
                            bool rightToLeft) {
  using namespace check_box_layout;
  const Integer left = window.cx - (imageWidth + 2);  // the width beside the image
  // Text taller than the window gets the window's full height, before any offset.
  const Integer top = std::max<Integer>((window.cy - text.cy) / 2, 0);
  const Integer bottom = window.cy - top;
  TacCheckText place;
  if (!leftText) {
    // This comes to imageWidth + 4: a 13-pixel image in a 100-pixel window gives left 85 and x 17.
    const Integer x = window.cx - left + 2;
    place.Rect = {x, top, x + text.cx, bottom};
    place.Rect.Offset(multiLine ? -1 : 0, -1);
  } else if (rightToLeft) {
    const Integer right = window.cx - imageWidth - 6;
    place.Rect = {right - text.cx, top, right, bottom};
    place.Flags = kRightToLeft | (multiLine ? 0 : kRight);
  } else {
    place.Rect = {2, top, text.cx + 2, bottom};
  }
  return place;
}

TRect GroupCaptionRect(Integer width, TSize text, bool rightToLeft) {
  TRect band;
  band.Left = rightToLeft ? width - text.cx - 14 : 6;
  band.Top = 0;
  band.Bottom = std::max<Integer>(4, text.cy) + 2;
  band.Right = band.Left + text.cx + 8;
  // In a box 200 wide, a band ending at 204 is cut to 199, while one ending at exactly 200 stays.
  if (band.Right > width) band.Right = width - 1;
  return band;
}

}  // namespace tervane
