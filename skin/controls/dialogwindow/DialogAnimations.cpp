#include "skin/controls/dialogwindow/DialogAnimations.h"

#include <algorithm>
#include <memory>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/MessageWait.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/dialogs/DialogProvider.h"

namespace tervane {

namespace dialog_animations {

// A copy of the handler's cache (painted now), or null without one.
std::unique_ptr<TBitmap> CacheCopy(TacDialogWnd& dialog) {
  dialog.PaintAll();
  TBitmap* cache = dialog.SkinData() ? dialog.SkinData()->CacheBitmap.get() : nullptr;
  if (!cache || cache->Empty()) return nullptr;
  auto image = std::make_unique<TBitmap>(cache->Width(), cache->Height(), pf32bit);
  TCanvasLock lock(*image->Canvas());
  TCanvasLock cacheLock(*cache->Canvas());
  ::BitBlt(image->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
  return image;
}

TacBorderForm* BorderOf(TacDialogWnd& dialog) { return dialog.ExtBorder ? &dialog.ExtBorder->Border() : nullptr; }

const TacAnimEffects* DialogEffectsOf(TacDialogWnd& dialog) {
  const auto* core = dynamic_cast<TacSkinManagerCore*>(dialog.SkinData() ? dialog.SkinData()->GetSkinManager() : nullptr);
  return core ? &core->AnimEffects() : nullptr;
}

}  // namespace dialog_animations

using namespace dialog_animations;

void PaintDialogToBitmap(TacDialogWnd& dialog, TBitmap& bitmap, bool fromScreen) {
  const HWND window = dialog.Handle();
  RECT client{};
  ::GetClientRect(window, &client);
  const Integer x = dialog.ClientOffsetX(), y = dialog.ClientOffsetY();
  {
    TCanvasLock lock(*bitmap.Canvas());
    const HDC dc = bitmap.Canvas()->Handle();
    if (fromScreen) {
      // From the client's own DC: with extended borders the client lies elsewhere in the cache than
      // in the window.
      const TClientDC source(window);
      ::BitBlt(dc, x, y, client.right, client.bottom, source.Handle(), 0, 0, SRCCOPY);
    } else if (dialog.OwnerProvider) {
      const TSavedDC saved(dc);
      ::IntersectClipRect(dc, x, y, x + client.right, y + client.bottom);
      MoveWindowOrg(dc, x, y);
      dialog.OwnerProvider->PrintChildWindows(window, dc);
    }
  }
  bitmap.FreeContext();
  // With extended borders the picture keeps the shadow's alpha around an opaque window.
  const TRect opaque = dialog.ExtBorder ? Bounds(x, y, client.right, client.bottom)
                                        : TRect{0, 0, bitmap.Width(), bitmap.Height()};
  SetRectOpacity(bitmap.Dib(), opaque, 255, false);
}

void AnimateShowDialog(TacDialogWnd* dialog, Integer time, Byte alpha, TacAnimType kind) {
  if (!dialog || !dialog->SkinData()) return;
  const HWND window = dialog->Handle();
  TacOwnedForm overlay;
  // With extended borders the border window itself fades in, with the whole picture around the
  // dialog, and stays.
  TacBorderForm* border = BorderOf(*dialog);
  // The waits handle messages: a dialog destroyed, or its border object freed while the window
  // lives (extended borders switched off), leaves nothing of the border for the rest of the show.
  const auto goneMeanwhile = [&] { return !::IsWindow(window) || BorderOf(*dialog) != border; };
  bool kept = false;
  {
    const TacAnimationInProgress animating;
    std::unique_ptr<TBitmap> image = CacheCopy(*dialog);
    if (!image) return;
    PaintDialogToBitmap(*dialog, *image, false);
    HWND overlayWindow = nullptr;
    RECT place{};
    if (border) {
      border->SetUpdateLocked(true);
      border->CreateBorderWindow();
      overlayWindow = border->BorderWindowHandle();
      ::SetWindowRgn(overlayWindow, nullptr, FALSE);
      const TRect around = border->PlaceAroundOwner();
      place = {around.Left, around.Top, around.Right, around.Bottom};
    } else {
      overlay = NewOverlayForm();
      overlayWindow = overlay->Handle();
      ::GetWindowRect(window, &place);
    }
    const Integer steps = AnimationStepCount(time);
    const TPoint origin{place.left, place.top};
    ::SetWindowLongPtrA(overlayWindow, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(overlayWindow, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED);
    PushLayeredFrame(overlayWindow, *image, steps < 1 ? alpha : 0, &origin);
    ::ShowWindow(overlayWindow, SW_SHOWNOACTIVATE);
    ::SetWindowPos(overlayWindow, OverlayInsertAfter(window, overlayWindow), place.left, place.top,
                   place.right - place.left, place.bottom - place.top,
                   SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (steps > 0) {
      TBitmap frameBuffer(image->Width(), image->Height(), pf32bit);
      TacShowFrames frames(image->Width(), image->Height(), steps, alpha, kind, true);
      for (Integer i = 0; i < frames.FrameCount(); ++i) {
        const TacAnimFrame frame = frames.Next();
        if (kind == atAero || i == 0) DrawAnimFrame(frameBuffer, *image, frame);
        PushLayeredFrame(overlayWindow, frameBuffer, frame.Alpha);
        WaitAnimationFrame(kAnimationStepDelay);
        if (goneMeanwhile()) break;
      }
    }
    if (!::IsWindow(window)) return;
    // A dialog whose border object went meanwhile is only drawn again: the border window is not ours.
    kept = !goneMeanwhile();
    if (kept) {
      PushLayeredFrame(overlayWindow, *image, alpha, &origin);
      ::SetWindowRgn(overlayWindow, nullptr, FALSE);
      ::SetWindowPos(window, overlayWindow, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    }
    ::SendMessageA(window, WM_SETREDRAW, 1, 0);
  }
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  if (!kept) return;
  if (DwmCompositionEnabled()) {
    // The composed desktop shows the redrawn dialog a frame later: the overlay stays over it until
    // then.
    WaitAnimationFrame(kAnimationStepDelay);
    if (goneMeanwhile()) return;
  }
  if (border) {
    // Owned by the dialog, the border window stays right below it.
    ::SetWindowPos(border->BorderWindowHandle(), window, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    border->SetUpdateLocked(false);
    border->ApplyRegion();
    border->UpdateBorderWindow(true, 255);
    return;
  }
  ::SetWindowPos(overlay->Handle(), window, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
}

void AnimateHideDialog(TacDialogWnd* dialog) {
  if (!dialog || !dialog->SkinData()) return;
  const TacAnimEffects* effects = DialogEffectsOf(*dialog);
  if (!effects) return;
  const TacAnimationInProgress animating;
  ReleaseAllGlowEffects(false);
  std::unique_ptr<TBitmap> image = CacheCopy(*dialog);
  if (!image) return;
  PaintDialogToBitmap(*dialog, *image, false);
  if (dialog->ExtBorder) {
    // The border window itself, handed over with the whole picture, fades out. The hidden dialog
    // lets its border object go right after.
    TacOwnedForm window = dialog->ExtBorder->Border().DetachBorderWindow();
    if (window)
      StartFadeOut(TacFadeForm(window.release()), std::move(image), effects->DialogHide.Time,
                   effects->DialogHide.Mode, 255);
    return;
  }
  // The client area as it was last shown: the cover laid when the box was answered holds it, a
  // new cover copies it from the screen now.
  TacOwnedForm cover = std::move(dialog->HideCover);
  if (!cover) cover = CreateCoverForm(dialog->Handle());
  StartFadeOut(TacFadeForm(cover.release()), std::move(image), effects->DialogHide.Time, effects->DialogHide.Mode, 255);
}

// ---- blend on moving ----------------------------------------------------------------------------------

namespace dialog_animations {
// SC_MOVE with the caption's hit code: the system's move loop, following the mouse.
constexpr WPARAM kMoveByCaption = 0xF012;
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
// Placed or moved without being drawn, activated or told beforehand.
constexpr UINT kQuietPlace = SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// How long the dialog's repaint is given to reach the screen before its border window goes back
// behind it.
constexpr Integer kRepaintSettle = 40;

TBitmap* DialogPicture(TacDialogWnd& dialog) {
  TBitmap* cache = dialog.SkinData() ? dialog.SkinData()->CacheBitmap.get() : nullptr;
  return cache && !cache->Empty() ? cache : nullptr;
}

// The dialog's picture (its cache with the client area copied in) goes on the border window, the
// dialog right below it becomes fully transparent, and the system's move loop drags the border
// window.
void DragOnBorderWindow(TacDialogWnd& dialog, TacDialogMoveTimer& timer) {
  const HWND window = dialog.Handle();
  TacBorderForm& border = dialog.ExtBorder->Border();
  border.UpdateBorderWindow(true, 255);
  const HWND borderWindow = border.BorderWindowHandle();
  if (!borderWindow) return;
  border.SetUpdateLocked(true);
  ::SetWindowPos(window, borderWindow, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | kQuietPlace);
  RECT place{};
  ::GetWindowRect(window, &place);
  TBitmap transparent(place.right - place.left, place.bottom - place.top, pf32bit);
  ::SetWindowLongPtrA(window, GWL_EXSTYLE, ::GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  PushLayeredFrame(window, transparent, 0);
  timer.SetEnabled(true);
  ::SendMessageA(borderWindow, WM_SYSCOMMAND, kMoveByCaption, 0);
}

// The dialog goes where the border window was let go and shows itself again; the border window
// goes back behind it.
void EndOnBorderWindow(TacDialogWnd& dialog) {
  const HWND window = dialog.Handle();
  dialog.AnimationTimer->SetEnabled(false);
  TacBorderForm* border = dialog.ExtBorder ? &dialog.ExtBorder->Border() : nullptr;
  const HWND borderWindow = border ? border->BorderWindowHandle() : nullptr;
  if (borderWindow) {
    if (TBitmap* picture = DialogPicture(dialog)) PushLayeredFrame(borderWindow, *picture, 255);
    const TPoint place = border->OwnerPlace();
    ::SetWindowPos(window, nullptr, place.X, place.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | kQuietPlace);
  }
  dialog.DialogFlags &= ~kDialogBlendMoving;
  RemoveLayeredStyle(window);
  ::SetFocus(window);
  // The cache holds the client's picture: painted anew from the skin.
  if (dialog.SkinData()) dialog.SkinData()->BackgroundChanged = true;
  ::RedrawWindow(window, nullptr, nullptr, kRedrawAll | RDW_FRAME);
  WaitProcessingMessages(kRepaintSettle);
  if (!::IsWindow(window) || !dialog.ExtBorder) return;
  border = &dialog.ExtBorder->Border();
  border->SetUpdateLocked(false);
  if (const HWND behind = border->BorderWindowHandle())
    ::SetWindowPos(behind, window, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | kQuietPlace);
}

}  // namespace dialog_animations

TacDialogMoveTimer::TacDialogMoveTimer(HWND window, Byte blendValue, TacDialogWnd* borderOwner)
    : TacThreadedTimer(nullptr, true),
      window_(window),
      borderOwner_(borderOwner),
      target_(blendValue),
      step_(static_cast<Byte>(std::max(1, (255 - blendValue) / 30))) {
  SetInterval(kAnimationStepDelay);
}

void TacDialogMoveTimer::TimerStep() {
  if (!Enabled() || !::IsWindow(window_)) return;
  if (borderOwner_) {
    const HWND border = borderOwner_->BorderWindow();
    TBitmap* picture = DialogPicture(*borderOwner_);
    if (border && picture) PushLayeredFrame(border, *picture, current_);
  } else {
    SetLayeredAlpha(window_, current_);
  }
  current_ = static_cast<Byte>(std::max<Integer>(target_, current_ - step_));
}

void StartDialogBlendMoving(TacDialogWnd& dialog) {
  const TacAnimEffects* effects = DialogEffectsOf(dialog);
  if ((dialog.DialogFlags & kDialogBlendMoving) != 0 || !effects || !effects->BlendOnMoving.Active) return;
  // The cache as the dialog looks now: it stays so while the drag runs.
  dialog.PaintAll();
  dialog.DialogFlags |= kDialogBlendMoving;
  const HWND window = dialog.Handle();
  TacDialogWnd* borderOwner = dialog.ExtBorder ? &dialog : nullptr;
  dialog.AnimationTimer =
      TacDialogMoveTimerPtr(new TacDialogMoveTimer(window, effects->BlendOnMoving.BlendValue, borderOwner));
  if (borderOwner) {
    DragOnBorderWindow(dialog, *dialog.AnimationTimer);
  } else {
    {
      // Made layered under a frozen picture of itself, so that the change does not flicker.
      TacOwnedForm cover = CreateCoverForm(window);
      SetLayeredAlpha(window, 255);
      ::RedrawWindow(window, nullptr, nullptr, kRedrawAll);
    }
    dialog.AnimationTimer->SetEnabled(true);
    ::SendMessageA(window, WM_SYSCOMMAND, kMoveByCaption, 0);
  }
  EndDialogBlendMoving(dialog);
}

void EndDialogBlendMoving(TacDialogWnd& dialog) {
  const HWND window = dialog.Handle();
  if (dialog.AnimationTimer && dialog.AnimationTimer->OnBorderWindow()) {
    EndOnBorderWindow(dialog);
    if (!::IsWindow(window)) return;
  } else if (::IsWindow(window)) {
    TacOwnedForm cover = CreateCoverForm(window);
    RemoveLayeredStyle(window);
    ::UpdateWindow(window);
    if (dialog.AnimationTimer) dialog.AnimationTimer->SetEnabled(false);
    ::SetFocus(window);
    ::RedrawWindow(window, nullptr, nullptr, kRedrawAll);
  }
  dialog.DialogFlags &= ~kDialogBlendMoving;
  if (dialog.AnimationTimer) dialog.AnimationTimer->SetCurrentAlpha(255);
  dialog.AnimationTimer.reset();
  if (dialog.ExtBorder && ::IsWindowVisible(window)) dialog.ExtBorder->UpdateBorderWindow(true, 255);
}

}  // namespace tervane
