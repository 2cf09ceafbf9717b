#include "skin/windows/animation/MinimizeAnimation.h"

#include "platform/core/Win32Extras.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/EffectOptions.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {
namespace {

constexpr UINT kQuietPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                             SWP_NOSENDCHANGING;

TRect ScreenRectOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

bool MinimizingActive(TsSkinProvider& provider) { return AnimEffectsOf(provider).Minimizing.Active; }

// `MinimizeTargetRect`.
TacMinimizeTarget MinimizeTargetRect(TPoint startCentre) {
  TacTaskbarFacts facts;
  const HWND taskbar = TaskbarWindow();
  facts.HasTaskbar = taskbar != nullptr;
  if (facts.HasTaskbar) {
    facts.Composition = DwmCompositionEnabled();
    facts.Taskbar = ScreenRectOf(taskbar);
    if (!facts.Composition) facts.Button = FindTaskbarButtonRect();
  }
  return MinimizeTargetOf(facts, startCentre);
}

}  // namespace

HWND TaskbarWindow() { return ::FindWindowA("Shell_TrayWnd", nullptr); }

TRect FindTaskbarButtonRect() {
  TRect found;
  HWND window = nullptr;
  for (const char* className : {"Shell_TrayWnd", "ReBarWindow32", "MSTaskSwWClass", "ToolbarWindow32"}) {
    window = ::FindWindowExA(window, nullptr, className, nullptr);
    if (window == nullptr) return found;
  }
  // The shell's toolbar lies in another process: its buttons' data would have to be read out of
  // that process's memory, which is never done. Only a taskbar of this process is asked.
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId()) return found;
  const LRESULT count = ::SendMessageA(window, TB_BUTTONCOUNT, 0, 0);
  const HWND application = Application != nullptr ? Application->Handle() : nullptr;
  for (LRESULT i = 0; i < count; ++i) {
    TBBUTTON button{};
    if (::SendMessageA(window, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)) == 0)
      continue;
    if ((button.fsStyle & (BTNS_SEP | BTNS_GROUP | BTNS_DROPDOWN)) != 0 || (button.fsState & TBSTATE_HIDDEN) != 0)
      continue;
    // The button's data names the window it stands for.
    if (reinterpret_cast<HWND>(button.dwData) != application) continue;
    RECT item{};
    if (::SendMessageA(window, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) != 0) {
      const TRect bar = ScreenRectOf(window);
      found = Rect(item.left + bar.Left, item.top + bar.Top, item.right + bar.Left, item.bottom + bar.Top);
    }
    break;
  }
  return found;
}

TacSystemMinAnimationOff::TacSystemMinAnimationOff() : wasOn_(GetWindowsMinAnimation()) {
  if (wasOn_) SetWindowsMinAnimation(false);
}

TacSystemMinAnimationOff::~TacSystemMinAnimationOff() {
  if (wasOn_) SetWindowsMinAnimation(true);
}

// ---- TacMinTimer ----

TacMinTimer::TacMinTimer(TsSkinProvider& provider) : TacThreadedTimer(&provider, true), provider_(&provider) {
  Prepare();
  snapshot_ = std::make_unique<TBitmap>(0, 0, pf32bit);
}

TacMinTimer::~TacMinTimer() { GiveFormBack(); }

void TacMinTimer::GiveFormBack() {
  SetEnabled(false);
  const Cardinal running = ffMinimizing | ffRestoring;
  const bool leftMinimised = frames_.RestoreDirection && frames_.Opacity == 0;
  if ((provider_->FormFlags & running) == 0 && !leftMinimised) return;
  provider_->FormFlags &= ~running;
  provider_->ShowAnimating = false;
  frames_.RestoreDirection = false;
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  if (border) border->SetUpdateLocked(false);
  TCustomForm* form = provider_->Form();
  if (form == nullptr || form->ComponentState().Contains(csDestroying) || !::IsWindow(formWnd_)) return;
  if (form->AlphaBlend()) {
    SetLayeredAlpha(formWnd_, form->AlphaBlendValue());
  } else {
    RemoveLayeredStyle(formWnd_);
  }
  if (border && ::IsWindowVisible(formWnd_) && !::IsIconic(formWnd_)) {
    // The border window made topmost and without region for the frames is made again around the
    // form.
    if (border->Window() && (::GetWindowLongPtrA(border->Window(), GWL_EXSTYLE) & WS_EX_TOPMOST))
      border->FreeBorderWindow();
    border->UpdateBorderWindow(true, 255);
  }
}

void TacMinTimer::SetSnapshot(std::unique_ptr<TBitmap> picture) {
  snapshot_ = picture != nullptr ? std::move(picture) : std::make_unique<TBitmap>(0, 0, pf32bit);
}

HWND TacMinTimer::AnimWindowHandle() const {
  if (animWindow_) return animWindow_->HandleAllocated() ? animWindow_->Handle() : nullptr;
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  return border ? border->Window() : nullptr;
}

void TacMinTimer::Prepare() {
  SetInterval(kMinimizeInterval);
  TCustomForm* form = provider_->Form();
  const Byte fullAlpha = form->AlphaBlend() ? form->AlphaBlendValue() : 255;
  const bool first = formWnd_ == nullptr;
  if (first) formWnd_ = form->Handle();
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  const HWND borderWindow = border ? border->Window() : nullptr;
  frames_.Prepare(AnimEffectsOf(*provider_).Minimizing.Time, fullAlpha, first,
                  ScreenRectOf(borderWindow ? borderWindow : formWnd_),
                  [this](TPoint centre) {
                    const TacMinimizeTarget target = MinimizeTargetRect(centre);
                    if (target.Edge != teNone) taskbarEdge_ = target.Edge;
                    return target.Bounds;
                  });
  const TRect& start = frames_.StartBounds;
  if (frameBitmap_ == nullptr) {
    frameBitmap_ = std::make_unique<TBitmap>(start.Width(), start.Height(), pf32bit);
  } else {
    frameBitmap_->SetSize(start.Width(), start.Height());
  }
  animWindow_.reset();
  if (border) return;  // the border window shows the frames
  animWindow_ = CreateCoverForm(formWnd_);
  ::SetWindowRgn(animWindow_->Handle(), nullptr, FALSE);
}

void TacMinTimer::ComputeTarget() {
  const TacMinimizeTarget target = MinimizeTargetRect({frames_.StartCentreX, frames_.StartCentreY});
  if (target.Edge != teNone) taskbarEdge_ = target.Edge;
  frames_.ComputeTarget(target.Bounds);
}

void TacMinTimer::TimerStep() {
  if (InStep) return;
  // The restore's last step reaches the program (the form's messages, the application's
  // OnRestore), which may free the form and its skinner, this timer with them.
  const TacComponentWatch self(this);
  InStep = true;
  Step();
  if (self.Alive()) InStep = false;
}

void TacMinTimer::Step() {
  if (!frames_.RestoreDirection && (provider_->FormFlags & ffRestoring) != 0) {
    frames_.RestoreDirection = true;
  } else if (frames_.RestoreDirection && (provider_->FormFlags & ffMinimizing) != 0) {
    frames_.RestoreDirection = false;
  }
  if (AnimWindowHandle() == nullptr) {
    GiveFormBack();
    return;
  }
  if (TacBorderFormSlot* border = provider_->ExtBorderForm()) border->SetUpdateLocked(true);
  if (!frames_.RestoreDirection) {
    if (frames_.StepMinimize()) {
      EndMinimize();
    } else {
      DrawFrame();
    }
  } else if (frames_.StepRestore()) {
    EndRestore();
  } else {
    DrawFrame();
  }
}

void TacMinTimer::DrawFrame() {
  TBitmap& buffer = *frameBitmap_;
  const TacMinimizePlacement placement = frames_.Placement({buffer.Width(), buffer.Height()});
  TacAnimFrame frame;
  frame.Alpha = frames_.Opacity;
  frame.Zoomed = true;  // over a cleared buffer: a growing picture covers the last one all the same
  frame.Dest = placement.Dest;
  if (!snapshot_->Empty()) DrawAnimFrame(buffer, *snapshot_, frame);
  const HWND window = AnimWindowHandle();
  PushLayeredFrame(window, buffer, frames_.Opacity, &placement.Position);
  ::SetWindowPos(window, TaskbarWindow(), 0, 0, 0, 0, kQuietPlace | SWP_SHOWWINDOW);
}

void TacMinTimer::EndMinimize() {
  SetEnabled(false);
  // The button the mouse was over when the form went (its minimise button) is drawn normal for
  // the restore.
  provider_->SetHotButton(0, true);
  provider_->ActiveButtonCode = 0;
  provider_->FormFlags &= ~Cardinal{ffMinimizing};
  RemoveLayeredStyle(formWnd_);
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  if (animWindow_) {
    ::ShowWindow(animWindow_->Handle(), SW_HIDE);
  } else if (border) {
    border->FreeBorderWindow();
  }
  if (border) border->SetUpdateLocked(false);
}

void TacMinTimer::EndRestore() {
  SetEnabled(false);
  // The form's messages from here on reach the program (its OnResize, OnPaint and OnActivate, then
  // the application's OnRestore): once it freed the form, its skinner and this timer went with it.
  const TacComponentWatch self(this);
  const HWND window = AnimWindowHandle();
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  const TPoint at{frames_.StartBounds.Left, frames_.StartBounds.Top};
  if (!snapshot_->Empty()) PushLayeredFrame(window, *snapshot_, frames_.RestoreAlpha, &at);
  {
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(formWnd_, ::IsZoomed(formWnd_) ? SW_MAXIMIZE : SW_SHOWNOACTIVATE);
  }
  if (!self.Alive()) return;
  border = provider_->ExtBorderForm();
  ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kQuietPlace);
  TCustomForm* form = provider_->Form();
  if (form->AlphaBlend()) {
    SetLayeredAlpha(formWnd_, form->AlphaBlendValue());
  } else {
    RemoveLayeredStyle(formWnd_);
  }
  provider_->ShowAnimating = false;
  provider_->FormFlags &= ~Cardinal{ffRestoring};
  if (border) border->SetUpdateLocked(false);
  ::RedrawWindow(formWnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  if (!self.Alive()) return;
  border = provider_->ExtBorderForm();
  frames_.RestoreDirection = false;
  if (border && !animWindow_) {
    // The border window goes back to the form: placed and painted around it. The window made
    // topmost for the frames is replaced by a new one: a topmost window does not reliably become
    // an ordinary one again (Wine keeps the style through a move behind its owner and through
    // HWND_NOTOPMOST), and it would stay above every other window.
    if (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) border->FreeBorderWindow();
    border->UpdateBorderWindow(true, 255);
  } else {
    ::SetWindowPos(window, formWnd_, 0, 0, 0, 0, kQuietPlace);
    animWindow_.reset();
  }
  ::SetFocus(formWnd_);
  if (!self.Alive()) return;
  if (Application != nullptr && Application->OnRestore) Application->OnRestore(Application);
}

// ---- entry points ----

void StartMinimizeAnimation(TsSkinProvider* provider) {
  if (provider == nullptr || provider->Form() == nullptr) return;
  const HWND form = provider->Form()->Handle();
  TBitmap* cache = provider->SkinData() != nullptr ? provider->SkinData()->CacheBitmap.get() : nullptr;
  TacBorderFormSlot* border = provider->ExtBorderForm();
  // Without the skinner's picture (or a border window to show it on) the system minimises the
  // form alone.
  const bool animate = MinimizingActive(*provider) && cache != nullptr && !cache->Empty() &&
                       (border == nullptr || border->Window() != nullptr);
  if (animate) {
    provider->StopButtonAnimations();
    if ((provider->FormFlags & ffMinimizing) != 0) return;
    provider->FormFlags |= ffMinimizing;
    provider->ShowAnimating = true;
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer.get());
    if (provider->AnimationTimer != nullptr && timer == nullptr) provider->AnimationTimer.reset();
    if (timer == nullptr) {
      auto created = std::make_unique<TacMinTimer>(*provider);
      timer = created.get();
      provider->AnimationTimer = std::move(created);
    } else if ((provider->FormFlags & ffRestoring) == 0) {
      timer->Prepare();
    }
    provider->FormFlags &= ~Cardinal{ffRestoring};
    if (timer->Frames().Opacity >= timer->Frames().FullAlpha) {
      // The picture prints the form: the program's paint code, which may free the skinner (its
      // timer and border object with it) or the form.
      const TDeferredDeletion::TCallScope picturing(provider->Lifetime());
      if (border != nullptr) {
        // The border window's own picture, the whole window with its shadow, frozen topmost. The
        // update makes the cache a new bitmap, the form pictured with its controls.
        border->UpdateBorderWindow(false, 255);
        if (provider->Lifetime().Pending()) return;
        const HWND borderWindow = border->Window();
        EnableBlurBehind(borderWindow, false, nullptr);
        cache = provider->SkinData()->CacheBitmap.get();
        cache->FreeContext();
        auto picture = std::make_unique<TBitmap>();
        picture->AssignDib(cache->Dib());
        timer->SetSnapshot(std::move(picture));
        border->SetUpdateLocked(true);
        ::SetWindowPos(borderWindow, HWND_TOPMOST, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
        ::SetWindowRgn(borderWindow, nullptr, FALSE);
      } else {
        std::unique_ptr<TBitmap> picture = provider->MakeFormBitmap(false);
        if (provider->Lifetime().Pending()) return;
        timer->SetSnapshot(std::move(picture));
      }
    }
    SetLayeredAlpha(form, 0);  // the animation window shows the form meanwhile
    timer->SetEnabled(true);
  }
  InvalidateIconicBitmaps(form);
}

bool StartRestoreAnimation(TsSkinProvider& provider) {
  auto* timer = dynamic_cast<TacMinTimer*>(provider.AnimationTimer.get());
  if (timer == nullptr || !MinimizingActive(provider) || (provider.FormFlags & ffRestoring) != 0) return false;
  provider.FormFlags &= ~Cardinal{ffMinimizing};
  provider.FormFlags |= ffRestoring;
  provider.ShowAnimating = true;
  const HWND form = provider.Form()->Handle();
  TacBorderFormSlot* border = provider.ExtBorderForm();
  if (border == nullptr) {
    SetLayeredAlpha(form, 0);
    timer->SetEnabled(true);
    return true;
  }
  // The border window, freed when the minimise ended, shows the frames again.
  border->SetUpdateLocked(true);
  if (border->Window() == nullptr) {
    border->CreateBorderWindow();
    if (TBitmap* buffer = timer->FrameBitmap()) UpdateLayeredBitmap(border->Window(), buffer, 0, nullptr);
  }
  const HWND borderWindow = border->Window();
  ::SetWindowPos(borderWindow, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  SetLayeredAlpha(form, 0);
  timer->SetEnabled(true);
  provider.DrawnActive = true;
  provider.SkinData()->BackgroundChanged = true;
  provider.PaintNonClientCache();
  ::SetWindowRgn(borderWindow, nullptr, FALSE);
  return true;
}

}  // namespace tervane
