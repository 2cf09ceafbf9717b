/*
 * Implements the windows an application shows: how a form is created, shown, focused, run modally,
 * closed and destroyed, together with the screen object that lists the forms, monitors and system
 * fonts. Properties are kept in fields and turned into window styles when the window is created; a
 * later change adjusts the live window or recreates it. Messages enter through Dispatch, which
 * keeps the fields in step with the system and passes the rest to the base class or to the MDI
 * default procedures. An MDI parent, its client window and its children find one another through
 * window handles and the screen's form list, so that list must hold a form for as long as its
 * window may exist.
 */
#include "platform/ui/windows/Forms.h"

#include <algorithm>

#include "platform/classes/ComponentWatch.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Menus.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

namespace {

// An exception from the handler goes to the application object, so creating or destroying a form
// carries on after it. With no application object there is nobody to show the error, and it passes
// to the caller.
void RunGuarded(TObject* sender, const TNotifyEvent& event) {
  if (!event) return;
  try {
    event(sender);
  } catch (...) {
    if (!Application) throw;
    Application->HandleException(sender);
  }
}

}  // namespace

// TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  // The flag stays set until AfterConstruction removes it, so the constructors of descendants run
  // with it too.
  formState_.Include(fsCreating);
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  UpdateBoundsFields(0, 0, 320, 240);
  SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  if (Screen) Screen->AddForm(this);
}

// By now the parts of any descendant class are gone. BeforeDestruction does the same teardown
// earlier, while they still exist, and also raises OnDestroy; here only the links from the screen
// and the application and a window that is still left are dealt with.
TCustomForm::~TCustomForm() {
  Destroying();
  if (Screen) Screen->RemoveForm(this);
  if (Application) Application->FormDestroyed(this);
  // While the object is still a form, so the window's last messages see it as one.
  DestroyHandle();
}

// Runs after the outermost constructor, so OnCreate sees a finished object. It must not be called
// from a constructor here, where a descendant's fields are not yet set up.
void TCustomForm::AfterConstruction() {
  formState_.Exclude(fsCreating);
  DoCreate();
}

// The flag makes a second call harmless: OnDestroy is raised once even if destruction is started
// by more than one route. It is set before the handler runs, so a handler that gets back here does
// not recurse.
void TCustomForm::BeforeDestruction() {
  if (destroyCalled_) return;
  destroyCalled_ = true;
  Destroying();
  DoDestroy();
  // The windows go while the form is whole: their last messages may still reach it.
  DestroyHandle();
}

void TCustomForm::DoCreate() { RunGuarded(this, OnCreate); }

void TCustomForm::DoDestroy() { RunGuarded(this, OnDestroy); }

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// Only adds bits to what the caller passes in, so a caller must first clear styles that do not
// belong to a top-level window, as CreateParams does. FrameSize uses the same method, which keeps
// the computed frame equal to the one the window will ask for.
void TCustomForm::FrameStyles(DWORD& style, DWORD& exStyle) const {
  switch (borderStyle_) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) exStyle |= WS_EX_TOOLWINDOW;
  // The other title bar buttons depend on the system menu: without biSystemMenu neither the
  // minimize, maximize nor help bits are added, whatever else the set contains. Tool windows and
  // dialogs get no minimize or maximize box either.
  if (borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu)) {
    style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
      if (borderIcons_.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
      if (borderIcons_.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
    if (borderStyle_ == bsDialog && borderIcons_.Contains(biHelp)) exStyle |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
  if (alphaBlend_) exStyle |= WS_EX_LAYERED;
}

// Measures the frame without a window by growing a 100 by 100 client rectangle and subtracting the
// 100 again. If the system returns left -8, top -31, right 108, bottom 108, the frame is 16 by 39;
// a border width of 2 makes it 20 by 43. A menu bar counts only if the menu has items.
TSize TCustomForm::FrameSize() const {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  FrameStyles(style, exStyle);
  RECT rect{0, 0, 100, 100};
  ::AdjustWindowRectEx(&rect, style, menu_ && menu_->Items()->Count() > 0, exStyle);
  return {rect.right - rect.left - 100 + 2 * borderWidth_, rect.bottom - rect.top - 100 + 2 * borderWidth_};
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  // A form placed inside another window stays the plain child the base class describes: no frame,
  // no owner and no MDI handling. The rest applies to top-level forms and MDI children.
  if (Parent() || ParentWindow()) return;
  params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_GROUP | WS_TABSTOP);
  params.ExStyle &= ~static_cast<DWORD>(WS_EX_CONTROLPARENT);
  FrameStyles(params.Style, params.ExStyle);
  if (formStyle_ == fsMDIChild) {
    // Throws if there is no usable MDI parent, which ends the window's creation. It also creates
    // the parent's window when needed, so ClientHandle is valid on the next lines.
    TCustomForm* parent = FindMDIParent();
    params.Style |= WS_CHILD;
    params.ExStyle |= WS_EX_MDICHILD;
    params.WndParent = parent->ClientHandle();
    // The client places a child asked for at the default place (cascading from the last).
    if (position_ == poDefault || position_ == poDefaultPosOnly) params.X = params.Y = CW_USEDEFAULT;
    if (position_ == poDefault || position_ == poDefaultSizeOnly) params.Width = params.Height = CW_USEDEFAULT;
    return;
  }
  params.WndParent = Application ? Application->Handle() : nullptr;
  // A modal form belongs to the window it interrupts, so it stays above a stay-on-top one.
  if (formState_.Contains(fsModal)) {
    HWND active = ::GetActiveWindow();
    // Only a window belonging to one of this library's controls is taken as owner; otherwise the
    // application window chosen above remains.
    if (active && TWinControl::FindControl(active)) params.WndParent = active;
  }
  if (position_ == poDefault || position_ == poDefaultPosOnly) params.X = params.Y = CW_USEDEFAULT;
  if (position_ == poDefault || position_ == poDefaultSizeOnly) params.Width = params.Height = CW_USEDEFAULT;
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (clientWidth_ >= 0) {
    // The system's frame may differ from the computed one: make the client size exact. From
    // now on the window holds the size.
    const Integer width = clientWidth_;
    const Integer height = clientHeight_;
    clientWidth_ = clientHeight_ = -1;
    TWinControl::SetClientSize(width, height);
  }
  // An MDI child is left out because a child window cannot carry a menu bar; its menu is merged
  // into the parent's by MDIChildrenChanged.
  if (menu_ && !Parent() && !ParentWindow() && formStyle_ != fsMDIChild) {
    menu_->SetWindowHandle(Handle());
    ::SetMenu(Handle(), menu_->Handle());
  }
  if (formStyle_ == fsMDIForm && !Parent() && !ParentWindow()) {
    mdiClient_ = std::make_unique<TMDIClient>(Handle(), windowMenu_ ? windowMenu_->Handle() : nullptr);
    // The new client has no place of its own yet; realigning leads to AlignControls, which gives
    // it the area the aligned controls leave free.
    Realign();
  }
  HICON icon = icon_.Handle();
  if (!icon && Application) icon = Application->Icon()->Handle();
  if (icon) ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // A new window has the layered style its creation parameters gave it: AlphaBlend's, or one a
  // descendant asks for to push its own pictures, which the form must not take away.
  if (alphaBlend_) ApplyLayered();
}

// The order matters: the menu is detached first, since the system destroys a menu still attached
// to a dying window; then the MDI children go, while mdiClient_ can still identify them; then the
// window itself, and last the client object.
void TCustomForm::DestroyWnd() {
  // The menu is the menu object's: the window must not take it along.
  if (menu_ && HandleAllocated()) {
    ::SetMenu(Handle(), nullptr);
    menu_->SetWindowHandle(nullptr);
  }
  // The children go through the client first, while it still knows them: a frame destroyed with
  // its children in it destroys the client before them, and the system's default procedure of
  // each child then reads the client's list of children after the client freed it.
  // Children being destroyed with the frame (owned by it) count too: their windows are still there.
  if (mdiClient_ && Screen) {
    // The children are gathered before the first is destroyed, so the screen's list is not being
    // walked while handlers and messages triggered by the destruction run.
    std::vector<TCustomForm*> children;
    for (Integer i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (form->formStyle_ == fsMDIChild && form->HandleAllocated() &&
          MDIClientOf(form->Handle()) == mdiClient_->Handle())
        children.push_back(form);
    }
    for (TCustomForm* child : children) child->DestroyHandle();
  }
  TScrollingWinControl::DestroyWnd();
  // The client went with the window, and its children with it.
  mdiClient_.reset();
}

// For an MDI child the parent is looked up before the window goes, because MDIParentOf starts from
// this form's handle. The parent is told only at the end, when its active child is already another
// one, so the merged menu follows the new state.
void TCustomForm::DestroyWindowHandle() {
  if (HandleAllocated()) {
    if (HWND client = MDIClientOf(Handle())) {
      // Through the client, which activates the next child and takes this one off the window list.
      TCustomForm* parent = MDIParentOf();
      ::SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Handle()), 0);
      TScrollingWinControl::DestroyWindowHandle();
      if (parent) parent->MDIChildrenChanged();
      return;
    }
  }
  TScrollingWinControl::DestroyWindowHandle();
}

// Chooses the system default procedure that fits the window. A frame with an MDI client and an MDI
// child each need their own, or child activation, the window list and maximized children stop
// working. The library's own messages mean nothing to the system and go straight to the base
// class.
void TCustomForm::DefaultHandler(TMessage& message) {
  if (HandleAllocated() && !IsLibraryMessage(message.Msg)) {
    HWND window = Handle();
    if (mdiClient_ && message.Msg != WM_SIZE) {
      // WM_SIZE stays out: the client's place is the one AlignControls gives it.
      message.Result = ::DefFrameProcA(window, mdiClient_->Handle(), message.Msg, message.WParam, message.LParam);
      return;
    }
    // The style of the real window is tested as well as the field. SetFormStyle changes the field
    // before the window is recreated, and a form with a parent never gets the MDI style, so the
    // field alone could pick the wrong procedure.
    if (formStyle_ == fsMDIChild && (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_MDICHILD)) {
      message.Result = ::DefMDIChildProcA(window, message.Msg, message.WParam, message.LParam);
      return;
    }
  }
  TScrollingWinControl::DefaultHandler(message);
}

// The base class aligns the controls and leaves the free area in rect, which the MDI client then
// fills. The client goes to the bottom of the z-order so toolbars and panels stay above it, and
// the size is held at zero when the controls take more than there is.
void TCustomForm::AlignControls(TControl* control, TRect& rect) {
  TScrollingWinControl::AlignControls(control, rect);
  if (mdiClient_) {
    ::SetWindowPos(mdiClient_->Handle(), HWND_BOTTOM, rect.Left, rect.Top, std::max(rect.Width(), 0),
                   std::max(rect.Height(), 0), SWP_NOACTIVATE);
  }
}

// Prefers the application's main form and otherwise takes the first usable form in the screen's
// order. A form already being destroyed is passed over. The result is never null: with no
// candidate, or a candidate without a client window, it throws.
TCustomForm* TCustomForm::FindMDIParent() {
  auto usable = [](TCustomForm* form) {
    return form && form->formStyle_ == fsMDIForm && !form->ComponentState().Contains(csDestroying);
  };
  TCustomForm* parent = Application ? Application->MainForm() : nullptr;
  if (!usable(parent)) {
    parent = nullptr;
    for (Integer i = 0; Screen && i < Screen->CustomFormCount() && !parent; ++i)
      if (usable(Screen->CustomForms(i))) parent = Screen->CustomForms(i);
  }
  if (!parent) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
  parent->HandleNeeded();
  if (!parent->ClientHandle()) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
  return parent;
}

// Null when this form has no window or is not inside an MDI client. The parent is found through
// the client's parent window, not through Owner, so who owns the child makes no difference.
TCustomForm* TCustomForm::MDIParentOf() const {
  HWND client = handle_ ? MDIClientOf(handle_) : nullptr;
  return client ? dynamic_cast<TCustomForm*>(FindControl(::GetParent(client))) : nullptr;
}

// Walks the screen's form list and keeps the forms whose window sits in this form's client, so
// children of another MDI parent are not mixed in. The order is that of the screen's list, not the
// z-order, and the list is built anew on each call.
std::vector<TForm*> TCustomForm::MDIChildList() const {
  std::vector<TForm*> children;
  if (!mdiClient_ || !Screen) return children;
  for (Integer i = 0; i < Screen->CustomFormCount(); ++i) {
    auto* form = dynamic_cast<TForm*>(Screen->CustomForms(i));
    if (form && form->formStyle_ == fsMDIChild && !form->ComponentState().Contains(csDestroying) &&
        form->handle_ && MDIClientOf(form->handle_) == mdiClient_->Handle())
      children.push_back(form);
  }
  return children;
}

TForm* TCustomForm::MDIChildren(Integer index) const {
  const std::vector<TForm*> children = MDIChildList();
  if (index < 0 || index >= static_cast<Integer>(children.size())) throw EInvalidOperation("MDI child index out of bounds");
  return children[static_cast<std::size_t>(index)];
}

// A hidden child can still be the one the client calls active, so it is reported as no active
// child. Menu merging and focus then treat the parent as if it stood alone.
TForm* TCustomForm::ActiveMDIChild() const {
  if (!mdiClient_) return nullptr;
  HWND active = mdiClient_->ActiveChild();
  if (!active || !::IsWindowVisible(active)) return nullptr;
  auto* form = dynamic_cast<TForm*>(FindControl(active));
  return form && !form->ComponentState().Contains(csDestroying) ? form : nullptr;
}

void TCustomForm::Tile() {
  if (mdiClient_) mdiClient_->Tile();
}

void TCustomForm::Cascade() {
  if (mdiClient_) mdiClient_->Cascade();
}

void TCustomForm::ArrangeIcons() {
  if (mdiClient_) mdiClient_->ArrangeIcons();
}

// An MDI child is raised by activating it through its client, which keeps the client's idea of the
// active child and the z-order together. A top-level window is moved with SetWindowPos; a form
// inside another control is left to the base class.
void TCustomForm::BringToFront() {
  if (!HandleAllocated() || Parent()) {
    TScrollingWinControl::BringToFront();
    return;
  }
  if (HWND client = MDIClientOf(Handle())) {
    ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle()), 0);
  } else {
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

// Called whenever a child is activated, shown, hidden or destroyed, or when a menu changes. The
// merge is redone only if the active child's menu differs from the one merged now, so repeated
// calls cost little. A child without a menu ends the merge.
void TCustomForm::MDIChildrenChanged() {
  if (!mdiClient_ || ComponentState().Contains(csDestroying)) return;
  if (menu_) {
    TForm* active = ActiveMDIChild();
    TMainMenu* childMenu = active ? active->Menu() : nullptr;
    if (childMenu != menu_->MergedMenu()) {
      if (childMenu) {
        menu_->Merge(childMenu);
      } else {
        menu_->Unmerge(menu_->MergedMenu());
      }
    }
  }
  // The window menu may be one of the merged items, and a rebuilt menu lost the list.
  mdiClient_->SetWindowMenu(windowMenu_ ? windowMenu_->Handle() : nullptr);
}

// Free notifications keep menu_ from dangling: Notification clears it when the menu is destroyed,
// so the old menu must be unregistered and the new one registered on each change.
void TCustomForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  if (menu_) {
    menu_->RemoveFreeNotification(this);
    // The old menu forgets its window only if that window is this form's; it may have been given
    // to another one since.
    if (menu_->WindowHandle() && HandleAllocated() && SameWindow(menu_->WindowHandle(), Handle()))
      menu_->SetWindowHandle(nullptr);
  }
  menu_ = menu;
  if (menu) menu->FreeNotification(this);
  if (formStyle_ == fsMDIChild) {
    // A child shows its menu in its parent's menu bar while it is the active child.
    if (TCustomForm* parent = MDIParentOf()) parent->MDIChildrenChanged();
    return;
  }
  if (mdiClient_) MDIChildrenChanged();
  if (!HandleAllocated() || Parent() || ParentWindow()) return;
  if (menu) {
    menu->SetWindowHandle(Handle());
    ::SetMenu(Handle(), menu->Handle());
  } else {
    ::SetMenu(Handle(), nullptr);
  }
}

void TCustomForm::SetWindowMenu(TMenuItem* item) {
  if (item == windowMenu_) return;
  if (windowMenu_) windowMenu_->RemoveFreeNotification(this);
  windowMenu_ = item;
  if (item) item->FreeNotification(this);
  if (mdiClient_) MDIChildrenChanged();
}

// Clears the pointers to a menu or menu item that is going away. The menu bar is taken off the
// window first, while the form has a handle to do so. Both tests are made, as windowMenu_ is
// tracked separately from menu_.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TScrollingWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == menu_) {
    if (HandleAllocated()) ::SetMenu(Handle(), nullptr);
    menu_ = nullptr;
  }
  if (component == windowMenu_) windowMenu_ = nullptr;
}

// Without a window there are two sources. A client size that was asked for is returned as it is;
// otherwise the frame is subtracted from the outer size and held at zero, so a 10 pixel wide form
// with a 16 pixel frame gives width 0.
TRect TCustomForm::ClientRect() {
  if (HandleAllocated()) return TScrollingWinControl::ClientRect();
  if (clientWidth_ >= 0) return Rect(0, 0, clientWidth_, clientHeight_);
  const TSize frame = FrameSize();
  return Rect(0, 0, std::max(Width() - frame.cx, 0), std::max(Height() - frame.cy, 0));
}

// Before the window exists the client size is remembered and the outer size derived from it: 300
// by 200 with a 16 by 39 frame gives 316 by 239. CreateWnd later applies the remembered size to
// the real window. The base SetBounds is called directly because this class's own would drop the
// remembered size.
void TCustomForm::SetClientSize(Integer width, Integer height) {
  if (HandleAllocated()) {
    TScrollingWinControl::SetClientSize(width, height);
    return;
  }
  const TSize frame = FrameSize();
  clientWidth_ = width;
  clientHeight_ = height;
  TScrollingWinControl::SetBounds(Left(), Top(), width + frame.cx, height + frame.cy);
  // Constraints may have given another size.
  clientWidth_ = std::max(Width() - frame.cx, 0);
  clientHeight_ = std::max(Height() - frame.cy, 0);
}

void TCustomForm::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // An outer size set explicitly replaces a remembered client size. A pure move, with width and
  // height unchanged, keeps it.
  if (width != Width() || height != Height()) clientWidth_ = clientHeight_ = -1;
  TScrollingWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  RecreateWnd();
}

// Negative widths count as 0. The border is part of the non-client area, so SWP_FRAMECHANGED is
// needed to make the system send WM_NCCALCSIZE again; without it the client area would keep its
// old size.
void TCustomForm::SetBorderWidth(Integer width) {
  width = std::max(width, 0);
  if (width == borderWidth_) return;
  borderWidth_ = width;
  if (!HandleAllocated()) return;
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Realign();
}

// The system first computes its own client rectangle, which is then shrunk by the border on each
// side. The last two lines stop a small window from getting an inverted rectangle: left 0 and
// right 6 with a border of 4 become 4 and 2, and right is raised to 4.
void TCustomForm::WMNCCalcSize(TMessage& message) {
  DefaultHandler(message);
  // Both forms of the message carry the client rectangle first.
  if (borderWidth_ > 0 && message.LParam) {
    auto* rect = reinterpret_cast<RECT*>(message.LParam);
    ::InflateRect(rect, -borderWidth_, -borderWidth_);
    rect->right = std::max(rect->right, rect->left);
    rect->bottom = std::max(rect->bottom, rect->top);
  }
}

// Paints the band between the system's frame and the client area, in window coordinates. With the
// window at (100, 100) and its client origin at (110, 134), a 300 by 200 client becomes (10, 34,
// 310, 234), and a border of 2 widens it to (8, 32, 312, 236). The client part is clipped out, so
// the controls are not painted over.
void TCustomForm::WMNCPaint(TMessage& message) {
  DefaultHandler(message);
  if (borderWidth_ <= 0 || !HandleAllocated()) return;
  HWND window = Handle();
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  RECT client{};
  ::GetClientRect(window, &client);
  ::OffsetRect(&client, origin.x - bounds.left, origin.y - bounds.top);
  RECT band = client;
  ::InflateRect(&band, borderWidth_, borderWidth_);
  TWindowDC dc(window);
  ::ExcludeClipRect(dc.Handle(), client.left, client.top, client.right, client.bottom);
  ::FillRect(dc.Handle(), &band, Brush()->Handle());
}

// The system's defaults are filled in first and replaced only where a constraint is above zero; a
// limit of 0 means none. The limits hold for dragging the frame with the mouse.
void TCustomForm::WMGetMinMaxInfo(TMessage& message) {
  DefaultHandler(message);
  auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
  TSizeConstraints& limits = *Constraints();
  if (limits.MinWidth() > 0) info->ptMinTrackSize.x = limits.MinWidth();
  if (limits.MinHeight() > 0) info->ptMinTrackSize.y = limits.MinHeight();
  if (limits.MaxWidth() > 0) info->ptMaxTrackSize.x = limits.MaxWidth();
  if (limits.MaxHeight() > 0) info->ptMaxTrackSize.y = limits.MaxHeight();
  message.Result = 0;
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  RecreateWnd();
}

// Moving to or from an MDI style changes which window class of behavior and parent the window
// needs, so it is recreated. Stay-on-top is only a z-order band and can be switched on the live
// window.
void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  const bool wasOnTop = formStyle_ == fsStayOnTop;
  const bool windowKindChanges = style == fsMDIForm || style == fsMDIChild || formStyle_ == fsMDIForm ||
                                 formStyle_ == fsMDIChild;
  formStyle_ = style;
  if (windowKindChanges) {
    RecreateWnd();
    return;
  }
  if (HandleAllocated() && (wasOnTop || style == fsStayOnTop)) {
    ::SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TCustomForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  windowState_ = state;
  if (HandleAllocated() && Showing()) {
    // The table is indexed by the state, so its entries must keep the order of TWindowState. A
    // form not showing only stores the state; CMShowingChanged applies it later.
    static constexpr int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ::ShowWindow(Handle(), commands[state]);
  }
}

void TCustomForm::SetAlphaBlend(bool value) {
  if (value == alphaBlend_) return;
  alphaBlend_ = value;
  ApplyLayered();
}

void TCustomForm::SetAlphaBlendValue(Byte value) {
  if (value == alphaBlendValue_) return;
  alphaBlendValue_ = value;
  ApplyLayered();
}

// Called on creation and on changes of either alpha property. The layered style must be on the
// window before its attributes can be set. When blending is turned off the style is removed and
// everything is repainted, since a layered window's content is held by the system and the ordinary
// window has nothing on screen yet.
void TCustomForm::ApplyLayered() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  const LONG_PTR exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (alphaBlend_) {
    if (!(exStyle & WS_EX_LAYERED)) ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(window, 0, alphaBlendValue_, LWA_ALPHA);
  } else if (exStyle & WS_EX_LAYERED) {
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// The window is raised even if the form was visible already, so calling Show on a covered form
// brings it to the front.
void TCustomForm::Show() {
  SetVisible(true);
  if (HandleAllocated()) ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Centers the form by halving the space left over: 320 by 240 on a 1920 by 1080 screen lands at
// (800, 420). A form larger than the area overlaps it evenly on both sides. Positions other than
// the centered ones leave the bounds alone.
void TCustomForm::PlaceOnScreen() {
  TRect area;
  switch (position_) {
    case poScreenCenter: area = Rect(0, 0, Screen->Width(), Screen->Height()); break;
    case poDesktopCenter: area = Screen->DesktopRect(); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* center = position_ == poMainFormCenter ? (Application ? Application->MainForm() : nullptr)
                                                          : dynamic_cast<TCustomForm*>(Owner());
      // Without a visible form to center on, or if that form is this one, the primary screen is
      // used instead.
      if (!center || center == this || !center->Visible()) {
        area = Rect(0, 0, Screen->Width(), Screen->Height());
      } else {
        area = center->BoundsRect();
      }
      break;
    }
    default: return;
  }
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

// OnShow runs before the form is placed and its window appears, so a handler may still change
// size, position or state without flicker. If it throws, the window is not shown and the exception
// goes on, with fsShowing cleared.
void TCustomForm::CMShowingChanged(TMessage&) {
  if (Showing()) {
    formState_.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      formState_.Exclude(fsShowing);
      throw;
    }
    formState_.Exclude(fsShowing);
    PlaceOnScreen();
    static constexpr int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ::ShowWindow(Handle(), commands[windowState_]);
    if (HWND client = MDIClientOf(Handle())) {
      ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle()), 0);
      if (TCustomForm* parent = MDIParentOf()) parent->MDIChildrenChanged();
    }
  } else {
    DoHide();
    HWND client = MDIClientOf(Handle());
    // A hidden child hands the activation on, as a destroyed one does.
    if (client && reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == Handle())
      ::SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(Handle()), 0);
    ::ShowWindow(Handle(), SW_HIDE);
    // Hiding does not necessarily bring a deactivation message, so the active state is cleared
    // here if it is still set.
    if (active_) SetActive(false);
    if (client) {
      if (TCustomForm* parent = MDIParentOf()) parent->MDIChildrenChanged();
    }
  }
}

// Runs its own message loop until modalResult_ holds a result that CloseModal accepts. The form
// must be hidden, enabled and not an MDI child at the start. Control returns to the caller only
// after the other windows work again and the form is hidden.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A control that holds the mouse, such as one in the middle of a drag, is told to give up, as
  // its window is about to be disabled.
  if (HWND capture = ::GetCapture()) ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
  ::ReleaseCapture();
  // Set before Show, because CreateParams reads it to make the interrupted window the owner of a
  // window created there.
  formState_.Include(fsModal);
  HWND activeWindow = ::GetActiveWindow();
  std::vector<HWND> disabled = DisableThreadWindows(nullptr);
  if (Application) Application->ModalStarted();
  // Shared by the normal and the failing way out. The other windows are enabled before the form is
  // hidden: if they were still disabled, the system could find no window of this program to
  // activate and would bring another program forward.
  auto finish = [&] {
    EnableThreadWindows(disabled);
    if (activeWindow && ::IsWindow(activeWindow)) ::SetActiveWindow(activeWindow);
    formState_.Exclude(fsModal);
    if (Application) Application->ModalFinished();
  };
  try {
    Show();
    modalResult_ = mrNone;
    do {
      Application->HandleMessage();
      if (Application->Terminated()) {
        // When the program is ending the loop stops at once, without asking OnCloseQuery or
        // OnClose.
        modalResult_ = mrCancel;
      } else if (modalResult_ != mrNone) {
        CloseModal();
      }
    } while (modalResult_ == mrNone);
  } catch (...) {
    finish();
    Hide();
    throw;
  }
  finish();
  Hide();
  return modalResult_;
}

// Puts a pending modal result to the form's handlers. A refusal, from OnCloseQuery or by setting
// caNone in OnClose, resets the result to mrNone, which keeps ShowModal's loop running. Hiding is
// left to ShowModal.
void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) {
    modalResult_ = mrNone;
  } else if (action == caFree) {
    Release();
  }
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// For a modal form this only sets the result; ShowModal's loop then calls CloseModal, so the
// handlers are asked once. Closing the main form ends the program whatever the action is, unless
// it is caNone. An MDI child is freed by default, other forms are hidden.
void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = formStyle_ == fsMDIChild ? caFree : caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  if (Application) Application->ReleaseForm(this);
}

bool TCustomForm::CanFocus() { return Visible() && Enabled(); }

// On an inactive form the focus goes to the form's active control rather than to the form itself,
// and setting it activates the window.
void TCustomForm::SetFocus() {
  if (!active_) {
    if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
  } else {
    TScrollingWinControl::SetFocus();
  }
}

// An MDI parent passes the call on to its active child, which does the same for its own active
// control. If no control can take the focus, the form's own window gets it, so keys still reach
// the form.
void TCustomForm::SetWindowFocus() {
  if (!HandleAllocated()) return;
  // An MDI parent's keys go to its active child.
  if (TForm* child = ActiveMDIChild()) {
    child->SetWindowFocus();
    return;
  }
  if (activeControl_ && activeControl_->CanFocus()) {
    ::SetFocus(activeControl_->Handle());
  } else {
    ::SetFocus(Handle());
  }
}

void TCustomForm::FocusControl(TWinControl* control) {
  // Read before the call below, which moves the focus itself when the form is active; only an
  // inactive form needs the extra step.
  const bool wasActive = active_;
  SetActiveControl(control);
  if (!wasActive && Visible() && HandleAllocated()) SetFocus();
}

// Accepts null, which clears the active control. A control must belong to this form and be able to
// take the focus. On an inactive or hidden form the choice is only stored, and SetActive uses it
// when the form becomes active.
void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control && (control == this || GetParentForm(control) != this || !control->CanFocus()))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  activeControl_ = control;
  if (active_ && control && HandleAllocated() && Showing() && !control->Focused()) SetWindowFocus();
}

void TCustomForm::CallFocusHandler(TWinControl* control, Cardinal msg) {
  try {
    control->Perform(msg);
  } catch (...) {
    // The focus moves on whatever a handler raised (a failed check on leaving a field must not
    // trap the user in it); the error is shown.
    if (!Application) throw;
    Application->HandleException(control);
  }
}

// Called when a window of this form receives the focus; false means the change was redirected or
// overtaken, and the message must not be handled further. Moving from A in panel P to B in panel Q
// sends exit to A, then P, and enter to Q, then B. If both are in P, only A is left and only B
// entered.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // Windows dying with the form move the focus about; the handlers' objects may be gone already.
  if (ComponentState().Contains(csDestroying)) return true;
  if (control == this) {
    // The form's own window got the focus: hand it to the active control.
    if (activeControl_ && activeControl_->CanFocus() && activeControl_->HandleAllocated()) {
      ::SetFocus(activeControl_->Handle());
      return false;
    }
    return true;
  }
  if (control == focusedControl_) return true;
  // The fields are updated before any handler runs, so a handler sees the new state, and a nested
  // focus change starts from it. The number taken here tells this call whether such a nested
  // change has happened.
  const unsigned change = ++focusChanges_;
  TWinControl* previous = focusedControl_;
  focusedControl_ = control;
  activeControl_ = control;
  if (active_ && Screen) Screen->SetActiveForm(this);
  // A handler that moves the focus ran a focus change of its own to the end: this one is stale
  // from then on, and its WM_SETFOCUS must stop here. A handler that freed the form (and the
  // controls with it) leaves nothing to read: the change stops too.
  const TComponentWatch form(this);
  const auto stale = [&] { return !form.Alive() || focusChanges_ != change; };
  // Leaving: from the control that had the focus outwards, up to a container of the new one.
  for (TWinControl* leaving = previous; leaving && leaving != this && !leaving->ContainsControl(control);
       leaving = leaving->Parent()) {
    CallFocusHandler(leaving, CM_EXIT);
    if (stale()) return false;
  }
  // Entering: from the outermost container the focus was not in, inwards.
  std::vector<TWinControl*> entering;
  for (TWinControl* inner = control; inner && inner != this && !(previous && inner->ContainsControl(previous));
       inner = inner->Parent())
    entering.push_back(inner);
  for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
    CallFocusHandler(*it, CM_ENTER);
    if (stale()) return false;
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<NativeInt>(control));
  return true;
}

// Setting the focus to a window that already has it sends no message, so SetFocusedControl would
// not hear of it. This closes that gap and does nothing when the field is already right.
void TCustomForm::SyncFocusedControl(TWinControl* control) {
  if (control && control != focusedControl_ && control != this && GetParentForm(control) == this && control->Focused())
    SetFocusedControl(control);
}

// Drops pointers to a control, or to anything inside it, that can no longer hold the focus. The
// fields are cleared before the focus moves to the form's window, since SetFocusedControl would
// otherwise try to hand it back to that control. While a control is being removed, the focus is
// not moved from here.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  const bool hadFocus = focusedControl_ && control->ContainsControl(focusedControl_);
  if (hadFocus) focusedControl_ = nullptr;
  if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
  if (hadFocus && !removing && active_ && HandleAllocated()) ::SetFocus(Handle());
}

// Both WM_ACTIVATE and the MDI messages end here, and repeated reports of the same state are
// ignored. On a dying form only the flag changes. The first activation picks the first control in
// the tab order if none was chosen, and CM_ACTIVATE follows once the focus is in place.
void TCustomForm::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (ComponentState().Contains(csDestroying)) return;
  if (value) {
    formState_.Include(fsActivated);
    if (Screen) Screen->SetActiveForm(this);
    if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
    SyncFocusedControl(activeControl_);
    Perform(CM_ACTIVATE);
  } else {
    Perform(CM_DEACTIVATE);
  }
}

void TCustomForm::WMActivate(TMessage& message) {
  DefaultHandler(message);
  const bool activating = LOWORD(message.WParam) != WA_INACTIVE;
  // The high word is nonzero for a minimized window; such a form counts as inactive even when the
  // system activates it.
  SetActive(activating && !HIWORD(message.WParam));
}

// Tab moves through the form's controls and Shift+Tab goes back, while arrow keys move only among
// the controls sharing the active one's parent. GetKeyState is negative while a key is down, so
// ">= 0" reads as "not pressed". With Alt held, and for Ctrl+Tab and other keys, the message is
// offered to the child controls.
void TCustomForm::CMDialogKey(TMessage& message) {
  if (::GetKeyState(VK_MENU) >= 0) {
    switch (message.WParam) {
      case VK_TAB:
        if (::GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(activeControl_, ::GetKeyState(VK_SHIFT) >= 0, true);
          message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (activeControl_ && activeControl_->Parent()) {
          activeControl_->Parent()->SelectNext(activeControl_, message.WParam == VK_RIGHT || message.WParam == VK_DOWN,
                                               false);
          message.Result = 1;
        }
        return;
      default: break;
    }
  }
  Broadcast(message);
}

void TCustomForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ACTIVATE: WMActivate(message); return;
    case WM_MDIACTIVATE:
      DefaultHandler(message);
      if (!ComponentState().Contains(csDestroying) && HandleAllocated()) {
        // LParam names the child being activated. The child losing the activation and the one
        // gaining it both get this message, so comparing it with the own handle serves both.
        SetActive(reinterpret_cast<HWND>(message.LParam) == Handle());
        if (TCustomForm* parent = MDIParentOf()) parent->MDIChildrenChanged();
      }
      return;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(message); return;
    case WM_NCCALCSIZE: WMNCCalcSize(message); return;
    case WM_NCPAINT: WMNCPaint(message); return;
    case WM_CLOSE:
      // The message does not reach the default procedure, which would destroy the window at once;
      // Close decides between hiding, minimizing, freeing and ending the program.
      Close();
      message.Result = 0;
      return;
    case WM_SIZE:
      // The field is written directly: the window has already changed, and SetWindowState would
      // send it another ShowWindow.
      switch (message.WParam) {
        case SIZE_MINIMIZED: windowState_ = wsMinimized; break;
        case SIZE_MAXIMIZED: windowState_ = wsMaximized; break;
        case SIZE_RESTORED: windowState_ = wsNormal; break;
        default: break;
      }
      TScrollingWinControl::Dispatch(message);
      return;
    case WM_COMMAND:
      // A menu's command: lParam 0 and notification code 0.
      if (message.LParam == 0 && HIWORD(message.WParam) == 0 && menu_ &&
          menu_->DispatchCommand(static_cast<Word>(LOWORD(message.WParam)))) {
        message.Result = 0;
        return;
      }
      TScrollingWinControl::Dispatch(message);
      return;
    case WM_MENUCHAR:
      if (!HandleMenuChar(message)) TScrollingWinControl::Dispatch(message);
      return;
    case CM_MENUCHANGED:
      // The bar is redrawn only if it really shows this form's menu.
      if (HandleAllocated() && menu_ && ::GetMenu(Handle()) == menu_->Handle()) ::DrawMenuBar(Handle());
      return;
    case CM_SHOWINGCHANGED: CMShowingChanged(message); return;
    case CM_DIALOGKEY: CMDialogKey(message); return;
    case CM_ACTIVATE: Activate(); return;
    case CM_DEACTIVATE: Deactivate(); return;
    default: TScrollingWinControl::Dispatch(message);
  }
}

// TMonitor

namespace {

// Asks the system on each call, so the monitor's rectangles follow display changes. The size field
// must be set first or the call fails; on failure the result stays zeroed, which reads as not
// primary with empty rectangles.
MONITORINFO InfoOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoA(monitor, &info);
  return info;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
  // TRUE keeps the enumeration going to the next monitor.
  return TRUE;
}

DWORD DefaultFlag(TMonitorDefaultTo defaultTo) {
  switch (defaultTo) {
    case mdNull: return MONITOR_DEFAULTTONULL;
    case mdPrimary: return MONITOR_DEFAULTTOPRIMARY;
    default: return MONITOR_DEFAULTTONEAREST;
  }
}

}  // namespace

bool TMonitor::Primary() const { return (InfoOf(handle_).dwFlags & MONITORINFOF_PRIMARY) != 0; }
TRect TMonitor::BoundsRect() const { return FromRECT(InfoOf(handle_).rcMonitor); }
TRect TMonitor::WorkareaRect() const { return FromRECT(InfoOf(handle_).rcWork); }

// TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TScreen::~TScreen() = default;

TCustomForm* TScreen::CustomForms(Integer index) const {
  if (index < 0 || index >= CustomFormCount()) throw EInvalidOperation("Form index out of bounds");
  return forms_[static_cast<std::size_t>(index)];
}

// Counts only the TForm objects in the list, so it can be less than CustomFormCount. Forms uses
// the same filter, and its indexes run over this count, not over positions in the list.
Integer TScreen::FormCount() const {
  return static_cast<Integer>(
      std::count_if(forms_.begin(), forms_.end(), [](TCustomForm* form) { return dynamic_cast<TForm*>(form); }));
}

TForm* TScreen::Forms(Integer index) const {
  Integer seen = 0;
  for (TCustomForm* form : forms_) {
    if (auto* plain = dynamic_cast<TForm*>(form)) {
      if (seen++ == index) return plain;
    }
  }
  throw EInvalidOperation("Form index out of bounds");
}

// Clears the active form as well, so the screen does not keep a pointer to a destroyed form.
// Removing a form that is not in the list does nothing.
void TScreen::RemoveForm(TCustomForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (activeForm_ == form) activeForm_ = nullptr;
}

// Read again at each request, so the fonts follow the user's settings. The same four font objects
// are refreshed in place: a pointer obtained earlier shows the new values, and changes a caller
// made to one are overwritten. If a query fails, the affected fonts keep what they had.
void TScreen::ReadMetricsFonts() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    menuFont_.SetLogFont(metrics.lfMenuFont);
    messageFont_.SetLogFont(metrics.lfMessageFont);
    hintFont_.SetLogFont(metrics.lfStatusFont);
  }
  LOGFONTA iconFont{};
  if (::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof iconFont, &iconFont, 0)) iconFont_.SetLogFont(iconFont);
}

TFont* TScreen::MenuFont() {
  ReadMetricsFonts();
  return &menuFont_;
}

TFont* TScreen::MessageFont() {
  ReadMetricsFonts();
  return &messageFont_;
}

TFont* TScreen::IconFont() {
  ReadMetricsFonts();
  return &iconFont_;
}

TFont* TScreen::HintFont() {
  ReadMetricsFonts();
  return &hintFont_;
}

Integer TScreen::Width() const { return ::GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::Height() const { return ::GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::DesktopRect() const {
  return Bounds(::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const {
  RECT rect{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  return FromRECT(rect);
}

// Looks through the known monitors, and on a miss reads them again and looks once more. Null comes
// back for a null handle, as mdNull can give, or for one the system does not list.
TMonitor* TScreen::FindMonitor(HMONITOR handle) {
  if (!handle) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (auto& monitor : monitors_)
      if (monitor->Handle() == handle) return monitor.get();
    // A monitor not seen yet: the display changed, read them again.
    MonitorCount();
  }
  return nullptr;
}

Integer TScreen::MonitorCount() {
  std::vector<HMONITOR> handles;
  ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&handles));
  // Keep the objects of monitors still present, so pointers handed out stay valid.
  std::vector<std::unique_ptr<TMonitor>> monitors;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    // Entries already moved to the new list are null here, hence the test before the handle is
    // compared.
    auto found = std::find_if(monitors_.begin(), monitors_.end(),
                              [&](const std::unique_ptr<TMonitor>& m) { return m && m->Handle() == handles[i]; });
    // An object is kept only if its handle and its number both match. If a monitor's place in the
    // enumeration changed, a new object takes over and the old one is destroyed when the lists are
    // swapped below.
    if (found != monitors_.end() && (*found)->MonitorNum() == static_cast<Integer>(i)) {
      monitors.push_back(std::move(*found));
    } else {
      monitors.push_back(std::make_unique<TMonitor>(handles[i], static_cast<Integer>(i)));
    }
  }
  monitors_ = std::move(monitors);
  return static_cast<Integer>(monitors_.size());
}

TMonitor* TScreen::Monitors(Integer index) {
  // Uses the list as last read and fills it only when it is empty; MonitorCount is what refreshes
  // it.
  if (monitors_.empty()) MonitorCount();
  if (index < 0 || index >= static_cast<Integer>(monitors_.size()))
    throw EInvalidOperation("Monitor index out of bounds");
  return monitors_[static_cast<std::size_t>(index)].get();
}

// The primary monitor contains the point (0, 0) in virtual screen coordinates.
TMonitor* TScreen::PrimaryMonitor() { return FindMonitor(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

TMonitor* TScreen::MonitorFromWindow(HWND window, TMonitorDefaultTo defaultTo) {
  return FindMonitor(::MonitorFromWindow(window, DefaultFlag(defaultTo)));
}

TMonitor* TScreen::MonitorFromPoint(TPoint point, TMonitorDefaultTo defaultTo) {
  return FindMonitor(::MonitorFromPoint({point.X, point.Y}, DefaultFlag(defaultTo)));
}

TMonitor* TScreen::MonitorFromRect(const TRect& rect, TMonitorDefaultTo defaultTo) {
  RECT r = ToRECT(rect);
  return FindMonitor(::MonitorFromRect(&r, DefaultFlag(defaultTo)));
}

}  // namespace tervane
