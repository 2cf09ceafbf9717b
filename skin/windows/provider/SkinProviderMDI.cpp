// The form skinner's part in MDI: which skinner serves the MDI parent and which the active child,
// the hook of the parent's client window, the maximized child's buttons in the parent's menu line,
// and what parent and children tell each other when a child is activated, maximized, minimized,
// restored or closed. The menu line's painting, the window list and the client window's handler are
// reached through the slots (FormSkinnerSlots.h).

#include "platform/ui/windows/Application.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace skin_provider_mdi {

TsSkinProvider* mdiParentProvider = nullptr;
TsSkinProvider* activeMDIChildProvider = nullptr;

bool Destroying(const TComponent* component) { return component->ComponentState().Contains(csDestroying); }

// The child's window is maximized (what the system did, not only what the form was asked).
bool Maximized(TCustomForm* form) { return form && form->HandleAllocated() && ::IsZoomed(form->Handle()); }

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
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TsCommonData* data_;
};

}  // namespace skin_provider_mdi

namespace mdi = skin_provider_mdi;

TsSkinProvider* MDIParentProvider() { return mdi::mdiParentProvider; }
TsSkinProvider* ActiveMDIChildProvider() { return mdi::activeMDIChildProvider; }
void SetActiveMDIChildProvider(TsSkinProvider* provider) { mdi::activeMDIChildProvider = provider; }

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

void TsSkinProvider::OnChildActivate(TMessage& message) {
  PassOn(message);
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
      repaintParent();
      return;
    case SC_MAXIMIZE:
      mdi::activeMDIChildProvider = this;
      PassOn(message);
      update.End();
      if (!FormAlive() || !window) return;
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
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
      PassOn(message);
      update.End();
      if (!FormAlive() || !window) return;
      FlagRepaint();
      if (drawNonClientArea_) UpdateSysMenuStyle(true);
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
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
      if (pressed && child) ::SendMessageA(child, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      if (FormAlive()) SetHotButton(0, true);
      return;
    default:
      return;
  }
}

}  // namespace tervane
