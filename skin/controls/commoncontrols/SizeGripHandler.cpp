/*
 * Draws a dialog's size grip from the skin and makes its window act as the dialog's bottom-right
 * corner. A paint composes the parent's background and the grip image in a bitmap and copies it to
 * the client area in one step, so no half-drawn state shows. Messages not answered here go to the
 * base handler first, and the hit test is overridden afterwards.
 */
#include "skin/controls/commoncontrols/SizeGripHandler.h"

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/commoncontrols/ControlLayout.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {

void TacSizerWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      PaintGrip();
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return;
    default:
      break;
  }
  TacMainWnd::WndProc(message);
  if (message.Msg == WM_NCHITTEST) {
    if (::IsWindowEnabled(Handle()))
      if (TsSkinManager* manager = DefaultManager()) manager->SetActiveControl(nullptr);
    message.Result = HTBOTTOMRIGHT;
  }
}

void TacSizerWnd::PaintGrip() {
  ReadGeometry();
  // EndPaint, and the client DC given back, however the painting ends.
  const TPaintDC paint(Handle());
  // BeginPaint's DC is clipped to the update region; this one covers the whole client area, so
  // every paint refreshes the complete grip.
  const TClientDC client(Handle());
  HDC dc = client.Handle();
  const Integer width = WindowSize.cx, height = WindowSize.cy;
  TacSkinTables* manager = SkinData()->GetSkinManager();
  const Integer grip = manager ? manager->CommonIndexes().GripImage : -1;
  if (dc && width > 0 && height > 0 && ImageIndexValid(manager, grip)) {
    TBitmap picture(width, height, pf32bit);
    HDC pictureDC = picture.Canvas()->Handle();
    // The parent paints what lies behind the grip into the picture; one that does not answer
    // leaves it as made.
    TsBackgroundQuery query;
    query.R = TRect{0, 0, width, height};
    query.X = ParentOffset.X;
    query.Y = ParentOffset.Y;
    query.PaintThrough = 1;
    query.DC = pictureDC;
    if (ParentHwnd) SendSkinCommand(ParentHwnd, scQueryBackground, reinterpret_cast<NativeInt>(&query));
    ::GdiFlush();
    const TsMaskData& mask = manager->ImageTable()[static_cast<std::size_t>(grip)];
    const TSize frame = ImageFrameSize(mask);
    // The image sits flush with the bottom-right corner: a window 20 wide and a frame 13 wide give
    // x = 7. A frame larger than the window starts at 0, not at a negative place.
    DrawMaskImage(picture.Dib(),
                  TPoint{std::max<Integer>(width - frame.cx, 0), std::max<Integer>(height - frame.cy, 0)}, 0,
                  MakeBackgroundInfo(&picture.Dib(), 0, 0), mask, mbNormal);
    ::BitBlt(dc, 0, 0, width, height, pictureDC, 0, 0, SRCCOPY);
  }
}

}  // namespace tervane
