#pragma once
// TacWWComboBoxWnd (Windows): the handler of another library's combo box, listed by class name for
// the adapter's kind tpwwEdit. It behaves as the combo box handler with three differences: it is
// made from the control object, so it can read the control's style; the button is as wide as a
// vertical scroll bar only when the control shows one (a platform combo box of the simple or an
// owner-drawn style shows none, every other control does); and the list's colour requests go
// straight to the control's own routine, so the list keeps the control's colours.
//
// Edit children the control creates (their creation is announced to it by WM_PARENTNOTIFY) get an
// edit handler of the section "EDIT" each, with skin data of their own; each child's skin data and
// handler are kept together and go together.

#include <memory>
#include <vector>

#include "skin/controls/edits/ComboBoxHandler.h"

namespace tervane {

class TacWWComboBoxWnd : public TacComboBoxWnd {
 public:
  using TacComboBoxWnd::TacComboBoxWnd;

  // `CreateFor`: the combo box handler on the control's window, the button's presence read from
  // the control.
  static TacHandlerPtr<TacWWComboBoxWnd> CreateFor(TWinControl& control, TsCommonData* skinData,
                                                   TacSkinTables* manager, const AnsiString& section, bool repaint);
  // `HasButton`: false for a platform combo box of a style other than drop-down and drop-down list.
  static bool HasButton(const TControl& control);

  // ---- fields ----
  bool ButtonShown = true;
  TControl* InnerControl = nullptr;  // the latest edit child given a handler

  TRect ButtonRect() override;
  // The edit handler of an inner child, null when it has none.
  TacEditWnd* InnerHandlerOf(const TControl* child) const;

 protected:
  ~TacWWComboBoxWnd() override;
  void WndProc(TMessage& message) override;
  void BeforeRelease() override;

 private:
  struct TInner {
    TControl* Control = nullptr;
    std::unique_ptr<TsCommonData> SkinData;
    TacHandlerPtr<TacEditWnd> Handler;
  };
  void AdoptInnerEdits();
  void ReleaseInners();

  std::vector<TInner> inners_;
};

}  // namespace tervane
