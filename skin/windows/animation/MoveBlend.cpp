#include "skin/windows/animation/MoveBlend.h"

#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/EffectOptions.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/engine/ui/MessageWait.h"

namespace tervane {
namespace move_blend {

constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
// SC_MOVE with the caption's hit code: the system's move loop, following the mouse.
constexpr WPARAM kMoveByCaption = 0xF012;
// Placed or moved without being drawn, activated or told beforehand.
constexpr UINT kQuietPlace = SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// How long the form's repaint is given to reach the screen before its border window opens the hole
// over its client area again.
constexpr Integer kRepaintSettle = 20;

// The provider's cache, which holds the picture of the whole form while the drag runs.
TBitmap* CachePicture(TsSkinProvider& provider) {
  TBitmap* cache = provider.SkinData()->CacheBitmap.get();
  return cache && !cache->Empty() ? cache : nullptr;
}

// The whole form's picture goes on the border window, the form window right below it becomes fully
// transparent, and the system's move loop drags the border window.
void DragOnBorderWindow(TsSkinProvider& provider, TacBorderFormSlot& border, TacMoveTimer& timer) {
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();
  // A window given a constant alpha takes no picture of its own: its alpha alone hides it.
  if (form->AlphaBlend()) SetLayeredAlpha(window, 0);
  // With the flag on, the border window shows the whole form, frame and client (a form with
  // AlphaBlend keeps its own alpha there). Its picture runs the program's paint code, which may
  // free the skinner, and the border window with it: then there is nothing to drag.
  {
    const TDeferredDeletion::TCallScope picturing(provider.Lifetime());
    border.UpdateBorderWindow(false, 255);
    if (provider.Lifetime().Pending()) return;
  }
  const HWND borderWindow = border.Window();
  if (!borderWindow) return;
  border.SetUpdateLocked(true);
  ::SetWindowPos(window, borderWindow, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | kQuietPlace);
  if (!form->AlphaBlend()) {
    RECT place{};
    ::GetWindowRect(window, &place);
    TBitmap transparent(place.right - place.left, place.bottom - place.top, pf32bit);
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, ::GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    PushLayeredFrame(window, transparent, 0);
  }
  timer.SetEnabled(true);
  ::SendMessageA(borderWindow, WM_SYSCOMMAND, kMoveByCaption, 0);
}

// The form goes where the border window was let go and shows itself again; the border window gets
// the frame around it back. False when the form or the skinner went while its repaint was waited
// for.
bool EndOnBorderWindow(TsSkinProvider& provider, TacMoveTimer* timer) {
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();
  const Byte alpha = FormAlpha(*form);
  if (timer) timer->SetEnabled(false);
  TacBorderFormSlot* border = provider.ExtBorderForm();
  if (border && border->Window()) {
    if (TBitmap* picture = CachePicture(provider)) PushLayeredFrame(border->Window(), *picture, alpha);
    // By the very offsets the border window is laid around the form with (not by a formula of its
    // own, which for a form whose system caption is taller would move it by the frame width less 4
    // on a mere click): a drag that did not move leaves the form where it was.
    const TPoint place = border->FormPlace();
    ::SetWindowPos(window, nullptr, place.X, place.Y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | kQuietPlace);
  }
  provider.FormFlags &= ~ffBlendOnMoving;
  if (form->AlphaBlend()) {
    if (border) {
      border->SetUpdateLocked(false);
      border->UpdateBorderWindow(true, 255);
    }
    SetLayeredAlpha(window, alpha);
  } else {
    RemoveLayeredStyle(window);
  }
  provider.SkinData()->BackgroundChanged = true;
  ::RedrawWindow(window, nullptr, nullptr, kRedrawAll | RDW_FRAME);
  WaitProcessingMessages(kRepaintSettle);
  // The form, or the skinner alone, may have gone in the paint or while the messages were handled.
  if (provider.Lifetime().Pending() || !::IsWindow(window)) return false;
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | kQuietPlace);
  // Under composition the system draws the menu bar anew only when asked.
  if (DwmCompositionEnabled() && form->Menu()) ::SendMessageA(window, WM_NCPAINT, 0, 0);
  if ((border = provider.ExtBorderForm()) != nullptr) {
    border->SetUpdateLocked(false);
    border->UpdateBorderWindow(true, 255);
  }
  return true;
}

}  // namespace move_blend

using namespace move_blend;

TacMoveTimer::TacMoveTimer(TsSkinProvider& provider, const TacMoveFade& fade)
    : TacThreadedTimer(&provider, true),
      provider_(provider),
      fade_(fade),
      formWnd_(provider.Form()->Handle()),
      onBorderWindow_(provider.ExtBorderForm() != nullptr) {
  SetInterval(kMoveFadeInterval);
}

void TacMoveTimer::TimerStep() {
  if (!Enabled()) return;
  const Byte alpha = fade_.Tick();
  if (!onBorderWindow_) {
    SetLayeredAlpha(formWnd_, alpha);
    return;
  }
  TacBorderFormSlot* border = provider_.ExtBorderForm();
  TBitmap* picture = CachePicture(provider_);
  if (border && border->Window() && picture) PushLayeredFrame(border->Window(), *picture, alpha);
}

void StartBlendOnMoving(TsSkinProvider& provider) {
  const TacBlendOnMoving& blend = AnimEffectsOf(provider).BlendOnMoving;
  if ((provider.FormFlags & ffBlendOnMoving) != 0 || !blend.Active) return;
  provider.FormFlags |= ffBlendOnMoving;
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();

  provider.AnimationTimer.reset();
  const Byte target = provider.AllowBlendOnMoving ? blend.BlendValue : 255;
  auto timer = std::make_unique<TacMoveTimer>(provider, TacMoveFade(FormAlpha(*form), target, blend.Time));
  TacMoveTimer& ticking = *timer;
  provider.AnimationTimer = std::move(timer);
  // The system's move loop handles messages: the program may free the form, and this skinner with
  // it, or the skinner alone, meanwhile (also when the drag starts on the border window, where no
  // call of the skinner is under way). The skinner is deleted no sooner than the blend ends.
  const TacComponentWatch formWatch(form);
  const TDeferredDeletion::TCallScope call(provider.Lifetime());

  if (TacBorderFormSlot* border = provider.ExtBorderForm()) {
    DragOnBorderWindow(provider, *border, ticking);
  } else {
    if (!form->AlphaBlend()) {
      // Made layered under a frozen picture of itself, so that the change does not flicker.
      TacOwnedForm cover = CreateCoverForm(window);
      SetLayeredAlpha(window, 255);
      ::RedrawWindow(window, nullptr, nullptr, kRedrawAll);
    }
    ticking.SetEnabled(true);
    form->Perform(WM_SYSCOMMAND, kMoveByCaption, 0);
  }
  if (!provider.Lifetime().Pending()) {
    EndBlendOnMoving(provider);
  } else if (formWatch.Alive() && ::IsWindow(window)) {
    // The form lives on without its skinner: it is shown as it was, not left faded.
    if (form->AlphaBlend()) {
      SetLayeredAlpha(window, form->AlphaBlendValue());
    } else {
      RemoveLayeredStyle(window);
    }
  }
}

void EndBlendOnMoving(TsSkinProvider& provider) {
  // The form's paints below run the program's code, which may free the skinner (its timer with it).
  const TDeferredDeletion::TCallScope call(provider.Lifetime());
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();
  auto* timer = dynamic_cast<TacMoveTimer*>(provider.AnimationTimer.get());
  if (timer != nullptr && timer->OnBorderWindow()) {
    if (!EndOnBorderWindow(provider, timer)) return;
  } else {
    if (form->AlphaBlend()) {
      SetLayeredAlpha(window, form->AlphaBlendValue());
    } else {
      TacOwnedForm cover = CreateCoverForm(window);
      RemoveLayeredStyle(window);
      ::UpdateWindow(window);
      if (provider.Lifetime().Pending()) return;
      if (timer != nullptr) timer->SetEnabled(false);
      ::RedrawWindow(window, nullptr, nullptr, kRedrawAll | RDW_FRAME);
    }
    provider.FormFlags &= ~ffBlendOnMoving;
  }
  // Read again: a drag started while the border road's messages were handled has freed this one's.
  if (auto* own = dynamic_cast<TacMoveTimer*>(provider.AnimationTimer.get())) {
    own->Fade().SetMoveAlpha(255);
    provider.AnimationTimer.reset();
  }
}

}  // namespace tervane
