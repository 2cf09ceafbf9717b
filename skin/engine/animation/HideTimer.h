#pragma once
// The fade-out of a window that is going away (Windows): `StartFadeOut` takes the window and a
// picture of it, shows the picture in the window made layered and topmost, and the process's one
// fade timer (`TacHideTimer`) steps its alpha down, and for `atAero` its size, every 12 ms; after
// the last frame the window and the pictures are freed. The fade runs by the timer's ticks, so the
// program goes on handling messages meanwhile; while the application terminates (when ticks stop)
// it runs to its end before StartFadeOut returns.
//
// One fade at a time: a fade started while another runs frees the earlier window first. The timer
// may be freed at any time, also from within one of its own steps (the step then touches nothing
// more and the timer does not tick again).

#include <memory>
#include <optional>

#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/AnimationFrames.h"
#include "skin/engine/timers/ThreadedTimer.h"
#include "skin/engine/ui/OwnedForms.h"

namespace tervane {

using TacFadeForm = std::unique_ptr<TCustomForm, TacFormDeleter>;

class TacHideTimer final : public TacThreadedTimer {
  TERVANE_CLASS(TacHideTimer, TacThreadedTimer)

 public:
  explicit TacHideTimer(TComponent* owner);
  ~TacHideTimer() override;

  // Takes over the window and its picture and shows the picture at `alpha` (steps ≥ 1).
  void Start(TacFadeForm window, std::unique_ptr<TBitmap> image, Integer steps, TacAnimType kind, Byte alpha);
  // Ends a fade under way: its window and pictures are freed and the timer stops ticking.
  void EndFade();

  // The fade step: the next frame, or after the last one the end of the fade.
  void FadeStep(TObject* sender);

  TCustomForm* AnimForm() const { return animForm_.get(); }
  TBitmap* SourceImage() const { return sourceImage_.get(); }
  Integer StepIndex() const { return stepIndex_; }
  Integer StepCount() const { return stepCount_; }
  Integer StepDelay() const { return kAnimationStepDelay; }

 private:
  TacFadeForm animForm_;
  std::unique_ptr<TBitmap> sourceImage_;
  std::unique_ptr<TBitmap> frameImage_;
  std::optional<TacFadeOutFrames> frames_;
  TacAnimType animKind_ = atFading;
  Integer stepIndex_ = 0;
  Integer stepCount_ = 0;
};

// The fade timer of the process, or null before the first fade (it is owned by the application).
TacHideTimer* FadeTimer();

// `StartFadeOut`: fades `window` out showing `image` (32-bit, of the window's size), over `time`
// milliseconds from constant alpha `alpha`. Owns both from the call on; a time below 12 ms frees
// them at once.
void StartFadeOut(TacFadeForm window, std::unique_ptr<TBitmap> image, Integer time, TacAnimType kind, Byte alpha);

}  // namespace tervane
