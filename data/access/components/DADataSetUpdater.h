#pragma once
// TDADataSetUpdater: carries a server dataset's record changes to the server. For each job it
// chooses the statement text (the caller's, the dataset's own SQLInsert .. SQLRefresh texts, or
// the generator's), runs it through an internal update component of the job's kind, binds the
// parameters from the current record, checks the rows touched (StrictUpdate) and takes returned
// values back into the record.
//
// Batches: while cached updates are applied with UpdateBatchSize above 1, each change's statement
// is collected (its parameters renamed "P_<n>_...") and the collected statements run as one when
// the batch is full or the last change was applied.
//
// StrictUpdate is checked after the statement ran: a statement that touched 0 or several rows has
// already been executed when "Update failed" is raised; the caller's transaction decides its fate.

#include <array>
#include <memory>
#include <vector>

#include "data/access/components/SQLGenerator.h"
#include "data/access/sql/StatementTypes.h"
#include "data/memory/dataset/DataSetService.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataSet.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TDBObject;
class TComponent;
class TCustomDADataSet;
class TDADataSetService;
class TDAParam;
class TDAParams;
class TFieldDesc;
class TDATransaction;
class TField;

class TDADataSetUpdater : public TDataSetUpdater {
  TERVANE_CLASS(TDADataSetUpdater, TDataSetUpdater)

 public:
  // EAssertionFailed unless the service is a TDADataSetService.
  explicit TDADataSetUpdater(TDataSetService* service);
  ~TDADataSetUpdater() override;

  bool PerformAppend() override;
  bool PerformDelete() override;
  bool PerformUpdate() override;
  // Cached-updates lock notifications of the record store; each answers true.
  bool PerformRevertItem() override;
  bool PerformUpdatesApplied() override;
  bool PerformCancelUpdates() override;
  bool IsBatchUpdate() override;
  bool IsBatchFull() override;
  void FlushBatch() override;

  // Runs the statement for `kinds` and takes its results back; false when there was no text.
  virtual bool PerformSQL(const AnsiString& sql, TStatementTypes kinds);
  // Runs `sql` in the custom-kind component and answers the first field of its first row
  // (Unassigned when it returned none).
  void ExecuteSQL(const AnsiString& kindsText, const AnsiString& sql, Variant& value);
  // The values of the first row `sql` returns in the custom-kind component, traced with
  // `kindsText`; empty when it returned none. The component is closed afterwards.
  std::vector<Variant> ExecuteSQLRow(const AnsiString& kindsText, const AnsiString& sql);
  // Unprepares the internal components that are datasets (the dataset closed its cursor).
  void UnprepareUpdateQueries();
  // The change of one record of another dataset (a provider's delta): the statement of the kind
  // (the update object's or the dataset's own text; nothing is generated) with each parameter
  // taken from `delta` by name, "OLD_<name>" from the old value. False without a statement text.
  virtual bool PerformPSUpdateRecord(TUpdateKind updateKind, TDataSet* delta);
  // A default expression the provider evaluates without asking the server; none in the base.
  virtual bool GetDefaultExpressionValue(const AnsiString& /*expression*/, Variant& /*value*/) { return false; }

  // Record locks and refresh. The dataset calls these around Edit, Delete, Cancel and Insert, and
  // behind its Lock, Unlock and RefreshQuick.
  virtual bool InsertNeedsConnection() { return false; }
  virtual bool EditNeedsConnection() { return false; }
  bool HoldsConnectionForRecord();
  virtual void BeforeInsertRecord() {}
  // A new record was initialised (before the new-record event): a provider may fill in values
  // the server gives (a key from a sequence); nothing here.
  virtual void NewRecord() {}
  virtual void BeforeEditRecord();
  virtual void BeforeDeleteRecord();
  virtual void AfterCancelRecord();
  virtual void LockRecord();
  virtual void UnlockRecord();
  // Re-reads the dataset's rows and merges them into the records in memory (rows of new keys are
  // appended); with `checkDeleted` first removes from memory the records the server no longer
  // has. EDatabaseError "Unique keyfields required" without key fields.
  virtual void RefreshQuick(bool checkDeleted);
  // "LOCK_" (record lock) or "LOCK_CU_" (cached-updates lock) + the dataset's name, the whole
  // name cut to 30 characters.
  AnsiString LockSavepointName(bool forCachedUpdates) const;
  // Equal by the variant comparison, or two date-times of one type less than about a millisecond
  // apart.
  virtual bool ValuesEqual(const Variant& a, const Variant& b);
  // The transaction the current lock lives in; null when none.
  TDATransaction* FixedTransaction() const { return fixedTransaction_; }
  Byte LockTransactionState() const { return lockTransactionState_; }

  TCustomDADataSet* DataSet() const { return dataSet_; }
  TDADataSetService* Service() const { return service_; }
  // The component of the statement being run, or of the last one.
  TComponent* UpdateQuery() const { return updateQuery_; }
  // The internal component of a kind; null until it is first needed.
  TComponent* UpdateQueryOfKind(TStatementType kind) const { return updateQueries_[kind].get(); }
  // The custom-kind internal dataset, bound to the dataset's connection and ready for a caller's
  // own statement (a provider's); null when that component is no dataset.
  TCustomDADataSet* CustomStatementDataSet();
  // "OLD_<name>" asks for the old value unless the dataset has a field of the whole name; a name
  // beginning with a digit is a record index followed by the name of a field number.
  virtual TField* FieldForParamName(AnsiString& name, bool& isOld, Integer& recordIndex);
  // The dataset's own text of a kind: a SQLRefresh that reads "WHERE ..." is a condition of the
  // final SQL, a SQLLock that reads "FOR ..." follows the refresh statement.
  virtual AnsiString GetStatementText(TStatementType kind);
  Integer BatchCount() const { return batchCount_; }
  AnsiString BatchText() const { return batchSQL_.ToString(); }

 protected:
  virtual bool KeepOutputParams() { return false; }
  // ReturnParams or DMLRefresh.
  virtual bool ReturnsFieldValues();
  virtual bool ValuesReturnedAsRow() { return false; }
  // Unless DMLRefresh without FullRefresh.
  virtual bool RefreshAfterPostAllowed();
  // The value an identity field got from the last insert; false when there is none.
  virtual bool GetIdentityValue(Variant& /*value*/) { return false; }
  virtual void CheckUpdateQuery(TStatementType kind);
  virtual void SetUpdateQueryOptions(TStatementType /*kind*/) {}
  // Chooses the statement and puts it into the update component; `paramsInfo` is the generator's
  // parameter information when the text was generated, else null.
  virtual void CheckUpdateSQL(const AnsiString& sql, TStatementTypes kinds, bool useGenerator,
                              TDAParamsInfo*& paramsInfo);
  virtual void ExecuteUpdateQuery(TStatementTypes kinds);
  virtual void RefreshRecord();
  virtual void RefreshRecordAfterPost();
  virtual AnsiString GetBatchSQL() { return batchSQL_.ToString(); }
  virtual bool AllowsSavepoints() { return true; }
  virtual void StartLockTransaction(const AnsiString& name, bool forCachedUpdates);
  // Never raises.
  virtual void UndoLockTransaction(const AnsiString& name, bool forCachedUpdates);
  virtual bool CanRefreshWithLock();
  virtual void StartCachedUpdatesLock();
  virtual void ForgetCachedUpdatesLock();
  virtual void EndCachedUpdatesLock();
  virtual void EndPendingCachedUpdatesLock();
  virtual bool IsQuickRefreshField(TFieldDesc* /*desc*/) { return false; }
  virtual void SaveQuickRefreshValue(TFieldDesc* /*desc*/, const Variant& /*value*/) {}
  // After the change statement: unlock on failure, commit a transaction started for the lock.
  void FinishLock(bool success);
  // The optimistic lock before an update or delete.
  void OptimisticLock();

  void SetUpdateQueryParams(TDAParamsInfo* paramsInfo, TStatementTypes kinds);
  // Runs the current update component, traced under `kindsText` in the dataset's name when a
  // monitor is active or the dataset debugs.
  void TraceAndExecute(const AnsiString& kindsText);
  // The returned row of the update component into the record.
  void CopyRowToRecord(TStatementTypes kinds);
  // Output parameters of the update component into the record.
  void ReturnParamsToRecord(TDAParamsInfo* paramsInfo);

 protected:
  // The record's new values: the new-value buffer while cached updates are applied, else
  // the active buffer.
  void* NewRecBuf();

 private:
  void BindParam(TDAParam& param, TField* field, bool isOld, TStatementTypes kinds);
  void WriteFieldValue(TFieldDesc* desc, const Variant& value);
  // A blob value carried into the record (returned by a statement or read by a refresh).
  void WriteBlobValue(TFieldDesc* desc, TBlob* source, bool isNull);
  // An object, array or nested-table value carried into the record: its attributes, as the
  // sub-fields name them.
  void WriteObjectValue(TFieldDesc* desc, TDBObject* source, bool isNull);
  // The calculated fields kept in the record, computed again after a copy.
  void RecalculateFields();
  void ResetBatch();
  void RaiseUpdateFailed(Integer count);
  bool CachedLockMode();
  // The dataset is in cached-updates mode and the current record's change is not applied yet.
  bool RecordChangePending();
  // Undoes the record lock and, in cached-updates mode, the cached-updates lock; errors swallowed.
  void UndoRecordLock();
  // The results of the quick refresh and of the check for deleted records.
  void MergeQuickRefreshRows();
  void AppendBlankRecordLocally();
  // Before the record is read again from the server (RefreshRecord and a refresh joined to the
  // lock statement).
  void PrepareRecordForRefresh();
  void RemoveDeletedRecords();
  // The key fields' names joined by ";", and the key values of a dataset's current record.
  AnsiString KeyFieldNames();
  Variant KeyValuesOf(TDataSet* dataSet);
  // In cached updates: the current record's change waits to be applied; the old key values of
  // every modified record (a walk over the records).
  bool CurrentChangePending();
  std::vector<std::vector<Variant>> PendingOldKeys();
  // Fixes (or with null forgets) the transaction the current lock lives in; freeing it forgets it
  // and its lock.
  void SetFixedTransaction(TDATransaction* transaction);
  class TTransactionWatch;

  TCustomDADataSet* dataSet_;
  TDADataSetService* service_;
  TDATransaction* fixedTransaction_ = nullptr;
  Byte lockTransactionState_ = 0;
  std::unique_ptr<TTransactionWatch> transactionWatch_;
  std::array<std::unique_ptr<TComponent>, 10> updateQueries_;
  TComponent* updateQuery_ = nullptr;
  AnsiStringBuilder batchSQL_{100};
  std::unique_ptr<TDAParams> batchParams_;
  Integer batchCount_ = 0;
  bool refreshAfterPost_ = false;
  bool checkLockValues_ = true;
};

}  // namespace tervane
