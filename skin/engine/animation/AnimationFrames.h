#pragma once
// The frames of the form animations as plain numbers: how many steps an animation time gives, and
// for each frame the constant alpha of the layered overlay and where the image goes in the frame
// buffer. A show (or skin change) fades the image in from alpha 0 to its target; `atAero` also
// grows it from three quarters of its size, centred, to full size on the last frame. A fade-out
// goes the other way, ending at alpha 0 and, for `atAero`, at three quarters.

#include <functional>

#include "platform/core/Geometry.h"
#include "platform/graphics/Dib.h"
#include "platform/core/Types.h"
#include "skin/engine/library/SkinConstants.h"

namespace tervane {

// Milliseconds between two frames.
inline constexpr Integer kAnimationStepDelay = 12;

// time div 12; 0 (also for a negative time) means no animation: the final state at once.
Integer AnimationStepCount(Integer timeMs);

// The wait for the end of an animation that runs on the main thread's timer: never a spin. Until
// `done` holds, `waitFor` is handed slices of at most one frame step and never more than what is
// left of `limitMs` by `elapsed` (milliseconds since the wait began), during which it handles the
// messages that come. True when `done` held before the limit.
bool WaitBounded(const std::function<bool()>& done, const std::function<void(Integer ms)>& waitFor,
                 const std::function<Integer()>& elapsed, Integer limitMs);

struct TacAnimFrame {
  Byte Alpha = 0;
  // True: the image is stretched into Dest in a cleared buffer; false: copied unscaled at (0, 0).
  bool Zoomed = false;
  TRect Dest;
};

// The frame stepping of a show or skin change: steps + 1 frames, alpha rising by target / steps
// (by target / (steps + 1) for dialogs), never above the target. Steps must be at least 1.
class TacShowFrames {
 public:
  TacShowFrames(Integer width, Integer height, Integer steps, Byte target, TacAnimType kind, bool dialog = false);

  Integer FrameCount() const { return steps_ + 1; }
  // The next frame; after the last one the overlay gets the target alpha.
  TacAnimFrame Next();

 private:
  Integer steps_;
  double target_;
  double alpha_ = 0;
  double alphaStep_;
  bool aero_;
  double dx_ = 0, dy_ = 0;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// The frame stepping of a fade-out: steps + 1 frames, alpha falling by start / steps down to 0,
// `atAero` shrinking the image by one eighth of its size on each side over the whole fade.
class TacFadeOutFrames {
 public:
  TacFadeOutFrames(Integer width, Integer height, Integer steps, Byte start, TacAnimType kind);

  Integer FrameCount() const { return steps_ + 1; }
  TacAnimFrame Next();

 private:
  Integer steps_;
  double alpha_;
  double alphaStep_;
  bool aero_;
  double dx_ = 0, dy_ = 0;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// The cross-fade of a skin change drawn without layered windows: steps + 1 frames whose weight of
// the old look starts at 255 and falls by 255 div steps, at least 1 (never below 0). Steps must be
// at least 1.
Byte SkinChangeMixWeight(Integer steps, Integer frame);

// One frame of that cross-fade: every channel of `frame` becomes new + weight × (old − new) / 256,
// over the area the three 32-bit bitmaps share.
void MixSkinChangeFrame(const TDib& oldLook, const TDib& newLook, Byte weight, TDib& frame);

}  // namespace tervane
