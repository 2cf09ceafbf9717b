#include "skin/windows/animation/FormAnimations.h"

#include <algorithm>
#include <functional>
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
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/windows/composition/FormPicture.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {
namespace {

// Called with each frame's alpha after it was pushed (before the wait).
using TacEachFrame = std::function<void(Byte alpha)>;
// Asked after each wait of a form still alive: false when the overlay is no longer the form's.
using TacOverlayKept = std::function<bool()>;

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Lays the layered overlay at `place` (exactly over the form window, or over its extended borders)
// and fades `image` in on it, frame by frame, to the constant alpha `alpha` (at once for no steps);
// the overlay keeps the image at `alpha` afterwards.
void FadeInOverlay(HWND formWindow, HWND overlayWindow, const TRect& place, TBitmap& image, Integer steps, Byte alpha,
                   TacAnimType kind, const TacComponentWatch& formWatch, const TacEachFrame& eachFrame = {},
                   const TacOverlayKept& overlayKept = {}) {
  const TPoint origin = place.TopLeft();
  ::SetWindowLongPtrA(overlayWindow, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(overlayWindow, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED);
  PushLayeredFrame(overlayWindow, image, steps < 1 ? alpha : 0, &origin);
  // Shown and placed in one step that leaves its owner where it is: a show of its own would lift
  // the window it is owned by (a form's new border window lifts the form) above the windows over it.
  ::SetWindowPos(overlayWindow, OverlayInsertAfter(formWindow, overlayWindow), place.Left, place.Top, place.Width(),
                 place.Height(),
                 SWP_SHOWWINDOW | SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (steps > 0) {
    TBitmap frameBuffer(image.Width(), image.Height(), pf32bit);
    TacShowFrames frames(image.Width(), image.Height(), steps, alpha, kind);
    for (Integer i = 0; i < frames.FrameCount(); ++i) {
      const TacAnimFrame frame = frames.Next();
      // A fade copies the picture once; the zoom draws every frame.
      if (kind == atAero || i == 0) DrawAnimFrame(frameBuffer, image, frame);
      PushLayeredFrame(overlayWindow, frameBuffer, frame.Alpha);
      if (eachFrame) eachFrame(frame.Alpha);
      WaitAnimationFrame(kAnimationStepDelay);
      // The frame waits handle messages: the form may have been freed meanwhile, or the window
      // faded in taken from it (a border window goes with the skinner's border object).
      if (!formWatch.Alive() || (overlayKept && !overlayKept())) return;
    }
  }
  PushLayeredFrame(overlayWindow, image, alpha, &origin);
}

// The skin change drawn without layered windows: what the screen showed under the form before the
// change (`SkinChangeSnapshot`), and the window laid over the form meanwhile (`SkinChangeCover`).
// The cover belongs to the form (it takes the form's topmost state) and is watched, so that a form
// freed during the change leaves nothing pointing at it.
class TacSkinChangeCover {
 public:
  TOutputWindow* Window() const { return watch_ != nullptr && watch_->Alive() ? window_ : nullptr; }
  TBitmap* Snapshot() const { return snapshot_.get(); }

  TBitmap& SnapshotOfSize(Integer width, Integer height) {
    if (snapshot_ == nullptr) snapshot_ = std::make_unique<TBitmap>(width, height, pf32bit);
    return *snapshot_;
  }
  TOutputWindow& WindowOwnedBy(TCustomForm& form) {
    if (Window() == nullptr) {
      window_ = new TOutputWindow(&form);
      watch_ = std::make_unique<TacComponentWatch>(window_);
    }
    return *window_;
  }
  void Free() {
    if (TOutputWindow* window = Window()) FreeComponent(window);
    window_ = nullptr;
    watch_.reset();
    snapshot_.reset();
  }

 private:
  std::unique_ptr<TBitmap> snapshot_;
  TOutputWindow* window_ = nullptr;
  std::unique_ptr<TacComponentWatch> watch_;
};

TacSkinChangeCover& SkinChangeCover() {
  static TacSkinChangeCover cover;
  return cover;
}

// Frees the skin change's cover and snapshot however the change ends (an exception included).
class TacSkinChangeCoverEnd {
 public:
  TacSkinChangeCoverEnd() = default;
  ~TacSkinChangeCoverEnd() { SkinChangeCover().Free(); }
  TacSkinChangeCoverEnd(const TacSkinChangeCoverEnd&) = delete;
  TacSkinChangeCoverEnd& operator=(const TacSkinChangeCoverEnd&) = delete;
};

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
void FadeInNewLook(TsSkinProvider& provider, Integer steps, Byte alpha, TacAnimType kind,
                   const TacComponentWatch& formWatch) {
  // The controls told of a first cache run the program's code: the form may go, its skinner with it.
  const TDeferredDeletion::TCallScope call(provider.Lifetime());
  provider.PaintNonClientCache();
  if (!formWatch.Alive() || provider.Lifetime().Pending()) return;
  const std::unique_ptr<TBitmap> image = provider.MakeFormBitmap(false);
  if (image == nullptr) return;
  const TacOwnedForm overlay = NewOverlayForm();
  const HWND formWindow = provider.Form()->Handle();
  FadeInOverlay(formWindow, overlay->Handle(), WindowRectOf(formWindow), *image, steps, alpha, kind, formWatch);
}

// The old look (the snapshot) mixed into the new one on the cover window, frame by frame; the
// cover shows the whole new look at the end.
void MixInNewLook(TCustomForm& form, TsSkinProvider* provider, Integer steps, const TacComponentWatch& formWatch) {
  if (SkinChangeCover().Window() == nullptr) CoverFormForSkinChange(&form);
  TOutputWindow* coverWindow = SkinChangeCover().Window();
  if (coverWindow == nullptr) return;
  // Asked before the picture: its print runs the program's paint code, which may free the skinner.
  const bool withoutBorderWindow = provider != nullptr && provider->ExtBorderForm() == nullptr;
  TBitmap image(form.Width(), form.Height(), pf32bit);
  PaintFormToBitmap(image, &form, 0, 0, nullptr);
  // The form may be gone too, and the cover it owns with it.
  if (!formWatch.Alive() || SkinChangeCover().Window() == nullptr) return;
  const HWND cover = coverWindow->Handle();
  if (withoutBorderWindow) {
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
  if (steps > 0 && SkinChangeCover().Snapshot() != nullptr) {
    TBitmap frame(image.Width(), image.Height(), pf32bit);
    for (Integer i = 0; i <= steps; ++i) {
      MixSkinChangeFrame(SkinChangeCover().Snapshot()->Dib(), image.Dib(), SkinChangeMixWeight(steps, i), frame.Dib());
      drawOnCover(frame);
      WaitAnimationFrame(kAnimationStepDelay);
      // The frame waits handle messages: the form, and the cover it owns, may be gone.
      if (!formWatch.Alive() || SkinChangeCover().Window() == nullptr) return;
    }
  }
  drawOnCover(image);
}

// Uncovers the form at once, as after the last frame; `provider` is its skinner, null when the
// program freed it meanwhile (the form is then shown as it is).
void ShowAtOnce(TCustomForm& form, TsSkinProvider* provider, Byte alpha) {
  if (provider != nullptr) provider->ShowAnimating = false;
  if (form.AlphaBlend()) form.SetAlphaBlendValue(alpha);
  ::SendMessageA(form.Handle(), WM_SETREDRAW, 1, 0);
  ::RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
}

}  // namespace

namespace form_animations {

// A copy of the skinner's cache as it is.
std::unique_ptr<TBitmap> CacheCopy(TBitmap& cache) {
  auto image = std::make_unique<TBitmap>(cache.Width(), cache.Height(), pf32bit);
  TCanvasLock lock(*image->Canvas());
  TCanvasLock cacheLock(*cache.Canvas());
  ::BitBlt(image->Canvas()->Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), 0, 0, SRCCOPY);
  return image;
}

// A copy of the skinner's cache with the client part opaque: the whole form as it was last shown
// with extended borders (the shadow keeps its own alpha).
std::unique_ptr<TBitmap> BorderedPicture(TsSkinProvider& provider, TBitmap& cache) {
  std::unique_ptr<TBitmap> image = CacheCopy(cache);
  TCustomForm* form = provider.Form();
  const TRect client = Bounds(provider.LeftFrameWidth(), provider.TopFrameHeight(), form->ClientWidth(),
                              form->ClientHeight());
  SetRectOpacity(image->Dib(), client, 255, false);
  return image;
}

// The show of a form with extended borders: the form's picture fades in on the border window
// itself, laid around the form without its region while the form is drawn under it; afterwards
// the border window takes its region (the client hole) and its updates back. True when the
// picture was shown to its end on a form that is still there: false without a picture (the form
// shown at once), when the form went while a wait handled messages (nothing of it, its skinner
// or its border object may be touched then), or when the border object went meanwhile (the
// skinner's borders switched off or reloaded, or the skinner itself freed by the program: the form
// is drawn again, the border left alone).
bool ShowOnBorderWindow(TsSkinProvider& provider, TacBorderFormSlot& border, Integer time, Byte alpha,
                        TacAnimType kind) {
  TCustomForm* form = provider.Form();
  const HWND formWindow = form->Handle();
  std::unique_ptr<TBitmap> image;
  HWND overlay = nullptr;
  const TacComponentWatch formWatch(form);
  const TDeferredDeletion::TCallScope call(provider.Lifetime());
  const TDeferredDeletion& skinner = provider.Lifetime();
  // Asked only of a form still alive: the slot and its window belong to the skinner, which the
  // program may free alone.
  const auto borderKept = [&] {
    return !skinner.Pending() && provider.ExtBorderForm() == &border && ::IsWindow(overlay);
  };
  bool kept = false;
  {
    TacAnimationInProgress animating;
    if (provider.CurrentCache() != nullptr) image = provider.MakeFormBitmap(false);
    if (image == nullptr) {
      // The cache's painting or the picture's print may have freed the form (the skinner with it),
      // or the skinner alone.
      if (formWatch.Alive()) ShowAtOnce(*form, skinner.Pending() ? nullptr : &provider, alpha);
      return false;
    }
    border.SetUpdateLocked(true);
    border.CreateBorderWindow();
    overlay = border.Window();
    ::SetWindowRgn(overlay, nullptr, FALSE);
    FadeInOverlay(formWindow, overlay, border.PlaceAroundForm(), *image, AnimationStepCount(time), alpha, kind,
                  formWatch, {}, borderKept);
    if (!formWatch.Alive()) return false;
    kept = borderKept();

    if (!skinner.Pending()) provider.ShowAnimating = false;
    if (form->AlphaBlend()) form->SetAlphaBlendValue(alpha);
    if (kept)
      ::SetWindowPos(formWindow, overlay, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    // Drawing on again marks the window visible: not for a form hidden meanwhile.
    if (kept || form->Visible()) ::SendMessageA(formWindow, WM_SETREDRAW, 1, 0);
  }
  ::RedrawWindow(formWindow, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
  image.reset();
  // The paint ran the program's OnPaint, which may have freed the form, the skinner or its borders.
  if (!kept || !formWatch.Alive() || !borderKept()) return false;
  if (DwmCompositionEnabled()) {
    WaitAnimationFrame(kAnimationStepDelay);
    if (!formWatch.Alive() || !borderKept()) return false;  // the wait handles messages too
  }
  // Owned by the form, the border window stays right above it.
  ::SetWindowPos(overlay, formWindow, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
  border.SetUpdateLocked(false);
  border.ApplyRegion();
  // The blur behind the border window was made for the whole picture the frames showed: pushed
  // again, it is made for the frame around the client hole.
  if (border.BlurBehind()) border.UpdateBorderWindow(true, 255);
  return true;
}

// The old look's alpha while the new one rises to `target`: it fades three times as fast.
Byte OldLookAlpha(Byte target, Byte current) {
  return static_cast<Byte>(std::clamp((static_cast<Integer>(target) - current) * 3, 0, 255));
}

// A skin change of a form with extended borders: the old border window, detached, keeps showing
// the old look (the form drawn over its old frame) and fades out three times as fast as a new
// border window fades the new look in; then the new one takes its region and shows the new frame.
void CrossFadeBorderWindows(TsSkinProvider& provider, TacBorderFormSlot& border, Integer steps, Byte alpha,
                            TacAnimType kind, const TacComponentWatch& formWatch) {
  const HWND formWindow = provider.Form()->Handle();
  const TDeferredDeletion::TCallScope call(provider.Lifetime());
  const TDeferredDeletion& skinner = provider.Lifetime();
  // The picture taken before the new skin was loaded, else what the border window showed: the
  // cache, not yet painted anew (a form rendered now would show its controls in the new skin).
  std::unique_ptr<TBitmap> oldLook = std::move(provider.SkinChangePicture);
  if (oldLook == nullptr) {
    if (TBitmap* cache = provider.SkinData()->CacheBitmap.get(); cache != nullptr && !cache->Empty())
      oldLook = CacheCopy(*cache);
  }
  TacOwnedForm oldWindow = border.DetachWindow();
  if (oldLook != nullptr && oldWindow != nullptr) PushLayeredFrame(oldWindow->Handle(), *oldLook, alpha);

  provider.PaintNonClientCache();
  if (!formWatch.Alive() || skinner.Pending()) return;
  const std::unique_ptr<TBitmap> image = provider.MakeFormBitmap(false);
  if (image == nullptr) return;
  border.SetUpdateLocked(true);
  border.CreateBorderWindow();
  const HWND overlay = border.Window();
  ::SetWindowRgn(overlay, nullptr, FALSE);
  const auto fadeOld = [&](Byte current) {
    if (oldLook != nullptr && oldWindow != nullptr)
      PushLayeredFrame(oldWindow->Handle(), *oldLook, OldLookAlpha(alpha, current));
  };
  // The frame waits handle messages: the skinner's border object (and the window it fades in) may
  // go meanwhile while the form lives, extended borders switched off or the skinner freed.
  const auto borderKept = [&] {
    return !skinner.Pending() && provider.ExtBorderForm() == &border && ::IsWindow(overlay);
  };
  FadeInOverlay(formWindow, overlay, border.PlaceAroundForm(), *image, steps, alpha, kind, formWatch, fadeOld,
                borderKept);
  oldWindow.reset();
  if (!formWatch.Alive() || skinner.Pending() || provider.ExtBorderForm() != &border) return;
  border.SetUpdateLocked(false);
  border.ApplyRegion();
}

}  // namespace form_animations

const TacAnimEffects& AnimEffectsOf(TsSkinProvider& provider) {
  static const TacAnimEffects defaults;
  auto* manager = dynamic_cast<TacSkinManagerCore*>(provider.SkinData()->GetSkinManager());
  return manager != nullptr ? manager->AnimEffects() : defaults;
}

void AnimateShowProviderForm(TsSkinProvider* provider, Integer time, Byte alpha, TacAnimType kind) {
  if (provider == nullptr || provider->SkinData() == nullptr || provider->Form() == nullptr) return;
  TCustomForm* form = provider->Form();
  // The waits handle messages: the program may free the form (its skinner with it), or the skinner
  // alone, meanwhile; the skinner is deleted no sooner than the animation returns.
  const TDeferredDeletion::TCallScope call(provider->Lifetime());
  const TDeferredDeletion& skinner = provider->Lifetime();
  if (TacBorderFormSlot* border = provider->ExtBorderForm()) {
    if (form_animations::ShowOnBorderWindow(*provider, *border, time, alpha, kind) && provider->OnAfterAnimation)
      provider->OnAfterAnimation(aeShowing);
    return;
  }
  std::unique_ptr<TBitmap> image;
  TacOwnedForm overlay;
  const TacComponentWatch formWatch(form);
  {
    TacAnimationInProgress animating;
    // The picture is taken from a frame painted now, not from whatever the cache held.
    provider->PaintNonClientCache();
    if (!formWatch.Alive()) return;
    if (skinner.Pending()) {
      // The skinner alone went: the form is shown as it is.
      ShowAtOnce(*form, nullptr, alpha);
      return;
    }
    overlay = NewOverlayForm();
    image = provider->MakeFormBitmap(false);  // the picture, opaque without extended borders
    if (image == nullptr) {
      // The print may have freed the form, or the skinner alone.
      overlay.reset();
      if (formWatch.Alive()) ShowAtOnce(*form, skinner.Pending() ? nullptr : provider, alpha);
      return;
    }
    const HWND formWindow = form->Handle();
    const HWND overlayWindow = overlay->Handle();
    FadeInOverlay(formWindow, overlayWindow, WindowRectOf(formWindow), *image, AnimationStepCount(time), alpha, kind,
                  formWatch);
    if (!formWatch.Alive()) return;

    if (!skinner.Pending()) provider->ShowAnimating = false;
    if (form->AlphaBlend()) form->SetAlphaBlendValue(alpha);
    // The form goes right under the overlay, is drawn completely, and only then uncovered.
    ::SetWindowPos(formWindow, overlayWindow, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    ::SendMessageA(formWindow, WM_SETREDRAW, 1, 0);
  }
  ::RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
  image.reset();
  if (!formWatch.Alive()) return;  // the paint ran the program's OnPaint
  if (DwmCompositionEnabled()) {
    WaitAnimationFrame(kAnimationStepDelay);
    if (!formWatch.Alive()) return;  // the wait handles messages too
  }
  ::SetWindowPos(overlay->Handle(), form->Handle(), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
  overlay.reset();
  if (!skinner.Pending() && provider->OnAfterAnimation) provider->OnAfterAnimation(aeShowing);
}

void AnimateHideProviderForm(TsSkinProvider* provider) {
  ReleaseAllGlowEffects(true);
  if (provider == nullptr || provider->SkinData() == nullptr || provider->Form() == nullptr) return;
  TCustomForm* form = provider->Form();
  if (form->FormStyle() == fsMDIChild) return;
  TBitmap* cache = provider->SkinData()->CacheBitmap.get();
  if (cache == nullptr || cache->Empty()) return;

  const TacAnimationInProgress animating;
  const TDeferredDeletion::TCallScope call(provider->Lifetime());
  // The frame as it is now, unless the main form's hide already took its picture. Its painting
  // runs the program's code, which may free the form and the skinner with it.
  if ((provider->FormFlags & ffHideSnapshot) == 0) {
    provider->PaintNonClientCache();
    if (provider->Lifetime().Pending() || provider->Form() == nullptr) return;
    cache = provider->SkinData()->CacheBitmap.get();
    if (cache == nullptr || cache->Empty()) return;
  }
  const TacFormAnimation& hide = AnimEffectsOf(*provider).FormHide;
  if (TacBorderFormSlot* border = provider->ExtBorderForm()) {
    // The border window itself (made when it has none), handed over with the whole form's
    // picture, fades out.
    std::unique_ptr<TBitmap> picture = form_animations::BorderedPicture(*provider, *cache);
    TacOwnedForm window = border->DetachWindow();
    if (window != nullptr)
      StartFadeOut(TacFadeForm(window.release()), std::move(picture), hide.Time, hide.Mode, 255);
    // No more ticks come while the application ends: the border object goes now.
    if (Application != nullptr && Application->Terminated()) provider->UpdateBorderForm(false);
    return;
  }
  // The cover laid over the form as it hid, or one made now.
  TacOwnedForm cover = provider->TakeHideCover();
  if (cover == nullptr) cover = CreateCoverForm(form->Handle());
  auto image = std::make_unique<TBitmap>(cache->Width(), cache->Height(), pf32bit);
  {
    TCanvasLock lock(*image->Canvas());
    TCanvasLock cacheLock(*cache->Canvas());
    ::BitBlt(image->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
             SRCCOPY);
  }
  SetRectOpacity(image->Dib(), {0, 0, image->Width(), image->Height()}, 255, false);
  StartFadeOut(TacFadeForm(cover.release()), std::move(image), hide.Time, hide.Mode, 255);
}

void CoverFormForSkinChange(TCustomForm* form) {
  if (form == nullptr || !form->HandleAllocated()) return;
  RECT place{};
  ::GetWindowRect(form->Handle(), &place);
  const Integer width = place.right - place.left;
  const Integer height = place.bottom - place.top;
  TBitmap& snapshot = SkinChangeCover().SnapshotOfSize(width, height);
  {
    const HDC screen = ::GetDC(nullptr);
    TCanvasLock lock(*snapshot.Canvas());
    ::BitBlt(snapshot.Canvas()->Handle(), 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
  }
  TOutputWindow& cover = SkinChangeCover().WindowOwnedBy(*form);
  if (TWinControl* parent = form->Parent()) {
    cover.SetParent(parent);
    cover.SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    // Right after the form in its parent's child order: just above it, under its later siblings.
    ::SetWindowPos(cover.Handle(), OverlayInsertAfter(form->Handle(), cover.Handle()), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(cover.Handle(), SW_SHOWNA);
  } else {
    cover.SetBounds(place.left, place.top, width, height);
    ::SetWindowPos(cover.Handle(), nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
}

void AnimateSkinChange(TCustomForm* form, Integer time, Byte alpha, TacAnimType kind) {
  if (form == nullptr || !form->HandleAllocated()) return;
  TsSkinProvider* provider = SkinnerOf(form);
  const Integer steps = AnimationStepCount(time);
  const TacComponentWatch formWatch(form);
  const TacSkinChangeCoverEnd coverEnd;
  {
    const TacAnimationInProgress animating;
    // The layered road repaints the form skinner's caches in the new skin: a form without a
    // skinner has none and takes the cover road.
    if (LayeredFor(provider) && provider != nullptr) {
      if (TacBorderFormSlot* border = provider->ExtBorderForm()) {
        form_animations::CrossFadeBorderWindows(*provider, *border, steps, alpha, kind, formWatch);
      } else {
        FadeInNewLook(*provider, steps, alpha, kind, formWatch);
      }
      return;
    }
    MixInNewLook(*form, provider, steps, formWatch);
  }
  if (!formWatch.Alive()) return;
  if (form->Visible()) {
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
    // Drawn before the cover goes, so the old look never shows again.
    ::RedrawWindow(form->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

}  // namespace tervane
