#pragma once
// TSizeConstraints: the smallest and largest width and height a control may take. A limit of 0 is
// no limit. SetBounds keeps a control inside its limits, and a form hands them to the system as the
// tracking sizes of WM_GETMINMAXINFO, so sizing its border with the mouse stops at them too.
//
// A minimum set above the maximum raises the maximum to it, and a maximum set below the minimum
// lowers the minimum: the limits never contradict each other. OnChange runs after every change;
// the control then applies the limits to its present size.

#include "platform/classes/Persistent.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TSizeConstraints : public TPersistent {
  TERVANE_CLASS(TSizeConstraints, TPersistent)

 public:
  TSizeConstraints() = default;

  Integer MinWidth() const { return minWidth_; }
  void SetMinWidth(Integer value);
  Integer MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer value);
  Integer MinHeight() const { return minHeight_; }
  void SetMinHeight(Integer value);
  Integer MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(Integer value);

  // Brings a width and a height inside the limits.
  void Apply(Integer& width, Integer& height) const;
  bool Empty() const { return minWidth_ == 0 && maxWidth_ == 0 && minHeight_ == 0 && maxHeight_ == 0; }

  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();

  Integer minWidth_ = 0;
  Integer maxWidth_ = 0;
  Integer minHeight_ = 0;
  Integer maxHeight_ = 0;
};

}  // namespace tervane
