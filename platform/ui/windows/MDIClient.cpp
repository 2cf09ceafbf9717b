/*
 * Wraps the system's MDI client window and finds it again from a child's handle. The methods of
 * TMDIClient turn into messages to that window, which itself keeps the children, their order and
 * the active one, so nothing is cached here. The free functions work from window handles alone and
 * need no TMDIClient object.
 */
#include "platform/ui/windows/MDIClient.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

namespace {

bool IsMDIClientWindow(HWND window) {
  // A longer class name is cut to 15 characters, which still cannot match the 9 of "MDIClient".
  char name[16] = {};
  return window && ::GetClassNameA(window, name, sizeof name) > 0 && ::lstrcmpiA(name, "MDIClient") == 0;
}

}  // namespace

TMDIClient::TMDIClient(HWND frame, HMENU windowMenu) {
  CLIENTCREATESTRUCT create{windowMenu, kFirstChildCommand};
  handle_ = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                              WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0,
                              0, 0, frame, nullptr, ModuleInstance(), &create);
  if (!handle_) RaiseLastOSError();
}

TMDIClient::~TMDIClient() {
  // Destroying the frame destroys its child windows too, so the client may already be gone.
  if (::IsWindow(handle_)) ::DestroyWindow(handle_);
}

HWND TMDIClient::ActiveChild() const {
  return reinterpret_cast<HWND>(::SendMessageA(handle_, WM_MDIGETACTIVE, 0, 0));
}

void TMDIClient::Activate(HWND child) const {
  ::SendMessageA(handle_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
}

void TMDIClient::ActivateNext(HWND child) const {
  ::SendMessageA(handle_, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0);
}

void TMDIClient::DestroyChild(HWND child) const {
  ::SendMessageA(handle_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
}

void TMDIClient::Tile() const { ::SendMessageA(handle_, WM_MDITILE, MDITILE_HORIZONTAL, 0); }

void TMDIClient::Cascade() const { ::SendMessageA(handle_, WM_MDICASCADE, 0, 0); }

void TMDIClient::ArrangeIcons() const { ::SendMessageA(handle_, WM_MDIICONARRANGE, 0, 0); }

void TMDIClient::SetWindowMenu(HMENU windowMenu) const {
  // The zero WPARAM leaves the frame's menu bar as it is; only the menu that lists the children
  // changes.
  if (windowMenu) ::SendMessageA(handle_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(windowMenu));
  RefreshWindowList();
}

void TMDIClient::RefreshWindowList() const {
  ::SendMessageA(handle_, WM_MDIREFRESHMENU, 0, 0);
  if (HWND frame = ::GetParent(handle_)) ::DrawMenuBar(frame);
}

HWND MDIClientOf(HWND child) {
  if (!child || !(::GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_MDICHILD)) return nullptr;
  HWND parent = ::GetParent(child);
  return IsMDIClientWindow(parent) ? parent : nullptr;
}

bool TranslateMDIKeys(MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  // Climbs from the window with the key to the nearest MDI child, for example from an edit through
  // its panel to the child form.
  for (HWND window = message.hwnd; window; window = ::GetParent(window)) {
    if (HWND client = MDIClientOf(window)) return ::TranslateMDISysAccel(client, &message) != FALSE;
    // For a popup GetParent answers its owner, so stopping here keeps a dialog's keys from
    // reaching the MDI child that owns it.
    if (!(::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return false;
}

}  // namespace tervane
