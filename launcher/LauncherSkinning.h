#pragma once
// What the launcher holds while it runs so that every window it shows is skinned: the window
// skinning (the logon form's skinner and the parts it reaches through its slots), the handlers of
// "TButton" buttons (the one kind the logon form's manager lists for its adapter), the handlers of
// a system dialog's child windows, the handler of popup menu windows (the system menus of its
// windows and any context menu), and the dialog hook, which skins the download form, the message
// forms, the system's message boxes and the popup menu windows when they are created or activated. Made before any form
// (the logon form's manager applies its skin through it), freed after the message loop; main
// thread only, one at a time.

#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"

namespace tervane {

class TLauncherSkinning {
 public:
  TLauncherSkinning();
  ~TLauncherSkinning();
  TLauncherSkinning(const TLauncherSkinning&) = delete;
  TLauncherSkinning& operator=(const TLauncherSkinning&) = delete;

 private:
  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
};

}  // namespace tervane
