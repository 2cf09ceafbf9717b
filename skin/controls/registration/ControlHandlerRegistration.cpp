/*
 * Fills and empties the tables and slots from which hooked windows get their handlers. Registering
 * calls one registrar for each control family; unregistering clears the single slots one by one
 * and the table of kinds by index.
 */
#include "skin/controls/registration/ControlHandlerRegistration.h"

#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/edits/EditHandlerKinds.h"
#include "skin/controls/frames/FrameAdapter.h"
#include "skin/controls/lists/ListHandlerKinds.h"
#include "skin/controls/mdi/MDIClientHandler.h"
#include "skin/controls/menus/PopupMenuWnd.h"
#include "skin/controls/panels/PanelHandler.h"
#include "skin/controls/scrolling/FormScrollBars.h"
#include "skin/controls/speedbuttons/SpeedButtonHandler.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/adapter/HandlerKinds.h"
#include "skin/windows/mdi/MDIForm.h"

namespace tervane {

void RegisterControlHandlers() {
  RegisterEditHandlerKinds();
  RegisterButtonHandlerKinds();
  RegisterCheckBoxHandlerKinds();
  RegisterListHandlerKinds();
  RegisterPanelHandlerKind();
  RegisterTabHandlerKinds();
  RegisterBarHandlerKinds();
  RegisterSpeedButtonHandlerKind();
  RegisterUpDownHandlerKind();
  RegisterDialogChildHandlers();
  RegisterPopupMenuHandler();
  RegisterMDIClientHandler();
  RegisterFrameAdapter();
  RegisterFormScrollBars();
}

// Runs against the order of registration, the kinds last. A new slot needs its own line here,
// while a new kind within the table's count is covered by the loop.
void UnregisterControlHandlers() {
  SetFormScrollFactory(nullptr);
  SetFrameAdapterFactory(nullptr);
  SetMDIClientHandlerFactory(nullptr);
  UnregisterPopupMenuHandler();
  UnregisterDialogChildHandlers();
  // A null factory empties the entry. The loop does not ask who filled it, so a kind registered
  // from elsewhere is cleared too.
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) RegisterHandlerKind(kind, nullptr);
}

}  // namespace tervane
