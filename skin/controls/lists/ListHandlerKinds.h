#pragma once
// The list handlers' registration for the control adapter's kinds (Windows): list views, tree
// views, grids and grids with "OptionsEh".

namespace tervane {

void RegisterListHandlerKinds();

}  // namespace tervane
