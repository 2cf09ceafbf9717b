#pragma once
// TEdit: a single-line edit ("TEdit", a superclass of the system "EDIT"), with a password
// character, a colour of its own (answered to WM_CTLCOLOREDIT and, when disabled or read-only,
// WM_CTLCOLORSTATIC) and selection.

#include "platform/ui/windows/Controls.h"

namespace tervane {

class TCustomEdit : public TWinControl {
  TERVANE_CLASS(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(TComponent* owner);

  // 0: the text shows as typed.
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  Integer MaxLength() const { return maxLength_; }
  void SetMaxLength(Integer value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool Modified();
  void SetModified(bool value);

  // Selection in bytes of the text.
  Integer SelStart();
  void SetSelStart(Integer value);
  Integer SelLength();
  void SetSelLength(Integer value);
  AnsiString SelText();
  void SetSelText(const AnsiString& text);
  void SelectAll();
  void ClearSelection() { SetSelText({}); }
  void Clear() { SetText({}); }

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  virtual void Change();

 private:
  void ColorMessage(TMessage& message);

  char passwordChar_ = 0;
  bool readOnly_ = false;
  Integer maxLength_ = 0;
  TBorderStyle borderStyle_ = bsSingle;
  bool autoSelect_ = true;
  bool hideSelection_ = true;
  bool modified_ = false;
};

class TEdit : public TCustomEdit {
  TERVANE_CLASS(TEdit, TCustomEdit)

 public:
  using TCustomEdit::TCustomEdit;
};

}  // namespace tervane
