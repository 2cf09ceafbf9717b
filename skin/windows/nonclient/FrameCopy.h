#pragma once
// Copies from a skinned form's whole-window cache to a device context: the frame strips its own
// non-client area shows (WM_NCPAINT), and single rectangles (a title button repainted on its own,
// the client background).

#include "platform/core/Win32.h"
#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "skin/windows/painting/NonClientPainter.h"

namespace tervane {

// `CopyFrameToDC`: the four strips, each from its place in the cache. Nothing for an empty cache.
void CopyFrameToDC(HDC dc, const TDib& cache, const TacFrameStrips& strips);

// A sizing frame the form's own style does not draw: four strips `thickness` wide around a window
// of `size`, the top and bottom ones across the width, each from the same place in the cache.
TacFrameStrips ThickFrameStrips(TSize size, Integer thickness);

// Copies sourceRect of the cache to `to` on the DC.
void CopyCacheRect(HDC dc, const TDib& cache, const TRect& sourceRect, TPoint to);

// The client background: the client part of the cache, at (`LeftFrameWidth`, `TopFrameHeight`)
// there, to the client DC's origin.
void CopyClientToDC(HDC dc, const TDib& cache, const TacFrameMetrics& metrics, Integer menuLineCount);

}  // namespace tervane
