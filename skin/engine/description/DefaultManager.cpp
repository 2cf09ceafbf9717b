/*
 * Keeps one process-wide table pointer, null at start, which the setter replaces without freeing
 * anything.
 */
#include "skin/engine/description/DefaultManager.h"

namespace tervane {
namespace {
TacSkinTables* defaultTables = nullptr;
}  // namespace

TacSkinTables* DefaultSkinTables() { return defaultTables; }
void SetDefaultSkinTables(TacSkinTables* tables) { defaultTables = tables; }

}  // namespace tervane
