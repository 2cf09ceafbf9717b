#pragma once
// TFrame: a container of controls made once and placed on forms ("TFrame", or the class name of a
// frame derived in code, a child window of our own class). A frame is built in code like a form:
// a derived frame's constructor creates its controls with the frame as their owner and parent, so
// they are reached through the frame (FindComponent, Components, Controls), never through the
// form it lies on. Placed on a form it is an ordinary child control: it aligns, anchors and
// scrolls as one, and its controls take their places in the form's tab order in its turn.

#include "platform/ui/windows/ScrollingWinControl.h"

namespace tervane {

class TCustomFrame : public TScrollingWinControl {
  TERVANE_CLASS(TCustomFrame, TScrollingWinControl)

 public:
  explicit TCustomFrame(TComponent* owner);
  ~TCustomFrame() override;
};

class TFrame : public TCustomFrame {
  TERVANE_CLASS(TFrame, TCustomFrame)

 public:
  using TCustomFrame::TCustomFrame;
};

}  // namespace tervane
