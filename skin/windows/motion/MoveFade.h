#pragma once
// The fade of a form dragged by its title as plain numbers: from its opacity down to the blend
// value in equal decrements, one per tick, never below 0. The last decrement may pass the blend
// value (255, 231, 207, 183, 159 for a target of 170 and a decrement of 24).

#include "platform/core/Types.h"

namespace tervane {

// Milliseconds between two ticks.
inline constexpr Integer kMoveFadeInterval = 12;

class TacMoveFade {
 public:
  // `start` the form's opacity, `target` the opacity to fade to, over `timeMs`: the decrement is
  // (255 − target) / (time / 12) rounded (ties to even) when the time is above 12, else the whole
  // 255 − target at the first tick.
  TacMoveFade(Byte start, Byte target, Integer timeMs);

  // The opacity to show at this tick; the next tick's is one decrement lower while above the target.
  Byte Tick();

  Byte TargetAlpha() const { return targetAlpha_; }
  Byte MoveAlpha() const { return moveAlpha_; }
  void SetMoveAlpha(Byte value) { moveAlpha_ = value; }
  Byte AlphaDecrement() const { return alphaDecrement_; }

 private:
  Byte targetAlpha_;
  Byte moveAlpha_;
  Byte alphaDecrement_;
};

}  // namespace tervane
