#pragma once
// The soft shadow under a rectangle (scroll-bar sliders): a rounded shape, dark in the middle and
// fading over `blur` rings to nothing at its edge, drawn with GDI into a grey mask that pulls the
// bitmap towards the shadow colour.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// Darkens rect of a 32-bit bitmap towards colour in the shape of a rounded rectangle. transparency
// (0 .. 100) is what of the bitmap stays in the middle: 0 takes the colour almost fully, 100 leaves
// the area unchanged. Ring t (0 .. blur) is the rounded rectangle inset by t with corner ellipses
// cornerSize wide, grey 255 for t = 0 and base + Round((blur − t + 1) × step) inside it, base being
// transparency × 255 div 100 and step (255 − base) / (blur + 1); the middle, inset by blur with
// corner ellipses blur wide, is grey base. blur and cornerSize are limited to half the smaller
// side. Pixels outside the shape (and wherever the mask is 255) are left as they are.
void PaintSoftShadow(TDib& bitmap, const TRect& rect, Integer transparency, Integer cornerSize, Integer blur,
                     TColor colour);

}  // namespace tervane
