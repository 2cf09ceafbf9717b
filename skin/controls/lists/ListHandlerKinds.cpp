/*
 * Connects each kind of list control with the factory for its handler class, so that a handler can
 * be made from the kind alone; this has to run before the first such control is adapted.
 */
#include "skin/controls/lists/ListHandlerKinds.h"

#include "skin/controls/lists/GridHandlers.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/lists/TreeViewHandler.h"
#include "skin/controls/lists/VirtualTreeViewHandler.h"
#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {

void RegisterListHandlerKinds() {
  RegisterHandlerKind(tpListView, &MakeAdaptedHandler<TacListViewWnd>);
  RegisterHandlerKind(tpTreeView, &MakeAdaptedHandler<TacTreeViewWnd>);
  RegisterHandlerKind(tpGrid, &MakeAdaptedHandler<TacGridWnd>);
  RegisterHandlerKind(tpGridEh, &MakeAdaptedHandler<TacGridEhWnd>);
  RegisterHandlerKind(tpVirtualTree, &MakeAdaptedHandler<TacVirtualTreeViewWnd>);
}

}  // namespace tervane
