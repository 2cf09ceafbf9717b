/*
 * Wraps the system EDIT window. Settings are kept in fields, so they can be set before the window
 * exists and are applied again whenever it is recreated; setters also send them to a live window,
 * or recreate it where the setting is a creation style. The selection is held by the window alone.
 * Notifications and colour requests come back through Dispatch.
 */
#include "platform/ui/controls/Edit.h"

namespace tervane {

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  UpdateBoundsFields(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

// Reads the current fields each time, which is how RecreateWnd brings a changed border or
// selection style into effect.
void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = "EDIT";
  params.Style |= ES_LEFT | ES_AUTOHSCROLL;
  if (passwordChar_) params.Style |= ES_PASSWORD;
  if (readOnly_) params.Style |= ES_READONLY;
  if (!hideSelection_) params.Style |= ES_NOHIDESEL;
  if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd() {
  // The window must exist before the messages below can be sent. A limit of 0 asks for the
  // system's own maximum, not for an edit that accepts nothing.
  TWinControl::CreateWnd();
  HWND window = Handle();
  ::SendMessageA(window, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  // The cast avoids sign extension where char is signed: byte 0x95 must arrive as 149, not as a
  // huge value.
  if (passwordChar_) ::SendMessageA(window, EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
  ::SendMessageA(window, EM_SETMODIFY, modified_, 0);
}

void TCustomEdit::DestroyWnd() {
  // Read before the base destroys the window, which holds the flag; CreateWnd sends it to the next
  // window.
  modified_ = ::SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0;
  TWinControl::DestroyWnd();
}

void TCustomEdit::SetPasswordChar(char value) {
  if (value == passwordChar_) return;
  passwordChar_ = value;
  if (HandleAllocated()) {
    ::SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(value), 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  if (HandleAllocated()) ::SendMessageA(Handle(), EM_SETREADONLY, value, 0);
}

void TCustomEdit::SetMaxLength(Integer value) {
  if (value == maxLength_) return;
  // A negative limit is stored as 0, so -5 means the same as no limit of the program's own.
  maxLength_ = value < 0 ? 0 : value;
  if (HandleAllocated()) ::SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (value == hideSelection_) return;
  hideSelection_ = value;
  // The system edit takes ES_NOHIDESEL only at creation, so a live window has to be replaced.
  RecreateWnd();
}

bool TCustomEdit::Modified() {
  // Typing sets the flag in the window, not in the field, so a live window is asked first and the
  // field is refreshed.
  if (HandleAllocated()) modified_ = ::SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return modified_;
}

void TCustomEdit::SetModified(bool value) {
  modified_ = value;
  if (HandleAllocated()) ::SendMessageA(Handle(), EM_SETMODIFY, value, 0);
}

Integer TCustomEdit::SelStart() {
  DWORD start = 0;
  ::SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<Integer>(start);
}

// Equal start and end collapse the selection to a caret at that position.
void TCustomEdit::SetSelStart(Integer value) { ::SendMessageA(Handle(), EM_SETSEL, value, value); }

Integer TCustomEdit::SelLength() {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The end lies one past the last selected character: 3 and 7 give a length of 4.
  return static_cast<Integer>(end - start);
}

// Keeps the current start and moves the end: start 3 and value 4 select from 3 to 7.
void TCustomEdit::SetSelLength(Integer value) {
  const Integer start = SelStart();
  ::SendMessageA(Handle(), EM_SETSEL, start, start + value);
}

AnsiString TCustomEdit::SelText() {
  const Integer start = SelStart();
  const Integer length = SelLength();
  const AnsiString text = Text();
  // Keeps substr inside the text: with 5 bytes, a start of 5 passes and yields an empty string,
  // while 6 returns here.
  if (start < 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// Replaces the selection, or inserts at the caret if nothing is selected. The 0 means that the
// user cannot undo the change.
void TCustomEdit::SetSelText(const AnsiString& text) {
  ::SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomEdit::SelectAll() {
  if (HandleAllocated()) ::SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// The text and background colours apply to the characters; the returned brush fills the rest of
// the edit. The brush still belongs to the control, so the receiver must not delete it.
void TCustomEdit::ColorMessage(TMessage& message) {
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  ::SetTextColor(dc, ColorToRGB(Font()->Color()));
  ::SetBkColor(dc, ColorToRGB(Color()));
  message.Result = reinterpret_cast<NativeInt>(Brush()->Handle());
}

void TCustomEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_COMMAND:
      if (HIWORD(message.WParam) == EN_CHANGE) Change();
      // Other notification codes end here as well, without reaching the base class.
      return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: ColorMessage(message); return;
    case CM_ENTER:
      // When a click brings the focus, the caret should stay where the mouse put it, so the text
      // is selected only if the left button is not down.
      if (autoSelect_ && !ControlState().Contains(csLButtonDown)) SelectAll();
      TWinControl::Dispatch(message);
      return;
    default: TWinControl::Dispatch(message);
  }
}

}  // namespace tervane
