// Record locks, the quick refresh and the check for deleted records of TDADataSetUpdater.

#include <algorithm>
#include <cmath>
#include <functional>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DATransaction.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/memory/store/RecordStore.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Variant.h"

namespace tervane {

namespace {

constexpr std::size_t kMaxSavepointNameLength = 30;
// About one millisecond in days: date-times read back from a server may lose sub-millisecond
// precision.
constexpr double kDateTimeTolerance = 0.000000011576048564;

void SwallowLockError(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
  }
}

}  // namespace

AnsiString TDADataSetUpdater::LockSavepointName(bool forCachedUpdates) const {
  AnsiString name = (forCachedUpdates ? "LOCK_CU_" : "LOCK_") + dataSet_->Name();
  if (name.size() > kMaxSavepointNameLength) name.resize(kMaxSavepointNameLength);
  return name;
}

bool TDADataSetUpdater::ValuesEqual(const Variant& a, const Variant& b) {
  if (a == b) return true;
  const TVarType typeA = VarType(a);
  const TVarType typeB = VarType(b);
  if (typeA != typeB || (typeA != varDate && typeA != varSQLTimeStamp)) return false;
  return std::fabs(VarToDateTime(a) - VarToDateTime(b)) < kDateTimeTolerance;
}

bool TDADataSetUpdater::HoldsConnectionForRecord() {
  return (dataSet_->State() == dsEdit && EditNeedsConnection()) ||
         (dataSet_->State() == dsInsert && InsertNeedsConnection());
}

bool TDADataSetUpdater::CachedLockMode() { return dataSet_->CachedUpdates() && dataSet_->LockMode() == lmPessimistic; }

bool TDADataSetUpdater::RecordChangePending() {
  return dataSet_->CachedUpdates() && dataSet_->GetUpdateResult() != uaApplied;
}

// Lock transactions -----------------------------------------------------------------------------------

void TDADataSetUpdater::StartLockTransaction(const AnsiString& name, bool forCachedUpdates) {
  TDATransaction* transaction = dataSet_->UsedUpdateTransaction();
  Assert(transaction != nullptr, "DBAccess", __LINE__, "A lock needs a transaction");
  if (transaction->Active()) {
    if (AllowsSavepoints()) transaction->Savepoint(name);
    if (!dataSet_->CachedUpdates())
      lockTransactionState_ = 0;
    else if (forCachedUpdates)
      lockTransactionState_ = 3;
  } else {
    transaction->StartTransaction();
    lockTransactionState_ = forCachedUpdates ? 2 : 1;
  }
  SetFixedTransaction(transaction);
}

void TDADataSetUpdater::UndoLockTransaction(const AnsiString& name, bool forCachedUpdates) {
  if (!fixedTransaction_) return;
  SwallowLockError([&] {
    if ((!forCachedUpdates && lockTransactionState_ == 1) || (forCachedUpdates && lockTransactionState_ == 2)) {
      fixedTransaction_->Rollback();
      lockTransactionState_ = 0;
    } else if (!AllowsSavepoints()) {
      TCustomDAConnection* connection = dataSet_->UsedConnection();
      if (connection && connection->IsMultipleTransactionsSupported())
        fixedTransaction_->RollbackRetaining();
      else
        fixedTransaction_->Rollback();
      lockTransactionState_ = 0;
    } else {
      fixedTransaction_->RollbackToSavepoint(name);
      if (forCachedUpdates && lockTransactionState_ == 3) lockTransactionState_ = 0;
    }
  });
  if (!dataSet_->CachedUpdates() || lockTransactionState_ == 0) SetFixedTransaction(nullptr);
}

void TDADataSetUpdater::FinishLock(bool success) {
  if (!success) {
    if (dataSet_->LockMode() != lmNone) UnlockRecord();
    return;
  }
  if (!fixedTransaction_) return;
  if (dataSet_->AutoCommit() && (lockTransactionState_ == 1 || lockTransactionState_ == 2)) {
    TCustomDAConnection* connection = dataSet_->UsedConnection();
    if (connection && connection->IsMultipleTransactionsSupported()) {
      const bool autoCommit = connection->AutoCommit() && dataSet_->AutoCommit();
      fixedTransaction_->CountedCommit(autoCommit);
    } else {
      fixedTransaction_->Commit();
    }
  } else if (dataSet_->CachedUpdates()) {
    // The cached-updates lock holds the transaction until the updates are applied or cancelled.
    return;
  }
  // Outside cached updates a record lock ends with the change it protected: a savepoint lock in
  // the user's running transaction, or one left open without AutoCommit, no longer takes the
  // dataset's later statements.
  SetFixedTransaction(nullptr);
  lockTransactionState_ = 0;
}

// Record locks ----------------------------------------------------------------------------------------

void TDADataSetUpdater::LockRecord() {
  // Only an empty dataset has no record to lock: EOF alone is also set on its last record.
  if (dataSet_->Eof() && dataSet_->Bof()) return;
  dataSet_->UpdateCursorPos();
  StartLockTransaction(LockSavepointName(false), false);
  PerformSQL(AnsiString(), TStatementTypes{stLock});
}

void TDADataSetUpdater::UnlockRecord() { UndoLockTransaction(LockSavepointName(false), false); }

void TDADataSetUpdater::UndoRecordLock() {
  SwallowLockError([this] { UnlockRecord(); });
  if (dataSet_->CachedUpdates()) SwallowLockError([this] { EndCachedUpdatesLock(); });
}

void TDADataSetUpdater::StartCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  if (!dataSet_->RecordSet()->HasPendingModifications()) StartLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::ForgetCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  if (!dataSet_->RecordSet()->HasPendingModifications()) {
    SetFixedTransaction(nullptr);
    lockTransactionState_ = 0;
  }
}

void TDADataSetUpdater::EndCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  if (!dataSet_->RecordSet()->HasPendingModifications()) UndoLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::EndPendingCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  if (dataSet_->RecordSet()->HasPendingModifications()) UndoLockTransaction(LockSavepointName(true), true);
}

bool TDADataSetUpdater::PerformRevertItem() {
  EndCachedUpdatesLock();
  return true;
}

bool TDADataSetUpdater::PerformUpdatesApplied() {
  ForgetCachedUpdatesLock();
  return true;
}

bool TDADataSetUpdater::PerformCancelUpdates() {
  EndPendingCachedUpdatesLock();
  return true;
}

bool TDADataSetUpdater::CanRefreshWithLock() {
  // Untrimmed: a lock clause ("FOR ...") comes back behind its refresh statement, so any lock
  // text of the dataset runs the refresh on its own. The clause is read in any case, as
  // GetStatementText reads it: SQL keywords have none.
  const AnsiString lockText = GetStatementText(stLock);
  if (!lockText.empty() && AnsiUpperCase(lockText.substr(0, 3)) != "FOR") return false;
  if (dataSet_->RefreshOptions().Contains(roBeforeEdit))
    return Trim(GetStatementText(stRefresh)).empty() && !dataSet_->Options().FullRefresh();
  return true;
}

void TDADataSetUpdater::BeforeEditRecord() {
  const bool pending = RecordChangePending();
  TStatementTypes kinds;
  if (dataSet_->RefreshOptions().Contains(roBeforeEdit) && !(pending && dataSet_->UpdateStatus() == usInserted)) {
    if (CanRefreshWithLock()) {
      PrepareRecordForRefresh();
      kinds.Include(stRefresh);
    } else
      RefreshRecord();
  }
  if (dataSet_->LockMode() == lmPessimistic && (!pending || dataSet_->UpdateStatus() == usUnmodified))
    kinds.Include(stLock);
  if (kinds.Empty()) return;
  if (kinds.Contains(stLock)) {
    if (dataSet_->CachedUpdates()) StartCachedUpdatesLock();
    StartLockTransaction(LockSavepointName(false), false);
  }
  try {
    PerformSQL(AnsiString(), kinds);
  } catch (...) {
    if (kinds.Contains(stLock)) UndoRecordLock();
    throw;
  }
}

void TDADataSetUpdater::BeforeDeleteRecord() {
  if (dataSet_->LockMode() != lmPessimistic) return;
  if (RecordChangePending() && dataSet_->UpdateStatus() != usUnmodified) return;
  try {
    if (dataSet_->CachedUpdates()) StartCachedUpdatesLock();
    LockRecord();
  } catch (...) {
    UndoRecordLock();
    throw;
  }
}

void TDADataSetUpdater::AfterCancelRecord() {
  if (dataSet_->LockMode() != lmPessimistic || dataSet_->State() == dsInsert) return;
  if (RecordChangePending() && dataSet_->UpdateStatus() != usUnmodified) return;
  UnlockRecord();
  if (dataSet_->CachedUpdates()) EndCachedUpdatesLock();
}

void TDADataSetUpdater::OptimisticLock() {
  if (dataSet_->LockMode() != lmOptimistic) return;
  if (dataSet_->CachedUpdates() && dataSet_->GetUpdateResult() != uaApplied &&
      dataSet_->UpdateStatus() != usUnmodified)
    return;
  try {
    if (dataSet_->CachedUpdates()) StartCachedUpdatesLock();
    LockRecord();
  } catch (...) {
    UndoRecordLock();
    throw;
  }
}

// Quick refresh -----------------------------------------------------------------------------------------

AnsiString TDADataSetUpdater::KeyFieldNames() {
  AnsiString names;
  for (TCRFieldDesc* desc : service_->GetKeyFieldDescs(false)) {
    if (!names.empty()) names += ';';
    names += desc->Name();
  }
  return names;
}

bool TDADataSetUpdater::CurrentChangePending() {
  return dataSet_->CachedUpdates() && dataSet_->UpdateStatus() != usUnmodified;
}

std::vector<std::vector<Variant>> TDADataSetUpdater::PendingOldKeys() {
  std::vector<std::vector<Variant>> keys;
  if (!dataSet_->CachedUpdates()) return keys;
  const std::vector<TCRFieldDesc*> descs = service_->GetKeyFieldDescs(false);
  for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
    if (dataSet_->UpdateStatus() != usModified) continue;
    std::vector<Variant>& key = keys.emplace_back();
    for (TCRFieldDesc* desc : descs) key.push_back(dataSet_->FieldByName(desc->Name())->OldValue());
  }
  return keys;
}

Variant TDADataSetUpdater::KeyValuesOf(TDataSet* dataSet) {
  const std::vector<TCRFieldDesc*> keys = service_->GetKeyFieldDescs(false);
  if (keys.size() == 1) return dataSet->FieldByName(keys[0]->Name())->Value();
  Variant values = VarArrayCreate(0, static_cast<int>(keys.size()) - 1, varVariant);
  for (std::size_t i = 0; i < keys.size(); ++i)
    values.PutElement(static_cast<int>(i), dataSet->FieldByName(keys[i]->Name())->Value());
  return values;
}

void TDADataSetUpdater::RefreshQuick(bool checkDeleted) {
  dataSet_->DoBeforeRefresh();
  service_->BeginConnection();
  TScopeExit endConnection([this] { service_->EndConnection(); });
  if (service_->GetKeyFieldDescs(false).empty()) DatabaseError("Unique keyfields required");
  dataSet_->CheckBrowseMode();
  if (service_->UpdatingTableIndex() < 0 && !service_->UpdatingTableFromProperty()) return;

  TDADataSetOptions& options = dataSet_->Options();
  const bool strictUpdate = options.StrictUpdate();
  const bool filtered = dataSet_->Filtered();
  {
    // Options, filtering and controls come back on failure too.
    dataSet_->DisableControls();
    TScopeExit restore([&] {
      options.SetStrictUpdate(strictUpdate);
      dataSet_->SetFiltered(filtered);
      dataSet_->EnableControls();
    });
    dataSet_->SetFiltered(false);
    options.SetStrictUpdate(false);
    const AnsiString keyNames = KeyFieldNames();
    const bool hadRecord = !dataSet_->IsEmpty();
    const Variant current = hadRecord ? KeyValuesOf(dataSet_) : Variant();
    {
      // Cached deletions are seen too, so that the server's row of a record deleted in memory
      // is not taken for a new one.
      const TUpdateRecordTypes recordTypes = dataSet_->UpdateRecordTypes();
      TScopeExit restoreTypes([&] { dataSet_->SetUpdateRecordTypes(recordTypes); });
      if (dataSet_->CachedUpdates())
        dataSet_->SetUpdateRecordTypes(TUpdateRecordTypes{rtModified, rtInserted, rtDeleted, rtUnmodified});
      if (checkDeleted && !dataSet_->IsEmpty()) PerformSQL(AnsiString(), TStatementTypes{stRefreshCheckDeleted});
      PerformSQL(AnsiString(), TStatementTypes{stRefreshQuick});
    }
    if (!hadRecord || !dataSet_->Locate(keyNames, current, {})) dataSet_->First();
  }
  dataSet_->DoAfterRefresh();
}

void TDADataSetUpdater::RemoveDeletedRecords() {
  auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
  if (!query || !query->Active()) return;
  const AnsiString keyNames = KeyFieldNames();
  // Sorted by the key, each lookup is a binary search: n log n over the records, not n times m.
  // An index field list reads a blank as the start of a sort modifier: a key named with one is
  // looked up unsorted.
  const bool sortable = keyNames.find(' ') == AnsiString::npos;
  const AnsiString indexFieldNames = query->IndexFieldNames();
  if (sortable) query->SetIndexFieldNames(keyNames);
  TScopeExit restoreIndex([&] {
    if (sortable) query->SetIndexFieldNames(indexFieldNames);
  });
  dataSet_->First();
  while (!dataSet_->Eof()) {
    // A change waiting to be applied stays: an insert the server cannot know yet, a record whose
    // key was edited, one deleted on the server meanwhile (applying it reports that).
    if (CurrentChangePending() || query->Locate(keyNames, KeyValuesOf(dataSet_), {})) {
      dataSet_->Next();
      continue;
    }
    // Gone on the server: dropped from memory only, no statement is sent.
    dataSet_->UpdateCursorPos();
    dataSet_->IRecordSet()->RemoveRecord();
    dataSet_->Resync({});
  }
  dataSet_->Resync({});
}

// A row of a key not in memory: a blank record goes straight into the record set, which neither
// tells the updater (no statement to the server) nor caches it as an insert. The dataset's own
// Append/Post would run the user's events, the required-field check and a detail's link check,
// none of which fit a row the server already holds.
void TDADataSetUpdater::AppendBlankRecordLocally() {
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  Byte* buffer = recordSet->AllocRecBuf();
  TScopeExit freeBuffer([recordSet, buffer] { recordSet->FreeRecBuf(buffer); });
  recordSet->InitRecord(buffer);
  // The record's complex values (blobs, objects) pass to the record set with the record.
  if (recordSet->HasComplexFields()) recordSet->CreateComplexFields(buffer, true);
  const TDataHook onAppend = recordSet->OnAppend;
  const bool localUpdate = recordSet->LocalUpdate();
  recordSet->OnAppend = nullptr;
  recordSet->SetLocalUpdate(true);
  TScopeExit restore([&] {
    recordSet->OnAppend = onAppend;
    recordSet->SetLocalUpdate(localUpdate);
  });
  recordSet->AppendBlankRecord(buffer);
  dataSet_->Resync({});
}

void TDADataSetUpdater::MergeQuickRefreshRows() {
  auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
  if (!query || !query->Active()) return;
  dataSet_->rowsAffected_ = query->RecordCount();
  const AnsiString keyNames = KeyFieldNames();
  // A record with a change waiting to be applied keeps it: the server's row neither overwrites
  // it nor, found by the key the record had before its key was edited, comes in beside it.
  const std::vector<std::vector<Variant>> pendingOldKeys = PendingOldKeys();
  const std::size_t keyCount = service_->GetKeyFieldDescs(false).size();
  for (query->First(); !query->Eof(); query->Next()) {
    const Variant values = KeyValuesOf(query);
    if (dataSet_->Locate(keyNames, values, {})) {
      if (CurrentChangePending()) continue;
    } else {
      std::vector<Variant> key;
      for (std::size_t i = 0; i < keyCount; ++i)
        key.push_back(keyCount == 1 ? values : values.GetElement(static_cast<int>(i)));
      if (std::find(pendingOldKeys.begin(), pendingOldKeys.end(), key) != pendingOldKeys.end()) continue;
      AppendBlankRecordLocally();
    }
    CopyRowToRecord(TStatementTypes{stRefreshQuick});
    TCRRecordSet* source = query->IRecordSet();
    for (Integer i = 0; i < source->Fields().Count(); ++i) {
      TFieldDesc* desc = source->Fields()[i];
      if (IsQuickRefreshField(desc))
        SaveQuickRefreshValue(desc, source->GetFieldAsVariant(desc->FieldNo(), query->ActiveBuffer()));
    }
  }
  dataSet_->IRecordSet()->Resort();
  dataSet_->Resync({});
}

}  // namespace tervane
