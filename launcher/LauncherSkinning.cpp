#include "launcher/LauncherSkinning.h"

#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

TLauncherSkinning::TLauncherSkinning() {
  RegisterButtonHandlerKinds();
  RegisterDialogChildHandlers();
}

TLauncherSkinning::~TLauncherSkinning() {
  // The hook, freed after this body, gives back what it skinned; nothing new is made meanwhile.
  UnregisterDialogChildHandlers();
  RegisterHandlerKind(tpButton, nullptr);
  RegisterHandlerKind(tpBitBtn, nullptr);
}

}  // namespace tervane
