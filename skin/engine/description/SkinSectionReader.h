#pragma once
// The third reader of a skin load: the global values of "GLOBALINFO" into `LoadedSkin` and one
// `SectionTable` row per section of the description (text order, with inheritance through
// "PARENTCLASS"), then the sections of the manager's common sections text that the skin lacks.

#include "platform/core/Delegate.h"
#include "skin/engine/description/SkinSource.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// Called when the global values are read, before the sections: the skin manager shows its
// skin-version notices from it.
using TacVersionNoticeHook = TDelegate<void(TacSkinTables&)>;

// Reads the global values (strict numbers raise EConvertError) and calls the hook.
void LoadGlobalInfo(TacSkinTables& tables, TMemIniFile& options, const TacVersionNoticeHook& onVersionNotice);
// Replaces the section table by the description's sections.
void LoadSections(TacSkinTables& tables, TMemIniFile& options);
// Appends the common sections the table does not hold yet.
void AddCommonSections(TacSkinTables& tables, const AnsiString& commonSections);

}  // namespace tervane
