/*
 * Keeps the tables of a statement in order and finds them by name or alias. The list owns its
 * items, while two sorted indexes hold plain pointers to them. A setter on an item rebuilds the
 * matching index through its owner. Between BeginUpdate and EndUpdate rebuilding is suspended, and
 * lookups walk the items instead.
 */
#include "data/access/sql/TablesInfo.h"

#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"

namespace tervane {

TCRTableInfo::TCRTableInfo(TCRTablesInfo* owner) : owner_(owner) {}

void TCRTableInfo::SetTableName(const AnsiString& name) {
  tableName_ = name;
  if (owner_) owner_->RebuildIndex(TCRTablesInfo::Key::Name);
}

void TCRTableInfo::SetTableAlias(const AnsiString& alias) {
  tableAlias_ = alias;
  if (owner_) owner_->RebuildIndex(TCRTablesInfo::Key::Alias);
}

TCRTablesInfo::TCRTablesInfo(TCRTableInfoClass tableInfoClass) : tableInfoClass_(tableInfoClass) {}

TCRTablesInfo::~TCRTablesInfo() = default;

void TCRTablesInfo::BeginUpdate() { ++updateCount_; }

// Calls nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1, so both
// rebuilds return at once.
void TCRTablesInfo::EndUpdate() {
  --updateCount_;
  RebuildIndex(Key::Name);
  RebuildIndex(Key::Alias);
}

TCRTableInfo& TCRTablesInfo::Add() {
  std::unique_ptr<TCRTableInfo> item = tableInfoClass_.Create(this);
  item->owner_ = this;
  // Taken before the push, so the first item gets 0. The item enters an index only when that index
  // is next rebuilt.
  item->index_ = GetCount();
  items_.push_back(std::move(item));
  return *items_.back();
}

void TCRTablesInfo::Clear() {
  items_.clear();
  RebuildIndex(Key::Name);
  RebuildIndex(Key::Alias);
}

TCRTableInfo& TCRTablesInfo::GetItem(Integer index) const {
  if (index < 0 || index >= GetCount()) throw Exception(Format("List index out of bounds (%d)", {index}));
  return *items_[static_cast<std::size_t>(index)];
}

Integer TCRTablesInfo::IndexByName(const AnsiString& name) const { return IndexBy(Key::Name, name); }
Integer TCRTablesInfo::IndexByAlias(const AnsiString& alias) const { return IndexBy(Key::Alias, alias); }

void TCRTablesInfo::SetCaseSensitive(bool value) {
  caseSensitive_ = value;
  nameIndex_.SetCaseSensitive(value);
  aliasIndex_.SetCaseSensitive(value);
  // The indexes are searched by halving: sort them again under the new comparison.
  RebuildIndex(Key::Name);
  RebuildIndex(Key::Alias);
}

void TCRTablesInfo::RebuildIndex(Key key) {
  if (updateCount_ > 0) return;
  TStringList& index = IndexOf(key);
  index.Clear();
  for (const auto& item : items_)
    index.AddObject(key == Key::Name ? item->tableName_ : item->tableAlias_, item.get());
  index.Sort();
}

Integer TCRTablesInfo::IndexBy(Key key, const AnsiString& text) const {
  if (updateCount_ > 0) {
    // The indexes are stale while updating: search the items themselves.
    for (const auto& item : items_) {
      const AnsiString& value = key == Key::Name ? item->tableName_ : item->tableAlias_;
      if (caseSensitive_ ? value == text : AnsiSameText(value, text)) return item->index_;
    }
    return -1;
  }
  const TStringList& index = IndexOf(key);
  Integer found;
  if (!index.Find(text, found)) return -1;
  // `found` is a position in the sorted index, not in the list: with tables B, A, searching A
  // finds 0, but its index_ gives 1.
  return static_cast<const TCRTableInfo*>(index.Objects(found))->index_;
}

}  // namespace tervane
