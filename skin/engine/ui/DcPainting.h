#pragma once
// Painting on device contexts (Windows): solid fills and frames, strip copies between contexts,
// clipping out graphic child controls, 3-D frame lines and dotted grips. Every call leaves the
// context's state and selected objects as it found them.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/ui/graphics/Graphics.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

// Fills the rectangle with a solid brush of ColorToRGB(colour).
void FillRectSolid(HDC dc, const TRect& rect, TColor colour);

// The four bands of FillFrame32 with one solid brush: top (top high), left (left wide, below the
// top band), bottom (bottom high, right of the left band), right (right wide, between them).
void FillFrameSolid(HDC dc, const TRect& rect, Integer left, TColor colour, Integer bottom, Integer right,
                    Integer top);

// Copies the frame of width w of the rectangle (x, y, W × H) from sourceDC, each strip from the
// same offset in the source as in the target, the source rectangle starting at (sourceX, sourceY):
// the left strip (full height), the top strip (right of it), the right strip (below the top one)
// and the bottom strip (between the left and right ones). Nothing outside the frame is copied.
void CopyDCRect(HDC dc, Integer x, Integer y, Integer w, Integer sourceY, Integer sourceX, HDC sourceDC,
                     Integer H, Integer W);

// Takes the rectangle of every visible graphic (windowless) child control of the container, moved
// by the offsets, out of the context's clipping region.
void ExcludeGraphicControlRects(HDC dc, const TWinControl& container, Integer offsetY, Integer offsetX);

// Draws `count` nested one-pixel frames inside the rectangle: the left and top lines in colour1,
// the right and bottom lines (with the top-right and bottom-left corners) in colour2. The rectangle
// ends shrunk by one pixel a frame and count at 0.
void DrawRectFrameLines(HDC dc, TRect& rect, TColor colour1, Integer& count, TColor colour2);

// Dots along the rectangle's edges, at every third column from its left (width div 3 + 1 of them)
// on the top and bottom rows and every third row from its top (height div 3 + 1) on the left and
// right columns: a colour2 dot, with a colour1 dot one pixel to its left (top and bottom) or
// above it (left and right).
void DrawDottedGrip(TCanvas& canvas, const TRect& rect, TColor colour1, TColor colour2);

}  // namespace tervane
