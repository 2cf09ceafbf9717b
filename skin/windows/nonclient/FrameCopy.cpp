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
  const TSelectedObject selected(cacheDC.Handle(), static_cast<HGDIOBJ>(cache.Handle()));
  ::GdiFlush();
  for (const TacFrameStrip* strip : {&strips.Top, &strips.Left, &strips.Bottom, &strips.Right})
    CopyStrip(dc, cacheDC.Handle(), *strip);
}

void CopyCacheRect(HDC dc, const TDib& cache, const TRect& sourceRect, TPoint to) {
  if (!dc || cache.Empty() || !cache.Handle() || sourceRect.IsEmpty()) return;
  const TMemoryDC cacheDC(dc);
  const TSelectedObject selected(cacheDC.Handle(), static_cast<HGDIOBJ>(cache.Handle()));
  ::GdiFlush();
  ::BitBlt(dc, to.X, to.Y, sourceRect.Width(), sourceRect.Height(), cacheDC.Handle(), sourceRect.Left, sourceRect.Top,
           SRCCOPY);
}

}  // namespace tervane
