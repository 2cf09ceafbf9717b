#include "skin/windows/animation/FormAnimations.h"

#include <memory>

#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/AnimationFrames.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {
namespace {

// A blank form owned by the application that nothing skins: the overlay of a show.
TacOwnedForm NewOverlayForm() {
  TacOwnedForm overlay(new TForm(nullptr));
  overlay->AfterConstruction();
  overlay->SetTag(kUnskinnedTag);
  overlay->SetBorderStyle(bsNone);
  const HWND handle = overlay->Handle();
  ::SetWindowLongPtrA(handle, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  return overlay;
}

// Where the overlay goes in z-order: topmost over a topmost form, else right above the form.
HWND InsertAfterFor(HWND form, HWND overlay) {
  if ((::GetWindowLongPtrA(form, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) return HWND_TOPMOST;
  HWND above = ::GetWindow(form, GW_HWNDPREV);
  while (above == overlay && above != nullptr) above = ::GetWindow(above, GW_HWNDPREV);
  return above != nullptr ? above : HWND_TOP;
}

// Clears the animation flag however the show ends.
struct TAnimationFlag {
  TAnimationFlag() { SetAnimationInProgress(true); }
  ~TAnimationFlag() { SetAnimationInProgress(false); }
  TAnimationFlag(const TAnimationFlag&) = delete;
  TAnimationFlag& operator=(const TAnimationFlag&) = delete;
};

// Uncovers the form at once, as after the last frame.
void ShowAtOnce(TsSkinProvider& provider, Byte alpha) {
  TCustomForm* form = provider.Form();
  provider.ShowAnimating = false;
  if (form->AlphaBlend()) form->SetAlphaBlendValue(alpha);
  ::SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
  ::RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
}

}  // namespace

const TacAnimEffects& AnimEffectsOf(TsSkinProvider& provider) {
  static const TacAnimEffects defaults;
  auto* manager = dynamic_cast<TacSkinManagerCore*>(provider.SkinData()->GetSkinManager());
  return manager != nullptr ? manager->AnimEffects() : defaults;
}

void AnimateShowProviderForm(TsSkinProvider* provider, Integer time, Byte alpha, TacAnimType kind) {
  if (provider == nullptr || provider->SkinData() == nullptr || provider->Form() == nullptr) return;
  TCustomForm* form = provider->Form();
  if (provider->ExtBorderForm() != nullptr) {
    ShowAtOnce(*provider, alpha);
    if (provider->OnAfterAnimation) provider->OnAfterAnimation(aeShowing);
    return;
  }
  std::unique_ptr<TBitmap> image;
  TacOwnedForm overlay;
  {
    TAnimationFlag animating;
    overlay = NewOverlayForm();
    image = provider->MakeFormBitmap(false);  // the picture, opaque without extended borders
    if (image == nullptr) return;

    const HWND formWindow = form->Handle();
    const HWND overlayWindow = overlay->Handle();
    const Integer steps = AnimationStepCount(time);
    RECT place{};
    ::GetWindowRect(formWindow, &place);
    const TPoint origin{place.left, place.top};

    ::SetWindowLongPtrA(overlayWindow, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(overlayWindow, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED);
    PushLayeredFrame(overlayWindow, *image, steps < 1 ? alpha : 0, &origin);
    ::ShowWindow(overlayWindow, SW_SHOWNOACTIVATE);
    ::SetWindowPos(overlayWindow, InsertAfterFor(formWindow, overlayWindow), place.left, place.top,
                   place.right - place.left, place.bottom - place.top,
                   SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);

    if (steps > 0) {
      TBitmap frameBuffer(image->Width(), image->Height(), pf32bit);
      TacShowFrames frames(image->Width(), image->Height(), steps, alpha, kind);
      for (Integer i = 0; i < frames.FrameCount(); ++i) {
        const TacAnimFrame frame = frames.Next();
        // A fade copies the picture once; the zoom draws every frame.
        if (kind == atAero || i == 0) DrawAnimFrame(frameBuffer, *image, frame);
        PushLayeredFrame(overlayWindow, frameBuffer, frame.Alpha);
        WaitAnimationFrame(kAnimationStepDelay);
      }
    }
    PushLayeredFrame(overlayWindow, *image, alpha, &origin);

    provider->ShowAnimating = false;
    if (form->AlphaBlend()) form->SetAlphaBlendValue(alpha);
    // The form goes right under the overlay, is drawn completely, and only then uncovered.
    ::SetWindowPos(formWindow, overlayWindow, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    ::SendMessageA(formWindow, WM_SETREDRAW, 1, 0);
  }
  ::RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
  image.reset();
  if (DwmCompositionEnabled()) WaitAnimationFrame(kAnimationStepDelay);
  ::SetWindowPos(overlay->Handle(), form->Handle(), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
  overlay.reset();
  if (provider->OnAfterAnimation) provider->OnAfterAnimation(aeShowing);
}

void AnimateHideProviderForm(TsSkinProvider* provider) {
  ReleaseAllGlowEffects(true);
  if (provider == nullptr || provider->SkinData() == nullptr || provider->Form() == nullptr) return;
  TCustomForm* form = provider->Form();
  if (form->FormStyle() == fsMDIChild) return;
  TBitmap* cache = provider->SkinData()->CacheBitmap.get();
  if (cache == nullptr || cache->Empty() || provider->ExtBorderForm() != nullptr) return;

  const TAnimationFlag animating;
  TacOwnedForm cover = CreateCoverForm(form->Handle());
  auto image = std::make_unique<TBitmap>(cache->Width(), cache->Height(), pf32bit);
  {
    TCanvasLock lock(*image->Canvas());
    TCanvasLock cacheLock(*cache->Canvas());
    ::BitBlt(image->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
             SRCCOPY);
  }
  SetRectOpacity(image->Dib(), {0, 0, image->Width(), image->Height()}, 255, false);
  const TacFormAnimation& hide = AnimEffectsOf(*provider).FormHide;
  StartFadeOut(TacFadeForm(cover.release()), std::move(image), hide.Time, hide.Mode, 255);
}

}  // namespace tervane
