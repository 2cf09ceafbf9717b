#include "skin/engine/ui/DcPainting.h"

#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

namespace {

// A solid brush of the colour. Callers declare it before the saved DC state that selects it, so the
// state lets it go before it is deleted.
TOwnedBrush SolidBrush(TColor colour) {
  return TOwnedBrush(CheckedGdiHandle(::CreateSolidBrush(ColorToRGB(colour)), "a brush"));
}

void FillBand(HDC dc, HBRUSH brush, const TRect& band) {
  if (band.IsEmpty()) return;
  const RECT r = ToRECT(band);
  ::FillRect(dc, &r, brush);
}

}  // namespace

void FillRectSolid(HDC dc, const TRect& rect, TColor colour) {
  const TOwnedBrush brush = SolidBrush(colour);
  TSavedDC state(dc);
  ::SelectObject(dc, brush.Get());
  FillBand(dc, brush.Get(), rect);
}

void FillFrameSolid(HDC dc, const TRect& rect, Integer left, TColor colour, Integer bottom, Integer right,
                    Integer top) {
  const TOwnedBrush brush = SolidBrush(colour);
  TSavedDC state(dc);
  ::SelectObject(dc, brush.Get());
  const HBRUSH b = brush.Get();
  FillBand(dc, b, Rect(rect.Left, rect.Top, rect.Right, rect.Top + top));
  FillBand(dc, b, Rect(rect.Left, rect.Top + top, rect.Left + left, rect.Bottom));
  FillBand(dc, b, Rect(rect.Left + left, rect.Bottom - bottom, rect.Right, rect.Bottom));
  FillBand(dc, b, Rect(rect.Right - right, rect.Top + top, rect.Right, rect.Bottom - bottom));
}

void CopyDCRect(HDC dc, Integer x, Integer y, Integer w, Integer sourceY, Integer sourceX, HDC sourceDC,
                     Integer H, Integer W) {
  auto strip = [&](Integer left, Integer top, Integer width, Integer height) {
    if (width <= 0 || height <= 0) return;
    ::BitBlt(dc, left, top, width, height, sourceDC, sourceX + left - x, sourceY + top - y, SRCCOPY);
  };
  // Each strip stays inside the rectangle: sized W x w and W x H from their starts, the top,
  // right and bottom strips would copy over whatever the target holds beside the rectangle.
  strip(x, y, w, H);
  strip(x + w, y, W - w, w);
  strip(x + W - w, y + w, w, H - w);
  strip(x + w, y + H - w, W - 2 * w, w);
}

void ExcludeGraphicControlRects(HDC dc, const TWinControl& container, Integer offsetY, Integer offsetX) {
  for (Integer i = 0; i < container.ControlCount(); ++i) {
    const TControl* control = container.Controls(i);
    if (!control->Visible() || !dynamic_cast<const TGraphicControl*>(control)) continue;
    TRect bounds = control->BoundsRect();
    bounds.Offset(offsetX, offsetY);
    ::ExcludeClipRect(dc, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
  }
}

void DrawRectFrameLines(HDC dc, TRect& rect, TColor colour1, Integer& count, TColor colour2) {
  // Both colours are resolved: a system colour given as the second would otherwise reach the pen
  // as a meaningless value (an RGB colour is unchanged by it).
  const TOwnedPen light(CheckedGdiHandle(::CreatePen(PS_SOLID, 1, ColorToRGB(colour1)), "a pen"));
  const TOwnedPen dark(CheckedGdiHandle(::CreatePen(PS_SOLID, 1, ColorToRGB(colour2)), "a pen"));
  TSavedDC state(dc);
  ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  for (; count > 0; --count) {
    ::SelectObject(dc, light.Get());
    ::MoveToEx(dc, rect.Left, rect.Bottom - 1, nullptr);
    ::LineTo(dc, rect.Left, rect.Top);
    ::LineTo(dc, rect.Right - 1, rect.Top);
    ::SelectObject(dc, dark.Get());
    ::LineTo(dc, rect.Right - 1, rect.Bottom - 1);
    ::LineTo(dc, rect.Left - 1, rect.Bottom - 1);
    rect.Inflate(-1, -1);
  }
}

void DrawDottedGrip(TCanvas& canvas, const TRect& rect, TColor colour1, TColor colour2) {
  const Integer width = rect.Width();
  const Integer height = rect.Height();
  const Integer bottom = rect.Bottom - 1;
  const Integer right = rect.Right - 1;
  for (Integer i = 0; i <= width / 3; ++i) {
    const Integer x = rect.Left + 3 * i;
    for (Integer row : {rect.Top, bottom}) {
      canvas.SetPixel(x, row, colour2);
      canvas.SetPixel(x - 1, row, colour1);
    }
  }
  for (Integer i = 0; i <= height / 3; ++i) {
    const Integer y = rect.Top + 3 * i;
    for (Integer column : {rect.Left, right}) {
      canvas.SetPixel(column, y, colour2);
      canvas.SetPixel(column, y - 1, colour1);
    }
  }
}

}  // namespace tervane
