#include "platform/ui/windows/Frame.h"

namespace tervane {

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  UpdateBoundsFields(0, 0, 320, 240);
  // The frame shows as part of the form it lies on.
  SetParentColor(true);
}

TCustomFrame::~TCustomFrame() = default;

}  // namespace tervane
