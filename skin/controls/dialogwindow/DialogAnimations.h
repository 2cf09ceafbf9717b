#pragma once
// The show and hide animations of a skinned dialog (Windows), as those of a skinned form: the
// dialog's picture (its handler's cache with the client area and its children printed over it) in a
// layered overlay laid exactly over the dialog, stepped every 12 ms, the dialog uncovered at the
// end; the hide hands a cover and the picture to the fade-out and returns. The dialog handler runs
// them when the manager's DialogShow and DialogHide are on (with a time of 12 ms or more).
//
// Blend on moving: while the user drags the dialog by its caption, a threaded timer lowers its alpha
// every 12 ms by (255 - BlendValue) / 30 down to the manager's BlendValue, and it is opaque again
// once the system's move loop returns. Without extended borders the dialog window itself is
// layered and dragged; with them the border window shows the dialog's picture (the cache with the
// client area copied in) and is dragged, the dialog stays behind it fully transparent and goes to
// the border window's new place at the end.

#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/timers/ThreadedTimer.h"

namespace tervane {

class TacDialogWnd;

// `PaintDialogToBitmap`: the dialog's client area into `bitmap` (its handler's cache) at the client
// offset: from the window's DC with fromScreen, else its children printed; that area made opaque.
void PaintDialogToBitmap(TacDialogWnd& dialog, TBitmap& bitmap, bool fromScreen);

// `AnimateShowDialog`: fades (for `atAero` also zooms) the dialog in over `time` milliseconds to
// the constant alpha `alpha`.
void AnimateShowDialog(TacDialogWnd* dialog, Integer time, Byte alpha, TacAnimType kind);

// `AnimateHideDialog`: fades the dialog's picture out with the manager's DialogHide time and mode,
// from the cover the handler laid over it when its box was answered, or a new one; with extended
// borders the border window is handed to the fade (the hiding dialog then lets its border object go).
void AnimateHideDialog(TacDialogWnd* dialog);

// The timer of blend on moving: each tick gives the window (or with `borderOwner`, the picture on
// that dialog's border window) the current alpha, then lowers it.
class TacDialogMoveTimer final : public TacThreadedTimer {
  TERVANE_CLASS(TacDialogMoveTimer, TacThreadedTimer)

 public:
  // Disabled until the drag starts; alpha 255, falling to `blendValue`.
  TacDialogMoveTimer(HWND window, Byte blendValue, TacDialogWnd* borderOwner = nullptr);

  Byte CurrentAlpha() const { return current_; }
  void SetCurrentAlpha(Byte value) { current_ = value; }
  Byte Step() const { return step_; }
  bool OnBorderWindow() const { return borderOwner_ != nullptr; }

 protected:
  void TimerStep() override;

 private:
  HWND window_;
  TacDialogWnd* borderOwner_;  // owns the timer
  Byte current_ = 255;
  Byte target_;
  Byte step_;
};

struct TacComponentRelease {
  void operator()(TComponent* component) const { FreeComponent(component); }
};
using TacDialogMoveTimerPtr = std::unique_ptr<TacDialogMoveTimer, TacComponentRelease>;

// `StartBlendMoving`: the whole drag with the blend; nothing while one runs or with the option off.
void StartDialogBlendMoving(TacDialogWnd& dialog);
// `EndBlendMoving`: the dialog opaque and no longer layered where the drag left it, the flag
// cleared, the timer freed.
void EndDialogBlendMoving(TacDialogWnd& dialog);

}  // namespace tervane
