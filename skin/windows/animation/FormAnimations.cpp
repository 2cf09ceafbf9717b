#include "skin/windows/animation/FormAnimations.h"

#include <memory>
#include <utility>

#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/AnimationFrames.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/animation/OutputWindow.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/windows/composition/FormPicture.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {
namespace {

// Lays the layered overlay exactly over the form window and fades `image` in on it, frame by
// frame, to the constant alpha `alpha` (at once for no steps); the overlay keeps the image at
// `alpha` afterwards.
void FadeInOverlay(HWND formWindow, HWND overlayWindow, TBitmap& image, Integer steps, Byte alpha, TacAnimType kind) {
  RECT place{};
  ::GetWindowRect(formWindow, &place);
  const TPoint origin{place.left, place.top};
  ::SetWindowLongPtrA(overlayWindow, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(overlayWindow, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED);
  PushLayeredFrame(overlayWindow, image, steps < 1 ? alpha : 0, &origin);
  ::ShowWindow(overlayWindow, SW_SHOWNOACTIVATE);
  ::SetWindowPos(overlayWindow, OverlayInsertAfter(formWindow, overlayWindow), place.left, place.top,
                 place.right - place.left, place.bottom - place.top,
                 SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (steps > 0) {
    TBitmap frameBuffer(image.Width(), image.Height(), pf32bit);
    TacShowFrames frames(image.Width(), image.Height(), steps, alpha, kind);
    for (Integer i = 0; i < frames.FrameCount(); ++i) {
      const TacAnimFrame frame = frames.Next();
      // A fade copies the picture once; the zoom draws every frame.
      if (kind == atAero || i == 0) DrawAnimFrame(frameBuffer, image, frame);
      PushLayeredFrame(overlayWindow, frameBuffer, frame.Alpha);
      WaitAnimationFrame(kAnimationStepDelay);
    }
  }
  PushLayeredFrame(overlayWindow, image, alpha, &origin);
}

// The skin change drawn without layered windows: what the screen showed under the form before the
// change, and the window laid over the form meanwhile (owned by the form). Both live from the
// cover to the end of the change.
std::unique_ptr<TBitmap> skinChangeSnapshot;
TOutputWindow* skinChangeCover = nullptr;

void FreeSkinChangeCover() {
  FreeComponent(std::exchange(skinChangeCover, nullptr));
  skinChangeSnapshot.reset();
}

TsSkinProvider* SkinnerOf(TCustomForm* form) {
  return reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(form, scQueryFormSkinner));
}

// Layered windows as the skinner's manager sees them (the system's answer without a manager).
bool LayeredFor(TsSkinProvider* provider) {
  if (provider == nullptr || provider->SkinData() == nullptr) return LayeredWindowsAvailable();
  auto* manager = dynamic_cast<TacSkinManagerCore*>(provider->SkinData()->GetSkinManager());
  return manager != nullptr ? manager->LayeredWindowsAvailable() : LayeredWindowsAvailable();
}

// The new look faded in on a blank layered overlay over the form, freed at the end.
void FadeInNewLook(TsSkinProvider& provider, Integer steps, Byte alpha, TacAnimType kind) {
  provider.PaintNonClientCache();
  const std::unique_ptr<TBitmap> image = provider.MakeFormBitmap(false);
  if (image == nullptr) return;
  const TacOwnedForm overlay = NewOverlayForm();
  FadeInOverlay(provider.Form()->Handle(), overlay->Handle(), *image, steps, alpha, kind);
}

// The old look (the snapshot) mixed into the new one on the cover window, frame by frame; the
// cover shows the whole new look at the end.
void MixInNewLook(TCustomForm& form, TsSkinProvider* provider, Integer steps) {
  if (skinChangeCover == nullptr) CoverFormForSkinChange(&form);
  TBitmap image(form.Width(), form.Height(), pf32bit);
  PaintFormToBitmap(image, &form, 0, 0, nullptr);
  const HWND cover = skinChangeCover->Handle();
  if (provider != nullptr && provider->ExtBorderForm() == nullptr) {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(form.Handle(), region) != ERROR) {
      ::SetWindowRgn(cover, region, FALSE);  // the window owns it now
    } else {
      ::DeleteObject(region);
    }
  }
  const auto drawOnCover = [cover](TBitmap& picture) {
    const HDC dc = ::GetWindowDC(cover);
    TCanvasLock lock(*picture.Canvas());
    ::BitBlt(dc, 0, 0, picture.Width(), picture.Height(), picture.Canvas()->Handle(), 0, 0, SRCCOPY);
    ::ReleaseDC(cover, dc);
  };
  if (steps > 0 && skinChangeSnapshot != nullptr) {
    TBitmap frame(image.Width(), image.Height(), pf32bit);
    for (Integer i = 0; i <= steps; ++i) {
      MixSkinChangeFrame(skinChangeSnapshot->Dib(), image.Dib(), SkinChangeMixWeight(steps, i), frame.Dib());
      drawOnCover(frame);
      WaitAnimationFrame(kAnimationStepDelay);
    }
  }
  drawOnCover(image);
}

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
    TacAnimationInProgress animating;
    overlay = NewOverlayForm();
    image = provider->MakeFormBitmap(false);  // the picture, opaque without extended borders
    if (image == nullptr) return;
    const HWND formWindow = form->Handle();
    const HWND overlayWindow = overlay->Handle();
    FadeInOverlay(formWindow, overlayWindow, *image, AnimationStepCount(time), alpha, kind);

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

  const TacAnimationInProgress animating;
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

void CoverFormForSkinChange(TCustomForm* form) {
  if (form == nullptr || !form->HandleAllocated()) return;
  RECT place{};
  ::GetWindowRect(form->Handle(), &place);
  const Integer width = place.right - place.left;
  const Integer height = place.bottom - place.top;
  if (skinChangeSnapshot == nullptr) skinChangeSnapshot = std::make_unique<TBitmap>(width, height, pf32bit);
  {
    const HDC screen = ::GetDC(nullptr);
    TCanvasLock lock(*skinChangeSnapshot->Canvas());
    ::BitBlt(skinChangeSnapshot->Canvas()->Handle(), 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
  }
  if (skinChangeCover == nullptr) skinChangeCover = new TOutputWindow(form);
  if (TWinControl* parent = form->Parent()) {
    skinChangeCover->SetParent(parent);
    skinChangeCover->SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    // Right after the form in its parent's child order: above it.
    ::SetWindowPos(skinChangeCover->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(skinChangeCover->Handle(), SW_SHOWNA);
  } else {
    skinChangeCover->SetBounds(place.left, place.top, width, height);
    ::SetWindowPos(skinChangeCover->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
}

void AnimateSkinChange(TCustomForm* form, Integer time, Byte alpha, TacAnimType kind) {
  if (form == nullptr || !form->HandleAllocated()) return;
  TsSkinProvider* provider = SkinnerOf(form);
  const Integer steps = AnimationStepCount(time);
  {
    const TacAnimationInProgress animating;
    if (LayeredFor(provider) && provider != nullptr) {
      // With an extended border the caller's redraw shows the new look at once.
      if (provider->ExtBorderForm() == nullptr) FadeInNewLook(*provider, steps, alpha, kind);
      return;
    }
    MixInNewLook(*form, provider, steps);
  }
  if (form->Visible()) {
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
    // Drawn before the cover goes, so the old look never shows again.
    ::RedrawWindow(form->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  FreeSkinChangeCover();
}

}  // namespace tervane
