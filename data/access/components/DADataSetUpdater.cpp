/*
 * Runs the statements that write a dataset's record changes to the server, lock records and read
 * them back. PerformSQL is the main path: CheckUpdateSQL picks the component and the text,
 * SetUpdateQueryParams binds the record's values, the statement runs with tracing, and results
 * return as a row or as parameters. updateQuery_ points to the component of the latest step, so a
 * refresh started after a post replaces it. While cached updates are applied in batches, changes
 * are only collected, and FlushBatch sends them as one statement.
 */
#include "data/access/components/DADataSetUpdater.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/DATransaction.h"
#include "data/access/components/DAUpdateSQL.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/DAParams.h"
#include "data/access/sql/SQLInfo.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/RecordStore.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// Only the text is raised to upper case, so the prefix must be given in upper case. The cast is
// needed because toupper is undefined for negative char values.
bool UpdaterStartsWithNoCase(const AnsiString& text, const char* prefix) {
  const std::size_t length = std::char_traits<char>::length(prefix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The single kind of a mask, or stCustom for none or several.
TStatementType UpdaterSingleKind(TStatementTypes kinds) {
  // Minus one means none found yet. A mask of stInsert alone gives stInsert; stInsert with
  // stUpdate gives stCustom. The loop needs the kinds to be consecutive from stQuery to
  // stBatchUpdate.
  Integer found = -1;
  for (Integer i = stQuery; i <= stBatchUpdate; ++i) {
    if (!kinds.Contains(static_cast<TStatementType>(i))) continue;
    if (found >= 0) return stCustom;
    found = i;
  }
  return found < 0 ? stCustom : static_cast<TStatementType>(found);
}

bool UpdaterIsRefreshKind(TStatementTypes kinds) {
  return kinds.Contains(stRefresh) || kinds.Contains(stRefreshQuick) || kinds.Contains(stRefreshCheckDeleted);
}

// Blobs and the other complex types travel as shared objects; variants and heap values do not.
bool UpdaterHoldsSharedObject(Word dataType) {
  return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo || dataType == dtObject ||
         dataType == dtArray || dataType == dtTable;
}

bool UpdaterIsBlob(Word dataType) { return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo; }

// Object, array and nested-table values live in an object whose attributes the sub-fields name.
bool UpdaterIsObject(Word dataType) { return dataType == dtObject || dataType == dtArray || dataType == dtTable; }

}  // namespace

TDADataSetUpdater::TDADataSetUpdater(TDataSetService* service)
    : TDataSetUpdater(service), service_(dynamic_cast<TDADataSetService*>(service)) {
  // The cast gives null for a service of another class, and the next statement already reads the
  // dataset through it.
  Assert(service_ != nullptr, "DBAccess", __LINE__, "The updater needs a TDADataSetService");
  dataSet_ = service_->DADataSet();
}

// Told when the fixed transaction is freed: the lock went with it, and no statement may run in it.
class TDADataSetUpdater::TTransactionWatch : public TComponent {
 public:
  explicit TTransactionWatch(TDADataSetUpdater& updater) : TComponent(nullptr), updater_(updater) {}

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // Other components' removals pass through here as well, and a transaction that has since been
    // replaced no longer concerns the updater.
    if (operation != opRemove || component != updater_.fixedTransaction_) return;
    updater_.fixedTransaction_ = nullptr;
    updater_.lockTransactionState_ = 0;
  }

 private:
  // The updater owns the watch, so the reference does not outlive its target.
  TDADataSetUpdater& updater_;
};

// Moves the free notification along with the pointer: the old transaction is released before the
// new one is stored and registered. Null just ends the watching. The watch is created on first
// need.
void TDADataSetUpdater::SetFixedTransaction(TDATransaction* transaction) {
  if (transaction == fixedTransaction_) return;
  if (!transactionWatch_) transactionWatch_ = std::make_unique<TTransactionWatch>(*this);
  if (fixedTransaction_) transactionWatch_->RemoveFreeNotification(fixedTransaction_);
  fixedTransaction_ = transaction;
  if (fixedTransaction_) transactionWatch_->FreeNotification(fixedTransaction_);
}

// Defined here because the watch class is complete only in this file, and deleting the owned watch
// needs the complete type.
TDADataSetUpdater::~TDADataSetUpdater() = default;

// Answers of the base ---------------------------------------------------------------------------------

bool TDADataSetUpdater::ReturnsFieldValues() { return dataSet_->Options().ReturnParams() || service_->DMLRefresh(); }

// Once the statement itself has returned the server's values, a second read is needed only if
// FullRefresh asks for it.
bool TDADataSetUpdater::RefreshAfterPostAllowed() { return !service_->DMLRefresh() || service_->FullRefresh(); }

// Statement texts -------------------------------------------------------------------------------------

AnsiString TDADataSetUpdater::GetStatementText(TStatementType kind) {
  const TStringList* list = dataSet_->StatementSQL(kind);
  if (!list) return {};
  AnsiString text = list->Text();
  if (kind == stRefresh) {
    const AnsiString trimmed = Trim(text);
    // A refresh text may be just a condition. "WHERE ID = :ID" loses its first five characters,
    // and "ID = :ID" is added to the dataset's final SQL.
    if (UpdaterStartsWithNoCase(trimmed, "WHERE"))
      text = dataSet_->SQLAddWhere(dataSet_->GetFinalSQL(), Trim(trimmed.substr(5)));
  } else if (kind == stLock) {
    const AnsiString trimmed = Trim(text);
    if (UpdaterStartsWithNoCase(trimmed, "FOR")) {
      // A lock clause needs a statement to lock with: the dataset's refresh text, else the
      // generated refresh of the record. Without either there is nothing to lock with.
      AnsiString refresh = GetStatementText(stRefresh);
      // Generated outside any batch, hence the record index -1, and with no parameter list to
      // fill, since only the text is used here.
      if (Trim(refresh).empty()) refresh = service_->SQLGenerator().GenerateSQL(stRefresh, false, -1, nullptr);
      text = Trim(refresh).empty() ? AnsiString() : refresh + "\r" + trimmed;
    }
  }
  return text;
}

void TDADataSetUpdater::CheckUpdateQuery(TStatementType kind) {
  TCustomDAConnection* connection = dataSet_->UsedConnection();
  // Each statement kind has its own component, created on first use and kept, so that a prepared
  // statement can serve the next record. Connection, transaction and options may have changed
  // since, so they are set again on each call.
  std::unique_ptr<TComponent>& slot = updateQueries_[kind];
  if (!slot) {
    Assert(connection != nullptr, "DBAccess", __LINE__, "The updater needs the dataset's connection");
    slot = connection->CreateDataSet();
  }
  auto* query = dynamic_cast<TCustomDADataSet*>(slot.get());
  auto* sql = dynamic_cast<TCustomDASQL*>(slot.get());
  if (!query && !sql) throw EAssertionFailed("FUpdateQuery is " + AnsiString(slot->ClassName()), "DBAccess", __LINE__);
  if (query) {
    if (query->Connection() != connection) query->SetConnection(connection);
  } else if (sql->Connection() != connection) {
    sql->SetConnection(connection);
  }
  TDBAccessUtils::SetTraceSuppressed(slot.get(), true);

  TDATransaction* transaction = fixedTransaction_;
  if (!transaction) {
    // A fixed transaction comes first, so that a change runs where its lock is held. A refresh or
    // custom statement normally reads in the dataset's transaction, but moves to an active update
    // transaction, where changes not yet committed are visible.
    if (kind == stCustom || kind == stRefresh) {
      TDATransaction* update = dataSet_->UpdateTransaction();
      transaction = update && update->Active() ? dataSet_->UsedUpdateTransaction() : dataSet_->UsedTransaction();
    } else {
      transaction = dataSet_->UsedUpdateTransaction();
    }
  }
  if (query) {
    // The query may still be open from an earlier use, so it is closed before its transaction and
    // options are changed.
    query->Close();
    if (query->Transaction() != transaction) query->SetTransaction(transaction);
    query->CheckIRecordSet();
    if (kind == stBatchUpdate) {
      // The batch text's parameters were collected record by record and are assigned by
      // PerformSQL, so none are to be derived from the text.
      query->SetParamCheck(false);
      query->Params().Clear();
    }
    query->SetReadOnly(true);
    TDADataSetOptions& options = query->Options();
    const TDADataSetOptions& own = dataSet_->Options();
    options.SetNumberRange(false);
    options.SetFlatBuffers(true);
    // CopyRowToRecord compares this query's values with the record's and stores them there, so
    // both must trim and convert empty strings alike. Otherwise "AB" and "AB" with trailing blanks
    // could pass for a change made by someone else.
    options.SetTrimFixedChar(own.TrimFixedChar());
    options.SetTrimVarChar(own.TrimVarChar());
    options.SetSetEmptyStrToNull(own.SetEmptyStrToNull());
    options.SetFullRefresh(own.FullRefresh());
    if (kind == stRefresh || kind == stRefreshQuick || kind == stRefreshCheckDeleted)
      options.SetLongStrings(own.LongStrings());
    SetUpdateQueryOptions(kind);
  } else if (sql->Transaction() != transaction) {
    sql->SetTransaction(transaction);
  }
  // The slot keeps the ownership; updateQuery_ only refers to it.
  updateQuery_ = slot.get();
}

void TDADataSetUpdater::CheckUpdateSQL(const AnsiString& sql, TStatementTypes kinds, bool useGenerator,
                                       TDAParamsInfo*& paramsInfo) {
  // Stays null unless the generator writes the text. SetUpdateQueryParams then finds the fields by
  // parameter name.
  paramsInfo = nullptr;
  TStatementTypes choice = kinds;
  // A lock that also refreshes runs as a lock. Without this the two kinds together would be taken
  // for stCustom.
  if (choice.Contains(stLock) && choice.Contains(stRefresh)) choice.Exclude(stRefresh);
  const TStatementType kind = UpdaterSingleKind(choice);

  updateQuery_ = nullptr;
  TCustomDAUpdateSQL* updateObject = dataSet_->UpdateObject();
  // The range test relies on the order of the kinds: insert, update, delete, lock and refresh lie
  // side by side, and only these may have a component in the update object.
  if (updateObject && kind >= stInsert && kind <= stRefresh && updateObject->StatementObject(kind)) {
    // The user's component runs with its own text.
    updateQuery_ = updateObject->StatementObject(kind);
    auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
    const bool textRequired = !query || !query->SQLTextOptional();
    if (textRequired && Trim(TDBAccessUtils::GetSQL(updateQuery_).Text()).empty())
      DatabaseError("SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
    // Leaving here skips no batch work, because IsBatchUpdate is false whenever an update object
    // is set.
    return;
  }
  // A provider's change reaches this without the connection bracket that would have refused a
  // dataset whose connection has been cleared: refuse it here as the bracket does.
  TCustomDAConnection* connection = dataSet_->UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined), dataSet_);
  CheckUpdateQuery(kind);
  if (!updateQuery_)
    throw EAssertionFailed("FUpdateQuery = nil. StatementTypes = " + std::to_string(kinds.Raw()), "DBAccess", __LINE__);

  const bool writes = kinds.Contains(stInsert) || kinds.Contains(stUpdate) || kinds.Contains(stDelete) ||
                      kinds.Contains(stBatchUpdate);
  // Only writing statements may commit by themselves. A lock that committed at once would give up
  // what it had just locked.
  TDBAccessUtils::SetAutoCommit(updateQuery_, writes && dataSet_->AutoCommit());

  const bool batching = IsBatchUpdate();
  const bool disconnected = connection->Options().DisconnectedMode();
  // A prepared statement lasts no longer than its connection, which rules out preparing in
  // disconnected mode.
  const bool prepare = dataSet_->Options().PrepareUpdateSQL() && !disconnected;
  bool generated = false;
  AnsiString text;
  if (kind == stBatchUpdate) {
    text = GetBatchSQL();
  } else {
    // The first text that is not empty wins: the caller's, the update object's, the dataset's own,
    // the generated one. Macros are expanded only in the dataset's own text.
    text = sql;
    if (text.empty() && updateObject) {
      if (TStringList* list = updateObject->StatementSQL(kind)) text = list->Text();
    }
    if (text.empty()) {
      text = GetStatementText(kind);
      if (!text.empty() && dataSet_->Macros().Count() > 0) dataSet_->Macros().Expand(text);
    }
    if (text.empty() && useGenerator) {
      // In a batch the position of the change is passed, 0 for the first and 1 for the second,
      // which keeps the parameters of different records apart; -1 stands for a single statement.
      const Integer recordIndex = batching ? batchCount_ : -1;
      TDAParams* params = &TDBAccessUtils::GetParams(updateQuery_);
      if ((kind == stRefreshQuick || kind == stRefreshCheckDeleted) &&
          (!dataSet_->FilterSQL().empty() ||
           (dataSet_->MasterSource() && !dataSet_->MasterFields().empty() && !dataSet_->DetailFields().empty() &&
            !dataSet_->Options().LocalMasterDetail())))
        params = nullptr;
      // At design time, or with UpdateAllFields, the statement covers all data fields and not just
      // the changed ones.
      const bool modifiedOnly = !dataSet_->ComponentState().Contains(csDesigning) &&
                                !dataSet_->Options().UpdateAllFields();
      TDASQLGenerator& generator = service_->SQLGenerator();
      text = generator.GenerateSQL(kind, modifiedOnly, recordIndex, params);
      paramsInfo = &generator.ParamsInfo();
      generated = true;
      // When the same text is already in place, it is not assigned again, so that the prepared
      // statement survives from record to record.
      const bool reuse = TDBAccessUtils::GetSQL(updateQuery_).Text() == text && prepare;
      if (!reuse) {
        const bool skipMacros = kind == stInsert || kind == stUpdate || kind == stDelete;
        // The generator's list may stay only where it fits the whole text. A refresh of a dataset
        // with parameters of its own, or with FullRefresh, does not keep it.
        const bool keepParams = params && kind != stRefreshQuick && kind != stRefreshCheckDeleted &&
                                (kind != stRefresh || (dataSet_->Params().Count() == 0 &&
                                                       !dataSet_->Options().FullRefresh()));
        TDBAccessUtils::SetSQLText(updateQuery_, text, skipMacros, keepParams);
      }
    }
  }

  if (batching && kind != stBatchUpdate && kind != stLock && kind != stRefresh) {
    AnsiString batchText = text;
    if (!generated) {
      TCRCommand* command = TDBAccessUtils::GetICommand(dataSet_);
      // Text not written by the generator uses the same parameter names for each record. The
      // prefix turns :ID into :P_0_ID for the first change and :P_1_ID for the second, so they do
      // not collide in the joined text.
      const AnsiString prefix = ":P_" + std::to_string(batchCount_) + "_";
      if (command) batchText = command->ParseSQL(text, nullptr, false, prefix);
    }
    if (batchSQL_.Length() > 0) batchSQL_.Append("\r\n");
    batchSQL_.Append(batchText);
    batchSQL_.Append(";");
    // Raised only after the generator and the prefix have used the old value.
    ++batchCount_;
  }

  if (!generated) {
    TStrings& current = TDBAccessUtils::GetSQL(updateQuery_);
    // An unchanged text is left alone together with its parameters. With a new one the old
    // parameters are removed first, so none of them is carried over.
    if (current.Text() != text) {
      TDBAccessUtils::GetParams(updateQuery_).Clear();
      current.SetText(text);
    }
  }

  if (prepare && !batching) {
    if (auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_))
      query->Options().SetAutoPrepare(true);
  }
}

// Parameters ------------------------------------------------------------------------------------------

TField* TDADataSetUpdater::FieldForParamName(AnsiString& name, bool& isOld, Integer& recordIndex) {
  // The name is changed for the caller as well: "OLD_ID" comes back as "ID" with isOld set.
  isOld = false;
  recordIndex = -1;
  TField* field = nullptr;
  if (UpdaterStartsWithNoCase(name, "OLD_")) {
    // A field that is really called OLD_PRICE takes precedence over the old value of PRICE.
    field = dataSet_->FindField(name);
    if (!field) {
      isOld = true;
      name = name.substr(4);
    }
  }
  if (!field && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
    // Only a whole number is a field number: "1abc" is a name, not field 1.
    Integer number = 0;
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(name.data(), last, number);
    if (error == std::errc() && end == last) {
      // Handed back even if no field has this number, so that SetUpdateQueryParams can still find
      // a descriptor by position. A number too large for Integer makes from_chars fail and is
      // treated as a name.
      recordIndex = number;
      field = dataSet_->FieldByNumber(recordIndex);
    }
  }
  if (!field) field = dataSet_->FindField(name);
  return field;
}

void* TDADataSetUpdater::NewRecBuf() {
  // While cached updates are applied, the record being written need not be the active one, so its
  // buffer of new values is used. The methods that write values back stop when there is no buffer.
  return dataSet_->Applying() ? dataSet_->GetNewValueRecBuf() : dataSet_->ActiveBuffer();
}

void TDADataSetUpdater::BindParam(TDAParam& param, TField* field, bool isOld, TStatementTypes /*kinds*/) {
  // A parameter that only returns a value gets the field's type but no value.
  if (KeepOutputParams() && (param.ParamType() == ptOutput || param.ParamType() == ptResult)) {
    param.SetDataType(field->DataType());
    param.Clear();
    return;
  }
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  // A field without a number is looked up by its name in the record set.
  TFieldDesc* desc = field->FieldNo() > 0 ? dataSet_->GetFieldDesc(field->FieldNo()) : nullptr;
  if (!desc && recordSet) desc = recordSet->Fields().FindField(field->FieldName());
  if (!desc) DatabaseErrorFmt("Not found field corresponding parameter %s", {param.Name()});
  // Through the descriptor, so the parameter carries its encryptor, value converter, fixed-length
  // type and size: a field's own value would reach the server in clear.
  dataSet_->AssignFieldDescToParam(param, desc, isOld && dataSet_->State() != dsInsert);
}

void TDADataSetUpdater::SetUpdateQueryParams(TDAParamsInfo* paramsInfo, TStatementTypes kinds) {
  TDAParams& own = TDBAccessUtils::GetParams(updateQuery_);
  const bool batching = IsBatchUpdate();
  TDAParams* params = &own;
  Integer first = 0;
  if (batching) {
    if (!batchParams_) batchParams_ = std::make_unique<TDAParams>(nullptr);
    // Marks where this record's parameters begin in the collected list. After two records with
    // three parameters each it is 6, and only the entries from there on are bound below.
    first = batchParams_->Count();
    batchParams_->BeginUpdate();
    for (Integer i = 0; i < own.Count(); ++i) {
      TDAParam* source = own[i];
      // Only type, name and direction are copied; the value is bound from the current record
      // afterwards.
      TDAParam* copy = batchParams_->CreateParam(source->DataType(), source->Name(), source->ParamType());
      (void)copy;
    }
    batchParams_->EndUpdate();
    params = batchParams_.get();
  }
  const bool refreshKinds = kinds.Contains(stRefreshQuick) || kinds.Contains(stRefreshCheckDeleted);
  const Integer infoCount = paramsInfo ? paramsInfo->Count() : 0;
  const Integer bound = params->Count() - first;
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  for (Integer i = 0; i < bound; ++i) {
    TDAParam& param = *params->Items(first + i);
    TDAParamInfo* info = nullptr;
    if (paramsInfo && !refreshKinds) {
      // In a refresh the generator's entries are matched from the end of the list. With one entry
      // and three parameters the offset is -2, so the first two get none and the third gets entry
      // 0. For other kinds the positions agree.
      const Integer position = kinds.Contains(stRefresh) ? i + (infoCount - bound) : i;
      if (position >= 0 && position < infoCount) info = paramsInfo->GetItem(position);
    }
    TField* field = nullptr;
    bool isOld = false;
    Integer recordIndex = -1;
    AnsiString name = param.Name();
    if (info) {
      field = info->Field;
      isOld = info->Old;
    } else {
      TCRCommand* command = dataSet_->ICommand();
      if (command) name = command->GetSQLInfo().UnQuote(name);
      if (batching && UpdaterStartsWithNoCase(name, "P_")) {
        // Takes the batch prefix off again: in "P_12_OLD_ID" the search from position 2 finds the
        // underscore at 4, which leaves "OLD_ID".
        const std::size_t cut = name.find('_', 2);
        if (cut != AnsiString::npos) name = name.substr(cut + 1);
      }
      // With a master source but no linked fields, the refresh uses the dataset's own parameters.
      // One of them may share its name with a field and must not be bound to that field.
      const bool ownParam = kinds.Contains(stRefresh) && dataSet_->MasterSource() &&
                            dataSet_->MasterFields().empty() && dataSet_->DetailFields().empty() &&
                            dataSet_->Params().FindParam(name) != nullptr;
      if (!ownParam) field = FieldForParamName(name, isOld, recordIndex);
    }
    if (field) {
      BindParam(param, field, isOld, kinds);
      continue;
    }
    TFieldDesc* desc = nullptr;
    if (recordSet) {
      // Numbers in parameter names count from 1 and the list from 0, so :2 means entry 1.
      if (recordIndex > 0 && recordIndex <= recordSet->Fields().Count())
        desc = recordSet->Fields()[recordIndex - 1];
      else
        desc = recordSet->Fields().FindField(name);
    }
    const bool objectType = desc && (desc->DataType() == dtObject || desc->DataType() == dtArray ||
                                     desc->DataType() == dtTable);
    if (objectType) {
      // An object value is taken as it stands in the record's buffer, before the dataset's own
      // parameters are considered.
      param.SetValue(recordSet->GetFieldValueOrObject(desc->FieldNo(), NewRecBuf()));
      continue;
    }
    if (UpdaterIsRefreshKind(kinds)) {
      // In a refresh the dataset's own parameter precedes a column of the same name, because the
      // query's conditions depend on it. A writing statement goes straight to the column.
      if (TDAParam* own = dataSet_->Params().FindParam(name)) {
        param.Assign(own);
        continue;
      }
    }
    if (desc) {
      dataSet_->AssignFieldDescToParam(param, desc, isOld && dataSet_->State() != dsInsert);
      continue;
    }
    // A parameter without a source is tolerated only if a BeforeUpdateExecute handler can still
    // fill it. PerformSQL checks after the handler that no type is left unknown.
    if (!dataSet_->BeforeUpdateExecute) DatabaseErrorFmt("Not found field corresponding parameter %s", {param.Name()});
  }
  // Done after the binding, so the master's current values replace what was set from the dataset
  // above.
  if (refreshKinds && dataSet_->MasterSource() && dataSet_->MasterSource()->DataSet() &&
      dataSet_->MasterSource()->DataSet()->Active())
    dataSet_->SetMasterParams(*params);
  if (!KeepOutputParams())
    for (Integer i = first; i < params->Count(); ++i) params->Items(i)->SetParamType(ptInput);
}

// Running ---------------------------------------------------------------------------------------------

namespace {

// The kinds' names without their "st", joined by ",".
AnsiString UpdaterKindsText(TStatementTypes kinds) {
  // Indexed by the kind's value, so the names must follow the order of the kinds, and a new kind
  // needs its entry here. A lock with refresh gives "Lock,Refresh".
  static const char* const names[] = {"Query",  "Insert", "Update",       "Delete",              "Lock",
                                      "Refresh", "Custom", "RefreshQuick", "RefreshCheckDeleted", "BatchUpdate"};
  AnsiString text;
  for (Integer i = stQuery; i <= stBatchUpdate; ++i)
    if (kinds.Contains(static_cast<TStatementType>(i))) {
      if (!text.empty()) text += ',';
      text += names[i];
    }
  return text;
}

}  // namespace

void TDADataSetUpdater::ExecuteUpdateQuery(TStatementTypes kinds) { TraceAndExecute(UpdaterKindsText(kinds)); }

void TDADataSetUpdater::TraceAndExecute(const AnsiString& kindsText) {
  // The update component's own tracing is switched off; the updater traces in the dataset's name.
  TCustomDAConnection* connection = dataSet_->UsedConnection();
  const bool traced = !dataSet_->TraceLocked() && connection &&
                      (connection->SQLMonitorClass().HasMonitor() || dataSet_->MonitorDebug());
  if (!traced) {
    TDBAccessUtils::Execute(updateQuery_);
    return;
  }
  const TDASQLMonitorClass monitor = connection->SQLMonitorClass();
  // A copy, so that both events report the same text whatever the execution does to the component.
  const AnsiString text = TDBAccessUtils::GetSQL(updateQuery_).Text();
  const TDAParams* params = &TDBAccessUtils::GetParams(updateQuery_);
  Integer messageID = 0;
  // The same messageID goes to both events, which ties the end to its start. If the statement
  // raises, the second event is not sent.
  monitor.SQLExecute(dataSet_, text, true, messageID, kindsText, params);
  TDBAccessUtils::Execute(updateQuery_);
  monitor.SQLExecute(dataSet_, text, false, messageID, kindsText, params);
}

void TDADataSetUpdater::RaiseUpdateFailed(Integer count) { DatabaseErrorFmt("Update failed. Found %d records", {count}); }

bool TDADataSetUpdater::PerformSQL(const AnsiString& sql, TStatementTypes kinds) {
  service_->BeginConnection();
  TScopeExit endConnection([this] { service_->EndConnection(); });

  TDAParamsInfo* paramsInfo = nullptr;
  CheckUpdateSQL(sql, kinds, true, paramsInfo);
  // No text from any source means nothing to run. The false tells the caller, and PerformAppend
  // turns it into an error under StrictUpdate.
  if (TDBAccessUtils::GetSQL(updateQuery_).Count() == 0) return false;

  const bool batchOnly = kinds == TStatementTypes{stBatchUpdate};
  if (batchOnly) {
    // The batch statement gets the parameters collected from all its records; nothing is bound
    // from the current one.
    if (batchParams_) TDBAccessUtils::GetParams(updateQuery_).Assign(batchParams_.get());
  } else {
    SetUpdateQueryParams(paramsInfo, kinds);
  }

  auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
  // Declared after the connection guard, so it runs before it and the query closes while the
  // connection is still held, also on an exception. It keeps its own pointer, because updateQuery_
  // may be set to another component.
  TScopeExit closeQuery([query] {
    if (query) query->Close();
  });
  const bool batching = IsBatchUpdate();
  // A change that is only being collected neither runs nor calls the events; they are called once
  // for the whole batch.
  const bool runs = !batching || batchOnly;
  TDAParams& params = TDBAccessUtils::GetParams(updateQuery_);
  if (runs) {
    params.SetChangeWatch(TParamsChangeWatch::Armed);
    // Ends the watch when this block is left, by an exception too, so the AfterUpdateExecute
    // handler works on parameters that are no longer watched.
    TScopeExit disarm([&params] { params.SetChangeWatch(TParamsChangeWatch::Off); });
    if (dataSet_->BeforeUpdateExecute) {
      dataSet_->BeforeUpdateExecute(dataSet_, kinds, &params);
      for (Integer i = 0; i < params.Count(); ++i)
        if (params[i]->DataType() == ftUnknown)
          DatabaseErrorFmt("Unknown data type of parameter %s", {params[i]->Name()});
    }
    ExecuteUpdateQuery(kinds);
  }

  // Only the check for deleted records on its own ends here. Combined with a quick refresh it goes
  // to the merge below.
  if (kinds == TStatementTypes{stRefreshCheckDeleted}) {
    RemoveDeletedRecords();
  } else if (kinds.Contains(stRefreshQuick)) {
    MergeQuickRefreshRows();
  } else if ((kinds.Contains(stLock) || kinds.Contains(stRefresh)) && query && query->Active()) {
    const Integer count = query->RecordCount();
    dataSet_->rowsAffected_ = count;
    // Exactly one row must answer. None means that the record cannot be found any more, two or
    // more that the key does not identify it. Without StrictUpdate an empty answer leaves the
    // record as it is.
    if (dataSet_->Options().StrictUpdate() && count != 1)
      DatabaseErrorFmt("Refresh failed. Found %d records", {count});
    // A plain lock has its row compared only if checkLockValues_ asks for it and the record is not
    // refreshed before editing anyway.
    if (kinds.Contains(stRefresh) || (kinds.Contains(stLock) && checkLockValues_ &&
                                      !dataSet_->RefreshOptions().Contains(roBeforeEdit)))
      CopyRowToRecord(kinds);
  } else if (!batching) {
    const Integer count = TDBAccessUtils::GetRowsAffected(updateQuery_);
    dataSet_->rowsAffected_ = count;
    if (dataSet_->Options().StrictUpdate() && (count == 0 || count > 1)) RaiseUpdateFailed(count);
    if (ReturnsFieldValues() || kinds.Contains(stRefresh)) {
      if (ValuesReturnedAsRow()) {
        // Passed as a refresh so that the returned row is copied into the record and not compared
        // with it as after a lock.
        if (query && query->Active()) CopyRowToRecord(TStatementTypes{stRefresh});
      } else {
        ReturnParamsToRecord(paramsInfo);
      }
    }
  }
  if (kinds.Contains(stLock) && fixedTransaction_ && !(query && query->Active())) {
    // A lock statement that returned no rows counted as a statement waiting for its commit; the
    // lock's transaction is ended by the change it protects.
    TCustomDAConnection* connection = dataSet_->UsedConnection();
    if (connection && connection->IsMultipleTransactionsSupported()) fixedTransaction_->ForgetPendingCommit();
  }
  if (runs && dataSet_->AfterUpdateExecute) dataSet_->AfterUpdateExecute(dataSet_, kinds, &params);
  return true;
}

void TDADataSetUpdater::ExecuteSQL(const AnsiString& kindsText, const AnsiString& sql, Variant& value) {
  const std::vector<Variant> row = ExecuteSQLRow(kindsText, sql);
  // The first column of the first row, or an empty Variant if the statement returned no row.
  value = row.empty() ? Variant() : row.front();
}

std::vector<Variant> TDADataSetUpdater::ExecuteSQLRow(const AnsiString& kindsText, const AnsiString& sql) {
  CheckUpdateQuery(stCustom);
  TStrings& text = TDBAccessUtils::GetSQL(updateQuery_);
  // An unchanged text is not assigned again, which spares the component a needless reset.
  if (text.Text() != sql) text.SetText(sql);
  service_->BeginConnection();
  TScopeExit endConnection([this] { service_->EndConnection(); });
  auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
  TScopeExit closeQuery([query] {
    if (query) query->Close();
  });
  TraceAndExecute(kindsText);
  std::vector<Variant> row;
  // The values are copied out here, because the guard closes the query on return.
  if (query && query->Active() && !query->IsEmpty())
    for (Integer i = 0; i < query->Fields().Count(); ++i) row.push_back(query->Fields().Fields(i)->Value());
  return row;
}

TCustomDADataSet* TDADataSetUpdater::CustomStatementDataSet() {
  // The result still belongs to its slot and is used again by the next custom statement, so the
  // caller must not free it or rely on its contents for long. It is null if the connection
  // supplies a component that is not a dataset.
  CheckUpdateQuery(stCustom);
  return dynamic_cast<TCustomDADataSet*>(updateQuery_);
}

bool TDADataSetUpdater::PerformPSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) {
  const TStatementTypes kinds{UpdateKindToStatementType(updateKind)};
  TDAParamsInfo* paramsInfo = nullptr;
  // The generator is not used here. Without a text from the user the method returns false and
  // nothing is written.
  CheckUpdateSQL(AnsiString(), kinds, false, paramsInfo);
  if (TDBAccessUtils::GetSQL(updateQuery_).Count() == 0) return false;
  TDAParams& params = TDBAccessUtils::GetParams(updateQuery_);
  for (Integer i = 0; i < params.Count(); ++i) {
    TDAParam& param = *params[i];
    const AnsiString& name = param.Name();
    if (UpdaterStartsWithNoCase(name, "OLD_")) {
      TField* field = delta->FieldByName(name.substr(4));
      param.AssignFieldValue(field, field->OldValue());
    } else {
      TField* field = delta->FieldByName(name);
      const Variant value = field->NewValue();
      // Empty and null differ here: an empty new value marks a field that was not changed and
      // takes the old value, while null is written as NULL.
      param.AssignFieldValue(field, VarIsEmpty(value) ? field->OldValue() : value);
    }
  }
  ExecuteUpdateQuery(kinds);
  return true;
}

void TDADataSetUpdater::UnprepareUpdateQueries() {
  // The components stay in their slots; only their prepared statements are given up. Unused slots
  // and components that are not datasets fail the cast and are skipped.
  for (std::unique_ptr<TComponent>& component : updateQueries_)
    if (auto* query = dynamic_cast<TCustomDADataSet*>(component.get())) query->UnPrepare();
}

// Values back into the record -------------------------------------------------------------------------

void TDADataSetUpdater::WriteFieldValue(TFieldDesc* desc, const Variant& value) {
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  void* buffer = NewRecBuf();
  if (!buffer) return;
  if (VarIsNull(value) || VarIsEmpty(value)) {
    recordSet->SetNull(desc->FieldNo(), buffer, true);
    return;
  }
  const Variant current = recordSet->GetFieldAsVariant(desc->FieldNo(), buffer);
  // An equal value is not written, so the buffer stays untouched. Null is tested separately,
  // because a null field must take the value whatever its Variant compares to.
  if (!recordSet->GetNull(desc->FieldNo(), buffer) && current == value) return;
  recordSet->PutFieldAsVariant(desc->FieldNo(), buffer, value, false);
}

void TDADataSetUpdater::WriteBlobValue(TFieldDesc* desc, TBlob* source, bool isNull) {
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  void* buffer = NewRecBuf();
  if (!buffer) return;
  auto* target = dynamic_cast<TBlob*>(recordSet->GetObject(desc->FieldNo(), buffer));
  if (!target) return;
  // The bytes go into the record's own blob: the record store, a cached change's rollback copy and
  // the buffers hold that object by reference, and each keeps its count of it.
  if (isNull || !source) {
    target->Clear();
  } else {
    target->Assign(*source);
  }
  // The flag is set apart from the bytes, since an empty blob and a NULL one both hold none.
  recordSet->SetNull(desc->FieldNo(), buffer, isNull || !source);
  // Read into a browsed record, the server's value is the record's saved state; an edit or insert
  // commits it when posted, and applied cached updates when they are committed.
  const TDataSetState state = dataSet_->State();
  if (state != dsEdit && state != dsInsert && !dataSet_->Applying() && target->GetModified()) target->Commit();
}

void TDADataSetUpdater::WriteObjectValue(TFieldDesc* desc, TDBObject* source, bool isNull) {
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  void* buffer = NewRecBuf();
  if (!buffer) return;
  auto* target = dynamic_cast<TDBObject*>(recordSet->GetObject(desc->FieldNo(), buffer));
  // If both sides are the same object, there is nothing to copy.
  if (!target || target == source) return;
  // As with blobs, the values go into the record's own object: the buffers and the record store
  // hold it by reference, each with its count, so it must not be swapped for another.
  const bool none = isNull || !source;
  const TFieldDescs& fields = recordSet->Fields();
  for (Integer i = 0; i < fields.Count(); ++i) {
    TFieldDesc* sub = fields[i];
    // Nested blobs and objects are references themselves and are not copied as plain attribute
    // values.
    if (!sub->HasParent() || UpdaterHoldsSharedObject(sub->DataType())) continue;
    const TFieldDesc* root = nullptr;
    const AnsiString path = TData::SubFieldPath(sub, root);
    // The list holds the sub-fields of all object columns; only those whose outermost parent is
    // this column belong to the target.
    if (root != desc) continue;
    if (none) {
      target->SetAttributeValue(path, nullptr);
      continue;
    }
    void* value = nullptr;
    bool borrowed = true;
    bool valueIsNull = true;
    source->GetAttributeValue(path, value, borrowed, valueIsNull);
    // A value that was allocated for this call has to be freed, a borrowed one must not be. The
    // guard lives for one pass of the loop, so the value lasts until it has been handed to the
    // target.
    TScopeExit release([value, borrowed] {
      if (value && !borrowed) Marshal::FreeHGlobal(value);
    });
    target->SetAttributeValue(path, valueIsNull ? nullptr : value);
  }
  recordSet->SetNull(desc->FieldNo(), buffer, none);
}

void TDADataSetUpdater::RecalculateFields() {
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  const TFieldDescs& descs = recordSet->Fields();
  // Looking at the last descriptor is enough only as long as calculated fields stand at the end of
  // the list.
  if (descs.Count() == 0 || descs[descs.Count() - 1]->FieldDescKind() != fdkCalculated) return;
  void* buffer = NewRecBuf();
  if (buffer && recordSet->OnCalcFields) recordSet->OnCalcFields(buffer, nullptr);
}

void TDADataSetUpdater::ReturnParamsToRecord(TDAParamsInfo* paramsInfo) {
  TDAParams& params = TDBAccessUtils::GetParams(updateQuery_);
  TCRRecordSet* recordSet = dataSet_->IRecordSet();
  for (Integer i = 0; i < params.Count(); ++i) {
    TDAParam& param = *params[i];
    // With output parameters kept, the direction tells which ones carry an answer. Otherwise
    // SetUpdateQueryParams has made them all input, so the direction says nothing and each is
    // considered.
    if (KeepOutputParams() && param.ParamType() != ptOutput && param.ParamType() != ptInputOutput &&
        param.ParamType() != ptResult)
      continue;
    TField* field = nullptr;
    bool isOld = false;
    if (paramsInfo && i < paramsInfo->Count()) {
      field = paramsInfo->GetItem(i)->Field;
      isOld = paramsInfo->GetItem(i)->Old;
    } else {
      AnsiString name = param.Name();
      Integer recordIndex = -1;
      field = FieldForParamName(name, isOld, recordIndex);
    }
    // A parameter for an old value served to find the record; written back, it would undo the new
    // value.
    if (!field || isOld || !dataSet_->CanBindField(field)) continue;
    TFieldDesc* desc = field->FieldNo() > 0 ? dataSet_->GetFieldDesc(field->FieldNo()) : nullptr;
    if (!desc) continue;
    if (UpdaterIsBlob(desc->DataType())) {
      WriteBlobValue(desc, dynamic_cast<TBlob*>(param.ParamObject()), param.IsNull());
      continue;
    }
    if (UpdaterIsObject(desc->DataType())) {
      WriteObjectValue(desc, dynamic_cast<TDBObject*>(param.ParamObject()), param.IsNull());
      continue;
    }
    WriteFieldValue(desc, param.Value());
  }
  (void)recordSet;
  // Comes after all values are in place, since calculated fields may depend on any of them.
  RecalculateFields();
}

void TDADataSetUpdater::CopyRowToRecord(TStatementTypes kinds) {
  auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_);
  if (!query || !query->Active() || query->IsEmpty()) return;
  TCRRecordSet* source = query->IRecordSet();
  TCRRecordSet* target = dataSet_->IRecordSet();
  void* row = query->ActiveBuffer();
  // A lock alone compares the row with the record. A lock combined with a refresh copies it.
  const bool lockCheck = kinds.Contains(stLock) && !UpdaterIsRefreshKind(kinds);
  for (Integer i = 0; i < source->Fields().Count(); ++i) {
    auto* from = static_cast<TCRFieldDesc*>(source->Fields()[i]);
    // Sub-fields arrive with their parent object.
    if (from->ParentField()) continue;
    // Generated statements may name columns by aliases that stand for a field's position. If the
    // alias gives no valid position, the column's name decides.
    const Integer index = service_->SQLGenerator().AliasToIndex(from->Name());
    TFieldDesc* to = index >= 0 && index < target->Fields().Count() ? target->Fields()[index]
                                                                     : target->Fields().FindField(from->Name());
    if (!to) continue;
    if (UpdaterHoldsSharedObject(from->DataType())) {
      // Only a refresh takes the server's blobs and objects; a lock check does not compare them.
      // Their contents are refilled into the record's own objects (WriteBlobValue says why), so
      // the record keeps its object and there is no taken-over blob to flag.
      if (UpdaterIsRefreshKind(kinds) && UpdaterIsBlob(from->DataType()) && UpdaterIsBlob(to->DataType()))
        WriteBlobValue(to, dynamic_cast<TBlob*>(source->GetObject(from->FieldNo(), row)),
                       source->GetNull(from->FieldNo(), row));
      if (UpdaterIsRefreshKind(kinds) && UpdaterIsObject(from->DataType()) && to->DataType() == from->DataType())
        WriteObjectValue(to, dynamic_cast<TDBObject*>(source->GetObject(from->FieldNo(), row)),
                         source->GetNull(from->FieldNo(), row));
      continue;
    }
    const Variant value = source->GetFieldAsVariant(from->FieldNo(), row);
    TField* field = dataSet_->FieldByNumber(to->FieldNo());
    if (!field) continue;
    if (lockCheck) {
      // During an edit or with cached updates the current value may already hold the user's
      // change, so the server's value is compared with the old one, which was read from there.
      const bool useOld = dataSet_->State() == dsEdit || dataSet_->State() == dsInsert ||
                          dataSet_->State() == dsSetKey || dataSet_->CachedUpdates();
      const Variant stored = useOld ? field->OldValue() : field->Value();
      if (!ValuesEqual(stored, value)) DatabaseError("Record was changed by another user");
      continue;
    }
    WriteFieldValue(to, value);
  }
  // A lock check has written nothing, so there is nothing to recalculate.
  if (!lockCheck) RecalculateFields();
  // The refreshed buffer goes back into the store. The buffer takes no new counted references:
  // its blobs are the record's own objects, refilled in place above, and the counts it holds stay
  // right. Only a browsing record is written: an edit or insert in progress is the user's, and
  // its post (or cancel) decides what the store keeps.
  if (UpdaterIsRefreshKind(kinds) && !dataSet_->Applying() && !refreshAfterPost_ && dataSet_->State() == dsBrowse) {
    // Brings the record set to the dataset's active record, so that the buffer is written over the
    // right one.
    dataSet_->UpdateCursorPos();
    target->PutRecord(NewRecBuf());
  }
}

void TDADataSetUpdater::PrepareRecordForRefresh() {
  // The server's row replaces the record: a cached modification of it goes first, or the refreshed
  // values would sit under a change that still waits to be applied (and would overwrite them).
  // Not after a post: the row read then is the change the post has just written.
  if (dataSet_->CachedUpdates() && !dataSet_->Applying() && !refreshAfterPost_ &&
      dataSet_->UpdateStatus() == usModified)
    dataSet_->RevertRecord();
  // The buffer's own references to the old blobs and objects are given up before new ones come.
  dataSet_->FreeRefComplexFields(dataSet_->ActiveBuffer());
}

void TDADataSetUpdater::RefreshRecord() {
  PrepareRecordForRefresh();
  PerformSQL(AnsiString(), TStatementTypes{stRefresh});
}

void TDADataSetUpdater::RefreshRecordAfterPost() {
  // Two places depend on the flag: PrepareRecordForRefresh then keeps the cached change, and
  // CopyRowToRecord leaves the store to the post. The guard clears it on errors too, or later
  // refreshes would still count as part of a post.
  refreshAfterPost_ = true;
  TScopeExit clear([this] { refreshAfterPost_ = false; });
  RefreshRecord();
}

// Record changes --------------------------------------------------------------------------------------

bool TDADataSetUpdater::PerformAppend() {
  const bool ran = PerformSQL(AnsiString(), TStatementTypes{stInsert});
  if (!ran) {
    // A missing statement is reported like one that found no record.
    if (dataSet_->Options().StrictUpdate()) RaiseUpdateFailed(0);
    return false;
  }
  Variant identity;
  // The new identity has to be in the record before the refresh below, which needs the key to find
  // the row on the server.
  if (TCRFieldDesc* identityField = service_->IdentityField(); identityField && GetIdentityValue(identity))
    WriteFieldValue(identityField, identity);
  // Read before the refresh, because that makes updateQuery_ point to the refresh component.
  if (auto* query = dynamic_cast<TCustomDADataSet*>(updateQuery_)) dataSet_->lastInsertId_ = query->LastInsertId();
  if (dataSet_->RefreshOptions().Contains(roAfterInsert) && RefreshAfterPostAllowed()) RefreshRecordAfterPost();
  return true;
}

bool TDADataSetUpdater::PerformUpdate() {
  // The outer bracket holds the connection across lock, update and refresh, each of which may run
  // its own statement.
  service_->BeginConnection();
  TScopeExit endConnection([this] { service_->EndConnection(); });
  OptimisticLock();
  bool ran = false;
  try {
    ran = PerformSQL(AnsiString(), TStatementTypes{stUpdate});
    if (ran && dataSet_->RefreshOptions().Contains(roAfterUpdate) &&
        (service_->FullRefresh() || !service_->DMLRefresh()))
      RefreshRecordAfterPost();
  } catch (...) {
    // Only a lock taken by this method is undone. In other modes the lock did not come from
    // OptimisticLock and is left alone here.
    if (dataSet_->LockMode() == lmOptimistic) UndoRecordLock();
    throw;
  }
  FinishLock(ran);
  return ran;
}

bool TDADataSetUpdater::PerformDelete() {
  const bool optimistic = dataSet_->LockMode() == lmOptimistic;
  // Only the optimistic mode may run two statements that must share a connection. A plain delete
  // relies on the bracket in PerformSQL.
  if (optimistic) service_->BeginConnection();
  TScopeExit endConnection([this, optimistic] {
    if (optimistic) service_->EndConnection();
  });
  OptimisticLock();
  bool ran = false;
  try {
    ran = PerformSQL(AnsiString(), TStatementTypes{stDelete});
  } catch (...) {
    if (optimistic) UndoRecordLock();
    throw;
  }
  FinishLock(ran);
  return ran;
}

// Batches ---------------------------------------------------------------------------------------------

bool TDADataSetUpdater::IsBatchUpdate() {
  // A batch size of 1 means single statements. An update object rules batches out, because its
  // components run by themselves.
  return service_->IsApplyingCachedUpdates() && dataSet_->Options().UpdateBatchSize() > 1 && !dataSet_->UpdateObject();
}

bool TDADataSetUpdater::IsBatchFull() {
  // The first test keeps an empty batch from counting as full when the size is 0.
  return batchCount_ > 0 && batchCount_ >= dataSet_->Options().UpdateBatchSize();
}

void TDADataSetUpdater::ResetBatch() {
  // Text, parameters and count are reset together: the count numbers the statements and their
  // parameters, so a remainder of one would not match the others.
  batchSQL_.SetLength(0);
  if (batchParams_) batchParams_->Clear();
  batchCount_ = 0;
}

void TDADataSetUpdater::FlushBatch() {
  // Runs after a failure as well; otherwise the failed statements would be sent again with the
  // next batch.
  TScopeExit reset([this] { ResetBatch(); });
  if (batchCount_ > 0) PerformSQL(AnsiString(), TStatementTypes{stBatchUpdate});
}

}  // namespace tervane
