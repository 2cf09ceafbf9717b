#pragma once
// TNameIndex: finds the item of a list that holds a name compared without case, converting each
// name from the code page once (into its key, when the name is set) instead of once per
// comparison. A dataset can have 1,664 columns, and every field it creates checks its name
// against the others: comparing name by name made an open quadratic in conversions.
//
// The index counts the items per key and remembers the item only while it is the only one: which
// of several items with one name comes first is the list's order, so the list scans its own keys
// for those (rare) names. It never needs rebuilding when the list reorders.

#include <string_view>
#include <unordered_map>

#include "platform/core/Types.h"
#include "platform/text/Locale.h"

namespace tervane {

template <class Item>
class TNameIndex {
 public:
  // The key of a name: equal keys are names equal without case.
  static AnsiString KeyOf(std::string_view name) { return AnsiUpperCase(name); }

  void Insert(const AnsiString& key, Item* item) {
    Entry& entry = entries_[key];
    entry.item = entry.count == 0 ? item : nullptr;
    ++entry.count;
  }

  void Erase(const AnsiString& key, const Item* item) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    if (--entry.count == 0) {
      entries_.erase(found);
    } else if (entry.item == item) {
      entry.item = nullptr;
    }
  }

  void Clear() { entries_.clear(); }

  // How many items hold `key`.
  Integer Count(const AnsiString& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? 0 : found->second.count;
  }

  // The item that holds `key`, when it is the only one known; null when none does, or when the
  // caller must scan (Count above 0).
  Item* Only(const AnsiString& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second.item;
  }

 private:
  struct Entry {
    Item* item = nullptr;
    Integer count = 0;
  };
  std::unordered_map<AnsiString, Entry> entries_;
};

}  // namespace tervane
