/*
 * Finds the rows of a skin's tables by section and key name, and reads mask widths and colours
 * from the rows found. The free lookups ask the tables' shared name index and compare the names in
 * the row it gives; the inherited ones climb from a section to its ParentClass until one has the
 * key. TSkinIndex makes the same climb for the cache functions, but remembers answers, since many
 * sections share their parents. The caches then hold plain row numbers, so they have to be filled
 * again when rows move. A row number of -1 means that nothing was found.
 */
#include "skin/engine/description/SkinLookups.h"

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "skin/engine/description/ParentChainAnswers.h"
#include "skin/engine/description/SkinNameIndex.h"

namespace tervane {

namespace {

// What the tables' name index answers, checked: a row it gives must still carry the names (tables
// changed in place since it was built get a new one).
template <class Rows, class Lookup>
Integer FirstRow(const TacSkinTables& tables, const Rows& rows, const AnsiString& sectionName,
                 const AnsiString& keyName, Lookup lookup) {
  // The row number needs no range check here, because NameIndexOf gives out only an index whose
  // row counts match the tables.
  const auto carries = [&](Integer i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    return row.SectionName == sectionName && row.KeyName == keyName;
  };
  Integer found = lookup(*NameIndexOf(tables));
  // A row with other names shows that the index is older than the tables, so it is rebuilt and
  // asked once more. A miss offers no row to compare and is returned as it is; code that renames
  // rows in place should therefore reset NameIndex, as LoadSkin does.
  if (found >= 0 && !carries(found)) found = lookup(*RebuiltNameIndexOf(tables));
  return found;
}

Integer FirstImage(const TacSkinTables& tables, const AnsiString& sectionName, const AnsiString& keyName) {
  return FirstRow(tables, tables.ImageTable(), sectionName, keyName,
                  [&](const TacSkinNameIndex& index) { return index.Image(sectionName, keyName); });
}

// Searches the same table as FirstImage, but among the rows of kind ikTexture. A mask with the
// same names that stands earlier in the table does not hide the texture.
Integer FirstTexture(const TacSkinTables& tables, const AnsiString& sectionName, const AnsiString& keyName) {
  return FirstRow(tables, tables.ImageTable(), sectionName, keyName,
                  [&](const TacSkinNameIndex& index) { return index.Texture(sectionName, keyName); });
}

Integer FirstPattern(const TacSkinTables& tables, const AnsiString& sectionName, const AnsiString& keyName) {
  return FirstRow(tables, tables.PatternTable(), sectionName, keyName,
                  [&](const TacSkinNameIndex& index) { return index.Pattern(sectionName, keyName); });
}

// The inherited search; `find(section, key)` answers the first entry of the table searched. Each
// step up the chain costs two lookups in the name index, whatever the size of the tables.
template <class Find>
Integer InheritedSearch(const TacSkinTables& tables, Integer sectionIndex, AnsiString sectionName, Find find,
                        const AnsiString& keyName) {
  // Names already visited, which stop the climb when parents form a ring. With A under B and B
  // under A, the search tries A, then B, then finds A in the set and gives up.
  std::unordered_set<AnsiString> chain;
  while (true) {
    // A negative section number ends the search before the name is tried, so images filed under a
    // section that has no row of its own are not found this way. The same test ends the climb when
    // a parent has no row.
    if (sectionIndex < 0 || sectionName.empty()) return -1;
    // The name is searched before the row number is checked against the table, so a number past
    // the end still finds the section's own entry and fails only at the step to the parent.
    const Integer found = find(sectionName, keyName);
    if (found >= 0) return found;
    if (!SectionIndexValid(&tables, sectionIndex)) return -1;
    const AnsiString parent = tables.SectionTable()[static_cast<std::size_t>(sectionIndex)].ParentClass;
    // A section without a parent, or one that names itself, is the top of its chain.
    if (parent.empty() || parent == sectionName) return -1;
    chain.insert(sectionName);
    if (chain.count(parent) != 0) return -1;
    sectionIndex = SectionIndexOf(&tables, parent);
    sectionName = parent;
  }
}

// The lookups of the caches filled after a load. Every section asks some six keys up its chain,
// and a chain may be as long as the skin has sections: the answers are kept per key and section
// (ParentChainAnswers.h). Answers are those of the inherited search.
class TSkinIndex {
 public:
  // Holds its own share of the index, which a lookup elsewhere may replace meanwhile.
  explicit TSkinIndex(const TacSkinTables& tables)
      : tables_(tables), index_(NameIndexOf(tables)), names_(*index_) {}

  // Takes the index's answer without comparing names in the row, unlike SectionIndexOf, so section
  // and key names must not change while this object is in use.
  Integer Section(const AnsiString& name) const { return names_.Section(name); }
  // Looks in the named section alone, without its parents.
  Integer Image(const AnsiString& sectionName, const AnsiString& keyName) const {
    return sectionName.empty() ? -1 : names_.Image(sectionName, keyName);
  }
  Integer InheritedImage(Integer index, const AnsiString& name, const AnsiString& key) {
    // The subscript creates an empty store the first time a key is asked for. Each key needs its
    // own, because a section may have one key itself and inherit another.
    return Inherited(&TacSkinNameIndex::Image, imageAnswers_[key], index, name, key);
  }
  Integer InheritedTexture(Integer index, const AnsiString& name, const AnsiString& key) {
    // Without images no chain can have an answer, so none is walked.
    if (tables_.ImageTable().empty()) return -1;
    return Inherited(&TacSkinNameIndex::Texture, textureAnswers_[key], index, name, key);
  }

 private:
  using TFind = Integer (TacSkinNameIndex::*)(const AnsiString&, const AnsiString&) const;

  // A section row and the name the search matches in it (a start may be given a row and a name
  // that differ; up the chain every row is the first of its name).
  struct TNode {
    // The row gives the parent; the name is what the search matches.
    Integer Row;
    AnsiString Name;
  };
  // Slots are by name (the first row of it), so that the loop check compares names as the
  // search does; a name no section has gets the slot after the last row.
  struct TChain {
    // The members are references, so a TChain must not outlive the call of Inherited that makes
    // it.
    const TsGeneralDataArray& rows;
    const TacSkinNameIndex& names;
    TFind find;
    const AnsiString& key;
    std::size_t Slot(const TNode& node) const {
      const Integer row = names.Section(node.Name);
      return row < 0 ? rows.size() : static_cast<std::size_t>(row);
    }
    // An empty result tells the walk to go on to the parent.
    std::optional<Integer> Own(const TNode& node) const {
      const Integer found = (names.*find)(node.Name, key);
      return found >= 0 ? std::optional<Integer>(found) : std::nullopt;
    }
    std::optional<TNode> Parent(const TNode& node) const {
      // The row may come straight from a caller and lie outside the table, in which case there is
      // no parent to read.
      if (node.Row < 0 || node.Row >= static_cast<Integer>(rows.size())) return std::nullopt;
      const AnsiString& parent = rows[static_cast<std::size_t>(node.Row)].ParentClass;
      if (parent.empty() || parent == node.Name) return std::nullopt;
      const Integer row = names.Section(parent);
      // A parent without a row ends the chain here, just as InheritedSearch stops at its negative
      // section number.
      if (row < 0) return std::nullopt;
      return TNode{row, parent};
    }
  };

  // Answers are kept only for a start that is the first row of its name: the slots stand for
  // those, and any other start's walk may end where theirs would not.
  Integer Inherited(TFind find, TacChainAnswers<Integer>& answers, Integer index, const AnsiString& name,
                    const AnsiString& key) {
    // The same refusal with which InheritedSearch begins; the two must stay alike for their
    // answers to agree.
    if (index < 0 || name.empty()) return -1;
    const TChain chain{tables_.SectionTable(), names_, find, key};
    // If rows 2 and 5 are both called "PANEL", a start at 5 is walked but not kept: its
    // ParentClass may differ from that of row 2, which owns the slot.
    const bool keep = names_.Section(name) == index;
    return answers.Walk(TNode{index, name}, chain, keep).value_or(-1);
  }

  const TacSkinTables& tables_;
  // Must be declared before names_, which is initialised from it; members are initialised in the
  // order of their declaration.
  std::shared_ptr<const TacSkinNameIndex> index_;
  const TacSkinNameIndex& names_;
  // Images and textures are kept apart because the same key can have different answers. "PATTERN"
  // is asked both ways: as an image for the scroll parts and as a texture for the section rows.
  std::unordered_map<AnsiString, TacChainAnswers<Integer>> imageAnswers_;
  std::unordered_map<AnsiString, TacChainAnswers<Integer>> textureAnswers_;
};

// Gives nullptr for null tables as well, since SectionIndexOf answers -1 for them. The pointer
// leads into the section table and does not survive a change of its size.
const TsGeneralData* SectionNamed(const TacSkinTables* tables, const char* name) {
  const Integer index = SectionIndexOf(tables, name);
  return index < 0 ? nullptr : &tables->SectionTable()[static_cast<std::size_t>(index)];
}

}  // namespace

// Gives the first row of that name, or -1. As in FirstRow, a row that no longer carries the name
// causes one rebuild of the index and a second lookup.
Integer SectionIndexOf(const TacSkinTables* tables, const AnsiString& sectionName) {
  if (!tables) return -1;
  const auto carries = [&](Integer i) {
    return tables->SectionTable()[static_cast<std::size_t>(i)].SectionName == sectionName;
  };
  Integer found = NameIndexOf(*tables)->Section(sectionName);
  if (found >= 0 && !carries(found)) found = RebuiltNameIndexOf(*tables)->Section(sectionName);
  return found;
}

// Looks in the section itself and does not climb to its parents; InheritedImageIndexOf does.
Integer ImageIndexOf(const TacSkinTables* tables, const AnsiString& sectionName, const AnsiString& keyName) {
  if (!tables || sectionName.empty()) return -1;
  return FirstImage(*tables, sectionName, keyName);
}

// The section number and name are passed separately: the name is what is searched first, while the
// number leads to the parent. They normally belong to the same row.
Integer InheritedImageIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                              const AnsiString& keyName) {
  if (!tables) return -1;
  const auto find = [&](const AnsiString& s, const AnsiString& k) { return FirstImage(*tables, s, k); };
  return InheritedSearch(*tables, sectionIndex, sectionName, find, keyName);
}

Integer InheritedTextureIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName) {
  // An empty table is answered at once, without climbing the chain or building an index.
  if (!tables || tables->ImageTable().empty()) return -1;
  const auto find = [&](const AnsiString& s, const AnsiString& k) { return FirstTexture(*tables, s, k); };
  return InheritedSearch(*tables, sectionIndex, sectionName, find, keyName);
}

Integer InheritedPatternIndexOf(const TacSkinTables* tables, Integer sectionIndex, const AnsiString& sectionName,
                                const AnsiString& keyName) {
  if (!tables || tables->PatternTable().empty()) return -1;
  const auto find = [&](const AnsiString& s, const AnsiString& k) { return FirstPattern(*tables, s, k); };
  return InheritedSearch(*tables, sectionIndex, sectionName, find, keyName);
}

// The mask width functions below index the table unchecked, so a row number that may be -1 has to
// pass this test first.
bool ImageIndexValid(const TacSkinTables* tables, Integer index) {
  return tables && index >= 0 && index < static_cast<Integer>(tables->ImageTable().size());
}

bool SectionIndexValid(const TacSkinTables* tables, Integer index) {
  return tables && index >= 0 && index < static_cast<Integer>(tables->SectionTable().size());
}

// ---- Mask widths -------------------------------------------------------------------------------------

Integer MaskLeftWidth(TacSkinTables& tables, Integer index) {
  TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(index)];
  // The side's own border comes first, then the common width, then the whole frame. A BorderLeft
  // of 0 with a BorderWidth of 4 gives 4. Zero counts as not given, so a mask cannot ask for an
  // edge of no width.
  if (mask.BorderLeft > 0) return mask.BorderLeft;
  if (mask.BorderWidth > 0) return mask.BorderWidth;
  // The count is corrected in the table itself, so later readers of the row see 1 as well; this
  // write is why the tables are not const here. It happens only when neither border is given.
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
  // Converting after the choice turns the fallback, a system colour, into its RGB value too.
  return ColorToRGB(global ? global->Color : clBtnFace);
}

TColor GlobalTextColor(const TacSkinTables* tables) {
  const TsGeneralData* global = SectionNamed(tables, kGlobalInfoSection);
  // clFuchsia is already a plain RGB value and needs no conversion. The selection colours below
  // treat it as a colour that was not set.
  return global ? ColorToRGB(global->FontColor) : clFuchsia;
}

TColor GlobalHotColor(const TacSkinTables* tables) {
  const TsGeneralData* global = SectionNamed(tables, kGlobalInfoSection);
  return ColorToRGB(global ? global->HotColor : clWindow);
}

TColor EditTextColor(const TacSkinTables* tables) {
  const TsGeneralData* edit = SectionNamed(tables, "EDIT");
  // Without an EDIT section the system colour itself is returned, not its RGB value.
  return edit ? ColorToRGB(edit->StateProps[StateNormal].FontColor) : clWindowText;
}

// Tries the SELECTION section, then the hot colour of MENUITEM, then the system's highlight
// colour. A section that exists but has no usable colour does not end the search.
TColor SelectionColor(const TacSkinTables* tables, bool hot) {
  if (const TsGeneralData* selection = SectionNamed(tables, "SELECTION")) {
    // The hot state is read only if the section has more than one state; with States at 1 a hot
    // selection gets the normal colour.
    const TColor colour = selection->StateProps[hot && selection->States > 1 ? StateHot : StateNormal].Color;
    // Both -1 and clFuchsia mean that no colour was set.
    if (colour != -1 && colour != clFuchsia) return ColorToRGB(colour);
  }
  if (const TsGeneralData* item = SectionNamed(tables, "MENUITEM")) {
    const TColor colour = item->HotColor;
    // White is refused for the menu item too, although it is accepted from SELECTION.
    if (colour != clFuchsia && colour != clWhite && colour != -1) return ColorToRGB(colour);
  }
  return clHighlight;
}

// Goes through the same steps as SelectionColor with the font colours, except that white is
// accepted from MENUITEM, as white text is a usable answer.
TColor SelectionTextColor(const TacSkinTables* tables, bool hot) {
  if (const TsGeneralData* selection = SectionNamed(tables, "SELECTION")) {
    const TColor colour = selection->StateProps[hot && selection->States > 1 ? StateHot : StateNormal].FontColor;
    if (colour != -1 && colour != clFuchsia) return colour;
  }
  if (const TsGeneralData* item = SectionNamed(tables, "MENUITEM")) {
    const TColor colour = item->HotFontColor;
    if (colour != -1 && colour != clFuchsia) return ColorToRGB(colour);
  }
  return clHighlightText;
}

// ---- Caches ------------------------------------------------------------------------------------------

namespace {

void CacheSectionIndexes(TacSkinTables& tables, TSkinIndex& index) {
  TsGeneralDataArray& table = tables.SectionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    TsGeneralData& row = table[i];
    // The global section's row is left as it is; its shared images go into the common indexes
    // instead.
    if (row.SectionName == kGlobalInfoSection) continue;
    const auto at = static_cast<Integer>(i);
    row.BordersMaskIndex = index.InheritedImage(at, row.SectionName, "BORDERSMASK");
    row.TopLeftImageIndex = index.InheritedImage(at, row.SectionName, "IMGTOPLEFT");
    row.TopRightImageIndex = index.InheritedImage(at, row.SectionName, "IMGTOPRIGHT");
    row.BottomLeftImageIndex = index.InheritedImage(at, row.SectionName, "IMGBTMLEFT");
    row.BottomRightImageIndex = index.InheritedImage(at, row.SectionName, "IMGBTMRIGHT");
    // Asked as a texture, so a PATTERN entry of another kind is passed over and the climb goes on.
    row.PatternIndex = index.InheritedTexture(at, row.SectionName, "PATTERN");
  }
}

}  // namespace

void CacheSectionIndexes(TacSkinTables& tables) {
  // The answers last for this one pass, so a later call sees the tables as they are by then.
  TSkinIndex index(tables);
  CacheSectionIndexes(tables, index);
}

// Looks up the sections and images that controls share, then refreshes the indexes of the section
// rows. In each group the section number has to be stored first, because the image lookups start
// from it.
void CacheCommonIndexes(TacSkinTables& tables) {
  TacCommonIndexes& c = tables.CommonIndexes();
  TSkinIndex lookups(tables);
  const auto section = [&](const AnsiString& name) { return lookups.Section(name); };
  const auto image = [&](Integer index, const AnsiString& name, const char* key) {
    return lookups.InheritedImage(index, name, key);
  };
  const auto small = [](Integer value) { return static_cast<SmallInt>(value); };

  c.GlobalInfo = small(section(kGlobalInfoSection));
  // The position in this list is the position in CheckImages: entry 3, for example, is
  // RADIOCHECKED. Reordering the keys changes what each slot means.
  static constexpr std::array<const char*, 9> kCheckKeys{"BOXCHECKED",     "BOXUNCHECKED",   "BOXGRAYED",
                                                         "RADIOCHECKED",   "RADIOUNCHECKED", "RADIOGRAYED",
                                                         "SMALLCHECKED",   "SMALLUNCHECKED", "SMALLGRAYED"};
  // Spelled out for a skin without the global section, so that nothing from an earlier skin
  // remains.
  if (c.GlobalInfo < 0) {
    c.CheckImages.fill(-1);
    c.ExtBorderImage = -1;
    c.GripImage = c.GripHorzImage = c.GripVertImage = -1;
  } else {
    for (std::size_t i = 0; i < kCheckKeys.size(); ++i) c.CheckImages[i] = small(image(c.GlobalInfo, kGlobalInfoSection, kCheckKeys[i]));
    c.ExtBorderImage = small(image(c.GlobalInfo, kGlobalInfoSection, "EXBORDER"));
    c.GripImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPIMAGE");
    c.GripHorzImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPHORZ");
    c.GripVertImage = image(c.GlobalInfo, kGlobalInfoSection, "GRIPVERT");
  }

  c.ComboBtnSection = section("COMBOBTN");
  // The mask must belong to COMBOBTN itself, while the two patterns below may be inherited.
  c.ComboBtnMask = lookups.Image("COMBOBTN", "BORDERSMASK");
  c.ComboBtnPattern = lookups.InheritedTexture(c.ComboBtnSection, "COMBOBTN", "PATTERN");
  c.ComboBtnHotPattern = lookups.InheritedTexture(c.ComboBtnSection, "COMBOBTN", "HOTPATTERN");
  c.ComboGlyphImage = lookups.Image("COMBOBOX", "GLYPHMASK");

  static constexpr std::array<const char*, 4> kTabs{"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
  for (std::size_t i = 0; i < 4; ++i) {
    c.TabSections[i] = small(section(kTabs[i]));
    // No test for a missing section is needed: a negative number makes the lookup answer -1.
    c.TabMasks[i] = small(image(c.TabSections[i], kTabs[i], "BORDERSMASK"));
  }
  static constexpr std::array<const char*, 4> kButtons{"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT",
                                                       "SCROLLBTNRIGHT"};
  static constexpr std::array<const char*, 2> kSliders{"SCROLLSLIDERV", "SCROLLSLIDERH"};
  for (std::size_t i = 0; i < 4; ++i) c.ScrollBtnSections[i] = small(section(kButtons[i]));
  for (std::size_t i = 0; i < 2; ++i) c.SliderSections[i] = small(section(kSliders[i]));
  for (std::size_t i = 0; i < 4; ++i) {
    const Integer s = c.ScrollBtnSections[i];
    c.ScrollBtnMasks[i] = small(image(s, kButtons[i], "BORDERSMASK"));
    c.ScrollBtnGlyphs[i] = small(s < 0 ? -1 : image(s, kButtons[i], "GLYPHMASK"));
    // The scroll parts ask for patterns as images, so an entry of any kind matches; the combo
    // button above accepts textures only.
    c.ScrollBtnPatterns[i] = small(image(s, kButtons[i], "PATTERN"));
    c.ScrollBtnHotPatterns[i] = small(image(s, kButtons[i], "HOTPATTERN"));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const Integer s = c.SliderSections[i];
    c.SliderMasks[i] = small(image(s, kSliders[i], "BORDERSMASK"));
    c.SliderGlyphs[i] = small(s < 0 ? -1 : image(s, kSliders[i], "GLYPHMASK"));
  }
  // Entry 0 of kSliders is the vertical slider and entry 1 the horizontal one, whereas kBars below
  // starts with a horizontal bar.
  c.SliderVertPattern = small(image(c.SliderSections[0], kSliders[0], "PATTERN"));
  c.SliderVertHotPattern = small(image(c.SliderSections[0], kSliders[0], "HOTPATTERN"));
  c.SliderHorzPattern = small(image(c.SliderSections[1], kSliders[1], "PATTERN"));
  c.SliderHorzHotPattern = small(image(c.SliderSections[1], kSliders[1], "HOTPATTERN"));

  static constexpr std::array<const char*, 4> kBars{"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
  for (std::size_t i = 0; i < 4; ++i) {
    c.ScrollBarSections[i] = small(section(kBars[i]));
    const Integer s = c.ScrollBarSections[i];
    c.ScrollBarMasks[i] = small(image(s, kBars[i], "BORDERSMASK"));
    c.ScrollBarPatterns[i] = small(image(s, kBars[i], "PATTERN"));
    c.ScrollBarHotPatterns[i] = small(image(s, kBars[i], "HOTPATTERN"));
  }
  c.WebButtonSection = section("WEBBUTTON");

  // Passing the same lookups on reuses the chains already walked for BORDERSMASK.
  CacheSectionIndexes(tables, lookups);
}

}  // namespace tervane
