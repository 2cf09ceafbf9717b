#pragma once
// A text dump of a skin's tables, one line a row, for comparing loads with each other and with a
// golden file. Bitmaps appear as their size and a checksum of their pixels.

#include <string>

#include "skin/engine/SkinTables.h"

namespace tervane {

std::string DumpSkinTables(const TacSkinTables& tables);
// The content of a file, or empty.
std::string ReadTextFile(const std::string& fileName);

}  // namespace tervane
