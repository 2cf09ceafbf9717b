#pragma once
// The first row of every name in the tables of a loaded skin: sections by name, images, textures
// and patterns by section and key name. The lookups answer from it what a scan of the tables from
// the start answers, in constant time, so that a lookup up a long parent chain over many sections
// costs the length of the chain rather than the chain times the tables.
//
// The tables keep their index and it is built on first use after a load (a load and the removal of
// a skin drop the old one); tables whose row counts no longer fit it, or a row found that no longer
// carries the names looked for (a row renamed in place), get a new one.

#include <memory>
#include <unordered_map>

#include "skin/engine/description/SkinTables.h"

namespace tervane {

class TacSkinNameIndex {
 public:
  explicit TacSkinNameIndex(const TacSkinTableSet& tables);

  bool Fits(const TacSkinTableSet& tables) const;
  Integer Section(const AnsiString& name) const;
  Integer Image(const AnsiString& sectionName, const AnsiString& keyName) const;
  Integer Texture(const AnsiString& sectionName, const AnsiString& keyName) const;
  Integer Pattern(const AnsiString& sectionName, const AnsiString& keyName) const;

 private:
  using TNames = std::unordered_map<AnsiString, Integer>;
  static Integer Find(const TNames& names, const AnsiString& sectionName, const AnsiString& keyName);

  std::size_t sectionCount_;
  std::size_t imageCount_;
  std::size_t patternCount_;
  TNames sections_;
  TNames images_;
  TNames textures_;
  TNames patterns_;
};

// The index of these tables, built or rebuilt as the header says. A share of it: a later lookup
// may replace the tables' one while the caller still reads this.
std::shared_ptr<const TacSkinNameIndex> NameIndexOf(const TacSkinTables& tables);
// A new index, where a row the old one gave no longer carries the names looked for.
std::shared_ptr<const TacSkinNameIndex> RebuiltNameIndexOf(const TacSkinTables& tables);

}  // namespace tervane
