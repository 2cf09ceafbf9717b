/*
 * Plain arithmetic on the arguments, with nothing kept between calls: the button's rectangle comes
 * first, and the places of text and arrow are worked out from it.
 */
#include "skin/controls/edits/ComboLayout.h"

namespace tervane {

namespace {
constexpr Integer kButtonInset = 2;
constexpr Integer kTextInset = 3;
constexpr Cardinal kStyleWithButton = 2;  // CBS_DROPDOWN and CBS_DROPDOWNLIST share this bit
constexpr Integer kDefaultGlyphHeight = 16;
}  // namespace

Integer ComboButtonWidth(Cardinal style, Integer scrollWidth) {
  return (style & kStyleWithButton) != 0 ? scrollWidth : 0;
}

TRect ComboButtonRect(Integer width, Integer height, Integer buttonWidth, bool rightToLeft) {
  // A window 120 wide with a button of 17 gives left 101 and right 118; read right to left, 2 and
  // 19.
  const Integer left = rightToLeft ? kButtonInset : width - buttonWidth - kButtonInset;
  return {left, kButtonInset, left + buttonWidth, height - kButtonInset};
}

TRect ComboTextRect(Integer width, Integer height, const TRect& button, bool rightToLeft) {
  if (rightToLeft) return {button.Right, kTextInset, width - kTextInset, height - kTextInset};
  return {kTextInset, kTextInset, button.Left, height - kTextInset};
}

Integer ComboGlyphHeight(bool hasImage, Integer sourceHeight, Integer maskLayout) {
  // A layout of -1 would make the divisor 0, so it gets the default too. A source 44 high with
  // layout 1 gives 22.
  if (!hasImage || maskLayout + 1 == 0) return kDefaultGlyphHeight;
  return sourceHeight / (maskLayout + 1);
}

TPoint ComboGlyphPoint(const TRect& button, Integer stateWidth, Integer windowHeight, Integer glyphHeight) {
  return {button.Left + (button.Width() - stateWidth) / 2, (windowHeight - glyphHeight) / 2};
}

Integer ComboButtonState(bool listShown, bool hot) {
  if (listShown) return 2;
  return hot ? 1 : 0;
}

}  // namespace tervane
