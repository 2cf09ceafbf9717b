/*
 * Maps section and key names to row numbers, so that a lookup need not scan the tables. An index
 * is built in one pass and never altered; when it no longer fits, NameIndexOf puts a new one in
 * its place, and holders of the old one keep it alive through their shared pointer.
 */
#include "skin/engine/description/SkinNameIndex.h"

#include <string>

namespace tervane {

namespace {

// Length first, so that no two pairs of names give one key.
AnsiString NameKey(const AnsiString& section, const AnsiString& key) {
  // Sections "AB" and "A" with keys "C" and "BC" would both join to "ABC"; with the length they
  // become "2:ABC" and "1:ABC".
  return std::to_string(section.size()) + ':' + section + key;
}

}  // namespace

TacSkinNameIndex::TacSkinNameIndex(const TacSkinTableSet& tables)
    : sectionCount_(tables.SectionTable.size()),
      imageCount_(tables.ImageTable.size()),
      patternCount_(tables.PatternTable.size()) {
  // emplace keeps the first row of a name, which is the one a scan from the start finds.
  for (std::size_t i = 0; i < sectionCount_; ++i)
    sections_.emplace(tables.SectionTable[i].SectionName, static_cast<Integer>(i));
  for (std::size_t i = 0; i < imageCount_; ++i) {
    const TsMaskData& image = tables.ImageTable[i];
    const AnsiString name = NameKey(image.SectionName, image.KeyName);
    images_.emplace(name, static_cast<Integer>(i));
    // Textures are entered in both maps, so a plain image lookup finds them too.
    if (image.ImageKind == ikTexture) textures_.emplace(name, static_cast<Integer>(i));
  }
  for (std::size_t i = 0; i < patternCount_; ++i)
    patterns_.emplace(NameKey(tables.PatternTable[i].SectionName, tables.PatternTable[i].KeyName),
                      static_cast<Integer>(i));
}

// Compares row counts only. A row renamed in place goes unnoticed here, which is why the lookups
// compare names as well.
bool TacSkinNameIndex::Fits(const TacSkinTableSet& tables) const {
  return tables.SectionTable.size() == sectionCount_ && tables.ImageTable.size() == imageCount_ &&
         tables.PatternTable.size() == patternCount_;
}

Integer TacSkinNameIndex::Find(const TNames& names, const AnsiString& sectionName, const AnsiString& keyName) {
  const auto found = names.find(NameKey(sectionName, keyName));
  return found == names.end() ? -1 : found->second;
}

Integer TacSkinNameIndex::Section(const AnsiString& name) const {
  const auto found = sections_.find(name);
  return found == sections_.end() ? -1 : found->second;
}

Integer TacSkinNameIndex::Image(const AnsiString& sectionName, const AnsiString& keyName) const {
  return Find(images_, sectionName, keyName);
}

Integer TacSkinNameIndex::Texture(const AnsiString& sectionName, const AnsiString& keyName) const {
  return Find(textures_, sectionName, keyName);
}

Integer TacSkinNameIndex::Pattern(const AnsiString& sectionName, const AnsiString& keyName) const {
  return Find(patterns_, sectionName, keyName);
}

std::shared_ptr<const TacSkinNameIndex> NameIndexOf(const TacSkinTables& tables) {
  const TacSkinTableSet& set = tables.Tables();
  // Built on first use, and again once rows were added or removed.
  if (!set.NameIndex || !set.NameIndex->Fits(set)) set.NameIndex = std::make_shared<const TacSkinNameIndex>(set);
  return set.NameIndex;
}

// Builds without asking Fits, for callers that found a wrong name although the counts agree.
std::shared_ptr<const TacSkinNameIndex> RebuiltNameIndexOf(const TacSkinTables& tables) {
  const TacSkinTableSet& set = tables.Tables();
  set.NameIndex = std::make_shared<const TacSkinNameIndex>(set);
  return set.NameIndex;
}

}  // namespace tervane
