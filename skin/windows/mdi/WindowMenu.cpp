#include "skin/windows/mdi/WindowMenu.h"

#include "platform/ui/windows/MDIClient.h"

namespace tervane {

namespace window_menu {

// The popup's items the library did not put there (the system's list of the children and its
// separator) are taken out.
void RemoveSystemItems(HMENU popup) {
  for (int position = ::GetMenuItemCount(popup) - 1; position >= 0; --position) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (::GetMenuItemInfoA(popup, static_cast<UINT>(position), TRUE, &info) && !TMenuItem::FromItemData(info.dwItemData))
      ::RemoveMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
  }
}

}  // namespace window_menu

TacWindowMenuList& WindowMenuList() {
  static TacWindowMenuList list;
  return list;
}

void TacWindowMenuList::FreeListItems(TMenuItem& windowMenu) {
  // Only the list's own items: the program may tag items of its own with the same bit, and it
  // holds them. An item is known by its click too, so that the address of a freed item of the list
  // that a new item of the program got is not taken for one.
  const TNotifyEvent ours(this, &TacWindowMenuList::ItemClick);
  for (Integer i = windowMenu.Count() - 1; i >= 0; --i) {
    TMenuItem* item = windowMenu.Items(i);
    if (!(item->Tag() & kWindowListTag) || !children_.count(item) || !(item->OnClick == ours)) continue;
    children_.erase(item);
    FreeComponent(item);
  }
}

bool TacWindowMenuList::Build(TsSkinProvider& skinner, TMessage& message) {
  TCustomForm* form = skinner.Form();
  if (!form || form->ComponentState().Contains(csDestroying)) return false;
  TMenuItem* windowMenu = form->WindowMenu();
  if (windowMenu) FreeListItems(*windowMenu);
  if (form->FormStyle() != fsMDIForm || form->MDIChildCount() == 0 || !windowMenu) return false;
  const auto popup = reinterpret_cast<HMENU>(message.WParam);
  // Other popups of the form are the platform's as usual.
  if (!popup || !windowMenu->HandleAllocated() || popup != windowMenu->Handle()) return false;
  window_menu::RemoveSystemItems(popup);
  if (windowMenu->Count() == 0 || !windowMenu->Items(windowMenu->Count() - 1)->IsLine()) {
    auto* separator = new TMenuItem(form);
    separator->SetCaption("-");
    windowMenu->Add(separator);
  }
  TForm* active = form->ActiveMDIChild();
  for (Integer i = 0; i < form->MDIChildCount(); ++i) {
    TForm* child = form->MDIChildren(i);
    if (!child->Visible() || !child->HandleAllocated()) continue;
    auto* item = new TMenuItem(form);
    item->SetCaption(child->Caption());
    item->SetTag(i | kWindowListTag);
    item->SetChecked(child == active);
    item->OnClick = TNotifyEvent(this, &TacWindowMenuList::ItemClick);
    children_[item] = child->Handle();
    windowMenu->Add(item);
  }
  // The new items are drawn like the rest of the menu.
  skinner.HookMenus(skinner.SkinData()->Skinned());
  window_menu::RemoveSystemItems(popup);
  message.Result = 0;
  return true;
}

void TacWindowMenuList::Remove(TsSkinProvider& skinner) {
  TCustomForm* form = skinner.Form();
  if (!form || form->ComponentState().Contains(csDestroying)) return;
  if (TMenuItem* windowMenu = form->WindowMenu()) FreeListItems(*windowMenu);
  if (const HWND client = form->ClientHandle()) ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
}

void TacWindowMenuList::ItemClick(TObject* sender) {
  const auto found = children_.find(dynamic_cast<TMenuItem*>(sender));
  if (found == children_.end()) return;
  const HWND child = found->second;
  if (!::IsWindow(child) || !MDIClientOf(child)) return;
  auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(child));
  if (form && !form->ComponentState().Contains(csDestroying)) form->BringToFront();
}

}  // namespace tervane
