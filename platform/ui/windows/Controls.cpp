/*
 * Keeps a tree of control objects in step with a tree of Win32 windows and turns window messages
 * into virtual calls and events. A system message enters at WindowProcedure, which finds the
 * control by a window property, then passes through the replaceable windowProc_ to WndProc,
 * Dispatch and at last DefaultHandler, which hands it to the window class's own procedure. Perform
 * enters the same road at windowProc_ without needing a window, and that is how controls without
 * one get mouse and paint messages from their parent. Windows are made late, parent before child,
 * and may be destroyed and rebuilt while the object keeps its bounds and text. Program handlers
 * run in the middle of many of these steps and may change the child lists or free controls, so
 * lists are copied and state is read again in several places.
 */
#include "platform/ui/windows/Controls.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/classes/ComponentWatch.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

namespace {

// The control whose window is being created: the first message of the new window attaches it.
thread_local TWinControl* creatingControl = nullptr;
// The control the mouse is in, and the graphic control that captured the mouse.
TControl* mouseControl = nullptr;
// A windowed control that captures through SetMouseCapture is stored here too. The redirection in
// IsControlMouseMessage applies when this control's parent is the window that holds the system
// capture.
TControl* captureControl = nullptr;

// Mouse coordinates are signed 16-bit halves: while the mouse is captured it may be left of or
// above the window, and 0xFFFB must then read as -5, not as 65531.
Integer SignedLow(NativeInt value) { return static_cast<SmallInt>(static_cast<NativeUInt>(value) & 0xFFFF); }
Integer SignedHigh(NativeInt value) { return static_cast<SmallInt>((static_cast<NativeUInt>(value) >> 16) & 0xFFFF); }
// The inverse of SignedLow and SignedHigh: (-5, 10) becomes 0x000AFFFB. The step through LongWord
// keeps the upper half of a 64-bit value zero instead of extending the sign.
NativeInt PackPoint(Integer x, Integer y) {
  return static_cast<NativeInt>(static_cast<LongWord>((x & 0xFFFF) | ((y & 0xFFFF) << 16)));
}

// The range includes WM_MOUSEWHEEL, whose position is in screen coordinates, so WndProc rules the
// wheel out itself before it tests for a child under the point.
bool IsMouseMessage(Cardinal msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// BeforeDestruction has to run before delete: once the destructors have begun, a virtual call no
// longer reaches the overrides of the derived class.
void FreeControl(TControl* control) {
  control->BeforeDestruction();
  delete control;
}

}  // namespace

TControl* MouseControl() { return mouseControl; }

// The global changes before the leave message goes out, so a handler that asks MouseInControl gets
// the new answer. The second comparison covers a leave handler that moved the mouse control on or
// freed `control`: the destructor clears the global, the test fails, and no enter message goes to
// a dead object.
void SetMouseControl(TControl* control) {
  if (control == mouseControl) return;
  TControl* previous = std::exchange(mouseControl, control);
  if (previous) previous->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<NativeInt>(previous));
  if (control && control == mouseControl) control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<NativeInt>(control));
}

// One request yields at most one WM_MOUSELEAVE, so WndProc asks again on each mouse move it sees.
void TrackMouseLeave(HWND window) {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = window;
  ::TrackMouseEvent(&track);
}

// Uses the cursor's position at this moment, not that of the message being handled. Child windows
// count as part of the window; a null window or an unreadable cursor gives false.
bool CursorOverWindow(HWND window) {
  POINT cursor{};
  if (!window || !::GetCursorPos(&cursor)) return false;
  HWND under = ::WindowFromPoint(cursor);
  return SameWindow(under, window) || ::IsChild(window, under);
}

// Alt is taken from bit 29 of the key message itself, Shift and Ctrl from the key state that
// belongs to the message last taken from the queue.
TShiftState KeyDataToShiftState(NativeInt keyData) {
  TShiftState shift;
  if (::GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (::GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (keyData & 0x20000000) shift.Include(ssAlt);
  return shift;
}

// GetKeyState is negative while a key or button is down. HandleMouseButton relies on ssLeft from
// here to learn whether the press it handles is still held.
TShiftState KeyboardStateToShiftState() {
  TShiftState shift;
  if (::GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (::GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (::GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (::GetKeyState(VK_LBUTTON) < 0) shift.Include(ssLeft);
  if (::GetKeyState(VK_RBUTTON) < 0) shift.Include(ssRight);
  if (::GetKeyState(VK_MBUTTON) < 0) shift.Include(ssMiddle);
  return shift;
}

// Climbs to the root of the parent chain, so a form placed inside another form yields the outer
// one, and a parentless form yields itself. Null when the root is not a form, as for a control not
// yet placed or one hosted in a foreign window.
TCustomForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return dynamic_cast<TCustomForm*>(control);
}

// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
  windowProc_ = TWndMethod(this, &TControl::WndProc);
  // Font and constraints are objects that the program edits directly. Their change events are how
  // the control learns of it.
  font_.OnChange = TNotifyEvent(this, &TControl::FontObjectChanged);
  constraints_.OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
}

// The two globals are cleared first, so no later mouse message can be sent to the freed object.
// For a windowed control parent_ is already null here, since its own destructor has left the
// parent.
TControl::~TControl() {
  Destroying();
  if (mouseControl == this) mouseControl = nullptr;
  if (captureControl == this) captureControl = nullptr;
  if (parent_) parent_->RemoveControl(this);
}

// The old parent lets go before the new one is asked. If InsertControl refuses by throwing, the
// control is left without a parent. Anchor distances are measured anew because they refer to the
// parent's client size.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  UpdateAnchorRules();
}

// Stores the numbers and does nothing else: no message, no repaint, no layout. UpdateBounds uses
// it to copy what the system reports, where any further reaction would start a loop.
void TControl::UpdateBoundsFields(Integer left, Integer top, Integer width, Integer height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

// The old area must be invalidated before the fields change, since InvalidateControl reads them,
// and as not opaque, so the parent's background is erased where the control was. The anchor rules
// are measured before RequestAlign lets the parent react. During loading Resize is left out, so
// OnResize does not run on a half-read form.
void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  ConstrainSize(width, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  InvalidateControl(visible_, false);
  UpdateBoundsFields(left, top, std::max(width, 0), std::max(height, 0));
  UpdateAnchorRules();
  Invalidate();
  RequestAlign();
  if (!ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

// Adds up the offsets of the parents until a windowed one asks the system for its origin. A
// graphic control without a parent has no place on the screen, hence the exception.
TPoint TControl::ClientOrigin() {
  if (!parent_) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  TPoint origin = parent_->ClientOrigin();
  return {origin.X + left_, origin.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint point) {
  TPoint origin = ClientOrigin();
  return {point.X + origin.X, point.Y + origin.Y};
}

TPoint TControl::ScreenToClient(TPoint point) {
  TPoint origin = ClientOrigin();
  return {point.X - origin.X, point.Y - origin.Y};
}

void TControl::SetClientSize(Integer width, Integer height) {
  TRect client = ClientRect();
  SetBounds(left_, top_, width_ - client.Width() + width, height_ - client.Height() + height);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  RequestAlign();
}

// An aligned control takes room from its siblings, so the parent lays out all of them again. For
// an unaligned one the parent is just told that the bounds changed.
void TControl::RequestAlign() {
  if (!parent_) return;
  if (align_ != alNone) {
    parent_->Realign();
  } else {
    parent_->ControlBoundsChanged(this);
  }
}

void TControl::SetAnchors(TAnchors anchors) {
  if (anchors == anchors_) return;
  anchors_ = anchors;
  UpdateAnchorRules();
}

// Records where the control stands relative to its parent's present size, for ApplyAnchors to work
// from later. While ApplyAnchors itself moves the control the rules stay as they are, so repeated
// resizing adds up no rounding errors. A zero originalParentSize_ means that no rules are
// recorded.
void TControl::UpdateAnchorRules() {
  if (anchorMove_ || ComponentState().Contains(csLoading)) return;
  if (anchors_ == TAnchors{akLeft, akTop} || !parent_) {
    originalParentSize_ = {};
    return;
  }
  // Stores one number per axis: the extent when both edges are anchored, the position for the far
  // edge alone, otherwise the centre. The near edge alone also gets the centre here, but `place`
  // does not use it.
  auto rule = [](bool nearEdge, bool farEdge, Integer position, Integer extent) {
    if (farEdge) return nearEdge ? extent : position;
    return position + extent / 2;
  };
  anchorRules_.X = rule(anchors_.Contains(akLeft), anchors_.Contains(akRight), left_, width_);
  anchorRules_.Y = rule(anchors_.Contains(akTop), anchors_.Contains(akBottom), top_, height_);
  const TRect client = parent_->ClientRect();
  originalParentSize_ = {client.Width(), client.Height()};
}

// Computes the new place from the recorded rules, not from the current bounds, so shrinking the
// parent and growing it back restores the control. Aligned controls are skipped because
// AlignControls places them.
void TControl::ApplyAnchors(Integer parentWidth, Integer parentHeight) {
  if (align_ != alNone || originalParentSize_ == TPoint{} || anchors_ == TAnchors{akLeft, akTop}) return;
  // Per axis: both edges stretch, the far edge keeps its distance, neither keeps the centre in
  // proportion; the near edge alone keeps the position as it is.
  auto place = [](bool nearEdge, bool farEdge, Integer rule, Integer original, Integer parent, Integer& position,
                  Integer& extent) {
    // With a parent going from 200 to 300 wide: anchored on both sides, a width of 180 becomes 300
    // - (200 - 180) = 280; anchored right, a left of 150 becomes 300 - (200 - 150) = 250. The
    // extent stops at zero when the parent gets smaller than the margins.
    if (farEdge) {
      if (nearEdge) {
        extent = std::max(parent - (original - rule), 0);
      } else {
        position = parent - (original - rule);
      }
    } else if (!nearEdge && original > 0) {
      // The centre moves in proportion: left 80 and width 40 give the rule 100, and a parent going
      // from 200 to 300 gives 100 * 300 / 200 - 20 = 130. The product is formed in 64 bits so that
      // large sizes do not overflow.
      position = static_cast<Integer>(static_cast<long long>(rule) * parent / original) - extent / 2;
    }
  };
  Integer left = left_, top = top_, width = width_, height = height_;
  place(anchors_.Contains(akLeft), anchors_.Contains(akRight), anchorRules_.X, originalParentSize_.X, parentWidth,
        left, width);
  place(anchors_.Contains(akTop), anchors_.Contains(akBottom), anchorRules_.Y, originalParentSize_.Y, parentHeight,
        top, height);
  // The flag tells UpdateAnchorRules, called from SetBounds, to keep the recorded rules. It must
  // be cleared on an exception too, or later moves by the program would no longer update them.
  anchorMove_ = true;
  try {
    SetBounds(left, top, width, height);
  } catch (...) {
    anchorMove_ = false;
    throw;
  }
  anchorMove_ = false;
}

// Setting the present bounds again is enough: SetBounds applies the constraints first and returns
// without effect when the size already fits them.
void TControl::ConstraintsChanged(TObject*) { SetBounds(left_, top_, width_, height_); }

// VisibleChanging runs while visible_ still has the old value, so an exception from it leaves the
// control as it was. The layout is asked for last, since AlignControls skips hidden controls and
// the siblings may take or give up room.
void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  VisibleChanging();
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
  RequestAlign();
}

// Shows the parents from the outside in first, because a visible control inside a hidden parent
// would still not appear.
void TControl::Show() {
  if (parent_) parent_->Show();
  SetVisible(true);
}

void TControl::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED);
}

// Setting a colour, even the one already in use, cuts the tie to the parent's colour. The
// CM_PARENTCOLORCHANGED case depends on knowing this: it calls SetColor and then sets the flag
// back.
void TControl::SetColor(TColor color) {
  if (color == color_) {
    parentColor_ = false;
    return;
  }
  color_ = color;
  parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

// Turning the tie on fetches the parent's colour at once. Turning it off keeps the colour the
// control has.
void TControl::SetParentColor(bool value) {
  if (value == parentColor_) return;
  parentColor_ = value;
  if (value && parent_) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (value == parentFont_) return;
  parentFont_ = value;
  if (value && parent_) Perform(CM_PARENTFONTCHANGED);
}

// A font change made by the program ends the tie to the parent's font, while a copy taken from the
// parent must not. fontFromParent_ is set around that copy to tell the two apart.
void TControl::FontObjectChanged(TObject*) {
  if (!fontFromParent_) parentFont_ = false;
  FontChanged();
}

void TControl::FontChanged() { Perform(CM_FONTCHANGED); }

void TControl::SetBiDiMode(TBiDiMode mode) {
  if (mode == biDiMode_) return;
  biDiMode_ = mode;
  Perform(CM_BIDIMODECHANGED);
}

AnsiString TControl::GetText() { return text_; }

void TControl::SetTextValue(const AnsiString& text) { text_ = text; }

// Compares through the virtual GetText, which for a control with a window asks the window, so text
// the user has typed counts as the current text. Equal text sends no CM_TEXTCHANGED.
void TControl::SetText(const AnsiString& text) {
  if (GetText() == text) return;
  SetTextValue(text);
  Perform(CM_TEXTCHANGED);
}

// An empty method puts the normal WndProc back. A replacement gets the messages of the system, of
// Perform and of Broadcast, and has to pass on those it does not handle itself.
void TControl::SetWindowProc(TWndMethod method) {
  windowProc_ = method ? method : TWndMethod(this, &TControl::WndProc);
}

// Calls the procedure directly, without queue or window, so it also works before the window
// exists. An exception goes to the caller of Perform instead of being caught as it is in
// WindowProcedure.
NativeInt TControl::Perform(Cardinal msg, NativeUInt wParam, NativeInt lParam) {
  const TPerformedMessage performed(msg, wParam, lParam);
  TMessage message{msg, wParam, lParam, 0};
  windowProc_(message);
  return message.Result;
}

// A control without a window is drawn on its parent's, so the rectangle is in the parent's client
// coordinates and the parent's window is invalidated. Without that window there is nothing to do.
// An opaque control saves the background erase.
void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  if (!isVisible || !parent_ || !parent_->HandleAllocated()) return;
  RECT rect = ToRECT(BoundsRect());
  ::InvalidateRect(parent_->Handle(), &rect, !isOpaque);
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (parent_) parent_->SetZOrderOf(this, true);
}

void TControl::SendToBack() {
  if (parent_) parent_->SetZOrderOf(this, false);
}

bool TControl::MouseCapture() const { return captureControl == this; }

// The system can give the mouse to a window, not to a graphic control, so a graphic control
// captures with its parent's window and captureControl remembers whom it is for. Handle creates
// that window when it does not exist yet. Releasing is ignored unless this control holds the
// capture.
void TControl::SetMouseCapture(bool value) {
  if (value == MouseCapture()) return;
  if (value) {
    HWND window = nullptr;
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
      window = self->Handle();
    } else if (parent_) {
      window = parent_->Handle();
    }
    captureControl = this;
    if (window) ::SetCapture(window);
  } else {
    captureControl = nullptr;
    ::ReleaseCapture();
  }
}

bool TControl::MouseInControl() const { return mouseControl == this; }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// The free notification makes a menu that is destroyed first report itself, so that Notification
// can clear the pointer. Changing menus has to withdraw the request from the old one.
void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

// The result tells the caller whether a menu was shown: TWinControl::Dispatch offers the message
// to a graphic child and goes on to its own menu when this returns 0, which a graphic child's
// DefaultHandler gives.
void TControl::WMContextMenu(TMessage& message) {
  TPopupMenu* menu = popupMenu_;
  if (!menu || !menu->AutoPopup()) {
    DefaultHandler(message);
    return;
  }
  // The position is in screen coordinates. The keyboard form may arrive as a full -1 or as
  // 0xFFFFFFFF in 64 bits, which unpacks to (-1, -1), so both are tested.
  TPoint point{SignedLow(message.LParam), SignedHigh(message.LParam)};
  if (message.LParam == -1 || (point.X == -1 && point.Y == -1)) {
    // From the keyboard: under the control's centre.
    point = ClientToScreen({Width() / 2, Height() / 2});
  }
  menu->SetPopupComponent(this);
  menu->Popup(point.X, point.Y);
  message.Result = 1;
}

// Catches up on what was put off while csLoading was set: measuring the anchors, taking the
// parent's colour and font, and the layout. The inherited call comes first because
// UpdateAnchorRules does nothing as long as that flag stands.
void TControl::Loaded() {
  TComponent::Loaded();
  UpdateAnchorRules();
  if (parent_) {
    if (parentColor_) Perform(CM_PARENTCOLORCHANGED);
    if (parentFont_) Perform(CM_PARENTFONTCHANGED);
  }
  RequestAlign();
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::HandleMouseButton(TMessage& message, TMouseButton button, bool down, bool doubleClick) {
  // The system's handling of a press moves the focus, and the program's OnExit or OnEnter may free
  // this control with its form: nothing more is done then.
  const TComponentWatch self(this);
  DefaultHandler(message);
  if (!self.Alive()) return;
  const Integer x = SignedLow(message.LParam);
  const Integer y = SignedHigh(message.LParam);
  // Read after the default handling, so the shift state tells which buttons are down now, not when
  // the press was posted.
  TShiftState shift = KeyboardStateToShiftState();
  if (doubleClick) shift.Include(ssDouble);
  if (down) {
    if (button == mbLeft) {
      // Only while the button is still held: a handler that processed messages during the press
      // (a focus change that waits for something) may have taken its release already, and a
      // capture taken now would never be given back: the next click anywhere would come here.
      if (controlStyle_.Contains(csCaptureMouse) && shift.Contains(ssLeft)) SetMouseCapture(true);
      // Click needs a press that began on this control: the flag is set here and looked at on
      // release, so a button pressed elsewhere and let go here gives no click.
      if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
      controlState_.Include(csLButtonDown);
    }
    // The second press of a double click runs through the same code as the first. With both styles
    // set, the program sees OnClick, OnDblClick, OnMouseDown with ssDouble, and OnClick again on
    // the second release. Without csDoubleClicks it is an ordinary press.
    if (doubleClick && controlStyle_.Contains(csDoubleClicks)) DblClick();
    MouseDown(button, shift, x, y);
    return;
  }
  if (button == mbLeft) {
    // The capture is given back before Click, so a dialog or menu opened by OnClick can use the
    // mouse.
    if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
    controlState_.Exclude(csLButtonDown);
    if (controlState_.Contains(csClicked)) {
      controlState_.Exclude(csClicked);
      // Letting go outside the client area cancels the click. The capture makes that release come
      // here even when the mouse has left the control.
      if (ClientRect().Contains({x, y})) Click();
    }
  }
  MouseUp(button, shift, x, y);
}

void TControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_LBUTTONDOWN: HandleMouseButton(message, mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: HandleMouseButton(message, mbLeft, true, true); return;
    case WM_LBUTTONUP: HandleMouseButton(message, mbLeft, false, false); return;
    case WM_RBUTTONDOWN: HandleMouseButton(message, mbRight, true, false); return;
    case WM_RBUTTONDBLCLK: HandleMouseButton(message, mbRight, true, true); return;
    case WM_RBUTTONUP: HandleMouseButton(message, mbRight, false, false); return;
    case WM_MBUTTONDOWN: HandleMouseButton(message, mbMiddle, true, false); return;
    case WM_MBUTTONUP: HandleMouseButton(message, mbMiddle, false, false); return;
    case WM_MOUSEMOVE:
      DefaultHandler(message);
      MouseMove(KeyboardStateToShiftState(), SignedLow(message.LParam), SignedHigh(message.LParam));
      return;
    case WM_MOUSEWHEEL:
      // Offered to the control and its parents first (CM_MOUSEWHEEL); unanswered, the system scrolls.
      message.Result = Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
      if (message.Result == 0) DefaultHandler(message);
      return;
    // Climbs the parent chain until some control answers with a non-zero result. At the root the
    // answer is 0, and the control that got the wheel message then falls back to its default
    // handling.
    case CM_MOUSEWHEEL:
      message.Result = parent_ ? parent_->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam) : 0;
      return;
    case WM_CONTEXTMENU: WMContextMenu(message); return;
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    // Passes true instead of visible_, because a control that was just hidden must have its area
    // repainted as well. In that case the background is erased even for an opaque control.
    case CM_VISIBLECHANGED: InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque)); return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_PARENTCOLORCHANGED:
      if (parentColor_ && parent_) {
        SetColor(parent_->Color());
        // SetColor has just cleared the flag as if the program had chosen the colour. The control
        // goes on following its parent.
        parentColor_ = true;
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (parentFont_ && parent_) {
        fontFromParent_ = true;
        try {
          font_.Assign(parent_->Font());
        } catch (...) {
          fontFromParent_ = false;
          throw;
        }
        fontFromParent_ = false;
      }
      return;
    default: DefaultHandler(message);
  }
}

// The end of the road for a control without a window: no system procedure stands behind it, so the
// message is answered with 0.
void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { brush_.SetColor(Color()); }

TWinControl::~TWinControl() {
  Destroying();
  // Cannot be left to ~TControl: by then the object is no longer a TWinControl, and the
  // dynamic_cast in RemoveControl would look for it among the graphic controls and leave its
  // pointer in winControls_ and tabList_.
  if (Parent()) Parent()->RemoveControl(this);
  DestroyHandle();
  // The controls this one parents go with it, whoever owns them.
  std::vector<TControl*> children(graphicControls_.begin(), graphicControls_.end());
  children.insert(children.end(), winControls_.begin(), winControls_.end());
  // The lists are emptied and each child's parent_ is cleared before the child is freed, so its
  // destructor does not call RemoveControl on this half-destroyed parent.
  graphicControls_.clear();
  winControls_.clear();
  tabList_.clear();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    (*it)->parent_ = nullptr;
    FreeControl(*it);
  }
}

WNDPROC TWinControl::StandardWindowProcedure() { return &TWinControl::WindowProcedure; }

// The property holds an object address, which means nothing outside the process that set it.
// Windows of other processes are therefore turned away before the property is read.
TWinControl* TWinControl::FindControl(HWND window) {
  if (!window) return nullptr;
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId()) return nullptr;
  return static_cast<TWinControl*>(::GetPropA(window, ControlProperty()));
}

// Catches exceptions, since they must not unwind through the system's frames; the result then
// returned is the one set so far. A handler may free the control, so afterwards the pointer is
// compared with the window's property before it is used again: DetachHandle removes that property.
LRESULT CALLBACK TWinControl::WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const TMessageEntry entry(window, msg, wParam, lParam);
  if (!entry.Admitted()) return 0;
  auto* control = static_cast<TWinControl*>(::GetPropA(window, ControlProperty()));
  // CreateWindowExA sends messages before it returns the handle, so the first of them ties the
  // window to the waiting control. creatingControl is cleared at once: that message's handling may
  // create another window, which must not be attached to the same control.
  if (!control) {
    control = creatingControl;
    if (!control) return ::DefWindowProcA(window, msg, wParam, lParam);
    creatingControl = nullptr;
    control->AttachHandle(window);
  }
  TMessage message{msg, wParam, lParam, 0};
  try {
    control->windowProc_(message);
  } catch (...) {
    HandleWindowProcException(control);
  }
  // Even when a hook kept WM_NCDESTROY from the control, the object lets go of the dead window.
  if (msg == WM_NCDESTROY && ::GetPropA(window, ControlProperty()) == control) control->DetachHandle();
  return message.Result;
}

void TWinControl::AttachHandle(HWND window) {
  handle_ = window;
  ::SetPropA(window, ControlProperty(), this);
}

// May be called again for the same window: WM_NCDESTROY and DestroyWindowHandle both come here.
// Clearing showing_ lets UpdateShowing show a rebuilt window, which starts hidden.
void TWinControl::DetachHandle() {
  if (!handle_) return;
  ::RemovePropA(handle_, ControlProperty());
  handle_ = nullptr;
  showing_ = false;
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

// The parent's window has to exist first, as CreateParams passes its handle to the system. The
// call climbs to the root, so asking for one handle may create a whole chain of windows.
void TWinControl::HandleNeeded() {
  if (handle_) return;
  if (Parent()) Parent()->HandleNeeded();
  CreateHandle();
}

// Hosts the control in a window that is not a TWinControl; ignored while it has a Parent. An
// existing window is moved over. A null window destroys it, and it is made again when a place for
// it is known.
void TWinControl::SetParentWindow(HWND window) {
  if (Parent() || SameWindow(window, parentWindow_)) return;
  if (handle_ && window) {
    ::SetParent(handle_, window);
  } else if (handle_) {
    DestroyHandle();
  }
  parentWindow_ = window;
  UpdateControlState();
}

// WS_VISIBLE is left out on purpose: a window is created hidden and shown by CMShowingChanged,
// after UpdateShowing has made its children. WS_CLIPCHILDREN keeps a container from painting over
// the child windows.
void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams{};
  if (ControlStyle().Contains(csSetCaption)) params.Caption = text_;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(csAcceptsControls)) {
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!Enabled()) params.Style |= WS_DISABLED;
  if (tabStop_) params.Style |= WS_TABSTOP;
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
  params.WndParent = Parent() ? Parent()->Handle() : parentWindow_;
  params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Checked here so that the error names the control. The system would refuse a child window
  // without a parent with a mere error code.
  if ((params.Style & WS_CHILD) && !params.WndParent)
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  defWndProc_ = RegisterWindowClass(
      {params.WinClassName, params.SystemClass, &TWinControl::WindowProcedure, params.ClassStyle, nullptr, nullptr});
  // Must be set before the creation and be null after it on both paths. A pointer left behind
  // would attach the next window created with this procedure to the wrong control.
  creatingControl = this;
  try {
    CreateWindowHandle(params);
  } catch (...) {
    creatingControl = nullptr;
    throw;
  }
  creatingControl = nullptr;
  if (!handle_) RaiseLastOSError();
  text_.clear();  // the window holds the text now
  // The system or the window class may have changed the size asked for, so the real bounds are
  // read back into the fields.
  UpdateBounds();
  // A new window knows nothing of the control's font, so it is sent before the window is first
  // shown.
  Perform(WM_SETFONT, reinterpret_cast<NativeUInt>(Font()->Handle()), 0);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  WatchMessageOrigins();
  HWND window = ::CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                                  params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                                  ModuleInstance(), params.Param);
  if (!window) {
    // Read before DetachHandle, whose system calls could overwrite the error code. The handle may
    // already be attached although the creation failed, because messages came before the failure.
    const DWORD error = ::GetLastError();
    DetachHandle();
    RaiseLastOSError(error);
  }
  if (!handle_) AttachHandle(window);
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  // Windows are created when first needed and not in list order, so the new one is moved to the
  // place that winControls_ gives it.
  if (Parent()) {
    ::SetWindowPos(handle_, Parent()->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// winControls_ runs from the bottom to the top, and SetWindowPos puts a window under the one it is
// given. With A, B, C in the list and B without a window, A goes under C, while C has nothing
// above it and gets HWND_TOP.
HWND TWinControl::PrecedingWindow(TWinControl* control) const {
  auto it = std::find(winControls_.begin(), winControls_.end(), control);
  if (it != winControls_.end()) {
    for (++it; it != winControls_.end(); ++it)
      if ((*it)->handle_) return (*it)->handle_;
  }
  return HWND_TOP;
}

// Children go first, each saving its text in DestroyWnd while its window can still be asked.
// Destroying the parent's window alone would take the child windows with it and lose what they
// held.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TWinControl* child : winControls_) child->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  text_ = GetText();
  DestroyWindowHandle();
}

// Normally WM_NCDESTROY has detached the handle by the time DestroyWindow returns. The further
// calls cover a window the system refused to destroy, so handle_ ends null either way.
void TWinControl::DestroyWindowHandle() {
  SetControlState(ControlState() | TControlState(csDestroyingHandle));
  if (handle_ && !::DestroyWindow(handle_)) DetachHandle();
  DetachHandle();
  // Read again rather than restored from a copy, so flags that handlers changed during the
  // destruction are kept.
  TControlState state = ControlState();
  state.Exclude(csDestroyingHandle);
  SetControlState(state);
}

// Applies settings that the system accepts only when a window is created. Without a window nothing
// is needed, as the next creation reads them anyway.
void TWinControl::RecreateWnd() {
  if (handle_) Perform(CM_RECREATEWND);
}

// The focus is noted first because destroying the window loses it. UpdateControlState builds the
// window again only when the parents are showing; otherwise handle_ stays null until someone needs
// it, and no focus is set.
void TWinControl::CMRecreateWnd(TMessage&) {
  const bool wasFocused = Focused();
  TControlState state = ControlState();
  SetControlState(state | TControlState(csRecreating));
  try {
    DestroyHandle();
    UpdateControlState();
  } catch (...) {
    SetControlState(state);
    throw;
  }
  SetControlState(state);
  if (wasFocused && handle_) ::SetFocus(handle_);
}

// Creates or shows nothing unless every parent up to the root is showing and the root is a form or
// sits in a foreign window. A tree can thus be put together without a form and without creating
// windows.
void TWinControl::UpdateControlState() {
  TWinControl* control = this;
  while (control->Parent()) {
    control = control->Parent();
    if (!control->Showing()) return;
  }
  if (dynamic_cast<TCustomForm*>(control) || control->parentWindow_) UpdateShowing();
}

// Makes this window, then the children's, and shows this one last, so it appears with its
// contents. Hiding does not go down the tree: the system hides child windows along with their
// parent.
void TWinControl::UpdateShowing() {
  const bool show = Visible() && !ControlState().Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    // A copy, because creating and showing children runs handlers that may change the list.
    const std::vector<TWinControl*> children = winControls_;
    for (TWinControl* child : children) child->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    // Set before the message, since CMShowingChanged reads it to choose between showing and
    // hiding. It is turned back on an exception so that the next update tries again.
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::CMShowingChanged(TMessage&) {
  static constexpr UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(handle_, nullptr, 0, 0, 0, 0, flags | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The form takes the focus away while the window is still visible; otherwise the keys would go on
// reaching a hidden control.
void TWinControl::CMVisibleChanged(TMessage&) {
  if (!Visible() && Parent()) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  }
  UpdateControlState();
}

// The system leaves the focus on a window that gets disabled, so the form moves it first.
void TWinControl::CMEnabledChanged(TMessage&) {
  if (!Enabled() && Parent()) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  }
  if (handle_) ::EnableWindow(handle_, Enabled());
}

// The brush is what WMEraseBkgnd fills with, so it has to follow the colour. The children are told
// as well, and those with parentColor_ set take it over.
void TWinControl::CMColorChanged(TMessage&) {
  brush_.SetColor(Color());
  NotifyControls(CM_PARENTCOLORCHANGED);
  Invalidate();
}

void TWinControl::FontChanged() { TControl::FontChanged(); }

// Offers the key to the children one after another. Since containers answer in the same way, it
// travels down the tree until a control returns non-zero.
void TWinControl::CMDialogKey(TMessage& message) { Broadcast(message); }

Integer TWinControl::ControlCount() const {
  return static_cast<Integer>(graphicControls_.size() + winControls_.size());
}

// One index runs over both lists, graphic controls first: with two graphic and three windowed
// children, index 3 is winControls_[1].
TControl* TWinControl::Controls(Integer index) const {
  if (index < 0 || index >= ControlCount()) throw EInvalidOperation("Control index out of bounds");
  const auto graphicCount = static_cast<Integer>(graphicControls_.size());
  if (index < graphicCount) return graphicControls_[static_cast<std::size_t>(index)];
  return winControls_[static_cast<std::size_t>(index - graphicCount)];
}

// Both refusals, a parent that takes no children and a control that is this one or one of its
// parents, come before any change, so a failed insertion leaves the lists as they were.
void TWinControl::InsertControl(TControl* control) {
  if (!control) return;
  if (!ControlStyle().Contains(csAcceptsControls) && !dynamic_cast<TCustomForm*>(this))
    throw EInvalidOperation("Control '" + Name() + "' cannot have children");
  for (TWinControl* p = this; p; p = p->Parent())
    if (p == control) throw EInvalidOperation("A control cannot be its own parent");
  // The last argument is 1 for an insertion and 0 for a removal. On insertion both list messages
  // come before the lists change and CM_CONTROLCHANGE after; on removal CM_CONTROLLISTCHANGE is
  // the one sent after.
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<NativeUInt>(control), 1);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<NativeUInt>(control), 1);
  control->parent_ = this;
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(win);
    tabList_.push_back(win);
  } else {
    graphicControls_.push_back(control);
  }
  // A control still loading takes the parent's colour and font in Loaded, once its own settings
  // have been read.
  if (!control->ComponentState().Contains(csLoading)) {
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
  }
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    win->UpdateControlState();
  } else {
    control->Invalidate();
  }
  if (control->Align() != alNone) Realign();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<NativeUInt>(control), 1);
}

// Does nothing for a control that is not a child of this one, so a repeated call is harmless. The
// control is not freed, just released.
void TWinControl::RemoveControl(TControl* control) {
  if (!control || control->parent_ != this) return;
  Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<NativeUInt>(control), 0);
  Perform(CM_CONTROLCHANGE, reinterpret_cast<NativeUInt>(control), 0);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    // The order matters: the form lets go of the control first, then the window is destroyed while
    // the control is still in the tree, and then it leaves the lists.
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(win, true);
    win->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), win), winControls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), win), tabList_.end());
  } else {
    // Needs parent_ to find the window to repaint, so it has to come before parent_ is cleared.
    control->InvalidateControl(control->Visible(), false);
    graphicControls_.erase(std::remove(graphicControls_.begin(), graphicControls_.end(), control),
                           graphicControls_.end());
  }
  control->parent_ = nullptr;
  if (control->Align() != alNone) Realign();
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<NativeUInt>(control), 0);
}

// A control contains itself. A null argument gives false.
bool TWinControl::ContainsControl(TControl* control) const {
  while (control && control != this) control = control->Parent();
  return control == this;
}

// Searches from the end of the lists, where the topmost control is, so of two overlapping ones the
// visible one wins. The point is in this control's client coordinates. Callers that forward mouse
// messages leave windowed children out, since the system sends those their messages itself.
TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* control) {
    return control->Visible() && (allowDisabled || control->Enabled()) && control->BoundsRect().Contains(point);
  };
  if (allowWinControls) {
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  }
  for (auto it = graphicControls_.rbegin(); it != graphicControls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Stops at the first child that sets a non-zero result. A handler may remove children, hence the
// second bound; children added meanwhile lie beyond the starting count.
void TWinControl::Broadcast(TMessage& message) {
  const Integer count = ControlCount();
  for (Integer i = 0; i < count && i < ControlCount(); ++i) {
    Controls(i)->windowProc_(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(Cardinal msg) {
  TMessage message{msg, 0, 0, 0};
  Broadcast(message);
}

// Counts windowed and graphic children separately, so one of each may both have place 0. This
// differs from the index that Controls takes. Gives -1 for a control that is no child.
Integer TWinControl::ChildOrder(const TControl* child) const {
  const auto place = [](const auto& list, const TControl* item) -> Integer {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == item) return static_cast<Integer>(i);
    return -1;
  };
  const Integer windowed = place(winControls_, child);
  return windowed >= 0 ? windowed : place(graphicControls_, child);
}

// `order` is the place after the control has been taken out, clamped to the list: in A, B, C, D,
// moving A to 2 gives B, C, A, D.
void TWinControl::SetChildOrder(TControl* child, Integer order) {
  const auto move = [order](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    const auto at = static_cast<std::size_t>(std::clamp<Integer>(order, 0, static_cast<Integer>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    return true;
  };
  if (auto* win = dynamic_cast<TWinControl*>(child)) {
    if (!move(winControls_, win)) return;
    // Below the next window of the list that exists: above every earlier one.
    if (win->handle_)
      ::SetWindowPos(win->handle_, PrecedingWindow(win), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (child != nullptr && move(graphicControls_, child)) {
    child->Invalidate();
  }
}

// The end of a list is the front. tabList_ is left alone, so bringing a control to the front does
// not change the tab order.
void TWinControl::SetZOrderOf(TControl* control, bool top) {
  auto move = [top](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    if (top) {
      list.push_back(item);
    } else {
      list.insert(list.begin(), item);
    }
  };
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    move(winControls_, win);
    if (win->handle_)
      ::SetWindowPos(win->handle_, top ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    move(graphicControls_, control);
    control->Invalidate();
  }
}

// With a window the fields are not written here: SetWindowPos sends WM_WINDOWPOSCHANGED, which
// reads the real bounds back, and the WM_SIZE that follows lays out the children and calls Resize.
// Without a window, or while minimised, the fields are set directly.
void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  ConstrainSize(width, height);
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  if (handle_ && !::IsIconic(handle_)) {
    ::SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    UpdateBoundsFields(left, top, width, height);
    Realign();
  }
  // Comes after the fields hold the final bounds, so the distances recorded are those the system
  // granted and not those asked for.
  UpdateAnchorRules();
  RequestAlign();
}

// The system reports screen coordinates, while a child's Left and Top count from its parent's
// client area: a child at (110, 70) on the screen, in a parent whose client area starts at (100,
// 50), gets (10, 20).
void TWinControl::UpdateBounds() {
  if (!handle_) return;
  RECT rect{};
  ::GetWindowRect(handle_, &rect);
  if (::GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) {
    HWND parent = ::GetParent(handle_);
    if (parent) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  UpdateBoundsFields(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Before the window exists the outer size stands for the client area, since the widths of the
// borders are not known yet.
TRect TWinControl::ClientRect() {
  if (!handle_) return TControl::ClientRect();
  RECT rect{};
  ::GetClientRect(handle_, &rect);
  return FromRECT(rect);
}

TPoint TWinControl::ClientOrigin() {
  POINT origin{0, 0};
  ::ClientToScreen(Handle(), &origin);
  return {origin.x, origin.y};
}

// Adds what the borders take: a window 110 wide with a client width of 100 must become 110 - 100 +
// 200 = 210 wide to get a client width of 200.
void TWinControl::SetClientSize(Integer width, Integer height) {
  TRect client = ClientRect();
  SetBounds(Left(), Top(), Width() - client.Width() + width, Height() - client.Height() + height);
}

void TWinControl::AdjustClientRect(TRect&) {}

// Moving the children makes them ask for a layout in turn, and csAligning stops that from running
// inside itself. The flag is cleared on an exception too, or this control would not lay out its
// children again.
void TWinControl::Realign() {
  if (alignLevel_ > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) ||
      ControlState().Contains(csAligning))
    return;
  SetControlState(ControlState() | TControlState(csAligning));
  try {
    TRect rect = ClientRect();
    AlignControls(nullptr, rect);
  } catch (...) {
    TControlState state = ControlState();
    state.Exclude(csAligning);
    SetControlState(state);
    throw;
  }
  TControlState state = ControlState();
  state.Exclude(csAligning);
  SetControlState(state);
}

// Calls nest: the layout runs when the outermost level ends, and a surplus call is ignored.
void TWinControl::EnableAlign() {
  if (alignLevel_ > 0 && --alignLevel_ == 0) Realign();
}

// Each aligned child cuts its share off `rect`, so the order of the alignments decides who gets
// the corners. In 300 by 200, a top child 30 high spans the full width, a left child 50 wide gets
// the remaining 170 in height, and a client child gets 250 by 170 at (50, 30). Client children
// take nothing off, so several of them overlap.
void TWinControl::AlignControls(TControl*, TRect& rect) {
  AdjustClientRect(rect);
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* control = Controls(i);
      if (control->Align() != align || !control->Visible()) continue;
      const Integer width = control->Width();
      const Integer height = control->Height();
      switch (align) {
        case alTop:
          control->SetBounds(rect.Left, rect.Top, rect.Width(), height);
          rect.Top += height;
          break;
        case alBottom:
          control->SetBounds(rect.Left, rect.Bottom - height, rect.Width(), height);
          rect.Bottom -= height;
          break;
        case alLeft:
          control->SetBounds(rect.Left, rect.Top, width, rect.Height());
          rect.Left += width;
          break;
        case alRight:
          control->SetBounds(rect.Right - width, rect.Top, width, rect.Height());
          rect.Right -= width;
          break;
        default: control->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); break;
      }
    }
  }
  // Anchors refer to the whole client area, not to what the aligned children left over. Aligned
  // children come by here too, and ApplyAnchors returns at once for them.
  const TRect client = ClientRect();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->ApplyAnchors(client.Width(), client.Height());
}

void TWinControl::Loaded() {
  TControl::Loaded();
  FixupTabList();
  // This control's own wanted place belongs to its parent's list, so that list is put in order as
  // well.
  if (Parent()) Parent()->FixupTabList();
  Realign();
}

void TWinControl::FixupTabList() {
  // Children given a tab order take that place, in ascending order; the others keep theirs after.
  std::vector<TWinControl*> ordered;
  std::vector<TWinControl*> rest;
  for (TWinControl* child : tabList_) (child->pendingTabOrder_ >= 0 ? ordered : rest).push_back(child);
  if (ordered.empty()) return;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](TWinControl* a, TWinControl* b) { return a->pendingTabOrder_ < b->pendingTabOrder_; });
  // Wanted places are filled first and the others go into the gaps: with A having no wish, B
  // wanting 2 and C wanting 0, the result is C, A, B. A place beyond the end becomes the last one;
  // a taken one moves to the next free place, starting over from the front if need be.
  std::vector<TWinControl*> list(tabList_.size(), nullptr);
  for (TWinControl* child : ordered) {
    auto index =
        static_cast<std::size_t>(std::min<Integer>(child->pendingTabOrder_, static_cast<Integer>(list.size()) - 1));
    while (index < list.size() && list[index]) ++index;
    if (index == list.size()) {
      index = 0;
      while (list[index]) ++index;
    }
    list[index] = child;
    child->pendingTabOrder_ = -1;
  }
  std::size_t next = 0;
  // The search for a free place cannot run past the end, because the list has exactly one place
  // for each child.
  for (TWinControl* child : rest) {
    while (list[next]) ++next;
    list[next] = child;
  }
  tabList_ = std::move(list);
}

Integer TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// During loading the siblings may not be there yet, so the wish is kept for FixupTabList. It is
// raised to at least 0 because a negative value stands for no wish. Later the index counts after
// the control has been taken out.
void TWinControl::SetTabOrder(Integer value) {
  if (ComponentState().Contains(csLoading)) {
    pendingTabOrder_ = std::max(value, 0);
    return;
  }
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  const auto index = static_cast<std::size_t>(std::clamp<Integer>(value, 0, static_cast<Integer>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void TWinControl::SetTabStop(bool value) {
  if (value == tabStop_) return;
  tabStop_ = value;
  // The style bit of a live window can be changed in place, so the window need not be rebuilt.
  if (handle_) {
    LONG_PTR style = ::GetWindowLongPtrA(handle_, GWL_STYLE);
    ::SetWindowLongPtrA(handle_, GWL_STYLE,
                        value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

// Lists a child and then what is inside it before the next child, so Tab goes through the controls
// of a panel before it leaves the panel. The panels themselves are in the list too.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* child : tabList_) {
    list.push_back(child);
    child->GetTabOrderList(list);
  }
}

// Goes once round the flattened tab order and returns null when no other control qualifies. With
// checkParent set, just the direct children of this control count.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t start = std::find(list.begin(), list.end(), current) - list.begin();
  // When `current` is not in the list, the start is chosen so that the first step lands on an end:
  // with five controls, forward starts at 4 and steps to 0, backward starts at 0 and steps to 4.
  if (start == count) start = goForward ? count - 1 : 0;
  std::ptrdiff_t index = start;
  do {
    index = goForward ? (index + 1) % count : (index + count - 1) % count;
    TWinControl* candidate = list[static_cast<std::size_t>(index)];
    if (candidate != current && candidate->CanFocus() && (!checkTabStop || candidate->TabStop()) &&
        (!checkParent || candidate->Parent() == this))
      return candidate;
  } while (index != start);
  return nullptr;
}

// Tab looks for tab stops at any depth. Without the tab stop check the search stays among the
// direct children, as for arrow keys within a group.
void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

// The form itself is not tested, so a control can be chosen for the focus before its form is
// shown. The loop is sure to end, because the form was found by climbing the same chain.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TControl* control = this; control != form; control = control->Parent())
    if (!control->Visible() || !control->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ && SameWindow(::GetFocus(), handle_); }

// The form is asked when there is one, so that its own record of the focused control stays right.
// Only a control without a form sets the system's focus directly.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (parentWindow_ || handle_) {
    ::SetFocus(Handle());
  }
}

void TWinControl::SetEnabled(bool value) { TControl::SetEnabled(value); }

void TWinControl::Invalidate() {
  if (handle_) ::InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) ::UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

AnsiString TWinControl::GetText() {
  if (!handle_) return text_;
  // The length reported can be larger than the text really is, so the string is cut to the number
  // of characters copied. The extra character makes room for the terminating zero.
  const int length = ::GetWindowTextLengthA(handle_);
  if (length <= 0) return {};
  AnsiString text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = ::GetWindowTextA(handle_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

void TWinControl::SetTextValue(const AnsiString& text) {
  if (handle_) {
    ::SetWindowTextA(handle_, text.c_str());
  } else {
    text_ = text;
  }
}

namespace {

// A key down or up: the parent form's `handle` first when it previews keys, then the control's;
// true when one of them consumed the key (set it to 0).
template <class Handle>
bool PreviewThenHandleKey(TWinControl* control, TMessage& message, Handle handle) {
  // Handlers get the key by reference and may set it to 0 to consume it or change it to another
  // key. A form handling its own key is not asked twice.
  Word key = static_cast<Word>(message.WParam);
  const TShiftState shift = KeyDataToShiftState(message.LParam);
  TCustomForm* form = GetParentForm(control);
  if (form && form != control && form->KeyPreview()) {
    handle(*form, key, shift);
    if (key == 0) return true;
  }
  handle(*control, key, shift);
  if (key == 0) return true;
  // Passes a replaced key on, so the default handling acts on what the handlers left and not on
  // the key pressed.
  message.WParam = key;
  return false;
}

}  // namespace

bool TWinControl::DoKeyDown(TMessage& message) {
  return PreviewThenHandleKey(this, message,
                              [](TWinControl& target, Word& key, TShiftState shift) { target.KeyDown(key, shift); });
}

bool TWinControl::DoKeyUp(TMessage& message) {
  return PreviewThenHandleKey(this, message,
                              [](TWinControl& target, Word& key, TShiftState shift) { target.KeyUp(key, shift); });
}

bool TWinControl::DoKeyPress(TMessage& message) {
  char key = static_cast<char>(message.WParam & 0xFF);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyPress(key);
    if (key == 0) return true;
  }
  KeyPress(key);
  if (key == 0) return true;
  // The cast to unsigned keeps characters above 127 intact: 0xE9 as a signed char is -23, which
  // would fill the upper bits of WParam.
  message.WParam = static_cast<unsigned char>(key);
  return false;
}

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter && !ComponentState().Contains(csDestroying)) OnEnter(this);
}

// A control that is being destroyed can still lose the focus. Its event is left out then, because
// the handler would get a half-destroyed sender.
void TWinControl::DoExit() {
  if (OnExit && !ComponentState().Contains(csDestroying)) OnExit(this);
}

namespace control_shortcuts {

// The first item under `parent` whose shortcut it is, visible and enabled all the way down and
// opening no submenu.
TMenuItem* FindShortCut(TMenuItem* parent, TShortCut shortCut) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible() || !item->Enabled()) continue;
    if (item->Count() == 0) {
      if (item->ShortCut() == shortCut) return item;
    } else if (TMenuItem* found = FindShortCut(item, shortCut)) {
      return found;
    }
  }
  return nullptr;
}

// Runs the item of the menu (a main menu's merged items included) whose shortcut it is.
bool RunShortCut(TMenu* menu, TShortCut shortCut) {
  // Without the test for scNone, a key that gives no shortcut would match items that carry none.
  if (!menu || shortCut == scNone) return false;
  TMenuItem* item = FindShortCut(menu->Items(), shortCut);
  if (auto* main = dynamic_cast<TMainMenu*>(menu); !item && main && main->MergedMenu())
    item = FindShortCut(main->MergedMenu()->Items(), shortCut);
  if (!item) return false;
  item->Click();
  return true;
}

// The key of a CN_KEYDOWN is a shortcut of the control's or its parents' popup menus, or of its
// form's main menu: the item ran.
bool RanMenuKey(TWinControl* control, const TMessage& message) {
  const TShortCut shortCut =
      ShortCut(static_cast<Word>(message.WParam), KeyDataToShiftState(static_cast<NativeInt>(message.LParam)));
  // The nearest popup menu wins, then those of the parents, then the form's main menu, so a
  // control can give a shortcut a meaning of its own.
  for (TWinControl* each = control; each; each = each->Parent())
    if (RunShortCut(each->PopupMenu(), shortCut)) return true;
  TCustomForm* form = GetParentForm(control);
  return form && RunShortCut(form->Menu(), shortCut);
}

}  // namespace control_shortcuts

// Runs before the key is dispatched: TApplication::IsKeyMessage sends it ahead of WM_KEYDOWN, and
// a non-zero result there means that the key is used up and no WM_KEYDOWN follows.
void TWinControl::CNKeyDown(TMessage& message) {
  // Keys come to the focused control: the form's idea of it must agree before Tab moves on.
  if (TCustomForm* form = GetParentForm(this)) form->SyncFocusedControl(this);
  // Set before the menu item runs, so that nothing has to be done after it: the item's handler may
  // have freed this control.
  message.Result = 1;
  // A menu item's shortcut runs the item, and the key goes no further.
  if (control_shortcuts::RanMenuKey(this, message)) return;
  const auto key = static_cast<Word>(message.WParam);
  // Tells which dialog code the control would give if it wanted the key for itself. Keys outside
  // the list keep 0 and go on to the control as ordinary keys.
  LRESULT mask = 0;
  switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  // The control can claim the key in two ways, by answering CM_WANTSPECIALKEY or by its dialog
  // code. An edit that returns DLGC_WANTARROWS keeps VK_DOWN; from a control that claims nothing,
  // the form gets the key as CM_DIALOGKEY.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0) {
    if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, key, message.LParam) != 0) return;
  }
  message.Result = 0;
}

// Hands a mouse message to a graphic child, which has no window to receive it. A child that
// captured the mouse gets it even outside its bounds.
bool TWinControl::IsControlMouseMessage(TMessage& message) {
  TControl* control = nullptr;
  if (SameWindow(::GetCapture(), handle_) && captureControl && captureControl->Parent() == this) {
    control = captureControl;
  } else {
    control = ControlAtPos({SignedLow(message.LParam), SignedHigh(message.LParam)}, false);
  }
  if (!control) return false;
  // The child expects positions from its own corner: a click at (120, 45) on a child at (100, 40)
  // arrives as (20, 5).
  const NativeInt point =
      PackPoint(SignedLow(message.LParam) - control->Left(), SignedHigh(message.LParam) - control->Top());
  message.Result = control->Perform(message.Msg, message.WParam, point);
  return true;
}

void TWinControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SETFOCUS:
      // When the form does not accept the change the message ends here, and the window's own
      // procedure does not learn of the focus.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (ControlState().Contains(csFocusing)) return;
      break;
    // The mouse control is updated before the move is handed on, so a child gets its enter message
    // before its first move. While a child has the capture it stays the mouse control wherever the
    // cursor is.
    case WM_MOUSEMOVE: {
      TControl* target = ControlAtPos({SignedLow(message.LParam), SignedHigh(message.LParam)}, false);
      if (SameWindow(::GetCapture(), handle_) && captureControl && captureControl->Parent() == this)
        target = captureControl;
      SetMouseControl(target ? target : this);
      if (handle_) TrackMouseLeave(handle_);
      if (IsControlMouseMessage(message)) return;
      break;
    }
    case WM_MOUSELEAVE:
      // Leaving for a child window of this control is not leaving the control.
      if (mouseControl && (mouseControl == this || mouseControl->Parent() == this) && !CursorOverWindow(handle_))
        SetMouseControl(nullptr);
      break;
    default:
      if (IsMouseMessage(message.Msg) && message.Msg != WM_MOUSEWHEEL && IsControlMouseMessage(message)) return;
      break;
  }
  TControl::WndProc(message);
}

// Controls such as buttons and lists report to their parent window. The report is sent back to the
// control itself as CN_BASE plus the message number, so it can handle its own notifications. A
// window that is not a control of this process takes the default road.
void TWinControl::ReflectToChild(TMessage& message, HWND child) {
  TWinControl* control = FindControl(child);
  if (control && control != this) {
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
  } else {
    DefaultHandler(message);
  }
}

void TWinControl::WMPaint(TMessage& message) {
  // Only a paint message without a device context starts the double buffering. The inner WM_PAINT
  // carries the memory context in WParam, skips this branch and so ends the recursion.
  if (message.WParam == 0 && doubleBuffered_) {
    TPaintDC paint(handle_);
    const TRect client = ClientRect();
    TMemoryDC memory(paint.Handle());
    TOwnedBitmap bitmap(
        ::CreateCompatibleBitmap(paint.Handle(), std::max(client.Width(), 1), std::max(client.Height(), 1)));
    TSelectedObject selected(memory.Handle(), bitmap.Get());
    // A new bitmap has no defined content, so the background is drawn into it before the control
    // paints.
    Perform(WM_ERASEBKGND, reinterpret_cast<NativeUInt>(memory.Handle()), reinterpret_cast<NativeInt>(memory.Handle()));
    Perform(WM_PAINT, reinterpret_cast<NativeUInt>(memory.Handle()), 0);
    ::BitBlt(paint.Handle(), 0, 0, client.Width(), client.Height(), memory.Handle(), 0, 0, SRCCOPY);
    return;
  }
  // A system class without graphic children paints itself through its own procedure. With graphic
  // children, or a control that draws itself, PaintHandler has to put the parts together.
  if (graphicControls_.empty() && !ControlState().Contains(csCustomPaint)) {
    DefaultHandler(message);
  } else {
    PaintHandler(message);
  }
}

void TWinControl::PaintHandler(TMessage& message) {
  std::optional<TPaintDC> paint;
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  // BeginPaint is called just when no context was passed in. The optional object keeps that
  // context until the graphic controls have been drawn as well.
  if (!dc) dc = paint.emplace(handle_).Handle();
  if (graphicControls_.empty()) {
    PaintWindow(dc);
  } else {
    // Opaque graphic children are cut out of the clip region, so the background is not drawn under
    // them and does not flicker. The saved state comes back at the end of this block, before
    // PaintControls, which must draw in those very areas.
    TSavedDC saved(dc);
    int clip = SIMPLEREGION;
    for (TControl* control : graphicControls_) {
      if (control->Visible() && control->ControlStyle().Contains(csOpaque)) {
        clip = ::ExcludeClipRect(dc, control->Left(), control->Top(), control->Left() + control->Width(),
                                 control->Top() + control->Height());
        if (clip == NULLREGION) break;
      }
    }
    if (clip != NULLREGION) PaintWindow(dc);
  }
  PaintControls(dc, nullptr);
}

// Draws the control and its windowed children into any device context, for instance one of a
// bitmap. csPaintCopy marks the copy, and restore puts the old state back even on an exception.
void TWinControl::PaintTo(HDC dc, Integer x, Integer y) {
  HWND window = Handle();
  const TControlState state = ControlState();
  SetControlState(state | TControlState(csPaintCopy));
  struct TRestoreState {
    TControl& control;
    TControlState state;
    ~TRestoreState() { control.SetControlState(state); }
  } restore{*this, state};

  TSavedDC saved(dc);
  MoveWindowOrg(dc, x, y);
  ::IntersectClipRect(dc, 0, 0, Width(), Height());
  const auto style = ::GetWindowLongPtrA(window, GWL_STYLE);
  const auto exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  RECT edge{0, 0, Width(), Height()};
  if (exStyle & WS_EX_CLIENTEDGE)
    ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  else if (style & WS_BORDER)
    ::DrawEdge(dc, &edge, BDR_OUTER, BF_RECT | BF_ADJUST | BF_MONO);

  // The client area where the window has it, whatever the non-client parts are. It is painted
  // into a bitmap of its own whose origin is the client's: system controls clip their painting
  // to their client rectangle in device units and would draw nothing into a DC whose origin moved.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  POINT client{0, 0};
  ::ClientToScreen(window, &client);
  // The offset of the client area inside the window, that is, the non-client parts to the left and
  // above: a window at (100, 100) with its client area at (102, 102) gives (2, 2).
  const Integer left = client.x - bounds.left, top = client.y - bounds.top;
  const TRect clientRect = ClientRect();
  const Integer width = clientRect.Width(), height = clientRect.Height();
  if (width > 0 && height > 0) {
    TScreenDC screen;
    TOwnedBitmap bitmap(::CreateCompatibleBitmap(screen.Handle(), width, height));
    if (!bitmap) throw EOutOfResources("Cannot create a bitmap");
    TMemoryDC memory(screen.Handle());
    TSelectedObject selected(memory.Handle(), bitmap.Get());
    Perform(WM_ERASEBKGND, reinterpret_cast<NativeUInt>(memory.Handle()), reinterpret_cast<NativeInt>(memory.Handle()));
    Perform(WM_PAINT, reinterpret_cast<NativeUInt>(memory.Handle()), 0);
    ::BitBlt(dc, left, top, width, height, memory.Handle(), 0, 0, SRCCOPY);
  }

  MoveWindowOrg(dc, left, top);
  ::IntersectClipRect(dc, 0, 0, width, height);
  // Children are placed relative to the client area, hence the second move of the origin above.
  // The list runs from bottom to top, so overlapping children cover each other as on the screen.
  const std::vector<TWinControl*> children = winControls_;
  for (TWinControl* child : children)
    if (child->Visible()) child->PaintTo(dc, child->Left(), child->Top());
}

// Asks the window class to paint into the given context. TCustomControl replaces this with its own
// Paint.
void TWinControl::PaintWindow(HDC dc) {
  TMessage message{WM_PAINT, reinterpret_cast<NativeUInt>(dc), 0, 0};
  DefaultHandler(message);
}

// Draws from `first` to the end of the list, or the whole list when it is null; the later ones
// cover the earlier ones. The copy protects the loop from a Paint that changes the list.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = graphicControls_.begin();
  if (first) it = std::find(graphicControls_.begin(), graphicControls_.end(), first);
  const std::vector<TControl*> controls(it, graphicControls_.end());
  for (TControl* control : controls) {
    if (!control->Visible()) continue;
    RECT bounds = ToRECT(control->BoundsRect());
    if (!::RectVisible(dc, &bounds)) continue;
    TSavedDC saved(dc);
    // The origin moves to the child's corner, so a child paints from (0, 0) wherever it stands,
    // and the clipping keeps it inside its bounds. Both are undone before the next child.
    MoveWindowOrg(dc, control->Left(), control->Top());
    ::IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
    control->Perform(WM_PAINT, reinterpret_cast<NativeUInt>(dc), 0);
  }
}

void TWinControl::WMEraseBkgnd(TMessage& message) {
  RECT rect = ToRECT(ClientRect());
  ::FillRect(reinterpret_cast<HDC>(message.WParam), &rect, brush_.Handle());
  message.Result = 1;
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
  // Kept in a local because handle_ may not be read once the control is gone. The test after the
  // default handling just compares pointers.
  const HWND window = handle_;
  DefaultHandler(message);
  // The WM_SIZE sent meanwhile runs program code (OnResize) that may have freed this control.
  if (window && FindControl(window) != this) return;
  UpdateBounds();
}

void TWinControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT: WMPaint(message); return;
    case WM_ERASEBKGND: WMEraseBkgnd(message); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(message); return;
    case WM_SIZE:
      // The fields must be right before the children are laid out and OnResize runs, since both
      // work from the size.
      UpdateBounds();
      DefaultHandler(message);
      Realign();
      if (!ComponentState().Contains(csLoading)) Resize();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: DefaultHandler(message); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(message)) DefaultHandler(message);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(message)) DefaultHandler(message);
      return;
    case WM_CHAR:
      if (!DoKeyPress(message)) DefaultHandler(message);
      return;
    case WM_COMMAND:
      if (message.LParam) {
        ReflectToChild(message, reinterpret_cast<HWND>(message.LParam));
      } else {
        DefaultHandler(message);
      }
      return;
    case WM_NOTIFY:
      // A child's notification comes from this thread; another thread's record is not read (nor
      // reflected to the child, whose handler would read it too).
      if (!MessageSentByThisThread()) {
        message.Result = 0;
        return;
      }
      ReflectToChild(message, reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom);
      return;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (message.LParam) {
        ReflectToChild(message, reinterpret_cast<HWND>(message.LParam));
      } else {
        DefaultHandler(message);
      }
      return;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
      if (item->CtlType != ODT_MENU) {
        ReflectToChild(message, item->hwndItem);
      } else if (!HandleMenuItemMessage(message)) {
        DefaultHandler(message);
      }
      return;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
      if (item->CtlType != ODT_MENU && handle_) {
        // The record holds the child's identifier instead of a window handle, so the child is
        // looked up by it.
        ReflectToChild(message, ::GetDlgItem(handle_, static_cast<int>(item->CtlID)));
      } else if (item->CtlType != ODT_MENU || !HandleMenuItemMessage(message)) {
        DefaultHandler(message);
      }
      return;
    }
    case WM_CONTEXTMENU: {
      // A graphic child under the mouse shows its own menu first.
      if (message.LParam != -1) {
        // The hit test needs client coordinates, but the child gets the message with its screen
        // position unchanged, as WMContextMenu expects.
        const TPoint point = ScreenToClient({SignedLow(message.LParam), SignedHigh(message.LParam)});
        TControl* child = ControlAtPos(point, false);
        if (child && child->Perform(WM_CONTEXTMENU, message.WParam, message.LParam) != 0) {
          message.Result = 1;
          return;
        }
      }
      TControl::Dispatch(message);
      return;
    }
    case WM_NCDESTROY:
      // The default handling comes first, because DefaultHandler needs handle_ to call the
      // window's procedure.
      DefaultHandler(message);
      DetachHandle();
      return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(message); return;
    case CN_CHAR:
    case CN_SYSCHAR:
    // A result of 0 lets the application go on and dispatch the key as the usual message.
    case CN_KEYUP: message.Result = 0; return;
    case CM_RECREATEWND: CMRecreateWnd(message); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(message); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(message); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(message); return;
    case CM_COLORCHANGED: CMColorChanged(message); return;
    case CM_FONTCHANGED:
      if (handle_) Perform(WM_SETFONT, reinterpret_cast<NativeUInt>(Font()->Handle()), 1);
      NotifyControls(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    // The window was given the new text by SetTextValue, so the repaint that the base class would
    // ask for is left out.
    case CM_TEXTCHANGED: return;
    case CM_DIALOGKEY: CMDialogKey(message); return;
    case CM_FOCUSCHANGED: Broadcast(message); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    default: TControl::Dispatch(message);
  }
}

// Messages of the library's own mean nothing to the system and must not reach its procedure.
// Without a window there is nobody to ask. Both are answered with 0.
void TWinControl::DefaultHandler(TMessage& message) {
  if (!handle_ || IsLibraryMessage(message.Msg)) {
    message.Result = 0;
    return;
  }
  message.Result = ::CallWindowProcA(defWndProc_ ? defWndProc_ : ::DefWindowProcA, handle_, message.Msg, message.WParam,
                                     message.LParam);
}

// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  SetControlStyle(ControlStyle() | TControlStyle(csReplicatable));
}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TControlCanvas>(*this);
  return canvas_.get();
}

void TGraphicControl::Dispatch(TMessage& message) {
  if (message.Msg == WM_PAINT) {
    if (message.WParam && !ComponentState().Contains(csDestroying)) {
      TCanvas& canvas = *Canvas();
      TCanvasLock lock(canvas);
      // The context is lent by the parent for the time of Paint. It has to be taken back on both
      // ways out, or later drawing would use a context that is no longer valid.
      canvas.SetHandle(reinterpret_cast<HDC>(message.WParam));
      try {
        Paint();
      } catch (...) {
        canvas.SetHandle(nullptr);
        throw;
      }
      canvas.SetHandle(nullptr);
    }
    return;
  }
  TControl::Dispatch(message);
}

// TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TControlCanvas>(*this);
  return canvas_.get();
}

void TCustomControl::Dispatch(TMessage& message) {
  if (message.Msg != WM_PAINT) {
    TWinControl::Dispatch(message);
    return;
  }
  // A control that paints itself goes through PaintWindow even without graphic children.
  const TControlState state = ControlState();
  // The old state is put back after the message, also on an exception, so that the flag is tied to
  // this one paint.
  SetControlState(state | TControlState(csCustomPaint));
  try {
    TWinControl::Dispatch(message);
  } catch (...) {
    SetControlState(state);
    throw;
  }
  SetControlState(state);
}

void TCustomControl::PaintWindow(HDC dc) {
  TCanvas& canvas = *Canvas();
  TCanvasLock lock(canvas);
  // The same loan as for a graphic control: PaintHandler owns the context, and the canvas may hold
  // it just while Paint runs.
  canvas.SetHandle(dc);
  try {
    Paint();
  } catch (...) {
    canvas.SetHandle(nullptr);
    throw;
  }
  canvas.SetHandle(nullptr);
}

void TCustomControl::DestroyWnd() {
  // The canvas may still hold a context of this window, which has to be released before the window
  // goes.
  if (canvas_) canvas_->FreeHandle();
  TWinControl::DestroyWnd();
}

// TControlCanvas

void TControlCanvas::CreateHandle() {
  // Used when the program draws outside a paint message. A windowed control gets a context of its
  // own window; a graphic one borrows its parent's, with the origin moved to its corner and
  // clipped to its size so it draws from (0, 0) and cannot touch its siblings.
  if (auto* win = dynamic_cast<TWinControl*>(&control_)) {
    window_ = win->Handle();
    dc_ = ::GetDCEx(window_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  } else {
    TWinControl* parent = control_.Parent();
    if (!parent) throw EInvalidOperation("Control '" + control_.Name() + "' has no parent window");
    window_ = parent->Handle();
    dc_ = ::GetDCEx(window_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (dc_) {
      ::SetViewportOrgEx(dc_, control_.Left(), control_.Top(), nullptr);
      ::IntersectClipRect(dc_, 0, 0, control_.Width(), control_.Height());
    }
  }
  if (!dc_) throw EOutOfResources("Cannot get a device context");
  SetHandle(dc_);
}

// Releases just the context that CreateHandle fetched. One lent for painting is not in dc_, and
// the comparison leaves it in place if it is the current one.
void TControlCanvas::FreeHandle() {
  if (!dc_) return;
  if (CurrentHandle() == dc_) SetHandle(nullptr);
  ::ReleaseDC(window_, dc_);
  dc_ = nullptr;
  window_ = nullptr;
}

}  // namespace tervane
