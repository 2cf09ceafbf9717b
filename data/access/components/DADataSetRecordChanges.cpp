// TCustomDADataSet: refresh, record changes handed to the updater, cached updates applied in a
// transaction, and the values the updater binds to statement parameters.

#include <optional>
#include <vector>

#include "data/access/common/DataAccessText.h"
#include "data/access/common/FailOver.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DATransaction.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/memory/store/Blob.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

constexpr const char* kRecordChangesModule = "DBAccess";

// Runs `cleanup` on a failure path; its own exception gives way to the one already on its way.
template <class Cleanup>
void CleanUpRecordChangeFailure(Cleanup cleanup) {
  try {
    cleanup();
  } catch (...) {
  }
}

// Master and detail link values compared as the record set compares text.
bool LinkValuesEqual(const Variant& master, const Variant& detail, bool caseSensitive) {
  if (!caseSensitive) {
    if (master.VType() == varString && detail.VType() == varString)
      return AnsiCompareText(master.AsString(), detail.AsString()) == 0;
    if (master.VType() == varOleStr && detail.VType() == varOleStr)
      return WideCompareText(master.AsWideString(), detail.AsWideString()) == 0;
  }
  return VarEqual(master, detail);
}

}  // namespace

TDADataSetUpdater* TCustomDADataSet::DAUpdater() const {
  TDADataSetService* service = DADataSetService();
  return service ? dynamic_cast<TDADataSetUpdater*>(service->Updater()) : nullptr;
}

// Refresh -------------------------------------------------------------------------------------------

void TCustomDADataSet::InternalRefresh() {
  TCustomDAConnection* connection = UsedConnection();
  if (connection) connection->PushOperation(clRefresh, connection->IsFailOverAllowed());
  TScopeExit pop([connection] {
    if (connection) connection->PopOperation();
  });
  // By name: a refresh that changed the record size rebuilds the fields.
  std::vector<AnsiString> keyNames;
  Variant keyValues;
  bool first = true;
  for (;;) {
    try {
      BeginConnection(true);
      // The new cursor holds this use until its last row is fetched; the old one's goes.
      EndOpenUse();
      openUseHeld_ = true;
      if (first) {
        first = false;
        if (DADataSetService()) {
          std::vector<TField*> keyFields;
          GetKeyFieldsAndValues(keyFields, keyValues);
          for (TField* field : keyFields) keyNames.push_back(field ? field->FieldName() : AnsiString());
        }
      }
      TDADataSetService* service = DADataSetService();
      serverRecordCount_ = (!GetFetchAll() && options_->QueryRecCount() && service) ? service->GetRecCount() : 0;
      const bool traced = Tracing();
      const TDASQLMonitorClass monitor = traced ? connection->SQLMonitorClass() : TDASQLMonitorClass();
      Integer messageID = 0;
      if (traced) monitor.SQLExecute(this, GetFinalSQL(), true, messageID, "Refresh", &Params());
      StartWait();
      DoBeforeExecute();
      sqlObject_->WriteParams(true);
      TMemDataSet::InternalRefresh();
      if (traced) monitor.SQLExecute(this, GetFinalSQL(), false, messageID, "Refresh", &Params());
      break;
    } catch (const EFailOver&) {
      if (connection) connection->RestartTransactions();
    } catch (...) {
      CleanUpRecordChangeFailure([this] { EndOpenUse(); });
      throw;
    }
  }
  rowsAffected_ = -1;
  if (!Active()) return;
  bool found = false;
  if (!keyNames.empty()) {
    DoBeforeScroll();
    std::vector<TFieldDesc*> descs;
    for (const AnsiString& name : keyNames) {
      TField* field = name.empty() ? nullptr : FindField(name);
      descs.push_back(field ? TMemDataSet::GetFieldDesc(field) : nullptr);
    }
    bool usable = !VarIsEmpty(keyValues);
    for (TFieldDesc* desc : descs) usable = usable && desc != nullptr;
    if (usable && FindRecordByFields(descs, keyValues, false, {})) {
      found = true;
      Resync({});
      DoAfterScroll();
    }
  }
  if (!found) First();
}

void TCustomDADataSet::ReopenRecordSet() {
  TCRRecordSet* recordSet = IRecordSet();
  Assert(recordSet != nullptr, kRecordChangesModule, __LINE__, "FIRecordSet must be setted to this time");
  // A record set whose fields outlive the reopen keeps the dataset's fields, so what the service
  // learned about them (updating table, identity field, read-only flags) is found again when the
  // reopen reset it.
  const bool fieldsSurvive = recordSet->IsFullReopen();
  const Integer recordSize = recordSet->RecordSize();
  try {
    recordSet->Reopen();
  } catch (const EFailOver&) {
    throw;
  } catch (...) {
    CleanUpRecordChangeFailure([this] { Close(); });
    throw;
  }
  if (recordSet->RecordSize() != recordSize) {
    // The columns changed under the same text: the fields are built again.
    Close();
    Open();
  } else if (fieldsSurvive) {
    if (TDADataSetService* service = DADataSetService()) service->PreInitCursor();
  }
}

void TCustomDADataSet::RefreshQuick(bool checkDeleted) {
  CheckActive();
  DAUpdater()->RefreshQuick(checkDeleted);
}

void TCustomDADataSet::Lock() {
  CheckActive();
  DAUpdater()->LockRecord();
}

// Record changes ------------------------------------------------------------------------------------

void TCustomDADataSet::InternalEdit() {
  TDADataSetUpdater* updater = DAUpdater();
  const bool needsConnection = updater && updater->EditNeedsConnection();
  if (needsConnection) BeginConnection(true);
  try {
    if (updater) updater->BeforeEditRecord();
    TMemDataSet::InternalEdit();
  } catch (...) {
    if (needsConnection) CleanUpRecordChangeFailure([this] { EndConnection(); });
    throw;
  }
}

void TCustomDADataSet::InternalInsert() {
  TDADataSetUpdater* updater = DAUpdater();
  const bool needsConnection = updater && updater->InsertNeedsConnection();
  if (needsConnection) BeginConnection(true);
  try {
    if (updater) updater->BeforeInsertRecord();
    TMemDataSet::InternalInsert();
  } catch (...) {
    if (needsConnection) CleanUpRecordChangeFailure([this] { EndConnection(); });
    throw;
  }
}

void TCustomDADataSet::DoOnNewRecord() {
  if (TDADataSetUpdater* updater = DAUpdater()) updater->NewRecord();
  TMemDataSet::DoOnNewRecord();
}

void TCustomDADataSet::InternalDelete() {
  if (TDADataSetUpdater* updater = DAUpdater()) updater->BeforeDeleteRecord();
  TMemDataSet::InternalDelete();
}

void TCustomDADataSet::InternalCancel() {
  TDADataSetUpdater* updater = DAUpdater();
  const bool holds = updater && updater->HoldsConnectionForRecord();
  TScopeExit endUse([this, holds] {
    if (holds) EndConnection();
  });
  TScopeExit cancel([this] { TMemDataSet::InternalCancel(); });
  if (updater) updater->AfterCancelRecord();
}

bool TCustomDADataSet::PostedRecordMatchesMaster() {
  TDataSet* master = MasterSource()->DataSet();
  TCRRecordSet* recordSet = IRecordSet();
  const bool caseSensitive = !recordSet || recordSet->IsCaseSensitive();
  std::size_t masterPos = 0;
  std::size_t detailPos = 0;
  while (masterPos < MasterFields().size() && detailPos < DetailFields().size()) {
    const AnsiString masterName = ExtractFieldName(MasterFields(), masterPos);
    const AnsiString detailName = ExtractFieldName(DetailFields(), detailPos);
    TField* masterField = master->FindField(masterName);
    TField* detailField = FindField(detailName);
    if (!masterField || !detailField) continue;
    if (!LinkValuesEqual(masterField->Value(), detailField->Value(), caseSensitive)) return false;
  }
  return true;
}

void TCustomDADataSet::InternalPost() {
  TDADataSetUpdater* updater = DAUpdater();
  const bool holds = updater && updater->HoldsConnectionForRecord();
  TScopeExit endUse([this, holds] {
    if (holds) EndConnection();
  });
  TMemDataSet::InternalPost();
  if (!MasterDetailLinked() || options_->LocalMasterDetail() || !MasterSourceActive()) return;
  if (PostedRecordMatchesMaster()) return;
  // A user's edit reaches this: a database error, not an internal assertion.
  if (CachedUpdates()) DatabaseError("Can not use Master/Detail with CachedUpdates", this);
  // The record belongs to another master now: it leaves this detail's rows.
  UpdateCursorPos();
  IRecordSet()->RemoveRecord();
}

// Cached updates ------------------------------------------------------------------------------------

void TCustomDADataSet::ApplyUpdates(TFlags<TUpdateKind> updateKinds) {
  CheckActive();
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined), this);
  TDATransaction* transaction = UsedUpdateTransaction();
  const bool explicitTransaction = connection->IsMultipleTransactionsSupported();
  connection->PushOperation(clApply, connection->IsFailOverAllowed() && (!autoCommit_ || explicitTransaction));
  TScopeExit pop([connection] { connection->PopOperation(); });
  for (;;) {
    try {
      const bool autoCommit = autoCommit_;
      bool own = false;
      if (transaction &&
          (explicitTransaction || (connection->Options().DisconnectedMode() && !autoCommit_))) {
        if (!transaction->Active()) {
          transaction->StartTransaction();
          own = true;
        }
        SetAutoCommit(false);
      }
      if (!own) {
        TDADataSetUpdater* updater = DAUpdater();
        // States 1 and 2: the lock started the transaction. State 3 is a savepoint inside the
        // user's own transaction, which the apply must leave running.
        own = updater && (updater->LockTransactionState() == 1 || updater->LockTransactionState() == 2);
      }
      {
        TScopeExit restore([this, autoCommit] { SetAutoCommit(autoCommit); });
        TMemDataSet::ApplyUpdates(updateKinds);
      }
      // The transaction may have ended during the apply (a record lock undone there rolls back
      // the transaction it started; an update handler of the program may commit it). Committing
      // it then would raise "Can't perform operation on inactive transaction" for changes that
      // were applied.
      if (transaction && explicitTransaction && autoCommit_ && transaction->Active()) {
        if (own)
          transaction->Commit();
        else
          transaction->CommitRetaining();
      }
      break;
    } catch (const EFailOver& e) {
      if (e.ConnLostCause() != clApply) throw;
      connection->RestartTransactions();
    }
  }
}

// Values for statement parameters -------------------------------------------------------------------

void TCustomDADataSet::GetKeyFieldsAndValues(std::vector<TField*>& fields, Variant& values) {
  TDADataSetService* service = DADataSetService();
  Assert(service != nullptr, kRecordChangesModule, __LINE__);
  std::vector<TCRFieldDesc*> descs = service->GetKeyFieldDescs(false);
  const bool single = descs.size() == 1;
  if (descs.empty()) {
    TDASQLGenerator& generator = service->SQLGenerator();
    for (TCRFieldDesc* desc : service->GetDataFieldDescs(false))
      if (!generator.IsBlobDataType(desc->DataType()) && !generator.IsObjectDataType(desc->DataType()))
        descs.push_back(desc);
  }
  fields.clear();
  for (TCRFieldDesc* desc : descs) {
    fields.push_back(FieldByNumber(desc->FieldNo()));
  }
  values = Variant();
  TRecordBuffer buffer = GetActiveRecBuf();
  if (!buffer || descs.empty()) return;
  TCRRecordSet* recordSet = IRecordSet();
  if (single) {
    values = recordSet->GetFieldAsVariant(descs[0]->FieldNo(), buffer);
    return;
  }
  values = VarArrayCreate(0, static_cast<int>(descs.size()) - 1, varVariant);
  for (std::size_t i = 0; i < descs.size(); ++i)
    values.PutElement(static_cast<int>(i), recordSet->GetFieldAsVariant(descs[i]->FieldNo(), buffer));
}

// The old value of a blob: a blob of its own over the rollback contents (the current ones when the
// blob is unchanged). Sharing the record's blob would hand `:OLD_` the new contents.
TSharedRef<TBlob> TCustomDADataSet::OldBlobOf(TBlob* blob) {
  if (!blob || !blob->GetModified()) return {};
  return TSharedRef<TBlob>::Adopt(blob->Clone(true, true));
}

// While cached updates are applied the old values are a record of their own, whose blob holds the
// contents before the change: the record's own blob was committed when the change was cached, so
// its rollback contents are the new ones. Otherwise the current record's blob.
TBlob* TCustomDADataSet::BlobForParam(Word fieldNo, bool old) {
  TRecordBuffer buffer = old && Applying() ? GetOldValueRecBuf() : GetActiveRecBuf();
  return buffer ? IRecordSet()->GetBlob(fieldNo, buffer) : nullptr;
}

void TCustomDADataSet::AssignFieldToParam(TDAParam& param, TField* field, bool old) {
  if (param.IsObjectDataType(field->DataType())) {
    param.SetDataType(field->DataType());
    TBlob* blob = nullptr;
    if (!IsEmpty()) blob = old ? BlobForParam(static_cast<Word>(field->FieldNo()), true) : GetBlob(field);
    const TSharedRef<TBlob> copy = old ? OldBlobOf(blob) : TSharedRef<TBlob>();
    param.SetParamObject(copy ? copy.Get() : blob);
  } else {
    param.AssignFieldValue(field, old ? field->OldValue() : field->NewValue());
  }
  if (field->FieldNo() > 0)
    if (TFieldDesc* desc = GetFieldDesc(field->FieldNo())) AssignFieldTypeToParam(param, desc);
}

void TCustomDADataSet::AssignFieldDescToParam(TDAParam& param, TFieldDesc* fieldDesc, bool old) {
  AssignFieldTypeToParam(param, fieldDesc);
  TCRRecordSet* recordSet = IRecordSet();
  if (param.IsObjectDataType(param.DataType())) {
    TBlob* blob = BlobForParam(fieldDesc->FieldNo(), old);
    const TSharedRef<TBlob> copy = old ? OldBlobOf(blob) : TSharedRef<TBlob>();
    SetBlobParamValue(param, copy ? copy.Get() : blob);
    return;
  }
  TRecordBuffer buffer = old ? (Applying() ? GetOldValueRecBuf() : nullptr) : GetActiveRecBuf();
  if (old && !Applying() && SpareBuffer() && !IsEmpty()) {
    UpdateCursorPos();
    recordSet->GetOldRecord(SpareBuffer());
    buffer = SpareBuffer();
  }
  // A blob's old contents are its rollback copy: the old record shares the blob object itself.
  TBlob* blob = old && buffer && recordSet->IsBlobFieldType(fieldDesc->DataType())
                    ? recordSet->GetBlob(fieldDesc->FieldNo(), buffer)
                    : nullptr;
  std::optional<TRollbackView> rollback;
  if (blob && blob->GetModified()) rollback.emplace(*blob, true);
  const Variant value = buffer ? recordSet->GetFieldValueOrObject(fieldDesc->FieldNo(), buffer) : Null();
  rollback.reset();
  if (VarIsNull(value))
    param.Clear();
  else
    param.SetValue(value);
}

void TCustomDADataSet::AssignFieldTypeToParam(TDAParam& param, TFieldDesc* fieldDesc) {
  TFieldType type = GetFieldType(fieldDesc->DataType());
  if (fieldDesc->Fixed() && type == ftString)
    type = ftFixedChar;
  else if (fieldDesc->Fixed() && type == ftWideString)
    type = ftFixedWideChar;
  else if (type == ftMemo && fieldDesc->Length() >= 256)
    type = ftString;
  param.SetDataType(type);
  param.SetSubDataType(fieldDesc->SubDataType());
  // A descriptor is national when it holds UTF-16 text; the record store has no flag of its own.
  const Word dataType = fieldDesc->DataType();
  param.SetNational(dataType == dtWideString || dataType == dtHeapWideString || dataType == dtWideMemo);
  auto* desc = dynamic_cast<TCRFieldDesc*>(fieldDesc);
  Assert(desc != nullptr, kRecordChangesModule, __LINE__);
  param.SetValueConverter(desc->Converter());
  param.SetEncryptor(desc->Encryptor());
  param.SetSize(fieldDesc->Length());
}

bool TCustomDADataSet::SetBlobParamValue(TDAParam& param, TSharedObject* blob) {
  const TSharedObject* previous = param.ParamObject();
  if (blob) {
    param.SetParamObject(blob);
  } else {
    const TFieldType type = param.DataType();
    param.SetDataType(ftUnknown);
    param.SetDataType(type);
  }
  return blob != previous;
}

void TCustomDADataSet::DoBeforeUpdateExecute(TDataSet* sender, TStatementTypes kinds, TParams* params) {
  if (BeforeUpdateExecute) BeforeUpdateExecute(sender, kinds, params);
}

void TCustomDADataSet::DoAfterUpdateExecute(TDataSet* sender, TStatementTypes kinds, TParams* params) {
  if (AfterUpdateExecute) AfterUpdateExecute(sender, kinds, params);
}

}  // namespace tervane
