#pragma once
// The fade of a title button between its looks (Windows): instead of switching the button's
// picture in the cache, the new look (hot, pressed) is drawn into a small picture and shown on a
// layered overlay laid over the button that never takes the mouse, its opacity stepped by a
// threaded timer every 12 ms (the numbers are TacTitleButtonFade's); going back to normal fades the
// overlay out and frees it. With glowing allowed and a glow image in the skin, a hot close,
// maximize or minimize button shows that larger image instead.
//
// Each button record owns at most one animation (`TacTitleButtonState::Animation`); the owner (the
// form skinner or the skinned dialog) answers through TacTitleAnimationOwner and frees the
// animations when its window moves or hides. The cache keeps the button's normal look meanwhile.

#include <functional>
#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/timers/ThreadedTimer.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/motion/TitleButtonFade.h"
#include "skin/windows/titles/TitleButtonState.h"

namespace tervane {

class TsSkinProvider;

// What a title button's fade asks of the window whose title shows the button.
class TacTitleAnimationOwner {
 public:
  virtual ~TacTitleAnimationOwner() = default;
  virtual HWND OwnerWindow() const = 0;
  // The extended-borders window that shows the cache, null without one.
  virtual HWND BorderWindow() const = 0;
  virtual TacSkinTables* SkinTables() const = 0;
  virtual bool GlowingAllowed() const = 0;
  // The title as it is under the buttons: a bitmap and the cache point its (0, 0) stands for;
  // null without a cache.
  virtual const TDib* ButtonBackground(TPoint& cacheOrigin) const = 0;
  virtual bool OwnerIconic() const = 0;
  virtual bool OwnerZoomed() const = 0;
  // The glyph of the user button with `hitCode`, null for other codes and empty glyphs.
  virtual TBitmap* UserGlyph(Integer hitCode) const = 0;
};

// `TacSBAnimation`.
class TacSBAnimation final : public TacThreadedTimer, public TacButtonAnimation {
  TERVANE_CLASS(TacSBAnimation, TacThreadedTimer)

 public:
  TacSBAnimation(std::unique_ptr<TacTitleAnimationOwner> owner, TacTitleButtonState& button);
  ~TacSBAnimation() override;

  // `AnimateTitleButton` for a button without one yet: `steps` per fade, `state` set as a fade-in.
  void Start(Integer state, Integer steps) { Apply(fade_.Start(state, steps)); }
  // `AnimateTitleButton` for a button that has this animation.
  void Update(Integer state, Integer steps, bool fadeIn);
  // `SetState`.
  void SetState(Integer state, bool fadeIn);

  const TacTitleButtonFade& Fade() const { return fade_; }
  // The overlay, null while none is shown.
  HWND GlowWindow() const { return window_ ? window_->Handle() : nullptr; }
  const TBitmap* Picture() const { return picture_.get(); }

 protected:
  void TimerStep() override;

 private:
  void Apply(const TacFadeOutcome& outcome);
  void ShowImage(Byte alpha);
  void PrepareImage();
  TRect ImageRect() const;
  void CreateGlowWindow();
  void FreeWindowAndPicture();
  Integer GlowMargin() const;
  // The glow image of the button's image, -1 when the skin has none.
  Integer GlowImageIndex() const;
  Integer ButtonImageIndex() const;
  void CheckMouseLeft();
  TPoint WindowOrigin() const;

  std::unique_ptr<TacTitleAnimationOwner> owner_;
  TacTitleButtonState& button_;
  TacTitleButtonFade fade_;
  TacOwnedForm window_;
  std::unique_ptr<TBitmap> picture_;
};

// `AnimateTitleButton`: starts the record's fade towards `state` in `steps` steps; `fadeIn` is the
// direction. A record without a fade gets one, answered by the owner `makeOwner` makes.
void AnimateTitleButton(TacTitleButtonState& button, Integer state, Integer steps,
                        const std::function<std::unique_ptr<TacTitleAnimationOwner>()>& makeOwner, bool fadeIn);
// The same for a form skinner's button.
void AnimateTitleButton(TacTitleButtonState& button, Integer state, Integer steps, TsSkinProvider& provider,
                        bool fadeIn);

}  // namespace tervane
