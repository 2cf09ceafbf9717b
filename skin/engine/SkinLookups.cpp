/*
 * Turns section and key names into positions in the skin's tables, and reads border widths and
 * colours from the rows. The three inherited lookups share one search that climbs the section
 * parents; they differ in the table and the match test they hand to it. The cache functions at the
 * end run these lookups ahead of use and store the results as plain indexes, with -1 for nothing
 * found. A stored index is a position, so the caches must be filled again after rows are added,
 * removed or reordered. The colour readers use no cache and find their section by name on each
 * call.
 */
#include "skin/engine/SkinLookups.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tervane {

namespace {


// The inherited search over one table; `matches(i)` tells whether entry i has the names.
template <class Matches>
Integer InheritedSearch(const TacSkinTables& tables, Integer sectionIndex, AnsiString sectionName, std::size_t count,
                        Matches matches, const AnsiString& keyName) {
  // Holds the names already searched and left behind, so that a loop of parents ends. With A's
  // parent B and B's parent A, the search tries A, then B, then finds A in the chain and gives -1.
  std::vector<AnsiString> chain;
  while (true) {
    // A negative index ends the search before any entry is compared. Entries stored under a name
    // that has no section row are therefore not found here, though ImageIndexOf does find them.
    if (sectionIndex < 0 || sectionName.empty()) return -1;
    for (std::size_t i = 0; i < count; ++i)
      if (matches(i, sectionName, keyName)) return static_cast<Integer>(i);
    // The index serves only to reach the parent, so it is checked after the section's own entries
    // have been tried. An index past the end of the table can still give a match by name, but
    // cannot climb.
    if (!SectionIndexValid(&tables, sectionIndex)) return -1;
    const AnsiString parent = tables.SectionTable()[static_cast<std::size_t>(sectionIndex)].ParentClass;
    // A section without a parent, or one that names itself, is the top of its chain.
    if (parent.empty() || parent == sectionName) return -1;
    chain.push_back(sectionName);
    if (std::find(chain.begin(), chain.end(), parent) != chain.end()) return -1;
    // A parent name without a section row gives -1 here, which ends the search on the next pass.
    sectionIndex = SectionIndexOf(&tables, parent);
    sectionName = parent;
  }
}

const TsGeneralData* SectionNamed(const TacSkinTables* tables, const char* name) {
  // Null tables come back from the lookup as -1, so the pointer is not dereferenced in that case.
  // The result points into the section table and must not be kept across a change to it.
  const Integer index = SectionIndexOf(tables, name);
  return index < 0 ? nullptr : &tables->SectionTable()[static_cast<std::size_t>(index)];
}

}  // namespace

Integer SectionIndexOf(const TacSkinTables* tables, const AnsiString& sectionName) {
  if (!tables) return -1;
  const TsGeneralDataArray& table = tables->SectionTable();
  // With duplicate names the row nearest the start wins.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].SectionName == sectionName) return static_cast<Integer>(i);
  return -1;
}

Integer ImageIndexOf(const TacSkinTables* tables, const AnsiString& sectionName, const AnsiString& keyName) {
  if (!tables || sectionName.empty()) return -1;
  const TsMaskArray& images = tables->ImageTable();
  // The section table is not consulted, so an image counts even if its section has no row there.
  for (std::size_t i = 0; i < images.size(); ++i)
    if (images[i].SectionName == sectionName && images[i].KeyName == keyName) return static_cast<Integer>(i);
  return -1;
}

Integer InheritedImageIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                              const AnsiString& keyName) {
  if (!tables) return -1;
  const TsMaskArray& images = tables->ImageTable();
  return InheritedSearch(
      *tables, sectionIndex, sectionName, images.size(),
      [&](std::size_t i, const AnsiString& s, const AnsiString& k) {
        return images[i].SectionName == s && images[i].KeyName == k;
      },
      keyName);
}

Integer InheritedTextureIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName) {
  if (!tables || tables->ImageTable().empty()) return -1;
  const TsMaskArray& images = tables->ImageTable();
  return InheritedSearch(
      *tables, sectionIndex, sectionName, images.size(),
      [&](std::size_t i, const AnsiString& s, const AnsiString& k) {
        // The kind is part of the match, so an entry with the right names but another kind does
        // not stop the search: it goes on to later entries and then to the parent section.
        return images[i].ImageKind == ikTexture && images[i].SectionName == s && images[i].KeyName == k;
      },
      keyName);
}

Integer InheritedPatternIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName) {
  if (!tables || tables->PatternTable().empty()) return -1;
  const TsPatternArray& patterns = tables->PatternTable();
  return InheritedSearch(
      *tables, sectionIndex, sectionName, patterns.size(),
      [&](std::size_t i, const AnsiString& s, const AnsiString& k) {
        return patterns[i].SectionName == s && patterns[i].KeyName == k;
      },
      keyName);
}

bool ImageIndexValid(const TacSkinTables* tables, Integer index) {
  return tables && index >= 0 && index < static_cast<Integer>(tables->ImageTable().size());
}

bool SectionIndexValid(const TacSkinTables* tables, Integer index) {
  return tables && index >= 0 && index < static_cast<Integer>(tables->SectionTable().size());
}

// ---- Mask widths -------------------------------------------------------------------------------------

Integer MaskLeftWidth(TacSkinTables& tables, Integer index) {
  TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(index)];
  // A width of zero or less counts as not set. With BorderLeft 0 and BorderWidth 4 the result is
  // 4; with both at 0 the width of one frame is used.
  if (mask.BorderLeft > 0) return mask.BorderLeft;
  if (mask.BorderWidth > 0) return mask.BorderWidth;
  // This writes to the table row, which is why the function takes the tables as non-const. It is
  // reached only when neither border width is positive.
  if (mask.FrameCount == 0) mask.FrameCount = 1;
  return MaskFrameWidth(mask);
}

Integer MaskTopWidth(const TacSkinTables& tables, Integer index) {
  const TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(index)];
  if (mask.BorderTop > 0) return mask.BorderTop;
  if (mask.BorderWidth > 0) return mask.BorderWidth;
  return MaskFrameHeight(mask);
}

Integer MaskRightWidth(const TacSkinTables& tables, Integer index) {
  const TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(index)];
  if (mask.BorderRight > 0) return mask.BorderRight;
  if (mask.BorderWidth > 0) return mask.BorderWidth;
  return MaskFrameWidth(mask);
}

Integer MaskBottomWidth(const TacSkinTables& tables, Integer index) {
  const TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(index)];
  if (mask.BorderBottom > 0) return mask.BorderBottom;
  if (mask.BorderWidth > 0) return mask.BorderWidth;
  return MaskFrameHeight(mask);
}

// ---- Colours -----------------------------------------------------------------------------------------

TColor GlobalColor(const TacSkinTables* tables) {
  const TsGeneralData* global = SectionNamed(tables, kGlobalInfoSection);
  return ColorToRGB(global ? global->Color : clBtnFace);
}

TColor GlobalTextColor(const TacSkinTables* tables) {
  const TsGeneralData* global = SectionNamed(tables, kGlobalInfoSection);
  // The fallback is the fuchsia that the selection colour readers below treat as "not set".
  return global ? ColorToRGB(global->FontColor) : clFuchsia;
}

TColor GlobalHotColor(const TacSkinTables* tables) {
  const TsGeneralData* global = SectionNamed(tables, kGlobalInfoSection);
  return ColorToRGB(global ? global->HotColor : clWindow);
}

TColor EditTextColor(const TacSkinTables* tables) {
  const TsGeneralData* edit = SectionNamed(tables, "EDIT");
  return edit ? ColorToRGB(edit->StateProps[StateNormal].FontColor) : clWindowText;
}

TColor SelectionColor(const TacSkinTables* tables, bool hot) {
  if (const TsGeneralData* selection = SectionNamed(tables, "SELECTION")) {
    // The hot state is read only if the section declares more than one state; with States at 1, a
    // hot request gets the normal colour.
    const TColor colour = selection->StateProps[hot && selection->States > 1 ? StateHot : StateNormal].Color;
    if (colour != -1 && colour != clFuchsia) return ColorToRGB(colour);
  }
  if (const TsGeneralData* item = SectionNamed(tables, "MENUITEM")) {
    const TColor colour = item->HotColor;
    // White also counts as unset here, unlike in the SELECTION test above, so a white MENUITEM hot
    // colour falls through to the system highlight.
    if (colour != clFuchsia && colour != clWhite && colour != -1) return ColorToRGB(colour);
  }
  return clHighlight;
}

TColor SelectionTextColor(const TacSkinTables* tables, bool hot) {
  if (const TsGeneralData* selection = SectionNamed(tables, "SELECTION")) {
    const TColor colour = selection->StateProps[hot && selection->States > 1 ? StateHot : StateNormal].FontColor;
    // The colour goes back as stored, so a system colour value stays unresolved, while the
    // MENUITEM branch below resolves it.
    if (colour != -1 && colour != clFuchsia) return colour;
  }
  if (const TsGeneralData* item = SectionNamed(tables, "MENUITEM")) {
    const TColor colour = item->HotFontColor;
    // White is accepted as a text colour, whereas SelectionColor refuses it as a background.
    if (colour != -1 && colour != clFuchsia) return ColorToRGB(colour);
  }
  return clHighlightText;
}

// ---- Caches ------------------------------------------------------------------------------------------

void CacheSectionIndexes(TacSkinTables& tables) {
  TsGeneralDataArray& table = tables.SectionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    TsGeneralData& row = table[i];
    if (row.SectionName == kGlobalInfoSection) continue;
    const auto index = static_cast<Integer>(i);
    // The search starts at the row itself, so a section's own image takes precedence over one from
    // its parents. Each field is assigned even when nothing is found, which clears what an earlier
    // load left.
    row.BordersMaskIndex = InheritedImageIndexOf(&tables, index, row.SectionName, "BORDERSMASK");
    row.TopLeftImageIndex = InheritedImageIndexOf(&tables, index, row.SectionName, "IMGTOPLEFT");
    row.TopRightImageIndex = InheritedImageIndexOf(&tables, index, row.SectionName, "IMGTOPRIGHT");
    row.BottomLeftImageIndex = InheritedImageIndexOf(&tables, index, row.SectionName, "IMGBTMLEFT");
    row.BottomRightImageIndex = InheritedImageIndexOf(&tables, index, row.SectionName, "IMGBTMRIGHT");
    row.PatternIndex = InheritedTextureIndexOf(&tables, index, row.SectionName, "PATTERN");
  }
}

void CacheCommonIndexes(TacSkinTables& tables) {
  TacCommonIndexes& c = tables.CommonIndexes();
  const TacSkinTables* t = &tables;
  const auto section = [&](const AnsiString& name) { return SectionIndexOf(t, name); };
  const auto image = [&](Integer index, const AnsiString& name, const char* key) {
    return InheritedImageIndexOf(t, index, name, key);
  };
  // Narrows an index to the SmallInt fields; the -1 for "not found" survives it.
  const auto small = [](Integer value) { return static_cast<SmallInt>(value); };

  c.GlobalInfo = small(section(kGlobalInfoSection));
  static constexpr std::array<const char*, 9> kCheckKeys{"BOXCHECKED",     "BOXUNCHECKED",   "BOXGRAYED",
                                                         "RADIOCHECKED",   "RADIOUNCHECKED", "RADIOGRAYED",
                                                         "SMALLCHECKED",   "SMALLUNCHECKED", "SMALLGRAYED"};
  if (c.GlobalInfo < 0) {
    c.CheckImages.fill(-1);
    c.ExtBorderImage = -1;
    c.GripImage = c.GripHorzImage = c.GripVertImage = -1;
  } else {
    // Slot i takes the image of key i, so the order of kCheckKeys fixes the meaning of the slots:
    // RADIOCHECKED, for example, lands in slot 3.
    for (std::size_t i = 0; i < kCheckKeys.size(); ++i) c.CheckImages[i] = small(image(c.GlobalInfo, kGlobalInfoSection, kCheckKeys[i]));
    c.ExtBorderImage = small(image(c.GlobalInfo, kGlobalInfoSection, "EXBORDER"));
    c.GripImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPIMAGE");
    c.GripHorzImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPHORZ");
    c.GripVertImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPVERT");
  }

  c.ComboBtnSection = section("COMBOBTN");
  // This mask and the glyph below are looked up without inheritance, so an image defined only in a
  // parent section is not used. The two patterns between them do inherit, but accept textures
  // only.
  c.ComboBtnMask = ImageIndexOf(t, "COMBOBTN", "BORDERSMASK");
  c.ComboBtnPattern = InheritedTextureIndexOf(t, c.ComboBtnSection, "COMBOBTN", "PATTERN");
  c.ComboBtnHotPattern = InheritedTextureIndexOf(t, c.ComboBtnSection, "COMBOBTN", "HOTPATTERN");
  c.ComboGlyphImage = ImageIndexOf(t, "COMBOBOX", "GLYPHMASK");

  static constexpr std::array<const char*, 4> kTabs{"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
  for (std::size_t i = 0; i < 4; ++i) {
    c.TabSections[i] = small(section(kTabs[i]));
    // A missing tab section has index -1, which makes the inherited search answer -1 for its mask
    // too.
    c.TabMasks[i] = small(image(c.TabSections[i], kTabs[i], "BORDERSMASK"));
  }
  static constexpr std::array<const char*, 4> kButtons{"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT",
                                                       "SCROLLBTNRIGHT"};
  static constexpr std::array<const char*, 2> kSliders{"SCROLLSLIDERV", "SCROLLSLIDERH"};
  // The section indexes must be stored before the loops below, which start their image searches
  // from them.
  for (std::size_t i = 0; i < 4; ++i) c.ScrollBtnSections[i] = small(section(kButtons[i]));
  for (std::size_t i = 0; i < 2; ++i) c.SliderSections[i] = small(section(kSliders[i]));
  for (std::size_t i = 0; i < 4; ++i) {
    const Integer s = c.ScrollBtnSections[i];
    c.ScrollBtnMasks[i] = small(image(s, kButtons[i], "BORDERSMASK"));
    c.ScrollBtnGlyphs[i] = small(s < 0 ? -1 : image(s, kButtons[i], "GLYPHMASK"));
    // Patterns of scroll parts are matched by name alone, whatever their image kind, unlike the
    // combo button's.
    c.ScrollBtnPatterns[i] = small(image(s, kButtons[i], "PATTERN"));
    c.ScrollBtnHotPatterns[i] = small(image(s, kButtons[i], "HOTPATTERN"));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const Integer s = c.SliderSections[i];
    c.SliderMasks[i] = small(image(s, kSliders[i], "BORDERSMASK"));
    c.SliderGlyphs[i] = small(s < 0 ? -1 : image(s, kSliders[i], "GLYPHMASK"));
  }
  // Slot 0 is the vertical slider and slot 1 the horizontal one, following the order of kSliders.
  c.SliderVertPattern = small(image(c.SliderSections[0], kSliders[0], "PATTERN"));
  c.SliderVertHotPattern = small(image(c.SliderSections[0], kSliders[0], "HOTPATTERN"));
  c.SliderHorzPattern = small(image(c.SliderSections[1], kSliders[1], "PATTERN"));
  c.SliderHorzHotPattern = small(image(c.SliderSections[1], kSliders[1], "HOTPATTERN"));

  // The order sets the slots: SCROLLBAR2H, for example, is slot 2 in all four ScrollBar arrays.
  static constexpr std::array<const char*, 4> kBars{"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
  for (std::size_t i = 0; i < 4; ++i) {
    c.ScrollBarSections[i] = small(section(kBars[i]));
    const Integer s = c.ScrollBarSections[i];
    c.ScrollBarMasks[i] = small(image(s, kBars[i], "BORDERSMASK"));
    c.ScrollBarPatterns[i] = small(image(s, kBars[i], "PATTERN"));
    c.ScrollBarHotPatterns[i] = small(image(s, kBars[i], "HOTPATTERN"));
  }
  c.WebButtonSection = section("WEBBUTTON");

  // The per-section cache depends on the tables alone, not on the indexes filled above, so one
  // call of this function refreshes both caches.
  CacheSectionIndexes(tables);
}

}  // namespace tervane
