/*
 * Works out glyph and caption positions by plain arithmetic and keeps no state between calls. The
 * axis across the layout is centred first. A margin of −1 or a negative gap is then replaced by a
 * computed one, since the switch needs real numbers. Positions count from the client rectangle's
 * corner until the last lines shift them.
 */
#include "skin/engine/copies/GlyphLayout.h"

#include <algorithm>

namespace tervane {

namespace {

// Rounds down below zero too, where plain division rounds towards zero: −3 gives −(4 / 2) = −2,
// not −1.
Integer FloorHalf(Integer value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

}  // namespace

void CalcGlyphTextLayout(const TRect& clientRect, TSize glyphSize, TSize textSize, Integer flags, TRect& textRect,
                         TPoint& glyphPos, Integer spacing, Integer margin, Integer alignment, Integer layout) {
  if ((flags & glRightToLeft) && (layout == 0 || layout == 1)) layout = 1 - layout;
  const Integer width = clientRect.Width();
  const Integer height = clientRect.Height();
  const bool vertical = layout == 2 || layout == 3;
  TPoint text;
  glyphPos = {};
  if (vertical) {
    glyphPos.X = (width - glyphSize.cx + 1) / 2;
    text.X = (width - textSize.cx + 1) / 2;
  } else {
    glyphPos.Y = (height - glyphSize.cy + 1) / 2;
    text.Y = (height - textSize.cy + 1) / 2;
  }
  Integer textWidth = textSize.cx;
  // Done before the tests for a negative gap, so a lone glyph or caption never has space shared
  // out for it.
  if (textSize.cx == 0 || glyphSize.cx == 0) spacing = 0;

  // Sizes along the layout's axis.
  const Integer client = vertical ? height : width;
  const Integer glyph = vertical ? glyphSize.cy : glyphSize.cx;
  const Integer caption = vertical ? textSize.cy : textSize.cx;
  if (margin == -1) {
    if (spacing < 0) {
      // Equal shares before, between and after: client 100, glyph 16 and caption 24 leave 60, so
      // gap and margin become 20.
      spacing = (client - (glyph + caption)) / 3;
      margin = spacing;
    } else if (alignment == 2) {
      const Integer total = spacing + glyph + caption;
      margin = FloorHalf(client - total + 1);
      // Corrects an even overflow by one: client 50 and total 54 give FloorHalf(−3) = −2, which
      // becomes −1.
      if (total - client >= 2 && (total - client) % 2 == 0) ++margin;
    } else {
      margin = 2;
    }
  } else if (spacing < 0) {
    spacing = (client - margin - glyph - caption) / 2;
  }

  switch (layout) {
    case 0:
      if (alignment == 0) {
        glyphPos.X = margin;
        text.X = margin + glyphSize.cx + spacing;
        textWidth = std::min(textWidth, clientRect.Right - margin - text.X);
      } else if (alignment == 1) {
        text.X = width - margin - textSize.cx;
        glyphPos.X = text.X - spacing - glyphSize.cx;
      } else if (alignment == 2) {
        glyphPos.X = std::max((width - textSize.cx - spacing - glyphSize.cx) / 2, margin);
        text.X = glyphPos.X + glyphSize.cx + spacing;
      }
      break;
    case 1:
      if (alignment == 0) {
        text.X = margin;
        glyphPos.X = margin + textSize.cx + spacing;
      } else if (alignment == 1) {
        glyphPos.X = width - margin - glyphSize.cx;
        text.X = glyphPos.X - spacing - textSize.cx;
      } else if (alignment == 2) {
        text.X = (width - textSize.cx - spacing - glyphSize.cx) / 2;
        glyphPos.X = text.X + textSize.cx + spacing;
      }
      break;
    case 2:
      glyphPos.Y = (height - glyphSize.cy - spacing - textSize.cy) / 2;
      text.Y = glyphPos.Y + glyphSize.cy + spacing;
      break;
    case 3:
      // Mirrors layout 2: height 60, glyph 16, gap 4 and caption 20 put the glyph at 60 − 16 − 10
      // = 34, the caption at 10.
      glyphPos.Y = height - glyphSize.cy - (height - glyphSize.cy - spacing - textSize.cy) / 2;
      text.Y = glyphPos.Y - spacing - textSize.cy;
      break;
    default:
      break;
  }
  textRect = Bounds(text.X, text.Y, textWidth, textSize.cy);
  glyphPos.X += clientRect.Left;
  glyphPos.Y += clientRect.Top;
  textRect.Offset(clientRect.Left, clientRect.Top);
}

}  // namespace tervane
