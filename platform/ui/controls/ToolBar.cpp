/*
 * Mirrors a list of button controls into the system tool bar window and turns the window's
 * messages back into clicks, menus and drawing events. The order of the list is the key shared by
 * both sides: a button's place in it is also its command number in the window, so an index in a
 * message leads straight to the control. Changes to what buttons are or where they stand delete
 * and add the whole row again, while changes of pressed, marked or enabled state send a state byte
 * alone. After a rebuild, a resize or a frame change, the rectangles are read back from the window
 * into the controls. Until the window exists the settings just stay in fields, and creating it
 * applies them.
 */
#include "platform/ui/controls/ToolBar.h"

#include <algorithm>

#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/windows/Menus.h"
#include "platform/ui/windows/MessageOrigin.h"

namespace tervane {

namespace {

// In pixels: for a separator the system reads the bitmap field as a width, not as an image index.
constexpr Integer kSeparatorWidth = 8;

// Both separator kinds become the same system separator, so the window itself cannot tell
// tbsDivider from tbsSeparator.
BYTE SystemStyle(TToolButtonStyle style) {
  switch (style) {
    case tbsCheck: return BTNS_CHECK;
    case tbsDropDown: return BTNS_DROPDOWN;
    case tbsSeparator:
    case tbsDivider: return BTNS_SEP;
    default: return BTNS_BUTTON;
  }
}

// Each style other than esNone adds one pixel: esRaised with esLowered gives 2, esNone with
// esLowered gives 1.
Integer EdgeSize(TEdgeStyle inner, TEdgeStyle outer) { return (inner != esNone ? 1 : 0) + (outer != esNone ? 1 : 0); }

}  // namespace

// TToolButton

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  // The same size as the bar's default button size. Once in a bar with a window, the button gets
  // its bounds from UpdateButtonPlaces instead.
  UpdateBoundsFields(0, 0, 23, 22);
}

// Takes the button out of the menu's notifications and the bar's list while it is still whole, so
// neither keeps a pointer to it. If the bar is destroyed first it has already cleared toolBar_,
// and RemoveButton is not called.
TToolButton::~TToolButton() {
  Destroying();
  SetDropdownMenu(nullptr);
  if (toolBar_) toolBar_->RemoveButton(this);
}

// The old bar is left before the parent changes and the new one joined after it. Setting the same
// bar again does neither, so the button keeps its place; a parent that is not a tool bar leaves
// toolBar_ null.
void TToolButton::SetParent(TWinControl* parent) {
  auto* toolBar = dynamic_cast<TToolBar*>(parent);
  if (toolBar_ && toolBar_ != toolBar) toolBar_->RemoveButton(this);
  TGraphicControl::SetParent(parent);
  if (toolBar && toolBar_ != toolBar) toolBar->InsertButton(this);
}

// Searches the list on each call, since places shift when an earlier button is removed.
Integer TToolButton::Index() const {
  if (!toolBar_) return -1;
  const auto& buttons = toolBar_->buttons_;
  return static_cast<Integer>(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

// Pass true when the system must be given the buttons again (style, caption, visibility), and
// false when the state byte alone says it.
void TToolButton::Changed(bool layout) {
  if (!toolBar_) return;
  if (layout) {
    toolBar_->RebuildButtons();
  } else {
    toolBar_->UpdateButtonState(this);
  }
}

void TToolButton::SetStyle(TToolButtonStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed(true);
}

// An image can be exchanged in place, so no rebuild is needed. Without a window the field is
// enough: RebuildButtons reads it later.
void TToolButton::SetImageIndex(Integer index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  if (toolBar_ && toolBar_->HandleAllocated())
    ::SendMessageA(toolBar_->Handle(), TB_CHANGEBITMAP, static_cast<WPARAM>(Index()), index);
}

// Setting the state from code updates the window but does not call Click.
void TToolButton::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  Changed(false);
}

void TToolButton::SetIndeterminate(bool value) {
  if (value == indeterminate_) return;
  indeterminate_ = value;
  Changed(false);
}

void TToolButton::SetMarked(bool value) {
  if (value == marked_) return;
  marked_ = value;
  Changed(false);
}

// The free notification moves along with the pointer, so that Notification can clear it when the
// menu is destroyed first.
void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  if (menu == dropdownMenu_) return;
  if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

void TToolButton::Click() { TGraphicControl::Click(); }

// The base class handles the message first. Visibility and caption affect the room a button takes
// and so the places of its neighbours, which calls for a rebuild; enabling is just a bit of the
// state.
void TToolButton::Dispatch(TMessage& message) {
  TGraphicControl::Dispatch(message);
  switch (message.Msg) {
    case CM_VISIBLECHANGED:
    case CM_TEXTCHANGED: Changed(true); break;
    case CM_ENABLEDCHANGED: Changed(false); break;
    default: break;
  }
}

// TToolBar

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks});
  UpdateBoundsFields(0, 0, 150, 29);
  SetColor(clBtnFace);
  SetAlign(alTop);
}

TToolBar::~TToolBar() {
  // The buttons are children: they go with the window control's destructor, after this one.
  Destroying();
  // Without this, each button's destructor would call RemoveButton on a bar whose own part is
  // already destroyed.
  for (TToolButton* button : buttons_) button->toolBar_ = nullptr;
  buttons_.clear();
  // The setters are used to end the free notifications; the window work they start returns early
  // because the component is being destroyed.
  SetImages(nullptr);
  SetHotImages(nullptr);
}

TToolButton* TToolBar::Buttons(Integer index) const {
  if (index < 0 || index >= ButtonCount()) throw EInvalidOperation("Tool button index out of bounds");
  return buttons_[static_cast<std::size_t>(index)];
}

void TToolBar::CreateParams(TCreateParams& params) {
  // A static initialiser, so the common control class is registered once, before the first bar's
  // window is created.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  (void)registered;
  TWinControl::CreateParams(params);
  params.SystemClass = TOOLBARCLASSNAMEA;
  // The layout places the bar; the system neither docks it nor sizes it, nor draws a divider.
  params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  // Flat and list are window styles read here, which is why their setters recreate the window.
  if (flat_) params.Style |= TBSTYLE_FLAT;
  if (list_) params.Style |= TBSTYLE_LIST;
}

// The order matters: the system must know the size of TBBUTTON before it is given any buttons, and
// the image lists are in place before RebuildButtons adds buttons that refer to them.
void TToolBar::CreateWnd() {
  TWinControl::CreateWnd();
  HWND window = Handle();
  ::SendMessageA(window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageA(window, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  ApplyImageLists();
  RebuildButtons();
}

// The window merely refers to the lists; they stay the property of their components. Passing null
// takes a list away from the window.
void TToolBar::ApplyImageLists() {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return;
  HWND window = Handle();
  ::SendMessageA(window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
  ::SendMessageA(window, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hotImages_ ? hotImages_->Handle() : nullptr));
  // Without images the buttons keep no room for them.
  if (!images_) ::SendMessageA(window, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
}

// Deletes the system's buttons and adds them anew from buttons_, then restores their states and
// reads back their places. rebuilding_ turns away a nested call made while the row is half built.
void TToolBar::RebuildButtons() {
  if (!HandleAllocated() || rebuilding_ || ComponentState().Contains(csDestroying)) return;
  rebuilding_ = true;
  HWND window = Handle();
  // Deleting at index 0 until none is left; the break ends the loop if the system refuses a
  // deletion, as the count would then never reach zero.
  while (::SendMessageA(window, TB_BUTTONCOUNT, 0, 0) > 0)
    if (!::SendMessageA(window, TB_DELETEBUTTON, 0, 0)) break;
  ::SendMessageA(window, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth_, buttonHeight_));
  std::vector<AnsiString> captions;
  // The items hold pointers into these strings until TB_ADDBUTTONSA is sent. Reserving the full
  // count keeps the vector from moving its elements as it grows.
  captions.reserve(buttons_.size());
  std::vector<TBBUTTON> items;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    TToolButton& button = *buttons_[i];
    TBBUTTON item{};
    const bool separator = button.style_ == tbsSeparator || button.style_ == tbsDivider;
    item.iBitmap = separator ? kSeparatorWidth : button.imageIndex_;
    // Equal to the index, which CN_COMMAND, TBN_DROPDOWN and custom draw rely on to find the
    // button.
    item.idCommand = static_cast<int>(i);
    item.fsStyle = SystemStyle(button.style_);
    item.dwData = reinterpret_cast<DWORD_PTR>(&button);
    captions.push_back(button.Caption());
    // The value -1 means no text, used for separators and whenever captions are off.
    item.iString = showCaptions_ && !separator ? reinterpret_cast<INT_PTR>(captions.back().c_str()) : -1;
    items.push_back(item);
  }
  if (!items.empty()) ::SendMessageA(window, TB_ADDBUTTONSA, items.size(), reinterpret_cast<LPARAM>(items.data()));
  // The items were added with a zero state, which would leave them disabled; this gives them their
  // real one.
  for (TToolButton* button : buttons_) UpdateButtonState(button);
  rebuilding_ = false;
  UpdateButtonPlaces();
  Invalidate();
}

// TB_SETSTATE replaces the whole state, so every bit is built from the button's fields each time.
// An enabled, pressed button gives TBSTATE_ENABLED | TBSTATE_CHECKED, which is 4 | 1 = 5.
void TToolBar::UpdateButtonState(TToolButton* button) {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return;
  BYTE state = 0;
  if (button->Enabled()) state |= TBSTATE_ENABLED;
  if (button->down_) state |= TBSTATE_CHECKED;
  if (button->indeterminate_) state |= TBSTATE_INDETERMINATE;
  if (button->marked_) state |= TBSTATE_MARKED;
  if (!button->Visible()) state |= TBSTATE_HIDDEN;
  ::SendMessageA(Handle(), TB_SETSTATE, static_cast<WPARAM>(button->Index()), MAKELPARAM(state, 0));
}

void TToolBar::UpdateButtonPlaces() {
  if (!HandleAllocated()) return;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    RECT rect{};
    // The system gives no rectangle for a hidden button; such a button keeps the bounds it had.
    if (!::SendMessageA(Handle(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect))) continue;
    buttons_[i]->UpdateBoundsFields(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  }
}

// The button must be in the list with its bar set before the rebuild, because UpdateButtonState
// asks it for its Index.
void TToolBar::InsertButton(TToolButton* button) {
  button->toolBar_ = this;
  buttons_.push_back(button);
  RebuildButtons();
}

// The buttons behind the removed one move down by one, so their command numbers change too; the
// rebuild brings the window back in step.
void TToolBar::RemoveButton(TToolButton* button) {
  button->toolBar_ = nullptr;
  std::erase(buttons_, button);
  RebuildButtons();
}

void TToolBar::SetImages(TCustomImageList* images) {
  if (images == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  ApplyImageLists();
  RebuildButtons();
}

void TToolBar::SetHotImages(TCustomImageList* images) {
  if (images == hotImages_) return;
  if (hotImages_) hotImages_->RemoveFreeNotification(this);
  hotImages_ = images;
  if (hotImages_) hotImages_->FreeNotification(this);
  ApplyImageLists();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  // Both tests are made, as one list may serve for both purposes. Going through the setters also
  // takes the list away from the window.
  if (component == images_) SetImages(nullptr);
  if (component == hotImages_) SetHotImages(nullptr);
}

void TToolBar::SetShowCaptions(bool value) {
  if (value == showCaptions_) return;
  showCaptions_ = value;
  // The system sizes its buttons for captions only when it makes them.
  RecreateWnd();
}

void TToolBar::SetList(bool value) {
  if (value == list_) return;
  list_ = value;
  RecreateWnd();
}

void TToolBar::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  RecreateWnd();
}

void TToolBar::SetButtonWidth(Integer value) {
  // Negative sizes are ignored and leave the old value, whereas SetBorderWidth turns them into 0.
  if (value == buttonWidth_ || value < 0) return;
  buttonWidth_ = value;
  RebuildButtons();
}

void TToolBar::SetButtonHeight(Integer value) {
  if (value == buttonHeight_ || value < 0) return;
  buttonHeight_ = value;
  RebuildButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders value) {
  if (value == edgeBorders_) return;
  edgeBorders_ = value;
  ApplyFrameChange();
}

void TToolBar::SetEdgeInner(TEdgeStyle value) {
  if (value == edgeInner_) return;
  edgeInner_ = value;
  ApplyFrameChange();
}

void TToolBar::SetEdgeOuter(TEdgeStyle value) {
  if (value == edgeOuter_) return;
  edgeOuter_ = value;
  ApplyFrameChange();
}

void TToolBar::SetBorderWidth(Integer value) {
  value = std::max(value, 0);
  if (value == borderWidth_) return;
  borderWidth_ = value;
  ApplyFrameChange();
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, which applies the new band widths without
// moving or sizing the window. The button places are read again afterwards.
void TToolBar::ApplyFrameChange() {
  if (!HandleAllocated()) return;
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateButtonPlaces();
}

// The border width counts on all four sides, the edge just on the sides named. With a border width
// of 2, a raised and a lowered edge and only ebTop set, the top is 2 + 2 = 4 and the others are 2.
TRect TToolBar::EdgeWidths() const {
  const Integer edge = EdgeSize(edgeInner_, edgeOuter_);
  auto side = [&](TEdgeBorder border) { return borderWidth_ + (edgeBorders_.Contains(border) ? edge : 0); };
  return Rect(side(ebLeft), side(ebTop), side(ebRight), side(ebBottom));
}

void TToolBar::WMNCCalcSize(TMessage& message) {
  DefaultHandler(message);
  if (!message.LParam) return;
  const TRect widths = EdgeWidths();
  // In both forms of this message the rectangle to shrink comes first at LParam, so one cast
  // serves for both.
  auto* rect = reinterpret_cast<RECT*>(message.LParam);
  rect->left += widths.Left;
  rect->top += widths.Top;
  // Keeps the client area from turning inside out in a tiny window: with left at 4 and right at 6
  // - 4 = 2, right is raised to 4 and the width is 0.
  rect->right = std::max(rect->right - widths.Right, rect->left);
  rect->bottom = std::max(rect->bottom - widths.Bottom, rect->top);
}

void TToolBar::WMNCPaint(TMessage& message) {
  DefaultHandler(message);
  const TRect widths = EdgeWidths();
  if (widths.Left == 0 && widths.Top == 0 && widths.Right == 0 && widths.Bottom == 0) return;
  HWND window = Handle();
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  // A window DC has its origin at the window's corner, so the screen rectangle is reduced to its
  // size.
  RECT rect{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
  TWindowDC dc(window);
  ::ExcludeClipRect(dc.Handle(), widths.Left, widths.Top, rect.right - widths.Right, rect.bottom - widths.Bottom);
  ::FillRect(dc.Handle(), &rect, Brush()->Handle());
  // Indexed by TEdgeStyle, so the entries must stay in the order esNone, esRaised, esLowered.
  static constexpr UINT inner[] = {0, BDR_RAISEDINNER, BDR_SUNKENINNER};
  static constexpr UINT outer[] = {0, BDR_RAISEDOUTER, BDR_SUNKENOUTER};
  UINT sides = 0;
  if (edgeBorders_.Contains(ebLeft)) sides |= BF_LEFT;
  if (edgeBorders_.Contains(ebTop)) sides |= BF_TOP;
  if (edgeBorders_.Contains(ebRight)) sides |= BF_RIGHT;
  if (edgeBorders_.Contains(ebBottom)) sides |= BF_BOTTOM;
  if (sides) ::DrawEdge(dc.Handle(), &rect, inner[edgeInner_] | outer[edgeOuter_], sides);
}

void TToolBar::WndProc(TMessage& message) {
  // The system tracks the mouse over its buttons and presses them: mouse messages reach the window
  // itself, never the button controls; the bar is the control the mouse is in.
  if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && HandleAllocated()) {
    if (message.Msg == WM_MOUSEMOVE) {
      // The leave tracking is asked for again on each move, because the system drops the request
      // once it has reported a leave.
      SetMouseControl(this);
      TrackMouseLeave(Handle());
    }
    TControl::WndProc(message);
    return;
  }
  TWinControl::WndProc(message);
}

// Answers each drawing stage through message.Result, which also decides the stages that follow:
// button stages arrive only if the bar's pre-paint answer asks for them, and a post-paint only if
// the matching pre-paint does.
void TToolBar::CustomDraw(TMessage& message) {
  auto& draw = *reinterpret_cast<NMTBCUSTOMDRAW*>(message.LParam);
  const DWORD stage = draw.nmcd.dwDrawStage;
  const bool itemStage = (stage & CDDS_ITEM) != 0;
  const TCustomDrawStage drawStage = (stage & CDDS_POSTPAINT) == CDDS_POSTPAINT ? cdPostPaint : cdPrePaint;
  message.Result = CDRF_DODEFAULT;
  if (!itemStage) {
    if (stage != CDDS_PREPAINT && stage != CDDS_POSTPAINT) return;
    bool defaultDraw = true;
    if (OnAdvancedCustomDraw) {
      TCanvasOnDC onDC(canvas_, draw.nmcd.hdc);
      canvas_.SetFont(*Font());
      OnAdvancedCustomDraw(this, FromRECT(draw.nmcd.rc), drawStage, defaultDraw);
    }
    if (stage == CDDS_PREPAINT) {
      if (!defaultDraw) {
        message.Result = CDRF_SKIPDEFAULT;
        return;
      }
      // Asked for only when a handler is set, sparing the extra notifications otherwise.
      if (OnAdvancedCustomDrawButton) message.Result |= CDRF_NOTIFYITEMDRAW;
      if (OnAdvancedCustomDraw) message.Result |= CDRF_NOTIFYPOSTPAINT;
    }
    return;
  }
  if (stage != CDDS_ITEMPREPAINT && stage != CDDS_ITEMPOSTPAINT) return;
  const auto index = static_cast<Integer>(draw.nmcd.dwItemSpec);
  if (index < 0 || index >= ButtonCount() || !OnAdvancedCustomDrawButton) return;
  TCustomDrawState state;
  // The flags have the system's bit order, so the bits are copied by number: an item state of 0x41
  // has bits 0 and 6 and gives cdsSelected and cdsHot.
  for (int bit = 0; bit <= cdsIndeterminate; ++bit)
    if (draw.nmcd.uItemState & (1u << bit)) state.Include(static_cast<TCustomDrawStateFlag>(bit));
  TTBCustomDrawFlags flags;
  bool defaultDraw = true;
  {
    TCanvasOnDC onDC(canvas_, draw.nmcd.hdc);
    canvas_.SetFont(*Font());
    OnAdvancedCustomDrawButton(this, buttons_[static_cast<std::size_t>(index)], state, drawStage, flags, defaultDraw);
  }
  if (stage != CDDS_ITEMPREPAINT) return;
  if (!defaultDraw) {
    message.Result = CDRF_SKIPDEFAULT;
    return;
  }
  // The first system flag shifted by the enum value gives the matching one: tbNoOffset is 2, so
  // 0x10000 << 2 = 0x40000.
  for (int bit = 0; bit <= tbNoEtchedEffect; ++bit)
    if (flags.Contains(static_cast<TTBCustomDrawFlag>(bit))) message.Result |= TBCDRF_NOEDGES << bit;
  message.Result |= CDRF_NOTIFYPOSTPAINT;
}

void TToolBar::DropDown(Integer index) {
  if (index < 0 || index >= ButtonCount()) return;
  TPopupMenu* menu = buttons_[static_cast<std::size_t>(index)]->DropdownMenu();
  if (!menu) return;
  RECT rect{};
  ::SendMessageA(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  // The rectangle is in client coordinates while the menu wants screen ones; this point is the
  // button's lower left corner.
  const TPoint below = ClientToScreen({rect.left, rect.bottom});
  menu->SetPopupComponent(buttons_[static_cast<std::size_t>(index)]);
  menu->Popup(below.X, below.Y);
  // The window may have gone while the menu was open, hence the test. Posting instead of sending
  // lets the current notification finish first.
  if (HandleAllocated()) ::PostMessageA(Handle(), CN_DROPDOWNCLOSED, 0, 0);
}

void TToolBar::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(message); return;
    case WM_NCPAINT: WMNCPaint(message); return;
    case WM_SIZE:
      TWinControl::Dispatch(message);
      // A new width can change where the system puts the buttons, so this follows the base
      // handling.
      UpdateButtonPlaces();
      return;
    case CN_COMMAND: {
      const auto index = static_cast<Integer>(LOWORD(message.WParam));
      message.Result = 0;
      if (index < 0 || index >= ButtonCount()) return;
      TToolButton* button = buttons_[static_cast<std::size_t>(index)];
      // The system has already switched the check button, so its state is read back before Click
      // and the handler sees the new value in Down.
      if (button->style_ == tbsCheck)
        button->down_ = ::SendMessageA(Handle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(index), 0) != 0;
      button->Click();
      return;
    }
    case CN_NOTIFY: {
      // LParam is read as a pointer below, so a notification this thread did not send is answered
      // with 0 before that.
      if (!MessageSentByThisThread()) {
        message.Result = 0;
        return;
      }
      const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
      if (header->code == NM_CUSTOMDRAW) {
        CustomDraw(message);
        return;
      }
      if (header->code == TBN_DROPDOWN) {
        DropDown(reinterpret_cast<NMTOOLBARA*>(message.LParam)->iItem);
        // Tells the system that the drop-down has been dealt with.
        message.Result = TBDDRET_DEFAULT;
        return;
      }
      break;
    }
    case CN_DROPDOWNCLOSED: message.Result = 0; return;
    default: break;
  }
  TWinControl::Dispatch(message);
}

}  // namespace tervane
