/*
 * Computes the frames of form animations as numbers and mixes two bitmaps for a cross-fade. A show
 * and a fade-out each keep their alpha and edges as doubles, so fractions add up across frames and
 * rounding happens only in the frame handed out. Next moves the alpha first, then builds the
 * frame, then moves the edges for the following call, so frames must be fetched in order, one call
 * each.
 */
#include "skin/engine/animation/AnimationFrames.h"

#include <algorithm>

#include "skin/engine/pixels/Numerics.h"

namespace tervane {

namespace {

// The destination of a zoomed frame: each of left, top, width and height to the nearest integer.
TRect ZoomRect(double left, double top, double right, double bottom) {
  const auto x = static_cast<Integer>(Round(left));
  const auto y = static_cast<Integer>(Round(top));
  return Bounds(x, y, static_cast<Integer>(Round(right - left)), static_cast<Integer>(Round(bottom - top)));
}

TacAnimFrame Frame(double alpha, bool aero, double left, double top, double right, double bottom) {
  TacAnimFrame frame;
  frame.Alpha = static_cast<Byte>(std::clamp<Int64>(Round(alpha), 0, 255));
  // Once the rectangle has passed the image's edge (rounding at the last step) the image is
  // copied as it is.
  frame.Zoomed = aero && left >= 0 && top >= 0;
  if (frame.Zoomed) frame.Dest = ZoomRect(left, top, right, bottom);
  return frame;
}

}  // namespace

bool WaitBounded(const std::function<bool()>& done, const std::function<void(Integer ms)>& waitFor,
                 const std::function<Integer()>& elapsed, Integer limitMs) {
  for (;;) {
    if (done()) return true;
    // Elapsed time is read anew each round, so a wait that overran its slice still counts against
    // the limit. With a limit of 30 and 24 elapsed, the last slice is 6.
    const Integer left = limitMs - elapsed();
    if (left <= 0) return false;
    waitFor(std::min(left, kAnimationStepDelay));
  }
}

Integer AnimationStepCount(Integer timeMs) { return timeMs > 0 ? timeMs / kAnimationStepDelay : 0; }

// Alpha has already risen by one step on the first frame. With target 200 and 4 steps the five
// frames give 50, 100, 150, 200, 200; the dialog divisor spreads them as 40, 80, 120, 160, 200.
TacShowFrames::TacShowFrames(Integer width, Integer height, Integer steps, Byte target, TacAnimType kind,
                             bool dialog)
    : steps_(std::max<Integer>(steps, 1)),
      target_(target),
      alphaStep_(double(target) / (dialog ? steps_ + 1 : steps_)),
      aero_(kind == atAero) {
  if (aero_) {
    // The inset of one eighth is used up in steps_ moves: width 800 and 10 steps start left at 100
    // and move it by 10, so the eleventh frame has it at 0.
    dx_ = double(width) / (steps_ * 8.0);
    dy_ = double(height) / (steps_ * 8.0);
    left_ = width / 8.0;
    top_ = height / 8.0;
    right_ = width - width / 8.0;
    bottom_ = height - height / 8.0;
  }
}

TacAnimFrame TacShowFrames::Next() {
  alpha_ = std::min(target_, alpha_ + alphaStep_);
  const TacAnimFrame frame = Frame(alpha_, aero_, left_, top_, right_, bottom_);
  if (aero_) {
    left_ -= dx_;
    top_ -= dy_;
    right_ += dx_;
    bottom_ += dy_;
  }
  return frame;
}

TacFadeOutFrames::TacFadeOutFrames(Integer width, Integer height, Integer steps, Byte start, TacAnimType kind)
    : steps_(std::max<Integer>(steps, 1)), alpha_(start), alphaStep_(double(start) / steps_), aero_(kind == atAero) {
  if (aero_) {
    // Negative, because Next subtracts these from left and top and adds them to right and bottom,
    // which here must move inwards: 800 wide in 10 steps takes left from 0 to 100.
    dx_ = -double(width) / (steps_ * 8.0);
    dy_ = -double(height) / (steps_ * 8.0);
    right_ = width;
    bottom_ = height;
  }
}

TacAnimFrame TacFadeOutFrames::Next() {
  alpha_ = std::max(0.0, alpha_ - alphaStep_);
  const TacAnimFrame frame = Frame(alpha_, aero_, left_, top_, right_, bottom_);
  if (aero_) {
    left_ -= dx_;
    top_ -= dy_;
    right_ += dx_;
    bottom_ += dy_;
  }
  return frame;
}

Byte SkinChangeMixWeight(Integer steps, Integer frame) {
  // Past 255 steps the whole division gives 0 and the old look would never fade: it falls by 1.
  const Integer fall = std::max<Integer>(1, 255 / std::max<Integer>(steps, 1));
  // Whole division can leave a rest: 10 steps fall by 25 each, so frame 10 still has weight 5.
  // Above 255 frames the product passes 255 and the lower bound holds it at 0.
  return static_cast<Byte>(std::max<Integer>(0, 255 - fall * frame));
}

void MixSkinChangeFrame(const TDib& oldLook, const TDib& newLook, Byte weight, TDib& frame) {
  // The loop below counts four bytes per pixel; for other formats the frame is left untouched.
  if (oldLook.PixelFormat() != pf32bit || newLook.PixelFormat() != pf32bit || frame.PixelFormat() != pf32bit) return;
  const Integer width = std::min({oldLook.Width(), newLook.Width(), frame.Width()});
  const Integer height = std::min({oldLook.Height(), newLook.Height(), frame.Height()});
  for (Integer y = 0; y < height; ++y) {
    const Byte* oldRow = oldLook.ScanLine(y);
    const Byte* newRow = newLook.ScanLine(y);
    Byte* out = frame.ScanLine(y);
    for (Integer i = 0; i < width * 4; ++i) {
      const Integer next = newRow[i];
      // The difference is signed, so a channel can rise or fall. Old 200 and new 100 at weight 255
      // give 199; weight 0 gives exactly the new value.
      out[i] = static_cast<Byte>(next + weight * (oldRow[i] - next) / 256);
    }
  }
}

}  // namespace tervane
