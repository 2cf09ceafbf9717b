#pragma once
// The list handlers' registration for the control adapter's kinds (Windows): list views, tree
// views, grids, grids with "OptionsEh" and the other library's virtual trees.

namespace tervane {

void RegisterListHandlerKinds();

}  // namespace tervane
