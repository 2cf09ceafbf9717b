#pragma once
// TacSizerWnd (Windows): the size grip of a dialog (a scroll bar with SBS_SIZEGRIP), drawn with the
// skin's grip image at its bottom-right corner over what its parent paints behind it. It answers
// every hit test with HTBOTTOMRIGHT, also while disabled, so the dialog is sized from it, and never
// takes the hover look.

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacSizerWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `PaintGrip`.
  void PaintGrip();

 protected:
  ~TacSizerWnd() override = default;
  void WndProc(TMessage& message) override;
};

}  // namespace tervane
