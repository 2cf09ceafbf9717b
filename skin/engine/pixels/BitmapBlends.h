#pragma once
// Blends between 32-bit bitmaps. Rectangles and positions are clipped: only pixels whose source
// and target both lie inside their bitmaps are touched, and bitmaps that are not 32-bit (8-bit
// where a primitive says so) are left alone.

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

// Copies sourceRect of the source into the target at (x, y), mixing every copied pixel with the
// target pixel it covers: red, green and blue become Round(s − (s − t) × ratio), alpha stays the
// target's. Source pixels equal to the 32-bit key are skipped. The rectangle's right column and
// bottom row are included; a negative Left or Top shifts the copy right or down by that much.
void BlendWithKeyColour(TDib& target, Integer x, Integer y, TPixel32 key, double ratio, const TRect& sourceRect,
                        const TDib& source);

// Blends sourceRect of the source into the target with its top-left corner at point, through
// TacFastSum32: alpha is the target's weight (0 gives almost the source, 255 keeps almost the
// target). A point left of or above the target blends only the overlap, taking the source from
// the matching offset. Nothing happens when either bitmap is under 2 × 2.
void CopyBitmapAt(TDib& target, TDib& source, Byte alpha, TPoint point, const TRect& sourceRect);

// Both bitmaps of one size (otherwise nothing): every channel t of the target becomes
// c + floor((t − c) × m / 256), c being the colour's channel and m the mask's; dark mask pixels
// pull the target to the colour. Alpha stays.
void BlendColourByMask(TDib& target, const TDib& mask, TColor colour);

// a and b of one size (otherwise nothing): every channel of the target becomes
// b + floor((a − b) × w / 256), w being the weight, or with a weight bitmap its same channel. The
// target's alpha is not written. Pixels outside the target or the weight bitmap are left out.
void BlendThreeBitmaps(TDib& target, const TDib& a, const TDib& b, Byte weight, const TDib* weightBitmap);

// Moves one byte channel (0 blue, 1 green, 2 red, 3 alpha) between a 32-bit bitmap and an 8-bit
// one: with toBitmap8 every 8-bit pixel receives the channel, otherwise every pixel's channel
// receives the 8-bit value. Sizes come from the 32-bit bitmap, limited to the 8-bit one.
void CopyChannel(TDib& bitmap32, TDib& bitmap8, Integer channel, bool toBitmap8);

}  // namespace tervane
