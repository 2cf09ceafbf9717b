#pragma once
// TacTransPanelWnd (Windows): a container window without a look of its own (a dialog inside a
// dialog, a folder browser's client). When erased it shows its parent's background through its
// skin section everywhere but over its visible children; its own painting runs as before.

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacTransPanelWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `PaintWindow`: the cache rebuilt from the parent's background, copied around the children.
  virtual void PaintWindow(TMessage& message);

 protected:
  ~TacTransPanelWnd() override = default;
  void WndProc(TMessage& message) override;
};

}  // namespace tervane
