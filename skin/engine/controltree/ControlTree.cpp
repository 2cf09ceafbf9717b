/*
 * Answers questions about controls and windows for the code that paints skins, reading every
 * answer fresh from the control objects or from Windows. No state is kept between calls, and only
 * MoveAfterInParent changes anything: it reorders siblings. Null input is handled in some
 * functions and not in others, so callers of those taking a reference or a plain window handle
 * must pass a real one.
 */
#include "skin/engine/controltree/ControlTree.h"

#include "platform/text/CodePage.h"

namespace tervane {

bool ControlCanPaint(TControl* control) {
  if (!control || !control->Parent()) return false;
  // A control without a window of its own fails the cast and passes this test, so only windowed
  // controls are held to having a handle.
  if (auto* windowed = dynamic_cast<TWinControl*>(control); windowed && !windowed->HandleAllocated()) return false;
  if (control->ControlState().Contains(csCreating) || control->ControlState().Contains(csReadingState)) return false;
  const TComponentState state = control->ComponentState();
  return !state.Contains(csLoading) && !state.Contains(csDestroying);
}

TCustomForm* GetOwnerForm(TComponent* component) {
  for (; component; component = component->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(component)) return form;
  return nullptr;
}

UINT ControlTextFlags(const TControl& control, TAlignment alignment) {
  // Only left and right swap; centred text stays centred. A taLeftJustify control aligned right to
  // left ends up with DT_RIGHT.
  if (control.UseRightToLeftAlignment()) {
    if (alignment == taLeftJustify)
      alignment = taRightJustify;
    else if (alignment == taRightJustify)
      alignment = taLeftJustify;
  }
  UINT flags = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
  flags |= DT_EXPANDTABS | DT_VCENTER;
  if (control.UseRightToLeftReading()) flags |= DT_RTLREADING;
  return flags;
}

TRect ClientRectInWindow(HWND window) {
  RECT client{};
  RECT whole{};
  POINT origin{0, 0};
  ::GetClientRect(window, &client);
  ::GetWindowRect(window, &whole);
  ::ClientToScreen(window, &origin);
  // The client origin's distance from the window's corner, both in screen coordinates. With the
  // window at (100, 100) and the client origin at (108, 130), a 200 × 150 client area becomes (8,
  // 30, 208, 180).
  const Integer dx = origin.x - whole.left;
  const Integer dy = origin.y - whole.top;
  return Rect(client.left + dx, client.top + dy, client.right + dx, client.bottom + dy);
}

Integer SumAlignedControlsSize(const TWinControl& container, TAlign alignment, bool includeGraphic) {
  const bool vertical = alignment == alTop || alignment == alBottom;
  if (!vertical && alignment != alLeft && alignment != alRight) return 0;
  Integer sum = 0;
  for (Integer i = 0; i < container.ControlCount(); ++i) {
    TControl* child = container.Controls(i);
    if (!child->Visible() || child->Align() != alignment) continue;
    if (!includeGraphic && !dynamic_cast<TWinControl*>(child)) continue;
    sum += vertical ? child->Height() : child->Width();
  }
  return sum;
}

// GetParent answers the owner for an owned popup window, so the climb can pass from a dialog to
// the window that owns it.
HWND TopLevelAncestor(HWND window) {
  while (HWND parent = ::GetParent(window)) window = parent;
  return window;
}

TPoint ReadCursorPos() {
  POINT point{};
  ::GetCursorPos(&point);
  return {point.x, point.y};
}

std::u16string ReadWindowCaption(HWND window) {
  if (!window) return {};
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // The extra unit holds the terminating null that GetWindowTextW writes and that its size
  // argument counts.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int read = ::GetWindowTextW(window, reinterpret_cast<LPWSTR>(text.data()), length + 1);
  // The count read leaves out the null and can be smaller than the length announced, so the text
  // is cut to it; a failed read gives empty text.
  text.resize(static_cast<std::size_t>(read > 0 ? read : 0));
  return text;
}

AnsiString ReadWindowCaptionAnsi(HWND window) { return WideToAnsi(ReadWindowCaption(window)); }

void MoveAfterInParent(TWinControl* control, TWinControl* form) {
  if (control == nullptr || form == nullptr || control == form) return;
  TWinControl* parent = control->Parent();
  if (parent == nullptr || form->Parent() != parent) return;
  // With the form at place 3, a control at 1 goes to 3, since the form drops to 2; a control at 5
  // goes to 4.
  const Integer formPlace = parent->ChildOrder(form);
  // The control leaves its place first: from below the form, the form's place is then one lower.
  parent->SetChildOrder(control, parent->ChildOrder(control) < formPlace ? formPlace : formPlace + 1);
}

}  // namespace tervane
