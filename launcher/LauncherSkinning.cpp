/*
 * Loads a skin embedded in the executable into a skin manager, and separately swaps the message
 * boxes' OK caption for the lifetime of one object.
 */
#include "launcher/LauncherSkinning.h"

#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "platform/core/Win32.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/controls/Dialogs.h"
#include "skin/engine/manager/SkinManager.h"

namespace tervane {

void ApplyStoredSkin(TsSkinManager& manager) {
  manager.SetExtendedBorders(true);
  TsStoredSkin& storedSkin = *manager.InternalSkins().Add();
  storedSkin.SetName(launcher_text::kStoredSkinName);
  {
    // A null module name means the running executable; the block releases the stream once the skin
    // is loaded.
    TResourceStream skinData(::GetModuleHandleA(nullptr), "TERVANE_SKIN");
    storedSkin.PackedSkinStream().LoadFromStream(skinData);
  }
  manager.MenuSupport().IcoLineSkin = "ICOLINE";
  manager.SetSkinDirectory(product::kProductFolder);
  manager.SetSkinName(launcher_text::kStoredSkinName);
  manager.SetSkinInfo("7");
  // Each kind is written: tpButton gets "TButton", the others a single space.
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    manager.ThirdParty().SetItem(kind, kind == tpButton ? "TButton" : " ");
}

// The old caption is saved before the body replaces it.
TLauncherSkinning::TLauncherSkinning() : previousOkCaption_(MsgDlgButtonCaption(mbOK)) {
  SetMsgDlgButtonCaption(mbOK, launcher_text::kOkButton);
}

// Runs before skinning_ is destroyed, so the caption returns while the skinning still exists.
TLauncherSkinning::~TLauncherSkinning() { SetMsgDlgButtonCaption(mbOK, previousOkCaption_); }

}  // namespace tervane
