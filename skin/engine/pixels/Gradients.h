#pragma once
// Multi-stop gradients of skin sections: the parsed form of a gradient text (GRADIENTDATA,
// HOTGRADIENTDATA), its parser, and the painters into 32-bit bitmaps. Painted pixels are opaque.

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

enum : Integer {
  GradientVertical = 0,    // colours change from top to bottom
  GradientHorizontal = 1,  // from left to right
  GradientTriangles = 2,   // four triangles meeting in the centre (plain painter only)
};

// One stop: a colour run over a share of the rectangle's length.
struct GradientStop {
  TColor FromColour = 0;  // 0x00BBGGRR
  TColor ToColour = 0;
  Integer Percent = 0;  // 0..100
  Integer Mode = 0;     // read from the first stop only
  Integer Reserved = 0;
};
using TsGradArray = std::vector<GradientStop>;

// Words separated by ";" (empty words do not count), five per stop, a rest ignored: from colour,
// to colour, percent, mode, and a fifth word that is not read. Colours below 0 become 0 and the
// percent is limited to 0..100. A read word that is not an integer raises EConvertError; an empty
// text gives no stop.
void ParseGradientData(const AnsiString& text, TsGradArray& stops);

// Paints the gradient over the rectangle, clipped to the bitmap. Vertical and horizontal stops
// follow one another, each over its percentage of the length; the last one always reaches the
// rectangle's far edge, and each stop's last row or column is exactly its to colour (the next
// stop then paints over it). A vertical rectangle one row high paints nothing. Mode 2 draws four
// triangles with the system's triangle gradient fill (corner colours from stops 0, 2, 3 and 4,
// the centre from stop 1, a missing stop repeating the colour before) and nothing without one.
// A horizontal gradient also paints 24-bit bitmaps; other formats than 32 bits are left alone.
void PaintGradient(TDib& bitmap, const TRect& rect, const TsGradArray& stops);

// A vertical or horizontal gradient mixed with a texture tiled from the bitmap's origin: every
// channel becomes (weight × (T − G) + G × 256) >> 8, G being the gradient and T the texture pixel,
// alpha 255. textureRect picks the tile (empty: the whole texture), whose last column and row
// are left out where it reaches the texture's edge; a tile outside the texture paints nothing, and
// a tile of size 0 paints the gradient alone. weight is 0..255.
void PaintGradientWithTexture(TDib& bitmap, const TRect& rect, const TsGradArray& stops, Integer textureWeight,
                              const TRect& textureRect, const TDib& texture);

}  // namespace tervane
