// Record locks and record refresh of TDADataSetUpdater.

#include <cmath>
#include <functional>

#include "data/access/DAConnection.h"
#include "data/access/DADataSet.h"
#include "data/access/DADataSetService.h"
#include "data/access/DADataSetUpdater.h"
#include "data/access/DATransaction.h"
#include "data/memory/store/RecordStore.h"
#include "platform/Exceptions.h"
#include "platform/Locale.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

namespace tervane {

namespace {

constexpr std::size_t kMaxSavepointNameLength = 30;
// About one millisecond in days: date-times read back from a server may lose sub-millisecond
// precision.
constexpr double kDateTimeTolerance = 0.000000011576048564;

// Used for undoing locks, often inside a catch block, where a second exception would replace the
// one about to be rethrown.
void SwallowLockError(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
  }
}

}  // namespace

// Starting and undoing a lock each build the name anew, so it must come out the same both times
// for the rollback to find its savepoint. The cut at 30 characters leaves 25 of the dataset's name
// after "LOCK_" and 22 after "LOCK_CU_".
AnsiString TDADataSetUpdater::LockSavepointName(bool forCachedUpdates) const {
  AnsiString name = (forCachedUpdates ? "LOCK_CU_" : "LOCK_") + dataSet_->Name();
  if (name.size() > kMaxSavepointNameLength) name.resize(kMaxSavepointNameLength);
  return name;
}

bool TDADataSetUpdater::ValuesEqual(const Variant& a, const Variant& b) {
  if (a == b) return true;
  const TVarType typeA = VarType(a);
  const TVarType typeB = VarType(b);
  // The tolerance applies only to two values of the same date type: half a millisecond apart is
  // equal, two milliseconds apart is not.
  if (typeA != typeB || (typeA != varDate && typeA != varSQLTimeStamp)) return false;
  return std::fabs(VarToDateTime(a) - VarToDateTime(b)) < kDateTimeTolerance;
}

bool TDADataSetUpdater::HoldsConnectionForRecord() {
  return (dataSet_->State() == dsEdit && EditNeedsConnection()) ||
         (dataSet_->State() == dsInsert && InsertNeedsConnection());
}

bool TDADataSetUpdater::CachedLockMode() { return dataSet_->CachedUpdates() && dataSet_->LockMode() == lmPessimistic; }

bool TDADataSetUpdater::RecordChangePending() {
  // This holds for an unmodified record too, so callers that mean a changed one also check
  // UpdateStatus().
  return dataSet_->CachedUpdates() && dataSet_->GetUpdateResult() != uaApplied;
}

// Lock transactions -----------------------------------------------------------------------------------

void TDADataSetUpdater::StartLockTransaction(const AnsiString& name, bool forCachedUpdates) {
  // lockTransactionState_ records who began the transaction: 1 the record lock, 2 the cached
  // updates' lock, 3 the cached updates' lock inside a transaction already running, 0 none of
  // these.
  TDATransaction* transaction = dataSet_->UsedUpdateTransaction();
  Assert(transaction != nullptr, "DBAccess", __LINE__, "A lock needs a transaction");
  if (transaction->Active()) {
    if (AllowsSavepoints()) transaction->Savepoint(name);
    // A record lock under cached updates leaves the state alone. With no transaction running, the
    // cached lock starts one (state 2), then the record lock adds a savepoint and the state stays
    // 2, so the outer lock can still be undone as a whole.
    if (!dataSet_->CachedUpdates())
      lockTransactionState_ = 0;
    else if (forCachedUpdates)
      lockTransactionState_ = 3;
  } else {
    transaction->StartTransaction();
    lockTransactionState_ = forCachedUpdates ? 2 : 1;
  }
  fixedTransaction_ = transaction;
}

void TDADataSetUpdater::UndoLockTransaction(const AnsiString& name, bool forCachedUpdates) {
  if (!fixedTransaction_) return;
  SwallowLockError([&] {
    // The lock that started the transaction rolls all of it back; a lock inside it goes back to
    // its savepoint only.
    if ((!forCachedUpdates && lockTransactionState_ == 1) || (forCachedUpdates && lockTransactionState_ == 2)) {
      fixedTransaction_->Rollback();
      lockTransactionState_ = 0;
    } else if (!AllowsSavepoints()) {
      // Without savepoints the lock cannot be undone alone, so the transaction's other work is
      // rolled back with it.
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
  // Reached even when the rollback failed. Under cached updates a state other than 0 means the
  // outer lock still needs the transaction.
  if (!dataSet_->CachedUpdates() || lockTransactionState_ == 0) fixedTransaction_ = nullptr;
}

void TDADataSetUpdater::FinishLock(bool success) {
  if (!success) {
    if (dataSet_->LockMode() != lmNone) UnlockRecord();
    return;
  }
  // Only a transaction that a lock started is committed here; in states 0 and 3 it was already
  // running and stays open.
  if (!fixedTransaction_ || !dataSet_->AutoCommit() || (lockTransactionState_ != 1 && lockTransactionState_ != 2))
    return;
  TCustomDAConnection* connection = dataSet_->UsedConnection();
  if (connection && connection->IsMultipleTransactionsSupported()) {
    const bool autoCommit = connection->AutoCommit() && dataSet_->AutoCommit();
    fixedTransaction_->CountedCommit(autoCommit);
  } else {
    fixedTransaction_->Commit();
  }
  fixedTransaction_ = nullptr;
  lockTransactionState_ = 0;
}

// Record locks ----------------------------------------------------------------------------------------

void TDADataSetUpdater::LockRecord() {
  // Both ends at once means an empty dataset, with no record to lock.
  if (dataSet_->Eof() && dataSet_->Bof()) return;
  dataSet_->UpdateCursorPos();
  StartLockTransaction(LockSavepointName(false), false);
  // A failure here leaves the transaction or savepoint in place; BeforeDeleteRecord and
  // OptimisticLock catch it and call UndoRecordLock.
  PerformSQL(AnsiString(), TStatementTypes{stLock});
}

void TDADataSetUpdater::UnlockRecord() { UndoLockTransaction(LockSavepointName(false), false); }

void TDADataSetUpdater::UndoRecordLock() {
  // The record's lock goes first because it lies inside the cached updates' lock. Each is guarded
  // on its own, so a failure in one does not keep the other from being undone.
  SwallowLockError([this] { UnlockRecord(); });
  if (dataSet_->CachedUpdates()) SwallowLockError([this] { EndCachedUpdatesLock(); });
}

void TDADataSetUpdater::StartCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  // Only the first change opens this lock; later ones find pending modifications and share it.
  if (!dataSet_->RecordSet()->HasPendingModifications()) StartLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::ForgetCachedUpdatesLock() {
  if (!CachedLockMode()) return;
  // Drops the bookkeeping without a rollback, which would take back the updates just applied.
  // While other changes are pending, the lock is kept.
  if (!dataSet_->RecordSet()->HasPendingModifications()) {
    fixedTransaction_ = nullptr;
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
  // Acts only while modifications are still pending, so it has to run before they are discarded.
  EndPendingCachedUpdatesLock();
  return true;
}

// Tells whether refresh and lock can share one statement. A lock text of its own must be a clause
// such as "for update"; one that begins with "SELECT" has to run separately.
bool TDADataSetUpdater::CanRefreshWithLock() {
  const AnsiString lockText = Trim(GetStatementText(stLock));
  if (!lockText.empty() && AnsiUpperCase(lockText.substr(0, 3)) != "FOR") return false;
  if (dataSet_->RefreshOptions().Contains(roBeforeEdit))
    return Trim(GetStatementText(stRefresh)).empty() && !dataSet_->Options().FullRefresh();
  return true;
}

void TDADataSetUpdater::BeforeEditRecord() {
  const bool pending = RecordChangePending();
  TStatementTypes kinds;
  // A record inserted under cached updates and not yet applied is left out, as the server has no
  // row to refresh from.
  if (dataSet_->RefreshOptions().Contains(roBeforeEdit) && !(pending && dataSet_->UpdateStatus() == usInserted)) {
    if (CanRefreshWithLock())
      kinds.Include(stRefresh);
    else
      RefreshRecord();
  }
  if (dataSet_->LockMode() == lmPessimistic && (!pending || dataSet_->UpdateStatus() == usUnmodified))
    kinds.Include(stLock);
  if (kinds.Empty()) return;
  if (kinds.Contains(stLock)) {
    // The outer lock comes first, so that undoing the record's lock leaves it standing.
    if (dataSet_->CachedUpdates()) StartCachedUpdatesLock();
    StartLockTransaction(LockSavepointName(false), false);
  }
  try {
    PerformSQL(AnsiString(), kinds);
  } catch (...) {
    // Undone before the rethrow, so a failed edit leaves no lock transaction behind; a refresh
    // alone started none.
    if (kinds.Contains(stLock)) UndoRecordLock();
    throw;
  }
}

void TDADataSetUpdater::BeforeDeleteRecord() {
  if (dataSet_->LockMode() != lmPessimistic) return;
  // A record with an earlier unapplied change is not locked again.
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
  // An inserted record was never locked, so cancelling it has nothing to release.
  if (dataSet_->LockMode() != lmPessimistic || dataSet_->State() == dsInsert) return;
  if (RecordChangePending() && dataSet_->UpdateStatus() != usUnmodified) return;
  UnlockRecord();
  // Releases the outer lock only if no other record has pending changes.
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
    // The caller still gets the error, after the partly taken lock has been undone.
    UndoRecordLock();
    throw;
  }
}

}  // namespace tervane
