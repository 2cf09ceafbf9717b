#include "launcher/LauncherSkinning.h"

#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/menus/PopupMenuWnd.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

TLauncherSkinning::TLauncherSkinning() {
  RegisterButtonHandlerKinds();
  RegisterDialogChildHandlers();
  RegisterPopupMenuHandler();
}

TLauncherSkinning::~TLauncherSkinning() {
  // The hook, freed after this body, gives back what it skinned; nothing new is made meanwhile.
  UnregisterPopupMenuHandler();
  UnregisterDialogChildHandlers();
  RegisterHandlerKind(tpButton, nullptr);
  RegisterHandlerKind(tpBitBtn, nullptr);
}

}  // namespace tervane
