#pragma once
// TComboBox: an editable drop-down list ("TComboBox", a superclass of the system "COMBOBOX").
//
// Items live in the window while it exists and in the object otherwise, so they survive
// RecreateWnd. The edit inside a drop-down combo box is subclassed: its key messages run the combo
// box's OnKeyDown/OnKeyPress, and its focus and mouse count as the combo box's. Height is the
// closed height: the selection field is sized to match it. DropDownCount items show when dropped.
// The list's rows are as high as the font's glyphs reach (see MatchItemHeight).

#include <memory>

#include "platform/classes/Strings.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/WindowSubclass.h"

namespace tervane {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
  TERVANE_CLASS(TCustomComboBox, TWinControl)

 public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TStrings* Items();
  void SetItems(const TStrings& items);
  Integer ItemIndex();
  void SetItemIndex(Integer index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  Integer DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(Integer count);
  bool DroppedDown();
  void SetDroppedDown(bool value);
  // The height of a list item.
  Integer ItemHeight();
  Integer MaxLength() const { return maxLength_; }
  void SetMaxLength(Integer value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  void SelectAll();
  bool Focused() override;
  // Height sets the closed height; the system keeps the dropped list's room below it.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // The edit and the list windows inside (null before the window exists).
  HWND EditHandle() const { return editHandle_; }
  HWND ListHandle() const { return listHandle_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();

 private:
  class TComboBoxStrings;
  friend class TComboBoxStrings;
  void EditWndProc(TMessage& message);
  void ColorMessage(TMessage& message);
  void MatchClosedHeight();
  void MatchItemHeight();
  void AdjustDropDown();

  std::unique_ptr<TComboBoxStrings> items_;
  std::unique_ptr<TStringList> savedItems_;  // the items while there is no window
  Integer savedItemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  Integer dropDownCount_ = 8;
  Integer maxLength_ = 0;
  bool sorted_ = false;
  Integer closedHeight_ = 21;  // the height asked for
  HWND editHandle_ = nullptr;
  HWND listHandle_ = nullptr;
  std::unique_ptr<TWindowSubclass> editSubclass_;
};

class TComboBox : public TCustomComboBox {
  TERVANE_CLASS(TComboBox, TCustomComboBox)

 public:
  using TCustomComboBox::TCustomComboBox;
};

}  // namespace tervane
