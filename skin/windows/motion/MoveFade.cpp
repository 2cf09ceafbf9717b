/*
 * Lowers an opacity by a fixed decrement worked out in the constructor; a tick hands out the
 * current value, then lowers it for the next one.
 */
#include "skin/windows/motion/MoveFade.h"

#include <algorithm>

#include "skin/engine/pixels/Numerics.h"

namespace tervane {

TacMoveFade::TacMoveFade(Byte start, Byte target, Integer timeMs)
    : targetAlpha_(target),
      moveAlpha_(start),
      alphaDecrement_(timeMs > kMoveFadeInterval
                          ? ClampByte(Round((255 - target) / (timeMs / static_cast<double>(kMoveFadeInterval))))
                          : static_cast<Byte>(255 - target)) {}

Byte TacMoveFade::Tick() {
  const Byte shown = moveAlpha_;
  // At or below the target the value holds.
  if (targetAlpha_ < moveAlpha_) moveAlpha_ = static_cast<Byte>(std::max(0, moveAlpha_ - alphaDecrement_));
  return shown;
}

}  // namespace tervane
