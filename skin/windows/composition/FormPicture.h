#pragma once
// The picture of a whole form (frame and every child control) in a 32-bit bitmap, for the
// animations, the border window and skin changes.

#include "platform/core/Types.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

// What the picture needs of the form's skinner: with extended borders the client area lies at the
// frame offsets inside a bitmap that also holds the shadow.
struct TacFormPictureFrame {
  bool HasBorderForm = false;
  Integer LeftFrameWidth = 0;
  Integer TopFrameHeight = 0;
  Integer ClientWidth = 0;
  Integer ClientHeight = 0;
};

// `PaintFormToBitmap`: paints `control` and its visible windowed children into the bitmap's DC at
// (x, y). A skinned window (it answers scQueryHandled) prints itself (WM_PRINT between two
// scSetPrintTarget), a graphic control gets WM_PRINT through its WindowProc, any other window is
// painted by the platform. `frame` is the form skinner's (null for none); without it or without
// extended borders the drawing is clipped to the control's size, with them the client rectangle
// becomes opaque. A hidden control drawn without a skinner shows what its parent answers to the
// background question instead. (MDI children, which the platform does not make, are not drawn.)
void PaintFormToBitmap(TBitmap& bitmap, TControl* control, Integer x, Integer y, const TacFormPictureFrame* frame);

// `PaintControlPicture`: paints `control` with its visible windowed children, at any depth, into
// `dc` whose origin is the control's top-left corner, clipped to the control, as the form's picture
// does: for a print of a form's children.
void PaintControlPicture(HDC dc, TControl* control);

}  // namespace tervane
