#include "skin/windows/menus/MenuBitmaps.h"

#include <algorithm>
#include <cassert>

#include "skin/engine/pixels/BackgroundInfo.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/sections/SectionBackground.h"

namespace tervane {

void PaintSectionOver(TDib& bitmap, Integer sectionIndex, const AnsiString& sectionName, const TRect& rect,
                      TacSkinTables* manager) {
  // The painter reads what lies behind from a copy: it writes where it reads.
  TDib behind(bitmap);
  const TsBackgroundInfo background{&behind, rect.Left, rect.Top, KeyColour, true};
  PaintSectionBackground(sectionIndex, sectionName, background, KeyColour, -1, -1, manager, bitmap, {0, 0}, rect, 0);
}

void MirrorLeftToRight(TDib& bitmap) {
  // Rows are reversed as 32-bit pixels; every menu image is made 32-bit.
  assert(bitmap.PixelFormat() == pf32bit);
  ::GdiFlush();  // text the canvas wrote is in the pixels
  const Integer width = bitmap.Width();
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<LongWord*>(bitmap.ScanLine(y));
    std::reverse(row, row + width);
  }
}

void CopyToDC(HDC dc, const TRect& target, TBitmap& source, TPoint from) {
  if (target.IsEmpty()) return;
  ::BitBlt(dc, target.Left, target.Top, target.Width(), target.Height(), source.Canvas()->Handle(), from.X, from.Y,
           SRCCOPY);
}

void CopyFrameToDC(HDC dc, TBitmap& image, Integer width) {
  const Integer w = image.Width(), h = image.Height();
  for (const TRect& strip : {TRect{0, 0, w, width}, TRect{0, h - width, w, h}, TRect{0, width, width, h - width},
                             TRect{w - width, width, w, h - width}})
    CopyToDC(dc, strip, image, strip.TopLeft());
}

}  // namespace tervane
