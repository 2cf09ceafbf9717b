#include "skin/windows/animation/MoveBlend.h"

#include "skin/engine/manager/EffectOptions.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/composition/CoverForms.h"

namespace tervane {
namespace {

constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
// SC_MOVE with the caption's hit code: the system's move loop, following the mouse.
constexpr WPARAM kMoveByCaption = 0xF012;

}  // namespace

TacMoveTimer::TacMoveTimer(TsSkinProvider& provider, const TacMoveFade& fade)
    : TacThreadedTimer(&provider, true), fade_(fade), formWnd_(provider.Form()->Handle()) {
  SetInterval(kMoveFadeInterval);
}

void TacMoveTimer::TimerStep() {
  if (!Enabled()) return;
  SetLayeredAlpha(formWnd_, fade_.Tick());
}

void StartBlendOnMoving(TsSkinProvider& provider) {
  const TacBlendOnMoving& blend = AnimEffectsOf(provider).BlendOnMoving;
  if ((provider.FormFlags & ffBlendOnMoving) != 0 || !blend.Active) return;
  provider.FormFlags |= ffBlendOnMoving;
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();
  if (provider.ExtBorderForm() != nullptr) {
    form->Perform(WM_SYSCOMMAND, kMoveByCaption, 0);
    provider.FormFlags &= ~ffBlendOnMoving;
    return;
  }

  provider.AnimationTimer.reset();
  const Byte start = form->AlphaBlend() ? form->AlphaBlendValue() : 255;
  const Byte target = provider.AllowBlendOnMoving ? blend.BlendValue : 255;
  auto timer = std::make_unique<TacMoveTimer>(provider, TacMoveFade(start, target, blend.Time));
  TacMoveTimer& ticking = *timer;
  provider.AnimationTimer = std::move(timer);

  if (!form->AlphaBlend()) {
    // Made layered under a frozen picture of itself, so that the change does not flicker.
    TacOwnedForm cover = CreateCoverForm(window);
    SetLayeredAlpha(window, 255);
    ::RedrawWindow(window, nullptr, nullptr, kRedrawAll);
  }
  ticking.SetEnabled(true);
  form->Perform(WM_SYSCOMMAND, kMoveByCaption, 0);
  EndBlendOnMoving(provider);
}

void EndBlendOnMoving(TsSkinProvider& provider) {
  TCustomForm* form = provider.Form();
  const HWND window = form->Handle();
  auto* timer = dynamic_cast<TacMoveTimer*>(provider.AnimationTimer.get());
  if (form->AlphaBlend()) {
    SetLayeredAlpha(window, form->AlphaBlendValue());
  } else {
    TacOwnedForm cover = CreateCoverForm(window);
    RemoveLayeredStyle(window);
    ::UpdateWindow(window);
    if (timer != nullptr) timer->SetEnabled(false);
    ::RedrawWindow(window, nullptr, nullptr, kRedrawAll);
  }
  provider.FormFlags &= ~ffBlendOnMoving;
  if (timer != nullptr) {
    timer->Fade().SetMoveAlpha(255);
    provider.AnimationTimer.reset();
  }
}

}  // namespace tervane
