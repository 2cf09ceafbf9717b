#pragma once
// The skins submenu of a skinned system menu as plain rules: where its columns break and which
// skin an item's caption names.

#include "platform/core/Types.h"

namespace tervane {

// Skins per column of the submenu.
inline constexpr Integer kSkinsPerMenuColumn = 20;

// The item at `index` starts a new column (every non-zero multiple of 20).
bool SkinsMenuItemBreaks(Integer index);

// The skin name an item's caption stands for: the caption without "&"; a caption holding
// `internalMark` is cut after its first occurrence (the name of a stored skin ends there).
AnsiString SkinNameOfMenuCaption(const AnsiString& caption, const AnsiString& internalMark);

}  // namespace tervane
