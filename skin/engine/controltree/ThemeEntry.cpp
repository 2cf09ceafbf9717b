/*
 * Looks up SetWindowTheme once per entry and hands it out through one shared pointer, which does
 * not own the entry it points to.
 */
#include "skin/engine/controltree/ThemeEntry.h"

namespace tervane {
namespace {

const TacThemeEntry* activeEntry = nullptr;

}  // namespace

TacThemeEntry::TacThemeEntry() : library_("UXTHEME") {
  if (library_.Loaded()) setWindowTheme_ = library_.Symbol<TSetWindowTheme>("SetWindowTheme");
}

TSetWindowTheme SetWindowThemeEntry() { return activeEntry ? activeEntry->SetWindowTheme() : nullptr; }

void SetActiveThemeEntry(const TacThemeEntry* entry) { activeEntry = entry; }

}  // namespace tervane
