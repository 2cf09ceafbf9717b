#pragma once
// What the launcher holds while it runs so that every window it shows is skinned: the window
// skinning (the logon form's skinner and the parts it reaches through its slots), every control
// handler registered (the logon form's manager lists only "TButton" for its adapter, so its
// buttons are the one kind the adapter skins there; a system dialog's child windows and the popup
// menu windows get theirs through the dialog hook), and the dialog hook, which skins the download
// form, the message forms, the system's message boxes and the popup menu windows when they are
// created or activated. Made before any form (the logon form's manager applies its skin through
// it), freed after the message loop; main thread only, one at a time. While it lives the message
// boxes' button speaks the launcher's language ("확인", as the system's own boxes say it here).

#include "platform/core/Types.h"
#include "skin/controls/registration/ProgramSkinning.h"

namespace tervane {

class TsSkinManager;

// Gives `manager` the launcher's stored skin ("Tervane (internal)", from the TERVANE_SKIN
// resource) with its extended borders, as the logon form stores it; `manager` is being loaded
// (its Loaded applies the skin).
void ApplyStoredSkin(TsSkinManager& manager);

class TLauncherSkinning {
 public:
  TLauncherSkinning();
  ~TLauncherSkinning();
  TLauncherSkinning(const TLauncherSkinning&) = delete;
  TLauncherSkinning& operator=(const TLauncherSkinning&) = delete;

 private:
  AnsiString previousOkCaption_;
  TacProgramSkinning skinning_;
};

}  // namespace tervane
