#pragma once
// TOutputWindow: a window that covers a form while its new look is drawn. It paints nothing of its
// own, neither background nor frame, so it shows exactly what is drawn into its window DC.
// Without a parent it is a popup owned by the application window, topmost when its owner's window
// is. Its Tag is -98, so no skinning part touches it.

#include "platform/ui/windows/Controls.h"

namespace tervane {

class TOutputWindow : public TCustomControl {
  TERVANE_CLASS(TOutputWindow, TCustomControl)

 public:
  // Invisible, its text "acOutputWindow", its colour 0xFF00FF.
  explicit TOutputWindow(TComponent* owner);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
};

}  // namespace tervane
