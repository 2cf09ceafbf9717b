/*
 * Skins another library's combo box together with the edits inside it, each edit having its own
 * skin data and edit handler in inners_. When Windows reports a new child window, AdoptInnerEdits
 * goes through the owner's controls and brings those handlers in step. BeforeRelease takes them
 * down before the base class lets go.
 */
#include "skin/controls/edits/WWComboBoxHandler.h"

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "skin/controls/edits/ComboLayout.h"

namespace tervane {

TacHandlerPtr<TacWWComboBoxWnd> TacWWComboBoxWnd::CreateFor(TWinControl& control, TsCommonData* skinData,
                                                            TacSkinTables* manager, const AnsiString& section,
                                                            bool repaint) {
  TacHandlerPtr<TacWWComboBoxWnd> handler(new TacWWComboBoxWnd(control.Handle(), skinData, manager));
  // Set before Initialize, so that ButtonRect has the right answer for whatever is handled from
  // then on.
  handler->ButtonShown = HasButton(control);
  handler->Initialize(section, repaint);
  return handler;
}

bool TacWWComboBoxWnd::HasButton(const TControl& control) {
  const auto* combo = dynamic_cast<const TCustomComboBox*>(&control);
  // A control that is not a TCustomComboBox counts as having a button; a simple or owner-drawn
  // combo box does not.
  return !combo || combo->Style() == csDropDown || combo->Style() == csDropDownList;
}

TacWWComboBoxWnd::~TacWWComboBoxWnd() = default;

TRect TacWWComboBoxWnd::ButtonRect() {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  const bool rightToLeft = (::GetWindowLongPtrA(Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
  // The rectangle is relative to the window, so only its size is passed; a width of 0 stands for
  // no button.
  return ComboButtonRect(r.right - r.left, r.bottom - r.top, ButtonShown ? ::GetSystemMetrics(SM_CXVSCROLL) : 0,
                         rightToLeft);
}

TacEditWnd* TacWWComboBoxWnd::InnerHandlerOf(const TControl* child) const {
  for (const TInner& inner : inners_)
    if (inner.Control == child) return inner.Handler.get();
  return nullptr;
}

void TacWWComboBoxWnd::WndProc(TMessage& message) {
  if (message.Msg == WM_CTLCOLORLISTBOX) {
    // Goes straight to the window's own procedure, so the base handler has no say in the list's
    // colours.
    CallSavedProc(message);
    return;
  }
  TacComboBoxWnd::WndProc(message);
  if (message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_CREATE && !Unhooked()) AdoptInnerEdits();
}

void TacWWComboBoxWnd::AdoptInnerEdits() {
  auto* owner = dynamic_cast<TWinControl*>(SkinData() ? SkinData()->OwnerControl : nullptr);
  if (!owner) return;
  for (Integer i = 0; i < owner->ControlCount(); ++i) {
    TControl* child = owner->Controls(i);
    if (!dynamic_cast<TCustomEdit*>(child)) continue;
    // With several edits the last one found stays here.
    InnerControl = child;
    TInner* inner = nullptr;
    for (TInner& known : inners_)
      if (known.Control == child) inner = &known;
    if (!inner) {
      TInner made;
      made.Control = child;
      // The edit handler keeps standing on this object, so it is held by pointer: its address
      // stays the same when inners_ moves its elements.
      made.SkinData = std::make_unique<TsCommonData>(child, true);
      made.SkinData->SetSkinSection("EDIT");
      inners_.push_back(std::move(made));
      inner = &inners_.back();
    }
    // A handler that lost its window is replaced (UpdateEditWndHandler frees it first).
    UpdateEditWndHandler(*inner->SkinData, inner->Handler);
  }
}

void TacWWComboBoxWnd::ReleaseInners() {
  // Each handler goes before the skin data it stands on.
  for (TInner& inner : inners_) inner.Handler.reset();
  inners_.clear();
  InnerControl = nullptr;
}

void TacWWComboBoxWnd::BeforeRelease() {
  ReleaseInners();
  TacComboBoxWnd::BeforeRelease();
}

}  // namespace tervane
