/*
 * Ties an in-memory dataset to a database server through the record set and command that the
 * connection in use creates. The settings kept here are copied into that record set when it is
 * installed, and its events come back to methods of this class. Preparing, opening and executing
 * each take a counted use of the connection and its transaction in BeginConnection and note it in
 * a flag of their own, so that the matching End method gives it back once. Parameters, map rules
 * and master values are written again before each run, because the record set may have been
 * replaced in between. An open or execute that ends in a failover exception restarts the
 * transactions and runs its loop again.
 */
#include "data/access/components/DADataSet.h"

#include <utility>

#include "data/access/common/DataAccessError.h"
#include "data/access/common/DataAccessText.h"
#include "data/access/components/CountedUse.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DATransaction.h"
#include "data/access/components/DAUpdateSQL.h"
#include "data/access/module/FieldTypeInfos.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/mapping/DBTypeInfos.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/RecordStore.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Format.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kDataSetModule = "DBAccess";

// Runs `cleanup` on a failure path; its own exception gives way to the one already on its way.
template <class Cleanup>
void CleanUpDataSetFailure(Cleanup cleanup) {
  try {
    cleanup();
  } catch (...) {
  }
}

// "(length,scale)", "(length)" or "(scale)" for the values above 0; empty when neither is.
AnsiString LengthScaleText(Integer length, Integer scale) {
  // The values 10 and 2 give "(10,2)" and 10 and 0 give "(10)". A scale of 2 without a length
  // gives "(2)", which reads the same as a length of 2.
  if (length <= 0 && scale <= 0) return {};
  AnsiString text = "(";
  if (length > 0) text += IntToStr(length);
  if (length > 0 && scale > 0) text += ",";
  if (scale > 0) text += IntToStr(scale);
  return text + ")";
}

}  // namespace

TDACursorField::TDACursorField(TComponent* owner) : TField(owner) { SetDataTypeValue(ftCursor); }

// Creation and destruction ------------------------------------------------------------------------

TCustomDADataSet::TCustomDADataSet(TComponent* owner) : TMemDataSet(owner) {
  // The memory dataset made a record store of its own: a server dataset has none until its first
  // connection use.
  TMemDataSet::SetIRecordSet(nullptr);
  // Each bit of the mask stands for one statement kind: a mask of 5 (binary 101) creates the lists
  // at index 0 and 2. The other entries stay null, which is why the loops over statementSQL_
  // elsewhere test each list before using it.
  const Integer mask = GetUpdateSQLStatementTypes();
  for (Integer kind = 0; kind < static_cast<Integer>(statementSQL_.size()); ++kind) {
    if ((mask & (1 << kind)) == 0) continue;
    Assert(!statementSQL_[static_cast<std::size_t>(kind)], kDataSetModule, __LINE__);
    auto list = std::make_unique<TStringList>();
    list->OnChange = TNotifyEvent(this, &TCustomDADataSet::StatementSQLChanged);
    statementSQL_[static_cast<std::size_t>(kind)] = std::move(list);
  }
  // The constructor cleared the record set through the base class's SetIRecordSet, because this
  // class's own version dereferences sqlObject_, which exists only from this call on.
  CreateCommand();
  designCreate_ = Designing();
  options_ = CreateOptions();
  dataTypeMap_ = CreateDataTypeMap();
  encryption_ = CreateEncryption();
}

TCustomDADataSet::~TCustomDADataSet() {
  Destroying();
  // Cuts the link from both sides, so the update object is not left pointing at a dataset that is
  // going away.
  SetUpdateObject(nullptr);
  // A destructor cannot report: the dataset goes whatever closing says.
  CleanUpDataSetFailure([this] { Close(); });
  CleanUpDataSetFailure([this] { UnPrepare(); });
  // Looked up once and kept, because the destruction event at the end still needs the connection
  // after the other parts are gone. If the lookup throws, the pointer stays null and both the
  // unregistering and the event are skipped.
  TCustomDAConnection* used = nullptr;
  CleanUpDataSetFailure([this, &used] { used = UsedConnection(); });
  if (used) {
    used->UnRegisterClient(this);
    // The statement object is a client in its own right, so it leaves the connection's list before
    // it is deleted below.
    used->UnRegisterClient(sqlObject_);
  }
  // The record set (and its command) before the statement object that refers to the command.
  SetIRecordSet(nullptr);
  delete sqlObject_;
  sqlObject_ = nullptr;
  options_.reset();
  encryption_.reset();
  dataTypeMap_.reset();
  for (auto& list : statementSQL_) {
    // The handler points into this object, so it is detached before the list is released.
    if (list) list->OnChange.Clear();
    list.reset();
  }
  if (used) used->SQLMonitorClass().ObjectDestroyedEvent(this);
}

std::unique_ptr<TCustomDASQL> TCustomDADataSet::CreateSQLObject() { return std::make_unique<TCustomDASQL>(this); }

// The statement object is held by a raw pointer from here on; the destructor and
// RecreateFactoryParts delete it. The command may still be null at this point, and SetIRecordSet
// hands over the real one once a record set is installed.
void TCustomDADataSet::CreateCommand() {
  sqlObject_ = CreateSQLObject().release();
  sqlObject_->SetOwningDataSet(this);
  sqlObject_->SetICommand(command_);
}

// Builds three of the constructor's parts again. Calls made inside a C++ constructor cannot reach
// a descendant's overrides, while a call made here after construction can. The old options and
// encryption objects are replaced, so settings already made on them are lost; the type map and the
// update statement lists stay.
void TCustomDADataSet::RecreateFactoryParts() {
  delete sqlObject_;
  sqlObject_ = nullptr;
  CreateCommand();
  options_ = CreateOptions();
  encryption_ = CreateEncryption();
}

std::unique_ptr<TDAMapRules> TCustomDADataSet::CreateDataTypeMap() {
  return std::make_unique<TDADataSetMapRules>(
      this, TDAFieldTypeMapSource(this, &TCustomDADataSet::DataTypeMapFieldTypes));
}

std::unique_ptr<TDADataSetOptions> TCustomDADataSet::CreateOptions() {
  return std::make_unique<TDADataSetOptions>(this);
}

std::unique_ptr<TDAEncryptionOptions> TCustomDADataSet::CreateEncryption() {
  return std::make_unique<TDAEncryptionOptions>(this);
}

// Gives null both when there is no service and when the service is of another class, so callers
// test the result before using it.
TDADataSetService* TCustomDADataSet::DADataSetService() const {
  return dynamic_cast<TDADataSetService*>(DataSetService());
}

bool TCustomDADataSet::GetCanModify() {
  // ReadOnly and UniDirectional are checked here too: a provider's service may widen CanModify
  // (writable fields), and a forward-only dataset drops the buffers of passed rows.
  if (!Active() || readOnly_ || uniDirectional_) return false;
  TDADataSetService* service = DADataSetService();
  return service && service->CanModify();
}

TDataSetServiceClass TCustomDADataSet::GetDataSetServiceClass() {
  return TDataSetServiceClass::Of<TDADataSetService>();
}

TFieldTypeMapClass TCustomDADataSet::GetFieldTypeMapClass() { return sqlObject_->GetFieldTypeMapClass(); }

// Properties ----------------------------------------------------------------------------------------

void TCustomDADataSet::SetConnection(TCustomDAConnection* value) {
  // An unchanged value is enough to return only if the connection in use is that same one. When
  // connection_ is null but UsedConnection finds another, assigning null still goes on and unbinds
  // the record set from the server connection.
  if (value == connection_ && value == UsedConnection()) return;
  if (connection_) {
    // Runs while connection_ still holds the old value: closing and unpreparing give back counted
    // uses, and those must go to the connection that counted them.
    Disconnect(true);
    connection_->UnRegisterClient(this);
    connection_->UnRegisterClient(sqlObject_);
  }
  connection_ = value;
  if (connection_) {
    connection_->RegisterClient(this, TConnectChangeEvent(this, &TCustomDADataSet::ConnectChangeEvent));
    if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetConnection(connection_->ServerConnection());
    // Without a connection there was no provider to read the parameters with: as the statement
    // component does, the list follows the text from now on.
    if (SQL().Count() > 0) sqlObject_->ScanParams();
  } else if (TCRRecordSet* recordSet = IRecordSet()) {
    recordSet->SetConnection(nullptr);
  }
  DataEvent(deConnectChange, 0);
}

// The transaction belongs to someone else, so the free notification is what lets Notification null
// the pointer when it is destroyed. The record set is not told here; BeginConnection passes it the
// transaction in use at the next prepare, open or execute.
void TCustomDADataSet::SetTransaction(TDATransaction* value) {
  if (value == transaction_) return;
  if (transaction_) RemoveFreeNotification(transaction_);
  transaction_ = value;
  if (transaction_) FreeNotification(transaction_);
}

void TCustomDADataSet::SetUpdateTransaction(TDATransaction* value) {
  if (value == updateTransaction_) return;
  if (updateTransaction_) RemoveFreeNotification(updateTransaction_);
  updateTransaction_ = value;
  if (updateTransaction_) FreeNotification(updateTransaction_);
}

void TCustomDADataSet::SetSQL(const TStrings& value) {
  if (value.Text() == SQL().Text()) return;
  TStringsUpdate update(SQL());
  SQL().Assign(&value);
}

void TCustomDADataSet::SetFetchRows(Integer value) {
  if (value == fetchRows_) return;
  CheckInactive();
  // Tested before the field is written, so a rejected value leaves this object and the record set
  // with the old one.
  if (value < MinFetchRows || value > MaxFetchRows) DatabaseError("FetchRows must be 1..65535", this);
  fetchRows_ = value;
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetProp(prFetchRows, fetchRows_);
}

// Turning fetch-all on also turns forward-only off, and SetUniDirectional does the reverse, so
// neither setter leaves both on. On an open dataset the remaining rows are read at once and the
// buffers are then brought in line with them.
void TCustomDADataSet::SetFetchAll(bool value) {
  fetchAll_ = value;
  TCRRecordSet* recordSet = IRecordSet();
  if (value) {
    // Fetching everything needs no forward-only buffers; the record set keeps fetch-all only when
    // it is not unidirectional, so that goes first.
    uniDirectional_ = false;
    TDataSet::SetUniDirectional(false);
    if (recordSet) recordSet->SetProp(prUniDirectional, false);
  }
  if (recordSet) recordSet->SetProp(prFetchAll, value);
  if (value && Active() && recordSet) {
    recordSet->FetchAll();
    Resync({});
  }
}

void TCustomDADataSet::SetUniDirectional(bool value) {
  if (value == uniDirectional_) return;
  CheckInactive();
  uniDirectional_ = value;
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetProp(prUniDirectional, value);
  // Ends there: SetFetchAll touches uniDirectional_ only when it is given true, so the two setters
  // cannot call each other in a circle.
  if (value) SetFetchAll(false);
}

void TCustomDADataSet::SetAutoCommit(bool value) {
  // Kept here even when there is no command yet; SetIRecordSet writes it to the command it
  // installs.
  autoCommit_ = value;
  if (command_) command_->SetProp(prAutoCommit, value);
}

void TCustomDADataSet::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  // The record set is told first, so if it throws, readOnly_ keeps its old value.
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetProp(prReadOnly, value);
  readOnly_ = value;
}

void TCustomDADataSet::SetKeyFields(const AnsiString& value) {
  if (value == keyFields_) return;
  keyFields_ = value;
  if (TDADataSetService* service = DADataSetService()) service->KeyFieldsChanged();
}

void TCustomDADataSet::SetUpdatingTable(const AnsiString& value) {
  if (value == updatingTable_) return;
  updatingTable_ = value;
  // A closed dataset needs no call, unlike in SetKeyFields, where the service hears of the change
  // in either state.
  if (Active())
    if (TDADataSetService* service = DADataSetService()) service->UpdatingTableChanged();
}

void TCustomDADataSet::SetRefreshOptions(TRefreshOptions value) {
  // The whole set is kept here, but the record set learns only whether roAfterUpdate is in it.
  refreshOptions_ = value;
  if (TCRRecordSet* recordSet = IRecordSet())
    recordSet->SetProp(prRefreshOptions, refreshOptions_.Contains(roAfterUpdate));
}

// Joins the main statement with all update statements before scanning, so that one macro list
// covers them together. Scanning the main text alone would miss macros used only in an update
// statement.
void TCustomDADataSet::ScanMacros() {
  AnsiString text = SQL().Text();
  for (const auto& list : statementSQL_)
    if (list) text += list->Text();
  Macros().Scan(text);
}

bool TCustomDADataSet::StoresParamData(const TCustomDADataSet* ancestor) const {
  return sqlObject_->StoresParamData(ancestor ? ancestor->sqlObject_ : nullptr);
}

bool TCustomDADataSet::StoresMacroData(const TCustomDADataSet* ancestor) const {
  return sqlObject_->StoresMacroData(ancestor ? ancestor->sqlObject_ : nullptr);
}

void TCustomDADataSet::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TCustomDADataSet*>(dest);
  // A target of another class gets only what the base class knows how to copy.
  if (!target) {
    TMemDataSet::AssignTo(dest);
    return;
  }
  TMemDataSet::AssignTo(dest);
  target->SetConnection(connection_);
  target->SetTransaction(transaction_);
  target->SetUpdateTransaction(updateTransaction_);
  // Goes before the text, so that the source's setting is already in force on the target when the
  // new statement arrives there.
  target->SetParamCheck(ParamCheck());
  target->SetSQL(SQL());
  // A kind is copied only if both datasets have a list for it, as their masks may differ.
  for (std::size_t kind = 0; kind < statementSQL_.size(); ++kind)
    if (statementSQL_[kind] && target->statementSQL_[kind])
      target->statementSQL_[kind]->SetText(statementSQL_[kind]->Text());
  target->SetFilterSQL(filterSQL_);
  target->Macros().Assign(&Macros());
  // Assigned after the connection and the text, since either of those can rebuild the target's
  // parameter list and would drop values copied earlier.
  target->Params().Assign(&Params());
  target->SetDebug(debug_);
  target->SetFetchRows(fetchRows_);
  target->SetUniDirectional(uniDirectional_);
  target->SetAutoCommit(autoCommit_);
  target->SetRefreshOptions(refreshOptions_);
  target->SetKeyFields(keyFields_);
  target->SetUpdatingTable(updatingTable_);
  target->SetLockMode(lockMode_);
  target->SetDMLRefresh(dmlRefresh_);
  target->SetOptions(*options_);
  target->SetDataTypeMap(*dataTypeMap_);
  target->SetEncryption(*encryption_);
  // The stored procedure's name and query flag travel as the stored form carries them.
  TMemoryStream stored;
  // The two values share one stream without a position kept for each, so they must be read back in
  // the order they are written, after rewinding to 0.
  WriteStoredProcName(stored);
  WriteStoredProcIsQuery(stored);
  stored.SetPosition(0);
  target->ReadStoredProcName(stored);
  target->ReadStoredProcIsQuery(stored);
}

void TCustomDADataSet::Loaded() {
  // SetActive reads this flag to tell an open that comes from loading from one that code asks for.
  // The scope exit clears it even if the base class throws.
  loading_ = true;
  TScopeExit done([this] { loading_ = false; });
  TMemDataSet::Loaded();
  designCreate_ = false;
}

void TCustomDADataSet::SetActive(bool value) {
  // A dataset stored as open stays closed at run time unless its connection keeps the state it
  // had at design time.
  if (loading_ && !Designing() && connection_ && !connection_->Options().KeepDesignConnected()) return;
  TMemDataSet::SetActive(value);
}

// Keeps the link one to one: an update object serves a single dataset, and both sides point at
// each other. The four statement components are checked before anything changes, so an exception
// from a check leaves the old link whole.
void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL* value) {
  if (value)
    for (TStatementType kind : {stInsert, stUpdate, stDelete, stRefresh})
      value->CheckUpdateComponent(value->StatementObject(kind), this);
  if (value == updateObject_) return;
  if (updateObject_) {
    // The back pointer is cleared only if it still names this dataset, so that a link the update
    // object has made with another dataset survives.
    if (updateObject_->GetDataSet() == this) updateObject_->SetDataSet(nullptr);
    updateObject_->RemoveFreeNotification(this);
  }
  updateObject_ = value;
  if (!value) return;
  // Must come before SetDataSet(this): the other dataset clears the back pointer as it lets go,
  // and in the reverse order it would no longer recognise the link as its own to clear.
  if (TCustomDADataSet* other = value->GetDataSet(); other && other != this) other->SetUpdateObject(nullptr);
  value->SetDataSet(this);
  value->FreeNotification(this);
}

// Forgets components that are being destroyed, as the pointers here do not own them. One
// transaction may fill both roles, so the tests are separate rather than chained. The encryption
// options are tested for null because a notification can arrive before they are made or after the
// destructor has released them.
void TCustomDADataSet::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (component == transaction_) transaction_ = nullptr;
    if (component == updateTransaction_) updateTransaction_ = nullptr;
    if (component == static_cast<TComponent*>(updateObject_)) updateObject_ = nullptr;
    if (encryption_ && encryption_->Encryptor() && component == encryption_->Encryptor())
      encryption_->SetEncryptor(nullptr);
  }
  TMemDataSet::Notification(component, operation);
}

void TCustomDADataSet::Resync(TResyncMode mode) {
  // Harmless on a closed dataset, so callers that cannot be sure of the state may call it freely.
  if (Active()) TMemDataSet::Resync(mode);
}

TDATransaction* TCustomDADataSet::ClientUsedTransaction() const { return UsedTransaction(); }

// The same transaction can be set for both reading and updating, so both are checked.
void TCustomDADataSet::ClientDetachTransaction(TDATransaction* transaction) {
  if (transaction_ == transaction) SetTransaction(nullptr);
  if (updateTransaction_ == transaction) SetUpdateTransaction(nullptr);
}

bool TCustomDADataSet::ClientFetched() const { return const_cast<TCustomDADataSet*>(this)->Fetched(); }

// While an open is under way the record set may not know yet that its statement returns rows, so
// the open itself counts as the answer.
bool TCustomDADataSet::ClientReturnsRows() const {
  const TCRRecordSet* recordSet = IRecordSet();
  return opening_ || (recordSet && recordSet->IsQuery());
}

void TCustomDADataSet::ClientSetServerConnection(TCRConnection* connection) {
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetConnection(connection);
}

void TCustomDADataSet::ClientForceUnprepare() {
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->ForceUnprepare();
}

TComponent* TCustomDADataSet::MonitorConnection() const { return UsedConnection(); }

// The record set and its command --------------------------------------------------------------

void TCustomDADataSet::CreateIRecordSet() {
  TCustomDAConnection* connection = UsedConnection();
  if (connection)
    SetIRecordSet(connection->CreateServerRecordSet());
  else
    SetIRecordSet(nullptr);
}

// Makes sure the record set is of exactly the class the connection creates; a derived class does
// not count as a match. On a mismatch the old one is dropped before its successor is made, and
// without a connection none is left. Since this can replace both record set and command, pointers
// to them taken before the call must not be used after it.
void TCustomDADataSet::CheckIRecordSet() {
  TCRRecordSet* recordSet = IRecordSet();
  TCustomDAConnection* connection = UsedConnection();
  if (recordSet && connection) {
    const TCRRecordSetClass recordSetClass = connection->GetRecordSetClass();
    if (recordSetClass && &recordSet->ClassType() == &recordSetClass.Info()) return;
  }
  SetIRecordSet(nullptr);
  CreateIRecordSet();
}

void TCustomDADataSet::SetIRecordSet(std::unique_ptr<TData> recordSet) {
  // A plain pointer to the object whose ownership moves to the base class below. It stays valid
  // after the move and serves for the wiring.
  auto* installed = dynamic_cast<TCRRecordSet*>(recordSet.get());
  Assert(!recordSet || installed, kDataSetModule, __LINE__, "A server dataset needs a TCRRecordSet");
  // The old record set's command goes with it: nothing may refer to it any more.
  command_ = nullptr;
  sqlObject_->SetICommand(nullptr);
  TMemDataSet::SetIRecordSet(std::move(recordSet));
  if (installed) {
    // Takes the dataset's own connection rather than UsedConnection. A dataset that reaches its
    // connection another way is bound when BeginConnection registers it.
    TCustomDAConnection* connection = connection_;
    installed->SetConnection(connection ? connection->ServerConnection() : nullptr);
    installed->SetTransaction(transaction_ ? transaction_->ServerTransaction() : nullptr);
    command_ = installed->GetCommand();
    WriteRecordSetProps(*installed);
    installed->OnBeforeFetch = TBeforeFetchProc(this, &TCustomDADataSet::RecordSetBeforeFetch);
    installed->OnAfterFetch = TRecordSetNotifyProc(this, &TCustomDADataSet::RecordSetAfterFetch);
    installed->OnDataReset = TRecordSetNotifyProc(this, &TCustomDADataSet::RecordSetFieldsChanged);
    installed->OnDataClosed = TRecordSetNotifyProc(this, &TCustomDADataSet::RecordSetClosed);
    installed->OnDataChanged = TRecordSetNotifyProc(this, &TCustomDADataSet::RecordSetRowsChanged);
    installed->SetComponent(this);
  }
  // Also right without a new record set: the command is then null, and the statement object keeps
  // no pointer to the old one.
  sqlObject_->SetICommand(command_);
  if (command_) {
    command_->SetProp(prAutoCommit, autoCommit_);
    command_->OnAfterExecute = TAfterExecuteProc(this, &TCustomDADataSet::DoAfterExecute);
  }
}

// Copies the stored settings into a newly installed record set. The property setters write only to
// the record set that exists at that moment, so a setting left out here would be lost whenever the
// record set is created or replaced. The unidirectional flag goes before fetch-all because the
// record set's answer to the second depends on the first.
void TCustomDADataSet::WriteRecordSetProps(TCRRecordSet& recordSet) {
  recordSet.SetProp(prUniDirectional, uniDirectional_);
  recordSet.SetProp(prFetchRows, fetchRows_);
  recordSet.SetProp(prFetchAll, GetFetchAll());
  recordSet.SetProp(prReadOnly, readOnly_);
  recordSet.SetProp(prRefreshOptions, refreshOptions_.Contains(roAfterUpdate));
  const TDADataSetOptions& options = *options_;
  recordSet.SetProp(prLongStrings, options.LongStrings());
  recordSet.SetProp(prFlatBuffers, options.FlatBuffers());
  recordSet.SetTrimFixedChar(options.TrimFixedChar());
  recordSet.SetTrimVarChar(options.TrimVarChar());
  recordSet.SetEmptyStrToNull(options.SetEmptyStrToNull());
  recordSet.GetCommand()->SetProp(prQuoteNames, options.QuoteNames());
  recordSet.SetProp(prCompressBlobMode, static_cast<Integer>(options.CompressBlobMode()));
  recordSet.SetProp(prDefaultValues, options.DefaultValues());
  recordSet.SetProp(prFieldsOrigin, options.FieldsOrigin());
  recordSet.SetProp(prExtendedFieldsInfo, options.ExtendedFieldsInfo());
  recordSet.GetCommand()->SetProp(prEnableBCD, options.EnableBCD());
  recordSet.GetCommand()->SetProp(prEnableFMTBCD, options.EnableFMTBCD());
  recordSet.SetProp(prEncryptedFields, encryption_->Fields());
  recordSet.SetEncryptor(encryption_->Encryptor());
}

void TCustomDADataSet::ClearTablesInfo() {
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) return;
  recordSet->TablesInfo().Clear();
  // The updating table the service found was one of them.
  if (TDADataSetService* service = DADataSetService()) service->ResetUpdateInfo();
}

void TCustomDADataSet::RecordSetClosed() {
  // Closing frees the record set's data: a provider raises this from outside its own fetch, never
  // while it still reads into that data.
  if (Active()) Close();
}

void TCustomDADataSet::RecordSetRowsChanged() {
  // A record being edited or inserted lives in the dataset's buffer only: a reread would put the
  // stored record over it.
  if (Active() && State() == dsBrowse) Resync({});
}

void TCustomDADataSet::RecordSetFieldsChanged() {
  if (TDADataSetService* service = DADataSetService()) service->ResetUpdateInfo();
}

// Connection use ------------------------------------------------------------------------------------

TDATransaction* TCustomDADataSet::UsedTransaction() const {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) return nullptr;
  // The dataset's own transaction counts only where the connection supports several at once;
  // otherwise the connection's default transaction is used, even if one is assigned here.
  if (connection->IsMultipleTransactionsSupported() && transaction_) return transaction_;
  return connection->DefaultTransaction();
}

// Falls back in steps: the update transaction, then the dataset's own transaction, then the
// connection's default. Without support for multiple transactions it goes straight to the default.
TDATransaction* TCustomDADataSet::UsedUpdateTransaction() const {
  TCustomDAConnection* connection = UsedConnection();
  if (updateTransaction_ && connection && connection->IsMultipleTransactionsSupported()) return updateTransaction_;
  return UsedTransaction();
}

// Gets connection, record set, service and transaction ready, in that order. With `counted` true
// the caller owes exactly one EndConnection once this returns; if it throws, the counts taken here
// are already given back. With false the connection and transaction are merely opened if they are
// not yet, and nothing is owed.
void TCustomDADataSet::BeginConnection(bool counted) {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined), this);
  if (counted)
    connection->CountedConnect();
  else if (!connection->Connected())
    connection->Open();
  TDATransaction* started = nullptr;
  try {
    bool listed = false;
    // A dataset without a connection of its own joins the client list on first use. The search
    // keeps later calls from registering it again.
    for (Integer i = 0; i < connection->DataSetCount() && !listed; ++i) listed = connection->DataSets(i) == this;
    const bool mustRegister = !connection_ && !listed;
    // Follows the connecting and precedes the transaction part, because the check may install a
    // new record set and it is that one which must receive the server transaction.
    CheckIRecordSet();
    CheckDataSetService();
    if (connection->IsMultipleTransactionsSupported()) {
      TDATransaction* transaction = UsedTransaction();
      if (!transaction) DatabaseError(AnsiString(da_text::STransactionNotAssigned), this);
      if (counted) {
        transaction->CountedStart();
        // Set only after the counted start has succeeded, so the failure path ends a transaction
        // use only if there is one.
        started = transaction;
      } else if (!transaction->Active()) {
        transaction->StartTransaction();
      }
      IRecordSet()->SetTransaction(transaction->ServerTransaction());
    }
    if (mustRegister) {
      connection->RegisterClient(this, TConnectChangeEvent(this, &TCustomDADataSet::ConnectChangeEvent));
      IRecordSet()->SetConnection(connection->ServerConnection());
    }
  } catch (...) {
    if (counted)
      CleanUpDataSetFailure([connection, started] {
        // The scope exit makes the disconnect run after CountedEnd, and also when CountedEnd
        // throws.
        TScopeExit disconnect([connection] { connection->CountedDisconnect(); });
        if (started) started->CountedEnd();
      });
    throw;
  }
}

void TCustomDADataSet::EndConnection() {
  if (TCustomDAConnection* connection = UsedConnection()) EndCountedUse(*connection, *this);
}

// The flag is cleared before the use is given back, so a second call, even one made from within
// EndConnection, does nothing. The execute and prepare versions below work the same way; separate
// flags let one operation end without touching another's use.
void TCustomDADataSet::EndOpenUse() {
  if (std::exchange(openUseHeld_, false)) EndConnection();
}

void TCustomDADataSet::EndExecuteUse() {
  if (std::exchange(executeUseHeld_, false)) EndConnection();
}

void TCustomDADataSet::EndPrepareUse() {
  if (std::exchange(prepareUseHeld_, false)) EndConnection();
}

// A true result also means there is a connection, which is why callers ask UsedConnection() for
// the monitor without a further null test.
bool TCustomDADataSet::Tracing() const {
  if (traceLock_) return false;
  TCustomDAConnection* connection = UsedConnection();
  return connection && (debug_ || connection->SQLMonitorClass().HasMonitor());
}

bool TCustomDADataSet::MasterSourceActive() {
  TDataSource* source = MasterSource();
  return source && source->DataSet() && source->DataSet()->Active();
}

bool TCustomDADataSet::MasterDetailLinked() {
  return MasterSource() && !MasterFields().empty() && !DetailFields().empty();
}

// With local master/detail the parameters are left alone. Otherwise an open master supplies the
// values, and a linked but closed one leaves it to the service.
void TCustomDADataSet::WriteMasterParams() {
  if (options_->LocalMasterDetail()) return;
  if (MasterSourceActive()) {
    SetMasterParams(Params());
  } else if (MasterDetailLinked()) {
    // The master is not open: the service may know the values another way.
    if (TDADataSetService* service = DADataSetService()) service->UpdateMasterParams(Params());
  }
}

// Prepare and unprepare --------------------------------------------------------------------------

void TCustomDADataSet::Prepare() {
  if (IsPrepared() || Active()) return;
  BeginConnection(true);
  // Set straight after the use is taken and kept until UnPrepare, so a prepared dataset holds the
  // connection even while it is closed.
  prepareUseHeld_ = true;
  try {
    if (!options_->LocalMasterDetail() && MasterSourceActive()) SetMasterParams(Params());
    const bool traced = Tracing();
    const TDASQLMonitorClass monitor = traced ? UsedConnection()->SQLMonitorClass() : TDASQLMonitorClass();
    Integer messageID = 0;
    // The monitor is called once before the work and once after it, and the shared messageID ties
    // the two calls together.
    if (traced) monitor.SQLPrepare(this, GetFinalSQL(), true, messageID, &Params());
    StartWait();
    TDADataSetService* service = DADataSetService();
    sqlObject_->WriteParams(service && service->ParamsWriteMode());
    // Written before every prepare and open, so changes made to the rules since the last run reach
    // the record set.
    dataTypeMap_->WriteTo(IRecordSet()->MapRules());
    TMemDataSet::Prepare();
    Variant described;
    command_->GetProp(prParamsDescribed, described);
    // Parameter types are taken over only if the command says the server described them; otherwise
    // they stay as the caller set them.
    if (described.AsBoolean()) sqlObject_->UpdateParamsFromDescs();
    if (traced) monitor.SQLPrepare(this, GetFinalSQL(), false, messageID, &Params());
  } catch (...) {
    // A dataset that did not get prepared holds no use for an UnPrepare to end.
    if (!IsPrepared()) CleanUpDataSetFailure([this] { EndPrepareUse(); });
    throw;
  }
}

void TCustomDADataSet::UnPrepare() {
  // Read first, because the base call below changes the answer. It decides whether a prepare use
  // is due back and whether the monitor is told.
  const bool wasPrepared = IsPrepared();
  const bool traced = wasPrepared && Tracing();
  const TDASQLMonitorClass monitor = traced ? UsedConnection()->SQLMonitorClass() : TDASQLMonitorClass();
  Integer messageID = 0;
  if (traced) monitor.SQLUnprepare(this, GetFinalSQL(), true, messageID, &Params());
  {
    // Gives the use back after the server has been asked to unprepare, and also when that request
    // throws.
    TScopeExit endUse([this, wasPrepared] {
      if (wasPrepared) EndPrepareUse();
    });
    TMemDataSet::UnPrepare();
  }
  // Runs for a dataset that was never prepared too, so table details from an earlier statement do
  // not linger.
  ClearTablesInfo();
  if (traced) monitor.SQLUnprepare(this, GetFinalSQL(), false, messageID, &Params());
}

// Open and close ----------------------------------------------------------------------------------

void TCustomDADataSet::OpenCursor(bool infoQuery) {
  TCustomDAConnection* connection = UsedConnection();
  if (connection) connection->PushOperation(clOpen, connection->IsFailOverAllowed());
  TScopeExit pop([connection] {
    if (connection) connection->PopOperation();
  });
  // The previous value is saved and restored rather than set to false, so an open nested in
  // another leaves the outer one still marked as opening.
  const bool opening = std::exchange(opening_, true);
  TScopeExit restoreOpening([this, opening] { opening_ = opening; });
  try {
    cachedKeyFields_.clear();
    BeginConnection(true);
    // Tested after connecting, which covers a dataset that became open while the connection was
    // being made.
    if (Active()) {
      // Nothing to open: the use just taken goes back at once.
      EndConnection();
      return;
    }
    openUseHeld_ = true;
    // Normally runs once. After a failover it repeats everything from BeforeOpenCursor on, since
    // parameters, row count and map rules must be written for the new session.
    for (;;) {
      try {
        BeforeOpenCursor(infoQuery);
        // Comes before the row count, so that the count runs with the same master values as the
        // query itself.
        WriteMasterParams();
        TDADataSetService* service = DADataSetService();
        // Asked of the server only when rows arrive in blocks; with fetch-all the local count is
        // complete. A value of 0 makes GetRecordCount fall back to the rows at hand.
        serverRecordCount_ =
            (!GetFetchAll() && Options().QueryRecCount() && service) ? service->GetRecCount() : 0;
        StartWait();
        DoBeforeExecute();
        sqlObject_->WriteParams(true);
        sqlObject_->CheckSQL(1);
        dataTypeMap_->WriteTo(IRecordSet()->MapRules());
        TMemDataSet::OpenCursor(infoQuery);
        break;
      } catch (const EFailOver&) {
        if (connection) connection->RestartTransactions();
      }
    }
    Variant known;
    command_->GetProp(prRowsAffectedKnown, known);
    if (known.AsBoolean()) {
      Variant rows;
      command_->GetProp(prRowsAffected, rows);
      rowsAffected_ = rows.AsInteger();
    } else {
      // Here -1 means that the command cannot say how many rows were affected, as opposed to a
      // real count of 0.
      rowsAffected_ = -1;
    }
    AfterOpenCursor(infoQuery);
  } catch (...) {
    // The platform sets the cursor state back before CloseCursor could see rows left: the open's
    // use goes back here.
    CleanUpDataSetFailure([this] { EndOpenUse(); });
    throw;
  }
  // A normal open keeps its use until DoAfterFetch finds that the connection is no longer needed,
  // or until CloseCursor. An info query gives it back now.
  if (infoQuery) EndOpenUse();
}

void TCustomDADataSet::InternalOpen() {
  if (Options().AutoPrepare()) Prepare();
  const bool traced = Tracing();
  const TDASQLMonitorClass monitor = traced ? UsedConnection()->SQLMonitorClass() : TDASQLMonitorClass();
  Integer messageID = 0;
  if (traced) monitor.SQLExecute(this, GetFinalSQL(), true, messageID, AnsiString(), &Params());
  TDataSet::SetUniDirectional(uniDirectional_);
  // A second use spans the base open. Fetching inside it can reach DoAfterFetch, which may give
  // back the open's own use while InitCursor has yet to run.
  BeginConnection(true);
  {
    TScopeExit endUse([this] { EndConnection(); });
    TMemDataSet::InternalOpen();
    if (TDADataSetService* service = DADataSetService()) service->InitCursor();
  }
  if (traced) monitor.SQLExecute(this, GetFinalSQL(), false, messageID, AnsiString(), &Params());
  // Set again because the base open ran in between; the dataset ends with the configured value.
  TDataSet::SetUniDirectional(uniDirectional_);
}

void TCustomDADataSet::DoAfterOpen() {
  TMemDataSet::DoAfterOpen();
  cachedTableName_ = PSGetTableName();
}

void TCustomDADataSet::CloseCursor() {
  // Runs last and even after an exception. The connection use is given back only once the cursor
  // is closed and the update statements are unprepared, as both may still need the server.
  TScopeExit endUse([this] {
    // A dataset that stays prepared with the same field list keeps its field definitions; in the
    // other cases they are marked stale and built anew.
    if (!IsPrepared() || (IRecordSet() && IRecordSet()->IsFieldListChanged())) FieldDefs().SetUpdated(false);
    EndOpenUse();
  });
  TMemDataSet::CloseCursor();
  // The internal update statements end with the cursor: a prepared statement may hold server
  // resources (a server cursor, the transaction it fetches in) for as long as it stays prepared.
  if (TDADataSetUpdater* updater = DAUpdater()) updater->UnprepareUpdateQueries();
}

void TCustomDADataSet::InternalClose() {
  TScopeExit cleanUp([this] {
    // While the statement stays prepared its table details still fit it, so they are kept for the
    // next open; UnPrepare clears them later.
    if (!IsPrepared()) ClearTablesInfo();
    if (TDADataSetService* service = DADataSetService()) service->CloseCursor();
  });
  try {
    TMemDataSet::InternalClose();
  } catch (const EDAError& error) {
    // The server is gone: the dataset closes all the same.
    if (!error.IsFatal()) throw;
  }
}

// Execute --------------------------------------------------------------------------------------------

bool TCustomDADataSet::IsQuery() {
  TCRRecordSet* recordSet = IRecordSet();
  return recordSet && recordSet->IsQuery();
}

bool TCustomDADataSet::CommandReturnedRows() {
  // Covers a command that has a cursor to read although the record set does not count as a query.
  // The comparison relies on the cursor states being declared in order of progress.
  return IsQuery() || (command_ && command_->GetCursorState() >= csExecuted);
}

void TCustomDADataSet::Execute() {
  TDADataSetService* service = DADataSetService();
  // A dataset that is already executing returns silently here, whether the service or the command
  // reports it, so a call made from an event handler does not start a second run.
  if (service && service->IsExecuting()) return;
  if (command_) {
    Variant executing;
    command_->GetProp(prExecuting, executing);
    if (executing.AsBoolean()) return;
  }
  TCustomDAConnection* connection = UsedConnection();
  if (connection) connection->PushOperation(clExecute, true);
  TScopeExit pop([connection] {
    if (connection) connection->PopOperation();
  });
  BeginConnection(true);
  executeUseHeld_ = true;
  try {
    // Closes only after the execute use is taken: closing gives back the open's use, which might
    // otherwise be the last one holding the connection.
    if (Active()) Close();
    for (;;) {
      try {
        StartWait();
        if (Options().AutoPrepare()) Prepare();
        if (IsQuery()) {
          // A statement already known to return rows is simply opened. The open takes its own use
          // and raises BeforeExecute itself, so neither is done here.
          Open();
          EndExecuteUse();
          break;
        }
        DoBeforeExecute();
        WriteMasterParams();
        sqlObject_->WriteParams(true);
        sqlObject_->CheckSQL(1);
        const bool traced = Tracing();
        const TDASQLMonitorClass monitor = traced ? connection->SQLMonitorClass() : TDASQLMonitorClass();
        Integer messageID = 0;
        if (traced) monitor.SQLExecute(this, GetFinalSQL(), true, messageID, AnsiString(), &Params());
        {
          // The Open below goes through InternalOpen, which would report the same statement to the
          // monitor a second time. The lock makes Tracing answer false meanwhile, and this
          // method's own pair of calls still frames the whole run.
          const bool locked = std::exchange(traceLock_, true);
          TScopeExit unlock([this, locked] { traceLock_ = locked; });
          // A command that returns no rows gives back the execute use in DoAfterExecute, before
          // this call returns. For one that returns rows the use lasts until the Open below holds
          // its own.
          InternalExecute();
          if (IsQuery()) {
            // The rows are fetched from the cursor just executed: executing it again would run a
            // statement with side effects (INSERT ... RETURNING, a function call) twice.
            TCRRecordSet* recordSet = IRecordSet();
            recordSet->SetReuseExecutedCursor(true);
            TScopeExit forget([recordSet] { recordSet->SetReuseExecutedCursor(false); });
            Open();
            EndExecuteUse();
          }
        }
        if (traced) monitor.SQLExecute(this, GetFinalSQL(), false, messageID, AnsiString(), &Params());
        break;
      } catch (const EFailOver& failOver) {
        // A failover that belongs to some other operation is passed on, as repeating the execute
        // would not be the right answer to it.
        if (failOver.ConnLostCause() != clExecute) throw;
        // The failed run gave its use back; the reconnect that asks for the repeat counted one.
        executeUseHeld_ = true;
        if (connection) connection->RestartTransactions();
      }
    }
  } catch (...) {
    // Whatever failed before the command ran, or in a command that ended without its
    // after-execute event, the use taken above goes back.
    CleanUpDataSetFailure([this] { EndExecuteUse(); });
    throw;
  }
}

void TCustomDADataSet::InternalExecute() { IRecordSet()->ExecCommand(); }

void TCustomDADataSet::DoBeforeExecute() {
  if (BeforeExecute) BeforeExecute(this);
}

// Called by the command with true on success and false on failure. Output parameters and the
// affected-row count are read only after success, since a failed run has none to give.
void TCustomDADataSet::DoAfterExecute(bool result) {
  // Worked out once at the start, so that the later steps all follow the same answer even if they
  // change the cursor state.
  const bool returnsRows = CommandReturnedRows();
  TCustomDAConnection* connection = UsedConnection();
  if (result) {
    sqlObject_->ReadOutParams();
    Variant rows;
    command_->GetProp(prRowsAffected, rows);
    rowsAffected_ = rows.AsInteger();
    // Read only for commands without rows; after a query lastInsertId_ keeps its earlier value.
    if (!returnsRows && connection && connection->ServerConnection()) {
      Variant id;
      connection->ServerConnection()->GetProp(prLastInsertId, id);
      lastInsertId_ = id.AsInt64();
    }
  }
  // A command that returned rows skips this, because its rows still have to be fetched within the
  // transaction. The argument is true only if both the connection and the dataset have auto-commit
  // on, so switching off either is enough to keep the work uncommitted.
  if (!returnsRows && connection && connection->IsMultipleTransactionsSupported())
    if (TDATransaction* transaction = UsedTransaction())
      transaction->CountedCommit(connection->AutoCommit() && autoCommit_);
  // After a successful command with rows the use stays, because Execute still has to open the
  // dataset from that cursor.
  if (!result || !returnsRows) EndExecuteUse();
  if (AfterExecute) AfterExecute(this, result);
}

// Fetching ------------------------------------------------------------------------------------------

void TCustomDADataSet::DoBeforeFetch(bool& cancel) {
  StartWait();
  if (BeforeFetch) BeforeFetch(this, cancel);
  // Remembered for DoAfterScroll, which rereads the buffers once if the handler cancelled the
  // fetch.
  fetchCancelled_ = cancel;
}

void TCustomDADataSet::DoAfterFetch() {
  TCRRecordSet* recordSet = IRecordSet();
  // With blockwise fetching the event fires for every block. With fetch-all it waits until the
  // cursor has reached csFetched, so handlers are not called for each block on the way.
  if (AfterFetch && (!GetFetchAll() || (command_ && command_->GetCursorState() == csFetched))) AfterFetch(this);
  // Once the record set can do without the server, the open's use goes back although the dataset
  // stays open. CloseCursor then finds the flag cleared and returns nothing twice.
  if (recordSet && recordSet->CanDisconnect()) EndOpenUse();
}

void TCustomDADataSet::DoAfterScroll() {
  if (std::exchange(fetchCancelled_, false)) Resync({});
  TMemDataSet::DoAfterScroll();
}

bool TCustomDADataSet::GetNextRecord() {
  // Taken before the move, because the test below needs the old position. With a BufferCount() of
  // 3, moving on from record 1 frees nothing (2 is below 3), while moving on from 2 does (3
  // reaches 3). Starting from -1 gives 0, so the first record never frees a buffer.
  const Integer before = CurrentRecord();
  const bool result = TMemDataSet::GetNextRecord();
  // Forward-only: the buffer that dropped out of the window keeps no values of a passed row.
  if (result && uniDirectional_ && before + 1 > 0 && before + 1 >= BufferCount()) FreeRefComplexFields(TempBuffer());
  return result;
}

bool TCustomDADataSet::Fetched() {
  if (!command_) return false;
  const TCommandCursorState state = command_->GetCursorState();
  if (state >= csFetched) return true;
  // An open dataset whose command has no cursor any more has nothing left to fetch from, so the
  // rows it holds count as all of them.
  return Active() && state == csInactive;
}

Integer TCustomDADataSet::GetRecordCount() {
  TCRRecordSet* recordSet = IRecordSet();
  if (Active() && recordSet && !Fetched() && Options().QueryRecCount() && serverRecordCount_ != 0) {
    Variant fetched;
    recordSet->GetProp(prRowsFetched, fetched);
    // Replaces the fetched part of the server's count with the local count, so that local changes
    // show. With 100 rows on the server, 25 fetched and one of those deleted locally, the result
    // is 100 - 25 + 24 = 99.
    return serverRecordCount_ - fetched.AsInteger() + recordSet->GetRecordCount();
  }
  return TMemDataSet::GetRecordCount();
}

void TCustomDADataSet::BreakExec() {
  if (TDADataSetService* service = DADataSetService()) service->BreakExec();
  if (TCRRecordSet* recordSet = IRecordSet()) {
    if (command_) command_->BreakExec();
    recordSet->BreakFetch();
  }
}

// Look-ups and cursors ------------------------------------------------------------------------------

Word TCustomDADataSet::GetDataType(const AnsiString& fieldName) {
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) throw Exception(Format("Field %s not found", {fieldName}));
  return recordSet->FieldByName(fieldName)->DataType();
}

TFieldDesc* TCustomDADataSet::GetFieldDesc(Integer fieldNo) {
  TCRRecordSet* recordSet = IRecordSet();
  // Field numbers start at 1, so 0 and below can name no field and give null, as does a missing
  // record set.
  if (fieldNo <= 0 || !recordSet) return nullptr;
  return recordSet->FieldByNumber(fieldNo);
}

TCRCursor* TCustomDADataSet::GetCursor() { return command_ ? command_->GetCursor() : nullptr; }

// Takes over a cursor obtained elsewhere, dropping whatever statement and rows the dataset had.
// Assigning the cursor it already has changes nothing, so the open rows survive.
void TCustomDADataSet::SetCursor(TCRCursor* cursor) {
  if (command_ && cursor == command_->GetCursor()) return;
  CheckConnection();
  Close();
  UnPrepare();
  FieldDefs().SetUpdated(false);
  // May install a new record set and with it a new command_, so the cursor is assigned only
  // afterwards.
  CheckIRecordSet();
  command_->SetCursor(cursor);
  IRecordSet()->SetCommandType(ctRows);
}

void TCustomDADataSet::GetFieldDefInfo(TFieldDesc* desc, TFieldType& fieldType, Integer& size, Integer& precision) {
  auto* field = dynamic_cast<TCRFieldDesc*>(desc);
  Assert(field != nullptr, kDataSetModule, __LINE__, "A server dataset's field needs a TCRFieldDesc");
  const TCRMapRule* rule = field->MapRule();
  // A rule without a converter is one the mapping could not fulfil. Failing here, where the field
  // definition is built, names both types in the message.
  if (rule && !field->Converter()) throw EUnsupportedDataTypeMapping(UnsupportedMappingText(*field, *rule));
  if (rule) {
    fieldType = GetFieldType(field->Converter()->DestDataType());
    // A rule that gives no length keeps the length the mapping worked out.
    const Integer length = rule->FieldLength() >= 0 ? rule->FieldLength() : field->MappedLength();
    // Only a negative rule length falls back; 0 counts as given. With a rule length of -1 and a
    // mapped length of 20, GetFieldDefSize is asked about 20, and 20 also becomes the precision.
    size = GetFieldDefSize(fieldType, length);
    precision = length;
    return;
  }
  TMemDataSet::GetFieldDefInfo(desc, fieldType, size, precision);
}

// Names a type from its table entry and falls back to its number. A source type listed as NUMERIC
// with length 10 and scale 2, and a rule type 7 that has no entry, end as "NUMERIC(10,2)" to
// "Unknown(7)". The number shown is the rule's own, not the field type it was converted to.
AnsiString TCustomDADataSet::UnsupportedMappingText(const TCRFieldDesc& field, const TCRMapRule& rule) {
  AnsiString from;
  if (const TDBTypeInfo* dbType = DBTypeInfos().FindTypeInfo(field.DBType()))
    from = dbType->Name() + LengthScaleText(field.DBLength(), field.DBScale());
  else
    from = "Unknown(" + IntToStr(field.DBType()) + ")";
  AnsiString to;
  const TDAFieldTypeMapClass typeMap = sqlObject_->GetFieldTypeMapClass();
  const TFieldType fieldType = typeMap.GetFieldType(rule.FieldType());
  if (const TFieldTypeInfo* info = typeMap.GetFieldTypeInfos().FindTypeInfo(fieldType))
    to = info->Name() + LengthScaleText(rule.FieldLength(), rule.FieldScale());
  else
    to = "Unknown(" + IntToStr(rule.FieldType()) + ")";
  return "Unsupported data type mapping: \"" + from + "\" to \"" + to + "\"";
}

// Connection changes ------------------------------------------------------------------------------

void TCustomDADataSet::DataSetSQLChanged(bool keepCursorState) {
  // Closing and unpreparing come first, as both act on the old statement and its cursor.
  Close();
  UnPrepare();
  FieldDefs().SetUpdated(false);
  // A caller that keeps the cursor state keeps the command type too. Otherwise both are reset, so
  // the new statement is not taken for a query just because the old one was.
  if (!keepCursorState) {
    if (command_) command_->SetCursorState(csInactive);
    if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetCommandType(ctUnknown);
  }
  cachedTableName_.clear();
  cachedKeyFields_.clear();
}

void TCustomDADataSet::ConnectChange(TObject* sender, bool connecting) {
  auto* connection = dynamic_cast<TCustomDAConnection*>(sender);
  if (!connecting) {
    // Fetched rows are kept only if the sender is a connection in disconnected mode; any other
    // sender closes the dataset.
    Disconnect(!(connection && connection->Options().DisconnectedMode()));
    return;
  }
  // A connection as sender needs nothing here, since SetConnection and BeginConnection bind the
  // record set themselves. For another sender an existing record set is bound to the server
  // connection now.
  if (connection || !IRecordSet()) return;
  TCustomDAConnection* used = UsedConnection();
  Assert(used && used->ServerConnection(), kDataSetModule, __LINE__, "No server connection to bind");
  IRecordSet()->SetConnection(used->ServerConnection());
}

void TCustomDADataSet::Disconnect(bool closeDataSet) {
  if (closeDataSet) {
    Close();
    UnPrepare();
    FieldDefs().SetUpdated(false);
  } else if (TCRRecordSet* recordSet = IRecordSet()) {
    // Disconnected mode keeps the fetched rows; only the server's statement is gone.
    recordSet->ForceUnprepare();
  }
  // The connection forgot every use when it closed.
  openUseHeld_ = false;
  executeUseHeld_ = false;
  prepareUseHeld_ = false;
  Params().DisconnectObjects();
}

}  // namespace tervane
