/*
 * Wraps the system combo box so that its items and selection can be used with or without a window.
 * TComboBoxStrings routes item calls to the window or to savedItems_, depending on whether a
 * handle exists; CreateWnd moves the saved state into the window and DestroyWnd copies it back
 * before the window goes. Notifications arrive in Dispatch, which calls the Change, Select,
 * DropDown and CloseUp hooks, while the inner edit's messages pass through EditWndProc. The
 * dropped list's room is sized last, since it is worked out from the row height and the closed
 * height.
 */
#include "platform/ui/controls/ComboBox.h"

// <windows.h> renames GetObject; TStrings declares a virtual of that name (restored at the end).
#pragma push_macro("GetObject")
#undef GetObject

#include <algorithm>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

// The items of the combo box: in its window when it has one, else in the saved list.
class TCustomComboBox::TComboBoxStrings : public TStrings {
 public:
  // Only the reference is stored, so this may run while the combo box is still being constructed
  // and savedItems_ does not exist yet.
  explicit TComboBoxStrings(TCustomComboBox& combo) : combo_(combo) {}

  Integer Count() const override {
    if (!Live()) return combo_.savedItems_->Count();
    const LRESULT count = Send(CB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<Integer>(count);
  }

  Integer Add(const AnsiString& s) override {
    if (!Live()) return combo_.savedItems_->Add(s);
    // The index comes from the window, as a sorted list puts the string in its sorted place and
    // not at the end.
    const LRESULT index = Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    if (index < 0) throw EOutOfResources("Not enough storage is available to add the item");
    return static_cast<Integer>(index);
  }

  void Insert(Integer index, const AnsiString& s) override {
    if (!Live()) {
      combo_.savedItems_->Insert(index, s);
      return;
    }
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) IndexError(index);
    if (Send(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str())) < 0)
      throw EOutOfResources("Not enough storage is available to add the item");
  }

  void Delete(Integer index) override {
    if (!Live()) {
      combo_.savedItems_->Delete(index);
      return;
    }
    if (index < 0 || index >= Count()) IndexError(index);
    Send(CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }

  void Clear() override {
    if (!Live()) {
      combo_.savedItems_->Clear();
      return;
    }
    // The edit keeps its text, as the text of an editable combo box is its own.
    const AnsiString text = combo_.Text();
    // CB_RESETCONTENT empties the edit along with the list, so the text has to be read before it.
    Send(CB_RESETCONTENT, 0, 0);
    if (combo_.style_ != csDropDownList) ::SetWindowTextA(combo_.Handle(), text.c_str());
  }

 protected:
  AnsiString Get(Integer index) const override {
    if (!Live()) return combo_.savedItems_->Strings(index);
    if (index < 0 || index >= Count()) IndexError(index);
    const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return {};
    // The reported length leaves out the terminator that CB_GETLBTEXT writes, hence one byte more:
    // "abc" gives length 3 and a buffer of 4, cut back to the 3 characters copied.
    AnsiString text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return text;
  }

  TObject* GetObject(Integer index) const override {
    if (!Live()) return combo_.savedItems_->Objects(index);
    if (index < 0 || index >= Count()) IndexError(index);
    const LRESULT data = Send(CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<TObject*>(data);
  }

  void PutObject(Integer index, TObject* object) override {
    if (!Live()) {
      combo_.savedItems_->SetObjects(index, object);
      return;
    }
    if (index < 0 || index >= Count()) IndexError(index);
    Send(CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
  }

  void SetUpdateState(bool updating) override {
    if (!Live()) return;
    Send(WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    // Turning redraw on again does not repaint what changed in the meantime, so the control is
    // invalidated.
    if (!updating) combo_.Invalidate();
  }

 private:
  // Asked anew on each call, as the window can come and go during the life of this object.
  bool Live() const { return combo_.HandleAllocated(); }
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(combo_.Handle(), msg, wParam, lParam);
  }

  TCustomComboBox& combo_;
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TComboBoxStrings>(*this)),
      savedItems_(std::make_unique<TStringList>()) {
  SetControlStyle({csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight});
  UpdateBoundsFields(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

// The window is destroyed here, while this class's overrides and members still exist; in the base
// destructor its messages could no longer reach them. Destroying() comes first so that Dispatch
// can ignore notifications sent on the way down.
TCustomComboBox::~TCustomComboBox() {
  Destroying();
  DestroyHandle();
}

TStrings* TCustomComboBox::Items() { return items_.get(); }

void TCustomComboBox::SetItems(const TStrings& items) { items_->Assign(&items); }

Integer TCustomComboBox::ItemIndex() {
  if (!HandleAllocated()) return savedItemIndex_;
  return static_cast<Integer>(::SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

// Without a window the index is kept for CreateWnd, and the text follows it only if that item is
// already in the list. With a window, -1 clears the selection, and CB_SETCURSEL sends no
// CBN_SELCHANGE, so OnChange and OnSelect do not run.
void TCustomComboBox::SetItemIndex(Integer index) {
  if (!HandleAllocated()) {
    savedItemIndex_ = index;
    if (index >= 0 && index < savedItems_->Count()) text_ = savedItems_->Strings(index);
    return;
  }
  if (ItemIndex() != index) ::SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  // The style is turned into window style bits in CreateParams, so a new one needs a new window;
  // SetSorted rebuilds it for the same reason.
  RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(Integer count) {
  if (count == dropDownCount_) return;
  dropDownCount_ = std::max(count, 1);
  AdjustDropDown();
}

bool TCustomComboBox::DroppedDown() {
  return HandleAllocated() && ::SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value) { ::SendMessageA(Handle(), CB_SHOWDROPDOWN, value, 0); }

Integer TCustomComboBox::ItemHeight() {
  // Item 0 asks for the height of a list row; -1, as in MatchClosedHeight, asks for the selection
  // field. 16 stands in when the system gives no height.
  const LRESULT height = ::SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0);
  return height > 0 ? static_cast<Integer>(height) : 16;
}

void TCustomComboBox::SetMaxLength(Integer value) {
  // A negative length becomes 0, which the system takes as its own largest limit.
  maxLength_ = std::max(value, 0);
  if (HandleAllocated()) ::SendMessageA(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomComboBox::SetSorted(bool value) {
  if (value == sorted_) return;
  sorted_ = value;
  RecreateWnd();
}

void TCustomComboBox::SelectAll() {
  // The end position 0xFFFF is -1 as a 16-bit value, which selects through to the end of the text.
  if (HandleAllocated()) ::SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

bool TCustomComboBox::Focused() {
  // The focus may be on the inner edit or the list and not on the combo box window itself, so all
  // three count.
  HWND focus = ::GetFocus();
  return focus && HandleAllocated() &&
         (SameWindow(focus, Handle()) || SameWindow(focus, editHandle_) || SameWindow(focus, listHandle_));
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = "COMBOBOX";
  // Indexed by TComboBoxStyle, so the entries must stay in the enum's order: csDropDownList is 2
  // and picks the third one.
  static constexpr DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                     CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  // CBS_HASSTRINGS makes the owner-drawn styles keep their strings too; without it CB_GETLBTEXT
  // would return item data in place of text.
  params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS | styles[style_];
  if (sorted_) params.Style |= CBS_SORT;
}

void TCustomComboBox::CreateWnd() {
  // Height and text are taken before the window exists, as the system sizes the new box from its
  // font.
  closedHeight_ = Height();
  const AnsiString text = text_;
  TWinControl::CreateWnd();
  HWND window = Handle();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (::GetComboBoxInfo(window, &info)) {
    listHandle_ = info.hwndList;
    // A combo box without an edit can report its own window here; that one must not be subclassed
    // as the edit.
    if (info.hwndItem && info.hwndItem != window) editHandle_ = info.hwndItem;
  }
  if (editHandle_) editSubclass_ = std::make_unique<TWindowSubclass>(editHandle_, TWndMethod(this, &TCustomComboBox::EditWndProc));
  ::SendMessageA(window, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  for (Integer i = 0; i < savedItems_->Count(); ++i) {
    const LRESULT index =
        ::SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(savedItems_->Strings(i).c_str()));
    // The object goes to the index the window returned, not to i, since a sorted window may have
    // put the string elsewhere.
    if (index >= 0 && savedItems_->Objects(i))
      ::SendMessageA(window, CB_SETITEMDATA, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(savedItems_->Objects(i)));
  }
  // From here on the window holds the items; DestroyWnd fills this list again.
  savedItems_->Clear();
  if (savedItemIndex_ >= 0) ::SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(savedItemIndex_), 0);
  // Set after the selection, because CB_SETCURSEL writes the selected item into the edit and would
  // replace a text the user had typed.
  if (style_ != csDropDownList && !text.empty()) ::SetWindowTextA(window, text.c_str());
  MatchItemHeight();
  MatchClosedHeight();
  AdjustDropDown();
}

// Copies items, objects and selection while the window can still answer; after the base call they
// would be lost. The list is cleared first so that nothing is saved twice.
void TCustomComboBox::DestroyWnd() {
  HWND window = Handle();
  savedItems_->Clear();
  const Integer count = items_->Count();
  for (Integer i = 0; i < count; ++i) savedItems_->AddObject(items_->Strings(i), items_->Objects(i));
  savedItemIndex_ = ItemIndex();
  // The subclass is dropped while the edit still exists, and the handles are cleared so that later
  // comparisons cannot match a dead window.
  editSubclass_.reset();
  editHandle_ = nullptr;
  listHandle_ = nullptr;
  (void)window;
  TWinControl::DestroyWnd();
}

void TCustomComboBox::MatchClosedHeight() {
  // The system sizes a combo box from its font; make the closed box as high as asked.
  RECT rect{};
  ::GetWindowRect(Handle(), &rect);
  const Integer actual = rect.bottom - rect.top;
  if (actual == closedHeight_ || closedHeight_ <= 0) return;
  const LRESULT field = ::SendMessageA(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (field <= 0) return;
  // The frame around the field stays the same, so the field changes by the difference in total
  // height. With a field of 15, a box of 24 and 21 asked for, it becomes 15 + 21 - 24 = 12, and
  // never less than 1.
  const LRESULT wanted = std::max<LRESULT>(field + closedHeight_ - actual, 1);
  ::SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
  UpdateBounds();
}

void TCustomComboBox::MatchItemHeight() {
  // The system makes a list row as high as the font's cell (ascent plus descent). A font whose
  // glyphs fill that cell, as Hangul fonts do, leaves the rows touching each other's glyphs: the
  // rows take the height of the font's glyph box too, and a line of space.
  if (!listHandle_ || style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) return;
  HDC dc = ::GetDC(listHandle_);
  HGDIOBJ previous = ::SelectObject(dc, Font()->Handle());
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  LONG height = metrics.tmHeight + metrics.tmExternalLeading;
  OUTLINETEXTMETRICA outline{};
  outline.otmSize = sizeof outline;
  // Fonts without outline metrics return 0 here and keep the text metrics' height. The box's
  // bottom lies below the baseline and is negative: top 14 and bottom -4 give 14 + 4 + 1 = 19, and
  // the row is then set to 20.
  if (::GetOutlineTextMetricsA(dc, sizeof outline, &outline) != 0)
    height = std::max(height, outline.otmrcFontBox.top - outline.otmrcFontBox.bottom + 1);
  ::SelectObject(dc, previous);
  ::ReleaseDC(listHandle_, dc);
  ::SendMessageA(listHandle_, LB_SETITEMHEIGHT, 0, height + 1);
}

// With rows of 16 and a count of 8 the list needs 16 * 8 + 2 = 130, so a closed box of 21 is given
// a window height of 151. csSimple is left out because its list is always open within the
// control's own height.
void TCustomComboBox::AdjustDropDown() {
  if (!HandleAllocated() || style_ == csSimple) return;
  // The window height given to the system is the closed box plus the dropped list.
  const Integer listHeight = ItemHeight() * dropDownCount_ + 2;
  ::SetWindowPos(Handle(), nullptr, 0, 0, Width(), Height() + listHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  UpdateBounds();
}

// In the live, non-simple case the asked height does not go to SetWindowPos, which gets the
// present closed height plus the list's room. A different height is then reached through the
// selection field: asking for 25 on a box of 21 makes MatchClosedHeight raise the field by 4.
void TCustomComboBox::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (!HandleAllocated() || style_ == csSimple) {
    closedHeight_ = height;
    TWinControl::SetBounds(left, top, width, height);
    return;
  }
  // The closed height is the system's; keep the dropped list's room.
  ::SetWindowPos(Handle(), nullptr, left, top, width, Height() + ItemHeight() * dropDownCount_ + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateBounds();
  if (height != Height()) {
    closedHeight_ = height;
    MatchClosedHeight();
  }
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::ColorMessage(TMessage& message) {
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  ::SetTextColor(dc, ColorToRGB(Font()->Color()));
  ::SetBkColor(dc, ColorToRGB(Color()));
  // The system paints the background with the returned brush, so it must outlive the message; the
  // control's own brush is used and none is created here.
  message.Result = reinterpret_cast<NativeInt>(Brush()->Handle());
}

void TCustomComboBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // From the edit and the list inside: they are parts of this control.
      const auto child = reinterpret_cast<HWND>(message.LParam);
      if (child && (SameWindow(child, editHandle_) || SameWindow(child, listHandle_))) {
        ColorMessage(message);
        return;
      }
      break;
    }
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC: ColorMessage(message); return;
    case WM_SETFONT:
      // The system sets the list's rows from the new font again.
      TWinControl::Dispatch(message);
      // Row height first, since AdjustDropDown multiplies it by the item count.
      MatchItemHeight();
      AdjustDropDown();
      return;
    case CN_COMMAND:
      if (ComponentState().Contains(csDestroying)) return;  // closing up as the window dies
      switch (HIWORD(message.WParam)) {
        case CBN_SELCHANGE: {
          const Integer index = ItemIndex();
          // The edit still shows the old text when this notification comes, so the new item is
          // written first and the handlers below read the right text.
          if (index >= 0 && style_ != csDropDownList) ::SetWindowTextA(Handle(), items_->Strings(index).c_str());
          Click();
          Select();
          Change();
          break;
        }
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN:
          // The handler runs before the sizing, so a DropDownCount it sets counts for this very
          // drop.
          DropDown();
          AdjustDropDown();
          break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
      }
      return;
    default: break;
  }
  TWinControl::Dispatch(message);
}

// Runs the combo box's own handling first and passes the message on unless that handling claims
// it. A return before passOn() means that the edit never sees the message, which is how a key
// handler swallows a key.
void TCustomComboBox::EditWndProc(TMessage& message) {
  auto passOn = [&] {
    editSubclass_->CallPrevious(message);
    // Cleared only after the previous procedure has had the edit's last message.
    if (message.Msg == WM_NCDESTROY) editHandle_ = nullptr;
  };
  switch (message.Msg) {
    case WM_SETFOCUS:
      // If the form refuses to make this the focused control, the edit is not told that it has the
      // focus.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (DoKeyDown(message)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(message)) return;
      break;
    case WM_CHAR:
      if (DoKeyPress(message)) return;
      break;
    case WM_MOUSEMOVE:
      SetMouseControl(this);
      TrackMouseLeave(editHandle_);
      break;
    case WM_MOUSELEAVE:
      // Moving from the edit to the drop-down button leaves the edit but not the combo box, so the
      // mouse stays with the control until the cursor is off the whole window.
      if (MouseControl() == this && !CursorOverWindow(Handle())) SetMouseControl(nullptr);
      break;
    default: break;
  }
  passOn();
}

}  // namespace tervane

#pragma pop_macro("GetObject")
