#pragma once
// Lookups over the tables of a loaded skin: names to indexes (section and key names compared
// exactly, letter case included), inheritance through the sections' `ParentClass`, validity tests,
// the border widths of masks, the colours controls take from the skin, and the index caches filled
// after every load. `tables` null stands for "no manager": lookups answer -1 and the colour
// readers their fallbacks. A parent chain that comes back to a section already on it ends with -1.

#include "skin/engine/SkinTables.h"

namespace tervane {

Integer SectionIndexOf(const TacSkinTables* tables, const AnsiString& sectionName);
// No inheritance; -1 for an empty section name.
Integer ImageIndexOf(const TacSkinTables* tables, const AnsiString& sectionName, const AnsiString& keyName);
// As ImageIndexOf; where nothing matches, the search goes on in the parent of section row
// `sectionIndex` (by its name) and so on up the chain.
Integer InheritedImageIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                              const AnsiString& keyName);
// The same over the textures (kind 1) of the image table.
Integer InheritedTextureIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName);
// The same over the pattern table.
Integer InheritedPatternIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName);

bool ImageIndexValid(const TacSkinTables* tables, Integer index);
bool SectionIndexValid(const TacSkinTables* tables, Integer index);

// Border widths of the mask at a valid image index: its own side, else its common border width,
// else one state image's width or height. MaskLeftWidth sets a FrameCount of 0 to 1 first.
Integer MaskLeftWidth(TacSkinTables& tables, Integer index);
Integer MaskTopWidth(const TacSkinTables& tables, Integer index);
Integer MaskRightWidth(const TacSkinTables& tables, Integer index);
Integer MaskBottomWidth(const TacSkinTables& tables, Integer index);

// Colours of "GLOBALINFO", "EDIT", "SELECTION" and "MENUITEM", with the system colours as
// fallbacks (some returned unconverted, as system colour values).
TColor GlobalColor(const TacSkinTables* tables);
TColor GlobalTextColor(const TacSkinTables* tables);
TColor GlobalHotColor(const TacSkinTables* tables);
TColor EditTextColor(const TacSkinTables* tables);
TColor SelectionColor(const TacSkinTables* tables, bool hot);
TColor SelectionTextColor(const TacSkinTables* tables, bool hot);

// Fills the cached indexes of every section but "GLOBALINFO" (whose cache stays -1).
void CacheSectionIndexes(TacSkinTables& tables);
// Fills CommonIndexes, then the per-section cache.
void CacheCommonIndexes(TacSkinTables& tables);

}  // namespace tervane
