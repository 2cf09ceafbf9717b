/*
 * Keeps a statement's text, macros and parameters in step with the provider command that runs it,
 * either alone or for an owning dataset whose record set supplies the command. A change of the
 * text unprepares, rescans the macros, sends the expanded text to the command and rebuilds the
 * parameters from what the command parsed. Prepare holds one counted use of the connection until
 * UnPrepare; Execute takes another, which the command's after-execute event gives back. The flags
 * keepParams_, sqlChangeLock_, skipMacroScan_ and scanningMacros_ cut this chain where a step
 * would repeat or undo another.
 */
#include "data/access/components/DASQL.h"

#include <utility>

#include "data/access/common/DataAccessText.h"
#include "data/access/components/CountedUse.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DATransaction.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/server/ServerConnection.h"
#include "data/memory/store/RecordStore.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

namespace {

constexpr const char* kModule = "DBAccess";

// Value kinds of the stored form that the statement's own stored properties use.
constexpr Byte kStoredFalse = 8;
constexpr Byte kStoredTrue = 9;
constexpr Byte kStoredString = 6;    // length in one byte
constexpr Byte kStoredLString = 12;  // length in four bytes, little-endian

// Sets a flag for the life of a scope and restores its old value.
class TFlagScope {
 public:
  // The exchange stores the old value and sets the new one in a single step. Nested scopes on one
  // flag therefore unwind correctly: the inner one restores true, and only the outer one brings
  // back false.
  TFlagScope(bool& flag, bool value) : flag_(flag), saved_(std::exchange(flag, value)) {}
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  ~TFlagScope() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};

// Runs `cleanup` on the way out of a failure; an exception of the cleanup itself gives way to the
// one already on its way.
template <class Cleanup>
void CleanUpAfterFailure(Cleanup cleanup) {
  try {
    cleanup();
  } catch (...) {
  }
}

}  // namespace

TCustomDASQL::TCustomDASQL(TComponent* owner) : TComponent(owner) {
  sql_ = std::make_unique<TStringList>();
  sql_->OnChange = TNotifyEvent(this, &TCustomDASQL::SQLChanged);
  params_ = CreateParamsObject();
  // The macros of a dataset's statement belong to the dataset, whose texts they are scanned from.
  TPersistent* macrosOwner = this;
  if (owner && dynamic_cast<IDASQLOwnerDataSet*>(owner)) macrosOwner = owner;
  macros_ = std::make_unique<TMacros>(macrosOwner);
  designCreate_ = ComponentState().Contains(csDesigning);
}

TCustomDASQL::~TCustomDASQL() {
  Destroying();
  try {
    UnPrepare();
  } catch (...) {
    // The statement goes whatever the server says.
  }
  TCustomDAConnection* used = nullptr;
  try {
    // This may ask the owning dataset, and an exception from there must not leave the destructor.
    used = UsedConnection();
  } catch (...) {
  }
  // Needed even when connection_ is null: BeginConnection also registers the statement with a
  // connection it uses through its dataset.
  if (used) used->UnRegisterClient(this);
  macros_.reset();
  params_->Clear();
  params_.reset();
  sql_->OnChange.Clear();
  sql_.reset();
  if (!owningDataSet_ && used) used->SQLMonitorClass().ObjectDestroyedEvent(this);
  if (command_ && !ownCommand_) {
    // The record set's command outlives this statement: it must not call back into it.
    if (command_->OnAfterExecute == TAfterExecuteProc(this, &TCustomDASQL::DoAfterExecute))
      command_->OnAfterExecute.Clear();
    if (command_->OnReadParams == TReadParamsProc(this, &TCustomDASQL::ReadOutParamsHook))
      command_->OnReadParams.Clear();
  }
  // The plain pointer is cleared before the owned command is destroyed, so it does not dangle in
  // between.
  command_ = nullptr;
  ownCommand_.reset();
}

// Properties --------------------------------------------------------------------------------------

void TCustomDASQL::SetConnection(TCustomDAConnection* value) {
  if (value == connection_ && value == UsedConnection()) return;
  if (connection_) {
    // Disconnecting comes before connection_ changes: the unprepare inside it gives its counted
    // use back through UsedConnection, which must still be the connection the use was taken from.
    Disconnect();
    connection_->UnRegisterClient(this);
  }
  connection_ = value;
  if (connection_) {
    connection_->RegisterClient(this, TConnectChangeEvent(this, &TCustomDASQL::ConnectChangeEvent));
    // A command of the old provider's class may be moved here for a moment; the CheckICommand
    // inside ScanParams replaces it when the new connection names another class.
    if (command_) command_->SetConnection(connection_->ServerConnection());
    // Without a connection there was no provider to read the parameters with: the list follows
    // the text from now on.
    if (sql_->Count() > 0) ScanParams();
  } else if (command_ && !owningDataSet_) {
    command_->SetConnection(nullptr);
  }
}

void TCustomDASQL::SetTransaction(TDATransaction* value) {
  if (value == transaction_) return;
  if (transaction_) RemoveFreeNotification(transaction_);
  transaction_ = value;
  if (transaction_) FreeNotification(transaction_);
}

void TCustomDASQL::SetSQL(const TStrings& value) {
  // Equal text must not count as a change: SQLChanged would unprepare the statement and clear its
  // stored procedure name.
  if (value.Text() == sql_->Text()) return;
  TStringsUpdate update(*sql_);
  sql_->Assign(&value);
}

void TCustomDASQL::SetParamCheck(bool value) {
  paramCheck_ = value;
  // In the designer the text is scanned even with the check off. Switching it off at run time
  // leaves the parameters as they are and tells the command to stop scanning.
  const bool scan = value || Designing();
  if (command_) command_->SetProp(prScanParams, scan);
  if (scan) ScanParams();
}

void TCustomDASQL::SetAutoCommit(bool value) {
  autoCommit_ = value;
  if (command_) command_->SetProp(prAutoCommit, value);
}

void TCustomDASQL::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TCustomDASQL*>(dest);
  if (!target) {
    TComponent::AssignTo(dest);
    return;
  }
  // The order matters. The connection and the check come first, because setting the text scans
  // parameters with them. Macros follow the text that defines them, and parameters follow the
  // macros, since a macro change scans the parameters again. The procedure name comes after all of
  // these because SQLChanged clears it.
  target->SetConnection(connection_);
  target->SetParamCheck(paramCheck_);
  target->SQL().SetText(sql_->Text());
  target->Macros().Assign(macros_.get());
  target->Params().Assign(params_.get());
  target->SetDebug(debug_);
  target->SetAutoCommit(autoCommit_);
  target->storedProcName_ = storedProcName_;
  target->storedProcIsQuery_ = storedProcIsQuery_;
  if (target->command_) target->command_->SetProp(prStoredProcCall, !storedProcName_.empty());
}

void TCustomDASQL::Loaded() {
  TComponent::Loaded();
  designCreate_ = false;
}

void TCustomDASQL::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == transaction_) transaction_ = nullptr;
  TComponent::Notification(component, operation);
}

// The command -------------------------------------------------------------------------------------

std::unique_ptr<TCRCommand> TCustomDASQL::CreateICommand() { return UsedConnection()->CreateServerCommand(); }

std::unique_ptr<TDAParams> TCustomDASQL::CreateParamsObject() { return std::make_unique<TDAParams>(this); }

TDAFieldTypeMapClass TCustomDASQL::GetFieldTypeMapClass() { return TDAFieldTypeMapClass::Of<TDAFieldTypeMap>(); }

// Makes sure command_ is of the class that the used connection names. A statement of a dataset
// leaves this to the dataset, whose record set holds the command. A command whose class already
// matches is kept, along with its prepared state.
void TCustomDASQL::CheckICommand() {
  if (owningDataSet_) {
    owningDataSet_->DataSetCheckIRecordSet();
    return;
  }
  TCustomDAConnection* connection = UsedConnection();
  // Without a connection there is no provider to make a command of; the one there stays.
  if (!connection) return;
  if (command_ && &command_->ClassType() == &connection->GetCommandClass().Info()) return;
  // The new command is made before the old one is let go, so a failure here leaves the statement
  // with the command it had.
  std::unique_ptr<TCRCommand> created = CreateICommand();
  // Drops the plain pointer first, because the move on the next line destroys the command it
  // points to.
  SetICommand(nullptr);
  ownCommand_ = std::move(created);
  SetICommand(ownCommand_.get());
}

void TCustomDASQL::SetICommand(TCRCommand* command) {
  // Takes no ownership: CheckICommand keeps its command in ownCommand_, while a dataset's command
  // stays with the record set. Null merely detaches. The rest wires the command to this statement,
  // with the text last so that it is parsed under the scan and procedure-call settings made before
  // it.
  command_ = command;
  if (!command_) return;
  if (!owningDataSet_) {
    command_->SetConnection(connection_ ? connection_->ServerConnection() : nullptr);
    command_->SetTransaction(transaction_ ? transaction_->ServerTransaction() : nullptr);
  }
  command_->SetProp(prAutoCommit, autoCommit_);
  command_->OnAfterExecute = TAfterExecuteProc(this, &TCustomDASQL::DoAfterExecute);
  TComponent* owner = Owner();
  // A statement inside a dataset or a connection is an inner part, so the command names that owner
  // as its component instead of the statement.
  const bool ownerSpeaks = owner && (dynamic_cast<IDASQLOwnerDataSet*>(owner) || dynamic_cast<TCustomDAConnection*>(owner));
  command_->SetComponent(ownerSpeaks ? owner : this);
  command_->SetProp(prScanParams, paramCheck_);
  command_->SetProp(prStoredProcCall, !storedProcName_.empty());
  command_->OnReadParams = TReadParamsProc(this, &TCustomDASQL::ReadOutParamsHook);
  SendSQLToCommand();
}

void TCustomDASQL::SendSQLToCommand() {
  if (!command_) return;
  AnsiString text;
  if (sql_->Count() > 0) text = owningDataSet_ ? owningDataSet_->DataSetGetFinalSQL() : GetFinalSQL();
  if (!keepParams_) {
    command_->SetSQL(text);
    return;
  }
  // The parameters are to survive this text, so scanning is off for this one assignment; the scope
  // exit turns it on again even if the command refuses the text.
  command_->SetProp(prDisableParamScan, true);
  TScopeExit enableScan([this] { command_->SetProp(prDisableParamScan, false); });
  command_->SetSQL(text);
}

bool TCustomDASQL::Prepared() const { return command_ && command_->GetPrepared(); }

void TCustomDASQL::SetPrepared(bool value) {
  if (value)
    Prepare();
  else
    UnPrepare();
}

bool TCustomDASQL::Executing() const {
  if (!command_) return false;
  Variant value;
  command_->GetProp(prExecuting, value);
  return value.AsBoolean();
}

Integer TCustomDASQL::RowsAffected() const {
  if (!command_) return 0;
  Variant value;
  command_->GetProp(prRowsAffected, value);
  return value.AsInteger();
}

TDAParam* TCustomDASQL::FindResultParam() const {
  TDAParam* result = nullptr;
  // The loop does not stop at a match: with result parameters at positions 0 and 3, the one at 3
  // is returned.
  for (Integer i = 0; i < params_->Count(); ++i)
    if (params_->Items(i)->ParamType() == ptResult) result = params_->Items(i);
  return result;
}

// Keeping the parameters in step with the text --------------------------------------------------------

void TCustomDASQL::SQLChanged(TObject* /*sender*/) {
  // Runs on a change of the text, and through MacrosChanged on a change of a macro. Unpreparing
  // comes first, as what is prepared belongs to the old text; macros are scanned before
  // parameters, which are parsed from the expanded text. The procedure name goes at the end, so
  // code that sets a call text must write the name back after SetText.
  paramsKeptWithText_ = keepParams_;
  if (owningDataSet_)
    owningDataSet_->DataSetSQLChanged(sqlChangeLock_);
  else
    UnPrepare();
  if (!skipMacroScan_) ScanMacros();
  // Under the lock the text came from the command itself, so it is neither sent back nor scanned
  // again.
  if (!sqlChangeLock_) ScanParams();
  storedProcName_.clear();
  if (command_) command_->SetProp(prStoredProcCall, false);
}

void TCustomDASQL::MacrosChanged() {
  // The scan that the text's own change runs reports the macros it rebuilt: the handler is
  // running already.
  if (scanningMacros_) return;
  // A new macro value changes the expanded text but not the text that names the macros, so
  // everything except the macro scan has to run.
  TFlagScope skipScan(skipMacroScan_, true);
  SQLChanged(this);
}

void TCustomDASQL::ScanMacros() {
  TFlagScope scanning(scanningMacros_, true);
  if (owningDataSet_)
    owningDataSet_->DataSetScanMacros();
  else
    macros_->Scan(sql_->Text());
}

void TCustomDASQL::ScanParams() {
  // Remembers the command to tell whether CheckICommand replaced it. A new one has been given the
  // text by SetICommand already; sending it again is needed only when the command is the same.
  TCRCommand* previous = command_;
  CheckICommand();
  if (command_ && command_ == previous) SendSQLToCommand();
  // The command has its text by now, even with the check off; what is skipped here is the
  // rebuilding of the parameter list.
  if ((!paramCheck_ && !Designing()) || keepParams_ || !command_) return;
  // RecreateParams empties the list and the values with it, so they are saved in a copy and
  // assigned to the new parameters afterwards.
  TDAParams saved;
  saved.Assign(params_.get());
  RecreateParams();
  params_->AssignValues(saved);
}

void TCustomDASQL::RecreateParams() {
  Assert(command_ != nullptr, kModule, __LINE__, "The statement has no command");
  FillParams(*params_, command_->Params());
}

void TCustomDASQL::FillParams(TDAParams& params, const TParamDescs& paramDescs) {
  params.BeginUpdate();
  TScopeExit endUpdate([&params] { params.EndUpdate(); });
  params.Clear();
  for (Integer i = 0; i < paramDescs.Count(); ++i)
    AssignParamDesc(*static_cast<TDAParam*>(params.Add()), *paramDescs.GetItem(i));
}

void TCustomDASQL::UpdateParamsFromDescs() {
  Assert(command_ != nullptr, kModule, __LINE__, "The statement has no command");
  // Unlike FillParams this works in place, by position, so existing parameter objects stay in the
  // list. With three parameters and two descriptors, the first two are described anew and the
  // third is deleted; with one parameter and three descriptors, two are added.
  const TParamDescs& descs = command_->Params();
  params_->BeginUpdate();
  TScopeExit endUpdate([this] { params_->EndUpdate(); });
  for (Integer i = 0; i < descs.Count(); ++i) {
    auto* param = i < params_->Count() ? params_->Items(i) : static_cast<TDAParam*>(params_->Add());
    AssignParamDesc(*param, *descs.GetItem(i));
  }
  while (params_->Count() > descs.Count()) params_->Delete(params_->Count() - 1);
}

AnsiString TCustomDASQL::ParseSQLParams(const AnsiString& sql, TDAParams& params, const AnsiString& renamePrefix) {
  CheckICommand();
  Assert(command_ != nullptr, kModule, __LINE__, "The statement has no command");
  // The descriptors are collected in a local list and fill the caller's parameters, not params_.
  TParamDescs descs;
  AnsiString parsed = command_->ParseSQL(sql, &descs, false, renamePrefix);
  FillParams(params, descs);
  return parsed;
}

void TCustomDASQL::AssignParamDesc(TDAParam& param, const TParamDesc& paramDesc) {
  param.SetName(paramDesc.GetName());
  param.SetDataType(GetFieldTypeMapClass().GetFieldType(paramDesc.GetDataType()));
  param.SetParamType(paramDesc.GetParamType());
  param.SetSize(paramDesc.GetSize());
}

AnsiString TCustomDASQL::GetFinalSQL() {
  AnsiString text = sql_->Text();
  // Cuts trailing spaces and control characters from a copy; the stored text keeps them. "SELECT
  // 1;" followed by CR and LF has 11 characters, and the loop stops at 9, after the semicolon. The
  // cast to Byte keeps characters from 128 up from comparing as negative and being cut. Macros are
  // expanded afterwards, so blanks at the end of a macro's value remain.
  std::size_t end = text.size();
  while (end > 0 && static_cast<Byte>(text[end - 1]) < 33) --end;
  text.resize(end);
  if (macros_->Count() > 0) macros_->Expand(text);
  return text;
}

// Connection use -------------------------------------------------------------------------------------

TCustomDAConnection* TCustomDASQL::UsedConnection() const {
  if (connection_) return connection_;
  return owningDataSet_ ? owningDataSet_->DataSetUsedConnection() : nullptr;
}

TDATransaction* TCustomDASQL::UsedTransaction() const {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) return nullptr;
  TDATransaction* transaction = nullptr;
  // A transaction of the statement's own counts only where the connection runs several. Next comes
  // the dataset's, and when neither gives one, the connection's default.
  if (connection->IsMultipleTransactionsSupported() && transaction_)
    transaction = transaction_;
  else if (owningDataSet_)
    transaction = owningDataSet_->DataSetUsedTransaction();
  return transaction ? transaction : connection->DefaultTransaction();
}

TDATransaction* TCustomDASQL::ClientUsedTransaction() const { return UsedTransaction(); }

void TCustomDASQL::ClientDetachTransaction(TDATransaction* transaction) {
  if (transaction_ == transaction) SetTransaction(nullptr);
}

void TCustomDASQL::ClientSetServerConnection(TCRConnection* connection) {
  if (command_) command_->SetConnection(connection);
}

TComponent* TCustomDASQL::MonitorConnection() const { return UsedConnection(); }

// Uncounted: the connection is opened, and a transaction started, only if they are not yet, and no
// matching EndConnection is due.
void TCustomDASQL::CheckConnection() { BeginConnection(false); }

void TCustomDASQL::BeginConnection(bool counted) {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  if (counted)
    connection->CountedConnect();
  else if (!connection->Connected())
    connection->Open();
  TDATransaction* started = nullptr;
  try {
    bool listed = false;
    // The client list is searched because a statement without a connection of its own registers on
    // its first use; later uses find it listed and do not register twice. The cast gives the
    // interface pointer that the list holds, which can differ from `this`.
    for (Integer i = 0; i < connection->SQLClientCount() && !listed; ++i)
      listed = connection->SQLClients(i) == static_cast<IDAConnectionSQL*>(this);
    const bool mustRegister = !connection_ && !listed;
    CheckICommand();
    Assert(command_ != nullptr, kModule, __LINE__, "The statement has no command");
    if (connection->IsMultipleTransactionsSupported()) {
      TDATransaction* transaction = UsedTransaction();
      if (!transaction) DatabaseError(AnsiString(da_text::STransactionNotAssigned));
      if (counted) {
        transaction->CountedStart();
        // Noted only after the counted start has returned, so the handler below ends a use that
        // was really taken.
        started = transaction;
      } else if (!transaction->Active()) {
        transaction->StartTransaction();
      }
      command_->SetTransaction(transaction->ServerTransaction());
    }
    if (mustRegister) {
      connection->RegisterClient(this, TConnectChangeEvent(this, &TCustomDASQL::ConnectChangeEvent));
      command_->SetConnection(connection->ServerConnection());
    }
  } catch (...) {
    if (counted)
      CleanUpAfterFailure([connection, started] {
        // Set up before the transaction's use is ended, so the connection's use goes back last,
        // and also when ending the transaction raises.
        TScopeExit disconnect([connection] { connection->CountedDisconnect(); });
        if (started) started->CountedEnd();
      });
    throw;
  }
}

void TCustomDASQL::EndConnection() {
  if (TCustomDAConnection* connection = UsedConnection()) EndCountedUse(*connection, *this);
}

void TCustomDASQL::Disconnect() {
  if (owningDataSet_) {
    owningDataSet_->DataSetDisconnect();
    return;
  }
  UnPrepare();
  params_->DisconnectObjects();
}

void TCustomDASQL::ConnectChange(TObject* /*sender*/, bool connecting) {
  if (!connecting) Disconnect();
}

bool TCustomDASQL::Tracing() const {
  // Suppression wins over both the debug flag and an active monitor.
  if (traceSuppressed_) return false;
  TCustomDAConnection* connection = UsedConnection();
  return connection && (debug_ || connection->SQLMonitorClass().HasMonitor());
}

bool TCustomDASQL::ConvertEOL() const {
  const TCustomDAConnection* connection = UsedConnection();
  return connection && connection->ConvertEOL();
}

// Prepare, unprepare and execute ----------------------------------------------------------------------

void TCustomDASQL::Prepare() {
  // A prepared statement holds exactly one use, however often Prepare is called, so a single
  // UnPrepare balances it.
  if (Prepared()) return;
  BeginConnection(true);
  try {
    const bool traced = Tracing();
    const TDASQLMonitorClass monitor = traced ? UsedConnection()->SQLMonitorClass() : TDASQLMonitorClass();
    // The report before the work and the one after it share this variable, which ties the two
    // together.
    Integer messageID = 0;
    if (traced) monitor.SQLPrepare(this, GetFinalSQL(), true, messageID, params_.get());
    InternalPrepare();
    // From here the command is normally prepared: if a later step fails, the use is kept, because
    // UnPrepare will return it.
    Variant described;
    command_->GetProp(prParamsDescribed, described);
    if (described.AsBoolean()) UpdateParamsFromDescs();
    if (traced) monitor.SQLPrepare(this, GetFinalSQL(), false, messageID, params_.get());
  } catch (...) {
    // A statement that did not get prepared holds no use until an UnPrepare.
    if (!Prepared()) CleanUpAfterFailure([this] { EndConnection(); });
    throw;
  }
}

void TCustomDASQL::InternalPrepare() {
  WriteParams(false);
  command_->Prepare();
}

void TCustomDASQL::UnPrepare() {
  if (!Prepared()) return;
  // Set up after the check above, so a statement that was not prepared returns nothing, while a
  // failing unprepare still returns its use.
  TScopeExit endUse([this] { EndConnection(); });
  InternalUnPrepare();
}

void TCustomDASQL::InternalUnPrepare() { command_->Unprepare(); }

void TCustomDASQL::Execute(Integer iters) {
  // A call during a run returns without an error and takes no use.
  if (Executing()) return;
  BeginConnection(true);
  // Marks the use taken above as still to be returned. DoAfterExecute or the handler below returns
  // it, whichever swaps the flag to false first; the other then sees false and leaves the count
  // alone.
  executeUseHeld_ = true;
  try {
    const bool traced = Tracing();
    const TDASQLMonitorClass monitor = traced ? UsedConnection()->SQLMonitorClass() : TDASQLMonitorClass();
    Integer messageID = 0;
    if (traced) monitor.SQLExecute(this, GetFinalSQL(), true, messageID, AnsiString(), params_.get());
    if (changeCursor_) StartWait();
    DoBeforeExecute();
    WriteParams(true);
    CheckSQL(iters);
    TCustomDAConnection* connection = UsedConnection();
    // Held in a local so that the push, the restart and the pop address the same connection, even
    // if an event handler assigns another one during the run.
    connection->PushOperation(clExecute, true);
    {
      TScopeExit pop([connection] { connection->PopOperation(); });
      for (;;) {
        try {
          InternalExecute(iters);
          break;
        } catch (const EFailOver& failOver) {
          // Only a loss during execution itself is answered by a repeat; one with another cause
          // goes on to the outer handler.
          if (failOver.ConnLostCause() != clExecute) throw;
          // The failed run ended its use; the reconnect that asks for the repeat counted one for it.
          executeUseHeld_ = true;
          connection->RestartTransactions();
        }
      }
    }
    if (traced) monitor.SQLExecute(this, GetFinalSQL(), false, messageID, AnsiString(), params_.get());
  } catch (...) {
    // Whatever failed before the command ran, or in a command that ended without its
    // after-execute event, the use taken above goes back.
    if (std::exchange(executeUseHeld_, false)) CleanUpAfterFailure([this] { EndConnection(); });
    throw;
  }
}

void TCustomDASQL::InternalExecute(Integer iters) { command_->Execute(iters); }

void TCustomDASQL::DoBeforeExecute() {
  if (BeforeExecute) BeforeExecute(this);
}

void TCustomDASQL::DoAfterExecute(bool result) {
  // The command calls this at the end of a run, with `result` telling success. The output
  // parameters and the last insert id are read while the use is still held; then the transaction's
  // commit is counted, the use ends, and the user's event comes last.
  TCustomDAConnection* connection = UsedConnection();
  if (result) {
    ReadOutParams();
    if (connection && connection->ServerConnection()) {
      Variant id;
      connection->ServerConnection()->GetProp(prLastInsertId, id);
      lastInsertId_ = id.AsInt64();
    }
  }
  // The commit is automatic only if both the connection and the statement allow it: with the
  // connection's setting on and autoCommit_ off, CountedCommit gets false.
  if (connection && connection->IsMultipleTransactionsSupported())
    if (TDATransaction* transaction = UsedTransaction())
      transaction->CountedCommit(connection->AutoCommit() && autoCommit_);
  // The flag drops before the use ends, so if EndConnection raises, the handler in Execute does
  // not return the use a second time.
  if (std::exchange(executeUseHeld_, false)) EndConnection();
  if (AfterExecute) AfterExecute(this, result);
}

// With this answer CheckSQL leaves the call text alone; a descendant returns true to have it built
// again before a single run.
bool TCustomDASQL::NeedRecreateProcCall() { return false; }

void TCustomDASQL::CheckSQL(Integer iters) {
  Assert(command_ != nullptr, kModule, __LINE__, "The statement has no command");
  // A copy, not a reference: it has to keep the old text for the comparison after CreateProcCall.
  const AnsiString before = command_->SQL();
  const bool wasPrepared = Prepared();
  if (iters == 1 && !storedProcName_.empty() && NeedRecreateProcCall())
    command_->CreateProcCall(storedProcName_, false, 0);
  const AnsiString text = command_->SQL();
  if (text == before) return;
  // What was prepared belongs to the old call, so it is given up here and prepared again at the
  // end. The unprepare and the prepare balance each other's use, and the one Execute holds is not
  // touched.
  if (wasPrepared) {
    if (owningDataSet_)
      owningDataSet_->DataSetUnPrepare();
    else
      UnPrepare();
  }
  {
    // The text is the same procedure's call: the statement still calls it.
    const AnsiString procName = storedProcName_;
    // SetText runs SQLChanged, which clears the name and the command's procedure-call setting; the
    // copies put both back afterwards.
    const bool procIsQuery = storedProcIsQuery_;
    TFlagScope lock(sqlChangeLock_, true);
    sql_->SetText(text);
    storedProcName_ = procName;
    storedProcIsQuery_ = procIsQuery;
    if (command_) command_->SetProp(prStoredProcCall, !storedProcName_.empty());
  }
  if (wasPrepared) {
    if (owningDataSet_)
      owningDataSet_->DataSetPrepare();
    else
      Prepare();
  }
}

void TCustomDASQL::InternalCreateProcCall(const AnsiString& name, bool needDescription, bool isQuery) {
  if (name.empty()) DatabaseError("StoredProcName must be defined");
  BeginConnection(true);
  {
    TScopeExit endUse([this] { EndConnection(); });
    AnsiString text;
    // With a description, the command supplies the procedure's parameters and params_ is rebuilt
    // from them. Without one, the present parameters are written to the command first and the call
    // is made with them.
    if (needDescription) {
      text = command_->CreateProcCall(name, true, 0);
      RecreateParams();
    } else {
      WriteParams(false);
      text = command_->CreateProcCall(name, false, 0);
    }
    TFlagScope lock(sqlChangeLock_, true);
    sql_->SetText(text);
  }
  // The name is set after the text, because SQLChanged has just cleared it. If making the call
  // raises, this point is not reached and the old text and name stay.
  storedProcIsQuery_ = isQuery;
  storedProcName_ = name;
  command_->SetProp(prStoredProcCall, true);
}

// Stored properties ----------------------------------------------------------------------------------

bool TCustomDASQL::StoresParamData(const TCustomDASQL* ancestor) const {
  // With an ancestor the data is stored when it differs, so an inherited list that was emptied is
  // stored too; without one, when there is any.
  return ancestor ? !params_->IsEqual(*ancestor->params_) : params_->Count() > 0;
}

bool TCustomDASQL::StoresMacroData(const TCustomDASQL* ancestor) const {
  return ancestor ? !macros_->IsEqual(*ancestor->macros_) : macros_->Count() > 0;
}

void TCustomDASQL::WriteStoredProcName(TStream& stream) const {
  // Up to 255 characters the length fits one byte: an empty name is written as 6, 0. A name of 300
  // characters is written as 12, 44, 1, 0, 0 and then its text, since 300 is 1 * 256 + 44.
  const auto length = static_cast<Cardinal>(storedProcName_.size());
  if (length <= 255) {
    const Byte header[2] = {kStoredString, static_cast<Byte>(length)};
    stream.WriteBuffer(header, 2);
  } else {
    const Byte header[5] = {kStoredLString, static_cast<Byte>(length), static_cast<Byte>(length >> 8),
                            static_cast<Byte>(length >> 16), static_cast<Byte>(length >> 24)};
    stream.WriteBuffer(header, 5);
  }
  stream.WriteBuffer(storedProcName_.data(), length);
}

void TCustomDASQL::ReadStoredProcName(TStream& stream) {
  Byte kind = 0;
  stream.ReadBuffer(&kind, 1);
  Int64 length = 0;
  if (kind == kStoredString) {
    Byte size = 0;
    stream.ReadBuffer(&size, 1);
    length = size;
  } else if (kind == kStoredLString) {
    Byte size[4] = {};
    stream.ReadBuffer(size, 4);
    // The bytes 44, 1, 0, 0 give 44 + 256 = 300. Each byte is widened to Cardinal before its
    // shift, and the sum goes into an Int64, so a high bit in the last byte cannot turn the length
    // negative.
    length = static_cast<Int64>(static_cast<Cardinal>(size[0]) | (static_cast<Cardinal>(size[1]) << 8) |
                                (static_cast<Cardinal>(size[2]) << 16) | (static_cast<Cardinal>(size[3]) << 24));
  } else {
    throw EReadError("Invalid property value");
  }
  // Checked before any memory is taken: a damaged length cannot ask for gigabytes.
  if (length > stream.Size() - stream.Position()) throw EReadError("Stream read error");
  AnsiString name(static_cast<std::size_t>(length), '\0');
  stream.ReadBuffer(name.data(), length);
  // Assigned only once the whole name has been read, so a stream that ends early leaves the old
  // one. The text has to be set before this, as a later change of it clears the name.
  storedProcName_ = name;
  if (command_) command_->SetProp(prStoredProcCall, true);
}

void TCustomDASQL::WriteStoredProcIsQuery(TStream& stream) const {
  const Byte kind = storedProcIsQuery_ ? kStoredTrue : kStoredFalse;
  stream.WriteBuffer(&kind, 1);
}

void TCustomDASQL::ReadStoredProcIsQuery(TStream& stream) {
  Byte kind = 0;
  stream.ReadBuffer(&kind, 1);
  // Any other kind raises before the field is touched, so the old value stays.
  if (kind != kStoredTrue && kind != kStoredFalse) throw EReadError("Invalid property value");
  storedProcIsQuery_ = kind == kStoredTrue;
}

}  // namespace tervane
