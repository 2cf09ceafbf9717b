// Editing of the memory dataset's records, the record-set hooks that route changes to the
// updater, cached updates with the apply handler, and default values of new records.
#include <cstring>
#include <memory>

#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/store/Blob.h"
#include "platform/dataset/DataLinks.h"
#include "platform/text/StrUtils.h"

namespace tervane {

using namespace db_text;

namespace {

constexpr std::string_view SNotCachedUpdates = "Not in cached update mode";
constexpr std::string_view SUpdateFailed = "Update failed";

// Each kind sets the bit at its own ordinal, so the set {ukModify, ukDelete} becomes (1 <<
// ukModify) | (1 << ukDelete); an empty set gives 0.
Byte UpdateKindBits(TFlags<TUpdateKind> kinds) {
  Byte bits = 0;
  for (TUpdateKind kind : {ukModify, ukInsert, ukDelete})
    if (kinds.Contains(kind)) bits |= static_cast<Byte>(1 << kind);
  return bits;
}

}  // namespace

// Runs the action and then puts the dataset's modified flag back to what it was, whether the
// action returns or throws. The hooks wrap their updater calls in it so that this work does not
// change whether the record counts as edited.
template <class Action>
void TMemDataSet::KeepModified(Action action) {
  const bool modified = Modified();
  try {
    action();
  } catch (...) {
    SetModified(modified);
    throw;
  }
  SetModified(modified);
}

// Settings ------------------------------------------------------------------------------------------

void TMemDataSet::SetCachedUpdates(bool value) {
  // Assigning the value already held returns before CheckInactive, so it is accepted even while
  // the dataset is open; only a real change requires a closed one.
  if (value == cachedUpdates_) return;
  CheckInactive();
  cachedUpdates_ = value;
  if (recordSet_) recordSet_->SetCachedUpdates(value);
}

// While this is set, the append, delete and update hooks return without calling the updater, so
// those changes stay in the record set. DoApplyRecordHook does not consult it.
void TMemDataSet::SetLocalUpdate(bool value) {
  localUpdate_ = value;
  if (recordSet_) recordSet_->SetLocalUpdate(value);
}

TUpdateStatus TMemDataSet::UpdateStatus() {
  if (!cachedUpdates_ || IsEmpty()) return usUnmodified;
  // During calculation the record in question sits in the calculation buffer, not in the active
  // one.
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return buffer ? static_cast<TUpdateStatus>(RecInfo(buffer).UpdateStatus) : usUnmodified;
}

Byte TMemDataSet::GetUpdateResult() {
  UpdateCursorPos();
  return recordSet_->GetUpdateResult();
}

// Editing -------------------------------------------------------------------------------------------

void TMemDataSet::InternalInsert() { insertRefs_ = true; }

void TMemDataSet::InternalEdit() {
  editRefs_ = true;
  TRecordBuffer buffer = ActiveBuffer();
  FreeRefComplexFields(buffer);
  recordSet_->EditRecord(buffer);
}

void TMemDataSet::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer buffer = ActiveBuffer();
  if (recordSet_->HasBlobFields()) {
    for (TField* field : FieldList()) {
      // Fields without a positive number have no field description to look up in the record set.
      if (field->FieldNo() <= 0) continue;
      TFieldDesc* desc = recordSet_->FieldByNumber(field->FieldNo());
      if (!recordSet_->IsBlobFieldType(desc->DataType()) || desc->HasParent()) continue;
      auto* blobField = dynamic_cast<TBlobField*>(field);
      TBlob* blob = recordSet_->GetBlob(desc->FieldNo(), buffer);
      // The blob object carries its own modified flag, apart from the field's. It is copied to the
      // field here, before the record is stored below.
      if (blobField && blob && blob->GetModified()) blobField->SetModified(true);
    }
  }
  if (State() == dsEdit) {
    recordSet_->PostRecord(buffer);
  } else {
    recordSet_->AppendRecord(buffer);
  }
  // Reached only once the record is stored: if PostRecord or AppendRecord throws, both flags stay
  // set, as the edit is still open.
  insertRefs_ = false;
  editRefs_ = false;
}

void TMemDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  if (append) {
    recordSet_->AppendBlankRecord(buffer);
  } else {
    recordSet_->AppendRecord(buffer);
  }
}

void TMemDataSet::InternalCancel() {
  insertRefs_ = false;
  editRefs_ = false;
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit) {
    // The edit's blobs go back to their rollback copies; its own copies of other values go.
    recordSet_->RevertBlobs(buffer);
  } else if (State() == dsInsert && recordSet_->HasComplexFields()) {
    // An insert has no earlier version to roll back to, so the values the new record gathered are
    // released instead.
    recordSet_->FreeComplexFields(buffer, true);
  }
}

void TMemDataSet::Cancel() {
  const TDataSetState state = State();
  if ((state != dsEdit && state != dsInsert) || !recordSet_ || !recordSet_->HasComplexFields()) {
    TDataSet::Cancel();
    return;
  }
  // The record's values stay alive through the cancel's events and re-reads, then go.
  std::unique_ptr<Byte[]> held(new Byte[static_cast<std::size_t>(recBufSize_)]);
  std::memcpy(held.get(), ActiveBuffer(), static_cast<std::size_t>(recBufSize_));
  // The byte copy shares the active buffer's complex values without counting as an owner until
  // this call adds its references. Both exits below drop them exactly once; a new exit path must
  // do the same or the values leak.
  recordSet_->AddRefComplexFields(held.get());
  try {
    TDataSet::Cancel();
  } catch (...) {
    recordSet_->FreeComplexFields(held.get(), true);
    throw;
  }
  recordSet_->FreeComplexFields(held.get(), true);
}

void TMemDataSet::InternalDelete() {
  if (!CanModify()) DatabaseError(AnsiString(SDataSetReadOnly), this);
  recordSet_->DeleteRecord();
  insertRefs_ = false;
  editRefs_ = false;
}

// Unlike the update and append hooks, this ignores localUpdate_ and does not preserve the modified
// flag.
void TMemDataSet::DoApplyPost() {
  TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr;
  if (!updater) return;
  if (State() == dsEdit) {
    updater->PerformUpdate();
  } else {
    updater->PerformAppend();
  }
}

// New records ---------------------------------------------------------------------------------------

void TMemDataSet::ApplyDefaultValues() {
  settingDefaults_ = true;
  try {
    for (Integer i = 0; i < Fields().Count(); ++i) {
      TField* field = Fields().Fields(i);
      // A quoted default loses its quotes: 'N/A' in the expression is stored as N/A. Fields
      // without an expression are left alone.
      if (!field->DefaultExpression().empty()) field->SetAsString(AnsiDequotedStr(field->DefaultExpression(), '\''));
    }
  } catch (...) {
    settingDefaults_ = false;
    throw;
  }
  settingDefaults_ = false;
}

void TMemDataSet::DoOnNewRecord() {
  // The order sets the precedence: defaults first, then the new-record event, which can replace
  // them, and last the master's values, which overwrite both in the linked fields.
  ApplyDefaultValues();
  try {
    TDataSet::DoOnNewRecord();
  } catch (...) {
    InternalCancel();
    throw;
  }
  TDataSource* source = MasterSource();
  TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master || !master->Active() || masterFields_.empty() || detailFields_.empty()) return;
  std::size_t masterPos = 0;
  std::size_t detailPos = 0;
  // Names pair up by position and the shorter list ends the loop: master "ID;REGION" with detail
  // "CUST_ID" copies only ID to CUST_ID.
  while (masterPos < masterFields_.size() && detailPos < detailFields_.size()) {
    TField* masterField = master->FieldByName(ExtractFieldName(masterFields_, masterPos));
    TField* detailField = FindField(ExtractFieldName(detailFields_, detailPos));
    // Both positions have already moved on by now, so skipping a missing or read-only detail field
    // keeps the later pairs aligned.
    if (!detailField || detailField->ReadOnly()) continue;
    if (detailField->DataType() == ftLargeint) {
      detailField->SetAsLargeInt(masterField->AsLargeInt());
    } else {
      detailField->SetValue(masterField->Value());
    }
  }
}

// Record-set hooks ----------------------------------------------------------------------------------

void TMemDataSet::DoAppendHook() {
  TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr;
  if (!updater || localUpdate_) return;
  KeepModified([updater] { updater->PerformAppend(); });
}

void TMemDataSet::DoDeleteHook() {
  TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr;
  if (!updater || localUpdate_) return;
  KeepModified([updater] { updater->PerformDelete(); });
}

void TMemDataSet::DoUpdateHook() {
  TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr;
  if (!updater || localUpdate_) return;
  KeepModified([updater] { updater->PerformUpdate(); });
}

// This hook and the two after it reach the updater even when localUpdate_ is set.
void TMemDataSet::DoRevertItemHook() {
  if (TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr) updater->PerformRevertItem();
}

void TMemDataSet::DoUpdatesAppliedHook() {
  if (TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr)
    updater->PerformUpdatesApplied();
}

void TMemDataSet::DoCancelUpdatesHook() {
  if (TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr)
    updater->PerformCancelUpdates();
}

// Decides the fate of one cached change and reports it through action. The OnUpdateRecord handler
// goes first; the updater runs when there is no handler or when it answers uaDefaultApply. Without
// an updater, action is left untouched.
void TMemDataSet::DoApplyRecordHook(TUpdateKind kind, TUpdateAction& action, bool last) {
  TDataSetUpdater* updater = dataSetService_ ? dataSetService_->Updater() : nullptr;
  if (!updater) return;
  KeepModified([&] {
    // Failure is the starting answer, so a handler that sets nothing ends in the "Update failed"
    // error, and an exception leaves uaFail behind.
    action = uaFail;
    try {
      if (OnUpdateRecord) {
        OnUpdateRecord(this, kind, action);
        // Raised inside the try on purpose of the flow below: the error reaches OnUpdateError just
        // like one from the updater.
        if (action == uaFail) DatabaseError(AnsiString(SUpdateFailed), this);
        if (action == uaAbort) Abort();
        // Any other answer from the handler is final and goes back to the record set as it stands.
        // The return leaves only the lambda, so KeepModified still restores the flag.
        if (action != static_cast<TUpdateAction>(uaDefaultApply)) return;
      }
      switch (kind) {
        case ukModify:
          updater->PerformUpdate();
          break;
        case ukInsert:
          updater->PerformAppend();
          break;
        case ukDelete:
          updater->PerformDelete();
          break;
      }
      if (updater->IsBatchUpdate()) {
        // With three changes and a batch that holds more, the first two return uaQueuedInBatch;
        // the third arrives with last set, flushes the batch and returns uaApplied.
        if (!last && !updater->IsBatchFull()) {
          action = static_cast<TUpdateAction>(uaQueuedInBatch);
          return;
        }
        updater->FlushBatch();
      }
      action = uaApplied;
    } catch (EDatabaseError& error) {
      if (!OnUpdateError) throw;
      TUpdateAction errorAction = uaFail;
      OnUpdateError(this, error, kind, errorAction);
      // The original error goes on unless the handler picks another action; any choice but uaFail
      // and uaAbort replaces the error and becomes the result.
      if (errorAction == uaFail) throw;
      if (errorAction == uaAbort) Abort();
      action = errorAction;
    }
  });
}

// Cached updates ------------------------------------------------------------------------------------

void TMemDataSet::AllocApplyBuffers() {
  newValueBuffer_ = AllocRecordBuffer();
  oldValueBuffer_ = AllocRecordBuffer();
  applying_ = true;
  recordSet_->SetCacheRecBuf(newValueBuffer_, oldValueBuffer_);
}

void TMemDataSet::FreeApplyBuffers() {
  applying_ = false;
  // The record set lets go of the buffers before they are freed, so it never holds dangling
  // pointers.
  recordSet_->SetCacheRecBuf(nullptr, nullptr);
  FreeRecordBuffer(newValueBuffer_);
  FreeRecordBuffer(oldValueBuffer_);
}

void TMemDataSet::ApplyUpdates() { ApplyUpdates({ukModify, ukInsert, ukDelete}); }

void TMemDataSet::ApplyUpdates(TFlags<TUpdateKind> updateKinds) {
  CheckActive();
  FreeRefBuffers();
  // A pending edit is posted first so that it is among the changes applied.
  if (State() == dsEdit || State() == dsInsert) Post();
  if (!cachedUpdates_) DatabaseError(AnsiString(SNotCachedUpdates), this);
  UpdateCursorPos();
  AllocApplyBuffers();
  try {
    recordSet_->ApplyUpdates(UpdateKindBits(updateKinds));
  } catch (...) {
    FreeApplyBuffers();
    // Some records may have been applied before the error, so the buffers are re-read here as
    // well.
    Resync({});
    throw;
  }
  FreeApplyBuffers();
  Resync({});
}

// Unlike ApplyUpdates, this does not post a pending edit.
void TMemDataSet::CommitUpdates() {
  CheckActive();
  if (!cachedUpdates_) DatabaseError(AnsiString(SNotCachedUpdates), this);
  FreeRefBuffers();
  UpdateCursorPos();
  AllocApplyBuffers();
  try {
    recordSet_->CommitUpdates();
  } catch (...) {
    FreeApplyBuffers();
    throw;
  }
  FreeApplyBuffers();
  Resync({});
}

void TMemDataSet::RevertRecord() {
  CheckActive();
  FreeRefComplexFields(ActiveBuffer());
  // An unposted edit is dropped first; RevertRecord then undoes the change held in the cache.
  if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) Cancel();
  if (!cachedUpdates_) DatabaseError(AnsiString(SNotCachedUpdates), this);
  UpdateCursorPos();
  recordSet_->RevertRecord();
  Resync({});
}

}  // namespace tervane
