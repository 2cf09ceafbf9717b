#pragma once
// Where a skinned speed button puts its glyph and caption (portable arithmetic, tested natively).
// The glyph goes at Margin from the side its Layout names, or, with Margin -1, glyph, Spacing and
// caption are centred together (the Spacing counted only when there is a caption). The caption
// follows the glyph at Spacing; without a glyph it is centred, or at Margin. A pressed button
// moves its glyph one pixel right and down, and its caption on the axes it is centred on.

#include "platform/core/Geometry.h"

namespace tervane {

// Layout values: glyph left, right, top, bottom.
enum TacGlyphSide : Integer { gsLeft, gsRight, gsTop, gsBottom };

struct TacSpeedButtonPlace {
  TSize Button;        // Width x Height
  TSize Glyph;         // one glyph image (0 x 0 for none)
  TSize Text;          // the measured caption (0 x 0 for none)
  bool HasCaption = false;
  Integer Layout = gsLeft;
  Integer Margin = -1;
  Integer Spacing = 4;
  bool Pressed = false;
};

// One glyph image of a strip of `count` images side by side; no images, or a strip that says it
// holds none, gives 0 x 0.
TSize SpeedButtonGlyphSize(Integer stripWidth, Integer stripHeight, Integer count);

TRect SpeedButtonGlyphRect(const TacSpeedButtonPlace& place);
TRect SpeedButtonCaptionRect(const TacSpeedButtonPlace& place);

}  // namespace tervane
