#pragma once
// TLabel: text painted by its parent (no window). With AutoSize the label takes the size of its
// text; with Transparent the parent shows through, otherwise it fills its colour (the parent's
// unless set).

#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
  TERVANE_CLASS(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control);

 protected:
  void Paint() override;
  void Loaded() override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  // Draws the caption in `rect` with DT_* flags (DT_CALCRECT measures it instead).
  virtual void DoDrawText(TRect& rect, UINT flags);
  // The caption as DoDrawText draws it with `flags`, and the flags completed: a space for
  // measuring an empty caption (or a lone "&" shown as an accelerator), DT_NOPREFIX without
  // accelerators, the label's reading order.
  AnsiString TextToDraw(UINT& flags);
  void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  TTextLayout layout_ = tlTop;
  bool transparent_ = false;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  TERVANE_CLASS(TLabel, TCustomLabel)

 public:
  using TCustomLabel::TCustomLabel;
};

}  // namespace tervane
