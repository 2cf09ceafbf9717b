/*
 * Blits parts of the form's cache to a device context: the cache bitmap is selected into a
 * temporary memory DC, GdiFlush completes pending GDI drawing, then BitBlt copies the pixels.
 * CopyFrameToDC does this for four strips under one selection, while CopyClientToDC goes through
 * CopyCacheRect for a single rectangle.
 */
#include "skin/windows/nonclient/FrameCopy.h"

#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

namespace {

void CopyStrip(HDC dc, HDC cacheDC, const TacFrameStrip& strip) {
  const TRect& target = strip.Target;
  if (target.IsEmpty()) return;
  ::BitBlt(dc, target.Left, target.Top, target.Width(), target.Height(), cacheDC, strip.Source.X, strip.Source.Y,
           SRCCOPY);
}

}  // namespace

void CopyFrameToDC(HDC dc, const TDib& cache, const TacFrameStrips& strips) {
  if (!dc || cache.Empty() || !cache.Handle()) return;
  const TMemoryDC cacheDC(dc);
  // Declared after cacheDC and so destroyed before it; keep this order, so that the selection ends
  // while the DC still exists.
  const TSelectedObject selected(cacheDC.Handle(), static_cast<HGDIOBJ>(cache.Handle()));
  ::GdiFlush();
  for (const TacFrameStrip* strip : {&strips.Top, &strips.Left, &strips.Bottom, &strips.Right})
    CopyStrip(dc, cacheDC.Handle(), *strip);
}

TacFrameStrips ThickFrameStrips(TSize size, Integer thickness) {
  const Integer w = size.cx, h = size.cy, t = thickness;
  auto same = [](const TRect& target) { return TacFrameStrip{target, target.TopLeft()}; };
  // The side strips leave the corners to the top and bottom ones: for 100 by 80 and thickness 4
  // the left one is (0, 4, 4, 76).
  return {same({0, 0, w, t}), same({0, t, t, h - t}), same({0, h - t, w, h}), same({w - t, t, w, h - t})};
}

void CopyCacheRect(HDC dc, const TDib& cache, const TRect& sourceRect, TPoint to) {
  if (!dc || cache.Empty() || !cache.Handle() || sourceRect.IsEmpty()) return;
  const TMemoryDC cacheDC(dc);
  const TSelectedObject selected(cacheDC.Handle(), static_cast<HGDIOBJ>(cache.Handle()));
  ::GdiFlush();
  ::BitBlt(dc, to.X, to.Y, sourceRect.Width(), sourceRect.Height(), cacheDC.Handle(), sourceRect.Left, sourceRect.Top,
           SRCCOPY);
}

void CopyClientToDC(HDC dc, const TDib& cache, const TacFrameMetrics& metrics, Integer menuLineCount) {
  const TSize client = metrics.Facts().Client;
  CopyCacheRect(dc, cache, Bounds(metrics.LeftFrameWidth(), metrics.TopFrameHeight(menuLineCount), client.cx, client.cy),
                {0, 0});
}

}  // namespace tervane
