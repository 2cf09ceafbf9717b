/*
 * Turns a button's measurements into glyph and caption rectangles by integer arithmetic alone,
 * with no drawing and no kept state. The caption is placed from the glyph's rectangle when there
 * is a glyph. Nothing is clipped, so content larger than the button gets a rectangle reaching
 * beyond it.
 */
#include "skin/controls/speedbuttons/SpeedButtonLayout.h"

namespace tervane {

TSize SpeedButtonGlyphSize(Integer stripWidth, Integer stripHeight, Integer count) {
  if (stripWidth <= 0 || stripHeight <= 0 || count <= 0) return {};
  return {stripWidth / count, stripHeight};
}

TRect SpeedButtonGlyphRect(const TacSpeedButtonPlace& place) {
  const Integer w = place.Button.cx, h = place.Button.cy;
  const Integer gw = place.Glyph.cx, gh = place.Glyph.cy;
  const Integer tw = place.Text.cx, th = place.Text.cy;
  const Integer p = place.Pressed ? 1 : 0;
  const Integer sx = gw > 0 && place.HasCaption ? place.Spacing : 0;
  const Integer sy = gh > 0 && place.HasCaption ? place.Spacing : 0;
  // Button 100 wide, glyph 16, spacing 4, text 40: cx = (100 - 16 - 4 - 40) / 2 = 20. With the
  // glyph left it spans 20 to 36 and the caption 40 to 80; with gsRight the glyph starts at 100 -
  // 20 - 16 = 64.
  const Integer cx = (w - gw - sx - tw) / 2;
  const Integer cy = (h - gh - sy - th) / 2;
  const bool centred = place.Margin == -1;
  Integer x = 0, y = 0;
  switch (place.Layout) {
    case gsRight:
      x = centred ? w - cx - gw : w - gw - place.Margin;
      y = (h - gh) / 2;
      break;
    case gsTop:
      x = (w - gw) / 2;
      y = centred ? cy : place.Margin;
      break;
    case gsBottom:
      x = (w - gw) / 2;
      y = centred ? h - cy - gh : h - gh - place.Margin;
      break;
    default:
      x = centred ? cx : place.Margin;
      y = (h - gh) / 2;
      break;
  }
  return {x + p, y + p, x + p + gw, y + p + gh};
}

TRect SpeedButtonCaptionRect(const TacSpeedButtonPlace& place) {
  const Integer w = place.Button.cx, h = place.Button.cy;
  const Integer tw = place.Text.cx, th = place.Text.cy;
  const Integer p = place.Pressed ? 1 : 0;
  const Integer across = p + (w - tw) / 2, down = p + (h - th) / 2;
  Integer left = 0, top = 0;
  if (place.Glyph.cx > 0) {
    // This rectangle already holds the pressed pixel; adding p again would move the caption by
    // two.
    const TRect glyph = SpeedButtonGlyphRect(place);
    switch (place.Layout) {
      case gsRight: left = glyph.Left - place.Spacing - tw, top = down; break;
      case gsTop: left = across, top = glyph.Bottom + place.Spacing; break;
      case gsBottom: left = across, top = glyph.Top - place.Spacing - th; break;
      default: left = glyph.Right + place.Spacing, top = down; break;
    }
  } else if (place.Margin == -1) {
    left = across, top = down;
  } else {
    // Only the centred axis carries p here: with gsLeft and Margin 5 a pressed caption keeps left
    // 5 and moves one pixel down.
    switch (place.Layout) {
      case gsRight: left = w - place.Margin - tw, top = down; break;
      case gsTop: left = across, top = place.Margin; break;
      case gsBottom: left = across, top = h - place.Margin - th; break;
      default: left = place.Margin, top = down; break;
    }
  }
  return {left, top, left + tw, top + th};
}

}  // namespace tervane
