#include "skin/windows/composition/FormPicture.h"

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/utilities/ComponentWatch.h"

namespace tervane {

namespace {

// Prints `control` into `dc` between the print-target commands. The print runs the control's paint,
// the program's code, which may free the control: `printed` tells whether it still lives.
void PrintWithTarget(TControl* control, HDC dc, bool windowed, const TacComponentWatch& printed) {
  const NativeInt target = reinterpret_cast<NativeInt>(dc);
  if (windowed) {
    // By its handle: a window destroyed meanwhile takes nothing.
    const HWND window = static_cast<TWinControl*>(control)->Handle();
    SendSkinCommand(window, scSetPrintTarget, target);
    SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    SendSkinCommand(window, scSetPrintTarget, 0);
  } else {
    PerformSkinCommand(control, scSetPrintTarget, target);
    control->Perform(WM_PRINT, reinterpret_cast<NativeUInt>(dc), 0);
    if (printed.Alive()) PerformSkinCommand(control, scSetPrintTarget, 0);
  }
}

void PaintHiddenControl(TBitmap& bitmap, TControl* control, Integer x, Integer y) {
  TsBackgroundQuery query;
  QueryControlBackground(query, control->Parent(), false);
  const HDC dc = bitmap.Canvas()->Handle();
  if (query.Kind == bqBitmap && query.Bmp) {
    TBitmap source;
    source.AssignDib(*query.Bmp);
    BitBlt(dc, x, y, control->Width(), control->Height(), source.Canvas()->Handle(), query.X + control->Left(),
           query.Y + control->Top(), SRCCOPY);
  } else {
    TOwnedBrush brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(query.Color))));
    RECT rect{x, y, x + control->Width(), y + control->Height()};
    FillRect(dc, &rect, brush.Get());
  }
}

void PaintControl(HDC dc, TControl* control, const TacFormPictureFrame* frame, bool top) {
  // Every print below runs the program's paint code, which may free this control (and what it holds).
  const TacComponentWatch printed(control);
  if (!frame || !frame->HasBorderForm || !top) IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
  auto* windowed = dynamic_cast<TWinControl*>(control);
  if (!windowed) {
    PrintWithTarget(control, dc, false, printed);
    return;
  }
  // Children lie in the client area: where the window has it, or for the form at the top where
  // its skinner's cache has it (inside the extended frame and shadow).
  const TRect client = ClientRectInWindow(windowed->Handle());
  TPoint origin = client.TopLeft();
  if (top && frame) origin = {frame->LeftFrameWidth, frame->TopFrameHeight};
  // An MDI parent's children are no controls of it: they are rendered first, each at its place.
  if (auto* form = dynamic_cast<TForm*>(windowed); form != nullptr && form->FormStyle() == fsMDIForm) {
    for (Integer i = 0; i < form->MDIChildCount(); ++i) {
      TForm* child = form->MDIChildren(i);
      TSavedDC saved(dc);
      MoveWindowOrg(dc, origin.X + child->Left(), origin.Y + child->Top());
      PaintControl(dc, child, nullptr, false);
      if (!printed.Alive()) return;
    }
  }
  if (SendSkinQuery(windowed->Handle(), scQueryHandled)) {
    PrintWithTarget(control, dc, true, printed);
  } else {
    windowed->PaintTo(dc, origin.X - client.Left, origin.Y - client.Top);
  }
  if (!printed.Alive()) return;
  // The list is read anew for each child: a child's print may free its later siblings.
  for (Integer i = 0; i < windowed->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(windowed->Controls(i));
    if (!child || !child->Visible()) continue;
    TSavedDC saved(dc);
    // A form without a parent is a window of its own, not placed in this one: it keeps the origin.
    if (dynamic_cast<TForm*>(child) == nullptr || child->Parent() != nullptr)
      MoveWindowOrg(dc, origin.X + child->Left(), origin.Y + child->Top());
    PaintControl(dc, child, nullptr, false);
    if (!printed.Alive()) return;
  }
}

}  // namespace

void PaintControlPicture(HDC dc, TControl* control) {
  if (control && dc) PaintControl(dc, control, nullptr, false);
}

void PaintFormToBitmap(TBitmap& bitmap, TControl* control, Integer x, Integer y, const TacFormPictureFrame* frame) {
  if (!control) return;
  TCanvasLock lock(*bitmap.Canvas());
  if (!frame && control->Parent() && !control->Visible()) {
    PaintHiddenControl(bitmap, control, x, y);
    return;
  }
  const HDC dc = bitmap.Canvas()->Handle();
  {
    TSavedDC saved(dc);
    MoveWindowOrg(dc, x, y);
    PaintControl(dc, control, frame, true);
  }
  GdiFlush();
  if (frame && frame->HasBorderForm) {
    TRect client{frame->LeftFrameWidth, frame->TopFrameHeight, frame->LeftFrameWidth + frame->ClientWidth,
                 frame->TopFrameHeight + frame->ClientHeight};
    client.Bottom = std::min(client.Bottom, bitmap.Height() - 1);
    SetRectOpacity(bitmap.Dib(), client, 255, false);
  }
}

}  // namespace tervane
