#pragma once
// TMDIClient: the system's MDI client window of an MDI parent form ("MDIClient", a window of the
// system that belongs to no control of the library). It holds the parent's MDI children; the
// parent form places it in the client area its aligned controls leave free and routes its own
// unhandled messages through DefFrameProcA, the children theirs through DefMDIChildProcA.
//
// The system keeps the window list: the children's captions at the end of the window menu
// (commands from kFirstChildCommand on), refreshed whenever children come, go, are renamed or
// activated.

#include "platform/core/Win32.h"

namespace tervane {

class TMDIClient {
 public:
  // Commands of the window list's items; above the menus' own commands and the system's.
  static constexpr UINT kFirstChildCommand = 0xFF00;

  // Creates the client window in `frame`, listing the children under `windowMenu` (may be null).
  TMDIClient(HWND frame, HMENU windowMenu);
  ~TMDIClient();
  TMDIClient(const TMDIClient&) = delete;
  TMDIClient& operator=(const TMDIClient&) = delete;

  HWND Handle() const { return handle_; }

  // The active child window, or null.
  HWND ActiveChild() const;
  void Activate(HWND child) const;
  // Activates the child after `child` in the client's order.
  void ActivateNext(HWND child) const;
  // Destroys a child through the client, which activates the next one and updates the list.
  void DestroyChild(HWND child) const;
  void Tile() const;
  void Cascade() const;
  void ArrangeIcons() const;
  // Lists the children under `windowMenu` from now on (null: leaves the list where it is).
  void SetWindowMenu(HMENU windowMenu) const;
  // Writes the window list again (after the library rebuilt the menu that holds it).
  void RefreshWindowList() const;

 private:
  HWND handle_ = nullptr;
};

// The MDI client window that holds `child` as an MDI child, or null.
HWND MDIClientOf(HWND child);

// Gives the system's MDI keys (Ctrl+F4, Ctrl+F6...) of a message bound for an MDI child (or a
// window inside one) to its client; true when the message was translated into a command.
bool TranslateMDIKeys(MSG& message);

}  // namespace tervane
