#pragma once
// TCustomDAUpdateSQL: a server dataset's own statements for writing changes back, used in place of
// the dataset's SQLInsert .. SQLRefresh texts and of the generated ones when the dataset's
// UpdateObject points to it. Per kind it holds a text, and optionally a whole statement component
// (a dataset or a statement object) that the updater runs instead of its internal one. The
// components are not owned: when one is freed its slots are cleared.

#include <array>
#include <memory>

#include "data/access/sql/StatementTypes.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

class TCustomDADataSet;

class TCustomDAUpdateSQL : public TComponent {
  TERVANE_CLASS(TCustomDAUpdateSQL, TComponent)

 public:
  explicit TCustomDAUpdateSQL(TComponent* owner);
  ~TCustomDAUpdateSQL() override;

  // The text list of a kind; null outside stInsert .. stRefresh.
  TStringList* StatementSQL(TStatementType kind) const;
  // Assigns the given lines to the kind's list.
  void SetStatementSQL(TStatementType kind, const TStrings& value);
  TStrings& InsertSQL() const { return *sql_[stInsert]; }
  TStrings& ModifySQL() const { return *sql_[stUpdate]; }
  TStrings& DeleteSQL() const { return *sql_[stDelete]; }
  TStrings& LockSQL() const { return *sql_[stLock]; }
  TStrings& RefreshSQL() const { return *sql_[stRefresh]; }
  void SetInsertSQL(const TStrings& value) { SetStatementSQL(stInsert, value); }
  void SetModifySQL(const TStrings& value) { SetStatementSQL(stUpdate, value); }
  void SetDeleteSQL(const TStrings& value) { SetStatementSQL(stDelete, value); }
  void SetLockSQL(const TStrings& value) { SetStatementSQL(stLock, value); }
  void SetRefreshSQL(const TStrings& value) { SetStatementSQL(stRefresh, value); }

  // The statement component of a kind; null when none.
  TComponent* StatementObject(TStatementType kind) const { return objects_[kind]; }
  // Checks the component (CheckUpdateComponent) and stores it.
  void SetStatementObject(TStatementType kind, TComponent* value);
  TComponent* InsertObject() const { return objects_[stInsert]; }
  TComponent* ModifyObject() const { return objects_[stUpdate]; }
  TComponent* DeleteObject() const { return objects_[stDelete]; }
  TComponent* LockObject() const { return objects_[stLock]; }
  TComponent* RefreshObject() const { return objects_[stRefresh]; }
  void SetInsertObject(TComponent* value) { SetStatementObject(stInsert, value); }
  void SetModifyObject(TComponent* value) { SetStatementObject(stUpdate, value); }
  void SetDeleteObject(TComponent* value) { SetStatementObject(stDelete, value); }
  void SetLockObject(TComponent* value) { SetStatementObject(stLock, value); }
  void SetRefreshObject(TComponent* value) { SetStatementObject(stRefresh, value); }

  // The text list of a platform update kind (modify, insert, delete).
  virtual TStrings* GetSQL(TUpdateKind updateKind);
  virtual TCustomDADataSet* GetDataSet() const { return dataSet_; }
  // Set by the dataset's UpdateObject setter.
  virtual void SetDataSet(TCustomDADataSet* value);
  // The classes a statement component may be of.
  virtual const TClassInfo& DataSetClass() const;
  virtual const TClassInfo& SQLClass() const;
  // Runs the kind's text through the dataset's updater, bound to the current record.
  virtual void Apply(TUpdateKind updateKind);

  // An empty reference passes; a component of DataSetClass or SQLClass passes unless it is
  // `dataSet` (Exception "Circular references ..."); anything else raises "Only %s and %s objects
  // are allowed in update properties".
  void CheckUpdateComponent(TComponent* component, TCustomDADataSet* dataSet) const;
  void CheckUpdateComponent(TComponent* component) const { CheckUpdateComponent(component, dataSet_); }
  bool DesignCreate() const { return designCreate_; }

 protected:
  // Into another TCustomDAUpdateSQL: the refresh, modify, insert and delete texts and objects and
  // the dataset; the lock text and object stay as they were.
  void AssignTo(TPersistent* dest) const override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

 private:
  TCustomDADataSet* dataSet_ = nullptr;
  std::array<std::unique_ptr<TStringList>, 10> sql_;
  std::array<TComponent*, 10> objects_{};
  bool designCreate_ = false;
};

}  // namespace tervane
