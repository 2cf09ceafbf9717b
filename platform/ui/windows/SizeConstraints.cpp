/*
 * Holds a width and a height inside a stored range. Each setter returns early on an equal value,
 * lets SetMinimum or SetMaximum settle the pair of limits, and then calls Changed. Apply only
 * reads the limits.
 */
#include "platform/ui/windows/SizeConstraints.h"

#include <algorithm>

namespace tervane {

namespace {

// One dimension: a minimum and a maximum where 0 means none.
void SetMinimum(Integer value, Integer& minimum, Integer& maximum) {
  // A negative value is stored as 0, no limit. With a maximum of 100, a minimum of 150 makes both
  // 150; a maximum of 0 stays 0.
  minimum = std::max(value, 0);
  if (maximum > 0 && minimum > maximum) maximum = minimum;
}

void SetMaximum(Integer value, Integer& minimum, Integer& maximum) {
  maximum = std::max(value, 0);
  // A new maximum of 0 leaves the minimum alone, since no limit cannot contradict it.
  if (maximum > 0 && minimum > maximum) minimum = maximum;
}

Integer Clamp(Integer value, Integer minimum, Integer maximum) {
  if (maximum > 0 && value > maximum) value = maximum;
  if (minimum > 0 && value < minimum) value = minimum;
  return value;
}

}  // namespace

void TSizeConstraints::SetMinWidth(Integer value) {
  if (value == minWidth_) return;
  SetMinimum(value, minWidth_, maxWidth_);
  Changed();
}

void TSizeConstraints::SetMaxWidth(Integer value) {
  if (value == maxWidth_) return;
  SetMaximum(value, minWidth_, maxWidth_);
  Changed();
}

void TSizeConstraints::SetMinHeight(Integer value) {
  if (value == minHeight_) return;
  SetMinimum(value, minHeight_, maxHeight_);
  Changed();
}

void TSizeConstraints::SetMaxHeight(Integer value) {
  if (value == maxHeight_) return;
  SetMaximum(value, minHeight_, maxHeight_);
  Changed();
}

void TSizeConstraints::Apply(Integer& width, Integer& height) const {
  width = Clamp(width, minWidth_, maxWidth_);
  height = Clamp(height, minHeight_, maxHeight_);
}

void TSizeConstraints::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TSizeConstraints*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Copied directly and not through the setters, so OnChange runs once, with all four limits in
  // place. The handler itself is not copied.
  minWidth_ = other->minWidth_;
  maxWidth_ = other->maxWidth_;
  minHeight_ = other->minHeight_;
  maxHeight_ = other->maxHeight_;
  Changed();
}

void TSizeConstraints::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace tervane
