// The form skinner's part in MDI: which skinner serves the MDI parent and which the active child,
// the hook of the parent's client window, the maximized child's buttons in the parent's menu line,
// and what parent and children tell each other when a child is activated, maximized, minimized,
// restored or closed. The menu line's painting, the window list and the client window's handler are
// reached through the slots (FormSkinnerSlots.h).

#include <utility>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/MenuLineItemState.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/SkinnedForms.h"

namespace tervane {

namespace skin_provider_mdi {

TsSkinProvider* mdiParentProvider = nullptr;
TsSkinProvider* activeMDIChildProvider = nullptr;
// The skinner of the child that opens maximized, until its first paint maximizes it.
TsSkinProvider* openingMaximized = nullptr;

bool Destroying(const TComponent* component) { return component->ComponentState().Contains(csDestroying); }

// The child's window is maximized (what the system did, not only what the form was asked).
bool Maximized(TCustomForm* form) { return form && form->HandleAllocated() && ::IsZoomed(form->Handle()); }

// The MDI parent form of a child window (the form whose client window is the child's parent).
TCustomForm* ParentFormOf(HWND child) {
  const HWND client = child ? ::GetParent(child) : nullptr;
  return client ? dynamic_cast<TCustomForm*>(TWinControl::FindControl(::GetParent(client))) : nullptr;
}

// The parent a new MDI child gets, as the platform chooses it: the main form when it is an MDI
// parent, else the first MDI parent among the screen's forms.
TCustomForm* ParentForNewChild() {
  auto usable = [](TCustomForm* form) {
    return form && form->FormStyle() == fsMDIForm && !Destroying(form) && form->HandleAllocated();
  };
  if (TCustomForm* main = Application ? Application->MainForm() : nullptr; usable(main)) return main;
  for (Integer i = 0; Screen && i < Screen->CustomFormCount(); ++i)
    if (usable(Screen->CustomForms(i))) return Screen->CustomForms(i);
  return nullptr;
}

// Every update begun on a skin data is ended, also when the handling between raises.
class TUpdateScope {
 public:
  explicit TUpdateScope(TsCommonData* data) : data_(data) {
    if (data_) data_->BeginUpdate();
  }
  ~TUpdateScope() { End(); }
  void End() {
    if (data_) data_->EndUpdate(false);
    data_ = nullptr;
  }
  // The skin data went with its owner.
  void Forget() { data_ = nullptr; }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TsCommonData* data_;
};

// The window taken as hidden (its style only, nothing is repainted) for as long as the scope
// lasts; shown again at its end unless it was hidden already.
class THiddenStyleScope {
 public:
  explicit THiddenStyleScope(HWND window)
      : window_(window && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) ? window : nullptr) {
    if (window_) SetVisibleStyle(false);
  }
  ~THiddenStyleScope() {
    if (window_ && ::IsWindow(window_)) SetVisibleStyle(true);
  }
  THiddenStyleScope(const THiddenStyleScope&) = delete;
  THiddenStyleScope& operator=(const THiddenStyleScope&) = delete;

 private:
  void SetVisibleStyle(bool on) {
    const LONG_PTR style = ::GetWindowLongPtrA(window_, GWL_STYLE);
    ::SetWindowLongPtrA(window_, GWL_STYLE, on ? style | WS_VISIBLE : style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  }
  HWND window_;
};

}  // namespace skin_provider_mdi

namespace mdi = skin_provider_mdi;

TsSkinProvider* MDIParentProvider() { return mdi::mdiParentProvider; }
TsSkinProvider* ActiveMDIChildProvider() { return mdi::activeMDIChildProvider; }
void SetActiveMDIChildProvider(TsSkinProvider* provider) { mdi::activeMDIChildProvider = provider; }
bool OpenChildMaximized() { return mdi::openingMaximized != nullptr; }

bool TsSkinProvider::OpensMaximized() const { return mdi::openingMaximized == this; }

void TsSkinProvider::MaximizeOpenedChild() {
  if (mdi::openingMaximized != this) return;
  mdi::openingMaximized = nullptr;
  if (const HWND window = FormHandle()) ::SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

TCustomForm* TsSkinProvider::MDIParentForm() {
  return FormAlive() && form_->FormStyle() == fsMDIChild ? mdi::ParentFormOf(FormHandle()) : nullptr;
}

TsSkinProvider* TsSkinProvider::LiveMDIParent() {
  TsSkinProvider* parent = mdi::mdiParentProvider;
  if (!parent || mdi::Destroying(parent) || !parent->FormAlive() || mdi::Destroying(parent->form_)) return nullptr;
  return parent;
}

TsSkinProvider* TsSkinProvider::ActiveChildSkinner() {
  if (!FormAlive() || form_->FormStyle() != fsMDIForm) return nullptr;
  TForm* active = form_->ActiveMDIChild();
  if (!active) return nullptr;
  TsSkinProvider* child = mdi::activeMDIChildProvider;
  if (child && child->FormAlive() && child->form_ == active) return child;
  // The active child's own skinner, when it has one.
  auto* answer = reinterpret_cast<TsSkinProvider*>(PerformSkinCommand(active, scQueryFormSkinner));
  return answer && answer->Form() == active ? answer : nullptr;
}

void TsSkinProvider::SetMDIFormHook(bool enable) {
  if (!enable) {
    mdiSupport_.reset();
    return;
  }
  if (!FormAlive() || form_->FormStyle() != fsMDIForm || Designing()) return;
  // A hook whose client window no longer answers as skinned is made anew.
  const HWND client = form_->ClientHandle();
  if (mdiSupport_ && client && SendSkinCommand(client, scQueryHandled) != 1) mdiSupport_.reset();
  if (mdiSupport_) return;
  mdi::mdiParentProvider = this;
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) mdiSupport_ = slots->CreateMDIHook(*this);
  if (mdiSupport_) mdiSupport_->Attach();
}

bool TsSkinProvider::ChildButtonsInMenuLine() {
  if (!mdi::activeMDIChildProvider || !FormAlive() || form_->FormStyle() != fsMDIForm || !form_->Menu()) return false;
  TForm* active = form_->ActiveMDIChild();
  return active && mdi::Maximized(active) && active->BorderIcons().Contains(biSystemMenu);
}

TColor TsSkinProvider::CaptionColor() {
  if (skinData_->Skinned() && !skinData_->CustomColor) {
    if (const TsGeneralData* section = skinData_->Section())
      return DrawnActive && section->States > 1 ? section->HotColor : section->Color;
  }
  return FormAlive() ? ColorToRGB(form_->Color()) : ColorToRGB(clBtnFace);
}

void TsSkinProvider::ForgetMDIState() {
  if (mdi::mdiParentProvider == this) {
    mdiSupport_.reset();
    mdi::mdiParentProvider = nullptr;
  }
  if (mdi::activeMDIChildProvider == this) mdi::activeMDIChildProvider = nullptr;
  if (mdi::openingMaximized == this) mdi::openingMaximized = nullptr;
}

void TsSkinProvider::RepaintMenuItem(const TMenuItem* item, const TRect& rect) {
  TMainMenu* menu = FormAlive() ? form_->Menu() : nullptr;
  const HWND window = FormHandle();
  if (!item || !menu || !window || !MenuLineVisible()) return;
  // Only an item the bar still has (the form's own or one merged from a child).
  TMenuItem* found = nullptr;
  for (TMainMenu* each : {menu, menu->MergedMenu()}) {
    for (Integer i = 0; each && !found && i < each->Items()->Count(); ++i)
      if (each->Items()->Items(i) == item) found = each->Items()->Items(i);
  }
  TBitmap* cache = found ? CurrentCache() : nullptr;
  if (!cache) return;
  TPoint at{rect.Left, rect.Top};
  if (extBorderForm_) {
    const TacFrameMetrics metrics = FrameMetrics();
    at.X += metrics.ShadowMargins().Left + metrics.BorderFormSideShadow();
    at.Y += metrics.ShadowMargins().Top + metrics.BorderFormTopShadow();
  }
  const TRect place = Bounds(at.X, at.Y, rect.Width(), rect.Height());
  {
    TCanvas& canvas = *cache->Canvas();
    TCanvasLock lock(canvas);
    found->AdvancedDrawItem(canvas, place, OwnerDrawStateFromBits(menu_area::kMenuLineItemState), true);
  }
  cache->FreeContext();
  const TWindowDC dc(window);
  CopyCacheRect(dc.Handle(), cache->Dib(), place, {rect.Left, rect.Top});
}

void TsSkinProvider::ReclaimMDIParent() {
  if (mdiSupport_ && FormAlive() && form_->FormStyle() == fsMDIForm && !mdi::Destroying(this))
    mdi::mdiParentProvider = this;
}

void TsSkinProvider::MDIChildGoing() {
  if (!FormAlive() || form_->FormStyle() != fsMDIChild) return;
  TsSkinProvider* parent = LiveMDIParent();
  if (!parent || parent == this) return;
  if (form_->Menu()) {
    parent->FlagRepaint();
    parent->menuLines_ = -1;
    parent->RepaintNonClientNow();
  }
}

void TsSkinProvider::OnChildDestroyed() {
  TsSkinProvider* parent = LiveMDIParent();
  if (!parent || parent == this || !parent->mdiSupport_ || !parent->skinData_->Skinned()) return;
  parent->InvalidateNonClient();
  if (!parent->form_->ActiveMDIChild()) {
    if (const HWND client = parent->form_->ClientHandle())
      ::RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  }
}

void TsSkinProvider::NoteParentBeforeCreation() {
  // Under Wine the system restores a maximized child inside the call that makes the new child's
  // window, before any message of the new window (its creation hook's included): the parent's
  // state is read here, as the form is shown and its window is about to be made.
  if (!FormAlive() || form_->FormStyle() != fsMDIChild || form_->HandleAllocated()) return;
  TForm* active = nullptr;
  if (TCustomForm* parent = mdi::ParentForNewChild()) active = parent->ActiveMDIChild();
  parentChildWasMaximized_ = active && active != form_ && mdi::Maximized(active);
}

void TsSkinProvider::OnMDIChildCreate(TMessage& message) {
  // A child skinned under a parent that has no skinner: the main form is skinned as the dialog
  // hook would skin it (the parent's frame then draws the child's buttons and menus).
  if (!LiveMDIParent() && Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
    SkinWindowThroughHook(Application->MainForm()->Handle());
  // The state noted before the window was made, else (a window made before the form was shown) the
  // state now.
  TCustomForm* parent = mdi::ParentFormOf(FormHandle());
  TForm* active = parent ? parent->ActiveMDIChild() : nullptr;
  const bool maximizedNow = active && active != form_ && mdi::Maximized(active);
  const bool maximized = std::exchange(parentChildWasMaximized_, false) || maximizedNow;
  if (maximized)
    mdi::openingMaximized = this;
  else if (mdi::openingMaximized == this)
    mdi::openingMaximized = nullptr;
  PassOn(message);
}

void TsSkinProvider::OnChildActivate(TMessage& message) {
  PassOn(message);
  if (lifetime_.Pending()) return;
  RefreshMainMenu();
  TsSkinProvider* parent = LiveMDIParent();
  if (!parent) return;
  TForm* active = parent->form_->ActiveMDIChild();
  if (!active) return;
  if (mdi::Maximized(active)) {
    if (parent->mdiSupport_) parent->InvalidateNonClient();
  } else {
    UpdateSysMenuStyle(true);
  }
}

void TsSkinProvider::OnMDIActivateOrDestroy(TMessage& message) {
  const HWND window = FormHandle();
  PassOn(message);
  if (!FormAlive() || form_->FormStyle() != fsMDIChild) return;
  TsSkinProvider* parent = LiveMDIParent();
  if (!parent || parent == this) return;
  const HWND parentWindow = parent->FormHandle();
  if (mdi::Maximized(form_)) {
    parent->FlagRepaint();
    if (parentWindow) ::SendMessageA(parentWindow, WM_NCPAINT, 0, 0);
    if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->RepaintMDIParentFrame(*this, true);
  } else {
    mainMenuRefreshed_ = false;
    parent->MenuLineDirty = true;
    parent->FlagRepaint();
    parent->menuLines_ = -1;
    // Under Wine nothing shows this repaint: the frame's own handling of the activation (passed on
    // above: the child's menu merged, the window list rebuilt, DrawMenuBar, whose frame change the
    // system paints at once) already has the menu line show the new child's menu when the
    // activation returns, also by the program's call with no message read since, with or without
    // this send and the flags above. Kept for a frame whose bar is not rebuilt when a child is
    // activated.
    if (parentWindow) ::SendMessageA(parentWindow, WM_NCPAINT, 0, 0);
  }
  // The child being activated is the active one; the one losing the activation hears of it too
  // (first), and must not take the place back.
  const bool activated = message.Msg != WM_MDIACTIVATE || reinterpret_cast<HWND>(message.LParam) == window;
  if (activated) mdi::activeMDIChildProvider = this;
}

void TsSkinProvider::OnMDIChildSysCommand(TMessage& message, UINT command) {
  const HWND window = FormHandle();
  TacFormSkinnerSlots* slots = FormSkinnerSlots();
  TsSkinProvider* parent = LiveMDIParent();
  bool remembered = window && ::IsZoomed(window) && command != SC_MAXIMIZE;
  if (command == SC_RESTORE && window && ::IsIconic(window)) remembered = true;
  auto repaintParent = [&] {
    if (slots && LiveMDIParent()) slots->RepaintMDIParentFrame(*this, true);
  };
  auto updateItems = [&] {
    if (FormAlive() && skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
  };
  // The parent's frame waits while the child changes (the menu bar is rebuilt meanwhile); the
  // update ends as soon as the system has done the command.
  mdi::TUpdateScope update(remembered && parent ? parent->skinData_.get() : nullptr);
  switch (command) {
    case SC_MINIMIZE:
      PassOn(message);
      update.End();
      if (!FormAlive()) return;
      updateItems();
      FlagRepaint();
      // Also a maximized child's leaving the parent's menu line (its buttons and merged items).
      repaintParent();
      return;
    case SC_MAXIMIZE:
      mdi::activeMDIChildProvider = this;
      {
        // The system paints the child's own frame and caption while it maximises it (and the
        // skinned frame over them at the old size): the child counts as hidden meanwhile and is
        // painted once, maximized and skinned, below.
        const mdi::THiddenStyleScope hidden(window);
        PassOn(message);
      }
      update.End();
      if (!FormAlive() || !window) return;
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
      if (lifetime_.Pending()) return;
      if (parent && LiveMDIParent() && parent->mdiSupport_) repaintParent();
      updateItems();
      return;
    case SC_CLOSE: {
      update.End();
      if (parent && parent->mdiSupport_ && remembered) repaintParent();
      // The parent keeps its region while the child goes.
      if (parent) parent->InMDIMenu = true;
      PassOn(message);
      if (FormAlive() && !mdi::Destroying(form_) && !mdi::Destroying(this)) SetHotButton(0, false);
      if (TsSkinProvider* still = LiveMDIParent()) {
        still->InMDIMenu = false;
        if (still->mdiSupport_ && remembered) repaintParent();
      }
      return;
    }
    case SC_RESTORE: {
      // A child opening maximized stays so.
      if (OpensMaximized()) return;
      PassOn(message);
      update.End();
      if (!FormAlive() || !window) return;
      FlagRepaint();
      if (drawNonClientArea_) UpdateSysMenuStyle(true);
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
      if (lifetime_.Pending()) return;
      // Under Wine this loop changes nothing that shows: the MDI client restores a maximized child
      // when it maximizes another (the program's WindowState included, and a maximized child hidden
      // hands the state on), so no other child is maximized here. The children a restore uncovers
      // (of a maximized or minimized child) are painted before the command returns by the frame's
      // repaint below, which redraws its client window at once: the loop's redraw is their paint
      // only where that repaint does not run.
      if (TsSkinProvider* live = LiveMDIParent()) {
        for (Integer i = 0; i < live->form_->MDIChildCount(); ++i) {
          TForm* other = live->form_->MDIChildren(i);
          if (other == form_) continue;
          if (mdi::Maximized(other)) other->SetWindowState(wsNormal);
          if (other->HandleAllocated())
            ::RedrawWindow(other->Handle(), nullptr, nullptr,
                           RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        }
      }
      if (remembered) repaintParent();
      updateItems();
      return;
    }
    default:
      // SC_KEYMENU too: Alt and a letter in a child reach the frame's menu bar only through it.
      PassOn(message);
      return;
  }
}

void TsSkinProvider::OnMDIParentSysCommand(TMessage& message, UINT command) {
  const HWND window = FormHandle();
  PassOn(message);
  if (!FormAlive() || !window) return;
  if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) {
    FlagRepaint();
    menuLines_ = -1;
    ::SendMessageA(window, WM_NCPAINT, 0, 0);
    if (lifetime_.Pending()) return;
    if (command == SC_MAXIMIZE && extBorderForm_) extBorderForm_->UpdateBorderWindow(true, 255);
  }
}

void TsSkinProvider::OnChildButtonUp(Integer code, bool pressed) {
  TForm* active = FormAlive() ? form_->ActiveMDIChild() : nullptr;
  const HWND child = active && active->HandleAllocated() ? active->Handle() : nullptr;
  switch (code) {
    case kChildCloseCode:
      if (pressed && child) ::SendMessageA(child, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (FormAlive()) SetHotButton(0, false);
      return;
    case kChildMaximizeCode:
      if (pressed && child) ::SendMessageA(child, WM_SYSCOMMAND, SC_RESTORE, 0);
      if (FormAlive()) SetHotButton(0, false);
      return;
    case kChildMinimizeCode:
      if (pressed && child) {
        // The frame waits until the child is down: the menu line would show the child's buttons
        // and menu at the old place meanwhile. Ended here, so that the frame is never left
        // waiting, also when the child has no skinner of its own to repaint it.
        mdi::TUpdateScope update(skinData_.get());
        ::SendMessageA(child, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (lifetime_.Pending()) {
          update.Forget();  // the skin data went with this skinner
          return;
        }
        update.End();
        if (!FormAlive()) return;
        // What the child's own repaint of this frame could not do while it waited.
        if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->RepaintMDIParentFrame(*this, true);
      }
      if (FormAlive()) SetHotButton(0, true);
      return;
    default:
      return;
  }
}

}  // namespace tervane
