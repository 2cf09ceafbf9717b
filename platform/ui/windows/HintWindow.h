#pragma once
// THintWindow: the small window that shows a hint ("THintWindow"). It is a top-most popup that
// never takes the activation or the focus: it is shown with SWP_NOACTIVATE, refuses activation
// by the mouse (MA_NOACTIVATE) and lets the mouse through to the window below (HTTRANSPARENT).
// Its text is its caption, drawn in the hint font on clInfoBk, wrapped at word breaks.

#include "platform/ui/windows/Controls.h"

namespace tervane {

class THintWindow : public TCustomControl {
  TERVANE_CLASS(THintWindow, TCustomControl)

 public:
  explicit THintWindow(TComponent* owner);
  ~THintWindow() override;

  // The rectangle, at (0, 0), that `hint` needs when wrapped at `maxWidth` pixels, frame and
  // margins included. `data` is for descendants that show more than text.
  virtual TRect CalcHintRect(Integer maxWidth, const AnsiString& hint, void* data = nullptr);
  // Shows `hint` in `rect` (screen coordinates) without taking the activation.
  virtual void ActivateHint(const TRect& rect, const AnsiString& hint);
  // Hides the hint by letting its window go.
  void ReleaseHandle();
  // True while the hint shows.
  bool IsHintShowing();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void Paint() override;

 private:
  static constexpr UINT kTextFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
};

}  // namespace tervane
