#pragma once
// The class-name lists by control kind (`ThirdParty`): for each of the twenty kinds of
// TacThirdPartyKind a string of class names, one a line, through which the control adapter
// decides which handler skins a control by its class name. The manager keeps each string also as
// a case-sensitive list (`ThirdPartyClassLists`), filled from the strings after construction and
// again when its form has been read, so stored strings win and an empty one gets its default.

#include <array>
#include <memory>

#include "platform/classes/Persistent.h"
#include "platform/classes/Strings.h"
#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {

class ThirdPartyList : public TPersistent {
  TERVANE_CLASS(ThirdPartyList, TPersistent)

 public:
  // The string of a kind; an index outside 0..19 leaves `result` as it was.
  void GetItem(Integer index, AnsiString& result) const;
  AnsiString Item(Integer index) const;
  // Stores the string of a kind; an index outside 0..19 is ignored.
  void SetItem(Integer index, const AnsiString& value);

 private:
  std::array<AnsiString, ThirdPartyKindCount> items_;
};

// The published order of the twenty strings, which is also their stored order.
extern const std::array<TacThirdPartyKind, ThirdPartyKindCount> ThirdPartyPublishedOrder;
// Their published names, by kind ("ThirdEdits", "ThirdButtons", ...).
extern const std::array<const char*, ThirdPartyKindCount> ThirdPartyPropertyNames;

// The twenty case-sensitive lists.
class TacThirdPartyClassLists {
 public:
  TacThirdPartyClassLists();
  TacThirdPartyClassLists(const TacThirdPartyClassLists&) = delete;
  TacThirdPartyClassLists& operator=(const TacThirdPartyClassLists&) = delete;

  const TStringList& List(Integer kind) const { return *lists_.at(static_cast<std::size_t>(kind)); }
  // True when the class name stands in the kind's list (case-sensitive).
  bool Contains(Integer kind, const AnsiString& className) const;

  // `InitThirdPartyLists`: for each kind in order, the string becomes its default when
  // `replaceAll` is set or it is empty; then the kind's list takes the string's lines.
  void Init(ThirdPartyList& strings, bool replaceAll);
  // `StoreThirdPartyLists`: each list's lines, joined by line breaks, back into its string.
  void Store(ThirdPartyList& strings) const;

 private:
  std::array<std::unique_ptr<TStringList>, ThirdPartyKindCount> lists_;
};

}  // namespace tervane
