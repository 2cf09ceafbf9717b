#pragma once
// The default skin manager, as the tables it reaches them through. Painters and per-control skin
// data given no manager use it. The skin manager that becomes the default sets it, and clears it
// (null) when it stops being the default or is destroyed; main thread only, like the tables.

#include "skin/engine/description/SkinTables.h"

namespace tervane {

// Null while there is no default manager.
TacSkinTables* DefaultSkinTables();
void SetDefaultSkinTables(TacSkinTables* tables);

// `tables` when given, else the default.
inline TacSkinTables* TablesOrDefault(TacSkinTables* tables) { return tables ? tables : DefaultSkinTables(); }

}  // namespace tervane
