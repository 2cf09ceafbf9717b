#pragma once
// The tables that a query's FROM clause names (TCRTablesInfo of TCRTableInfo items), with look-up
// by name and by alias. A record set owns one; the dialect fills it from the query text.

#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRTablesInfo;

class TCRTableInfo;
using TCRTableInfoClass = TMetaClass<TCRTableInfo, TCRTablesInfo*>;

class TCRTableInfo : public TObject {
  TERVANE_CLASS(TCRTableInfo, TObject)

 public:
  // `owner` may be null; the index stays -1 until the owner adds the item.
  explicit TCRTableInfo(TCRTablesInfo* owner);

  TCRTablesInfo* Owner() const { return owner_; }
  Integer Index() const { return index_; }
  virtual AnsiString GetTableName() const { return tableName_; }
  const AnsiString& TableAlias() const { return tableAlias_; }
  // Both make the owner rebuild the index of what changed.
  void SetTableName(const AnsiString& name);
  void SetTableAlias(const AnsiString& alias);

 private:
  friend class TCRTablesInfo;

  TCRTablesInfo* owner_;
  Integer index_ = -1;
  AnsiString tableName_;
  AnsiString tableAlias_;
};

class TCRTablesInfo : public TObject {
  TERVANE_CLASS(TCRTablesInfo, TObject)

 public:
  explicit TCRTablesInfo(TCRTableInfoClass tableInfoClass = TCRTableInfoClass::Of<TCRTableInfo>());
  ~TCRTablesInfo() override;
  TCRTablesInfo(const TCRTablesInfo&) = delete;
  TCRTablesInfo& operator=(const TCRTablesInfo&) = delete;

  // While updates are pending the indexes are not rebuilt and look-ups search the items in order.
  virtual void BeginUpdate();
  virtual void EndUpdate();

  // A new item of the table-info class, appended with its position as index.
  TCRTableInfo& Add();
  void Clear();
  Integer GetCount() const { return static_cast<Integer>(items_.size()); }
  // Raises "List index out of bounds (<index>)" outside 0 to count - 1.
  TCRTableInfo& GetItem(Integer index) const;
  // The index of the item with that name (alias), or -1. The first added wins among equals.
  Integer IndexByName(const AnsiString& name) const;
  Integer IndexByAlias(const AnsiString& alias) const;

  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

 private:
  friend class TCRTableInfo;

  enum class Key { Name, Alias };

  void RebuildIndex(Key key);
  Integer IndexBy(Key key, const AnsiString& text) const;
  TStringList& IndexOf(Key key) { return key == Key::Name ? nameIndex_ : aliasIndex_; }
  const TStringList& IndexOf(Key key) const { return key == Key::Name ? nameIndex_ : aliasIndex_; }

  bool caseSensitive_ = false;
  std::vector<std::unique_ptr<TCRTableInfo>> items_;
  Integer updateCount_ = 0;
  TCRTableInfoClass tableInfoClass_;
  TStringList nameIndex_;
  TStringList aliasIndex_;
};

}  // namespace tervane
