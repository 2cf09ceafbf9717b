#pragma once
// The show and hide animations of a skinned dialog (Windows), as those of a skinned form: the
// dialog's picture (its handler's cache with the client area and its children printed over it) in a
// layered overlay laid exactly over the dialog, stepped every 12 ms, the dialog uncovered at the
// end; the hide hands a cover and the picture to the fade-out and returns. The dialog handler runs
// them when the manager's DialogShow and DialogHide are on (with a time of 12 ms or more).

#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/library/SkinConstants.h"

namespace tervane {

class TacDialogWnd;

// `PaintDialogToBitmap`: the dialog's client area into `bitmap` (its handler's cache) at the client
// offset: from the window's DC with fromScreen, else its children printed; that area made opaque.
void PaintDialogToBitmap(TacDialogWnd& dialog, TBitmap& bitmap, bool fromScreen);

// `AnimateShowDialog`: fades (for `atAero` also zooms) the dialog in over `time` milliseconds to
// the constant alpha `alpha`.
void AnimateShowDialog(TacDialogWnd* dialog, Integer time, Byte alpha, TacAnimType kind);

// `AnimateHideDialog`: fades the dialog's picture out with the manager's DialogHide time and mode,
// from the cover the handler laid over it when its box was answered, or a new one.
void AnimateHideDialog(TacDialogWnd* dialog);

}  // namespace tervane
