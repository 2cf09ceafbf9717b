#pragma once
// TSortKeys: the keys of one sort of the memory record store. Every sort column's value is read once
// per record, in the form the record comparison (TMemData::CompareRecords) reads it, and the records
// are sorted by those keys with a comparison chosen once per column kind: no type switch, Variant or
// descriptor lookup per comparison, and the keys of the leading column lie together in one array
// instead of in records scattered over the blocks.
//
// The order is the record comparison's, exactly: each kind reads what that comparison reads on each
// side and compares it with the same call (the text calls stay the store's virtual ones), except
// that an 8-bit text in the locale's order is converted to UTF-16 once, as its key, instead of on
// both sides of every comparison, and the keys are compared as the locale compares those forms
// (the conversion took most of such a sort). A column whose kind has no key
// (TSortKeyKind::ByRecord) is compared through CompareBySortColumn, as before.
// The store says the kind of each column (TMemData::SortKeyPlan); a sort column in the calculation
// area has no keys here (its value needs the calculated-fields hook for every comparison).

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/memory/memstore/MemData.h"

namespace tervane {

class TSortKeys {
 public:
  // The store's sort columns planned; no keys yet. `data` outlives the keys and its records stay put.
  explicit TSortKeys(TMemData& data);
  TSortKeys(const TSortKeys&) = delete;
  TSortKeys& operator=(const TSortKeys&) = delete;
  ~TSortKeys();

  // Room for the keys of `count` records.
  void Reserve(std::size_t count);
  // Reads the keys of the item at `position` in the list (0 for the first); the items may come in
  // any order (the order of the blocks, which reads memory forwards).
  void Add(TItemHeader* item, std::size_t position);
  // Puts the items, in the list's order, into the sort's order; equal records keep theirs.
  void Sort(std::vector<TItemHeader*>& items);

  // Whether the store's sort columns can all be sorted by keys.
  static bool Applies(const TMemData& data);

 private:
  // One key: a number, the address of a text where the record holds it, a short text itself, or
  // a locale text's UTF-16 form (held here when short, else by its column).
  union TValue {
    Int64 Integer;
    double Float;
    const char* Text;
    char Chars[8];
    char16_t Units[4];
    std::size_t LongForm;  // its place in the column's LongForms
  };
  // What the sort moves: the leading column's key and the record's index.
  struct TEntry {
    TValue Value;
    Cardinal Index;
    bool Null;
    bool Inline;  // a text key held in Value.Chars or Value.Units
    Byte UnitCount;  // of Value.Units
    const char* Text() const { return Inline ? Value.Chars : Value.Text; }
  };
  struct TColumn;

  template <TSortKeyKind Kind>
  void SortBy();
  // A lone integer column: a stable radix sort, which gives the order any stable sort by the same
  // total order gives. Only the entries' indexes are in the sort's order afterwards.
  void SortIntegers();
  template <TSortKeyKind Kind>
  int CompareKeys(const TColumn& column, const TEntry& a, const TEntry& b) const;
  // The columns after the leading one, for two records whose leading keys are equal.
  int CompareRest(Cardinal a, Cardinal b) const;
  TEntry ReadKey(TColumn& column, Byte* record, Cardinal index);
  static std::u16string_view LocaleForm(const TColumn& column, const TEntry& key);

  TMemData& data_;
  // Some column compares the records themselves: they are kept (else records_ stays empty).
  bool byRecord_ = false;
  std::vector<Byte*> records_;
  std::vector<std::unique_ptr<TColumn>> columns_;
  std::vector<TEntry> entries_;
};

}  // namespace tervane
