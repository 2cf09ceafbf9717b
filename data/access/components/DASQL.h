#pragma once
// TCustomDASQL: one SQL statement run through a provider's server command. It keeps the SQL
// text, the parameters and the macros; keeps the parameter list in step with the text; writes
// parameter descriptions and values into the command before a prepare or an execute and reads
// output values back after it; prepares, executes (Iters rows of array parameters at once) and
// unprepares; builds the call of a stored procedure; and traces its steps to the SQL monitor.
//
// Stand-alone it owns its command, made through its connection's provider. A server dataset
// creates one for itself and sets itself as its owning dataset (IDASQLOwnerDataSet): the command
// is then the dataset's record set's, and text changes and disconnects are the dataset's to
// handle.
//
// Connection use: Prepare takes one counted use of the connection until UnPrepare; each Execute
// takes one until the command's after-execute event ends it (DoAfterExecute). An Execute that
// fails before or after the command ran gives its use back on the way out, so in disconnected
// mode a failed execute leaves the connection as it found it.
//
// Stored properties: "ParamData" and "MacroData" are the Params and Macros collections, read
// into the existing collections with their Assign; "CommandStoredProcName" and
// "StoredProcIsQuery" are read and written by the stream methods below.

#include <memory>

#include "data/access/common/FailOver.h"
#include "data/access/components/ConnectionClients.h"
#include "data/access/components/Macros.h"
#include "data/access/module/FieldTypeInfos.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/sql/DAParams.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TBlob;
class TCustomDAConnection;
class TCustomDASQL;
class TDATransaction;
class TParamDesc;
class TStream;

using TBeforeExecuteEvent = TDelegate<void(TObject* sender)>;
using TAfterExecuteEvent = TDelegate<void(TObject* sender, bool result)>;

// What a statement component asks of the server dataset that owns it. The dataset creates the
// statement with itself as owner and makes itself its owning dataset.
class IDASQLOwnerDataSet {
 public:
  virtual ~IDASQLOwnerDataSet() = default;
  // The dataset's statement component (the one it owns).
  virtual TCustomDASQL& DataSetSQLObject() = 0;
  virtual TCustomDAConnection* DataSetUsedConnection() = 0;
  virtual TDATransaction* DataSetUsedTransaction() = 0;
  // Makes sure the dataset's record set exists and is its connection's provider's; the record set
  // hands its command to the statement (SetICommand).
  virtual void DataSetCheckIRecordSet() = 0;
  // The text the dataset sends (filter and master/detail conditions joined to the statement's).
  virtual AnsiString DataSetGetFinalSQL() = 0;
  // The statement's text changed: the dataset closes and unprepares; unless `keepCursorState`
  // its command's cursor state and statement kind are reset.
  virtual void DataSetSQLChanged(bool keepCursorState) = 0;
  // Rescans the macros of the dataset's texts.
  virtual void DataSetScanMacros() = 0;
  // The connection went away: the dataset closes and unprepares.
  virtual void DataSetDisconnect() = 0;
  virtual void DataSetPrepare() = 0;
  virtual void DataSetUnPrepare() = 0;
};

class TCustomDASQL : public TComponent, public IDAConnectionSQL, public IMonitoredSQL {
  TERVANE_CLASS(TCustomDASQL, TComponent)

 public:
  explicit TCustomDASQL(TComponent* owner);
  ~TCustomDASQL() override;

  // Setting it disconnects from the old connection (the statement unprepares) and registers
  // with the new one, whose server connection the command then uses.
  TCustomDAConnection* Connection() const { return connection_; }
  virtual void SetConnection(TCustomDAConnection* value);
  // Free-notified: cleared when that transaction goes.
  TDATransaction* Transaction() const { return transaction_; }
  void SetTransaction(TDATransaction* value);

  // The statement text; every change runs the SQL-changed handler.
  TStrings& SQL() const { return *sql_; }
  // Copies the lines when the text differs.
  void SetSQL(const TStrings& value);
  TDAParams& Params() const { return *params_; }
  TMacros& Macros() const { return *macros_; }
  void SetMacros(const TMacros& value) { macros_->Assign(&value); }
  // The parameter list follows the text (default true).
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value);
  // Traces even without an active SQL monitor.
  bool Debug() const { return debug_; }
  void SetDebug(bool value) { debug_ = value; }
  // Execute calls StartWait first (default true).
  bool ChangeCursor() const { return changeCursor_; }
  void SetChangeCursor(bool value) { changeCursor_ = value; }
  // Passed to the command (id 5); statements auto-commit only when the connection's flag is on
  // too.
  bool AutoCommit() const { return autoCommit_; }
  void SetAutoCommit(bool value);

  TBeforeExecuteEvent BeforeExecute;
  TAfterExecuteEvent AfterExecute;

  // The command: owned when stand-alone, the record set's when owned by a dataset; null until the
  // first CheckICommand.
  TCRCommand* Command() const { return command_; }
  IDASQLOwnerDataSet* OwningDataSet() const { return owningDataSet_; }
  // Set by the dataset that created the statement.
  void SetOwningDataSet(IDASQLOwnerDataSet* value) { owningDataSet_ = value; }
  // Set by InternalCreateProcCall; empty for a plain statement.
  const AnsiString& StoredProcName() const { return storedProcName_; }
  bool StoredProcIsQuery() const { return storedProcIsQuery_; }
  // The connection's property 49 after the last successful execute.
  Int64 LastInsertId() const { return lastInsertId_; }
  // Created in design state; cleared by Loaded.
  bool DesignCreate() const { return designCreate_; }

  // While set, nothing is traced (the updater suppresses its internal statements' traces).
  bool TraceSuppressed() const { return traceSuppressed_; }
  void SetTraceSuppressed(bool value) { traceSuppressed_ = value; }
  // Set only while a text is assigned on the component's behalf: the first skips the macro scan
  // of the change, the second keeps Params and lets the command take the text as it is.
  void SetSkipMacroScan(bool value) { skipMacroScan_ = value; }
  void SetKeepParams(bool value) { keepParams_ = value; }
  // The current text came with its parameters made for it (a generated update statement, whose
  // references may be positional): they bind by position.
  bool ParamsKeptWithText() const { return paramsKeptWithText_; }

  // The command's answer; false without a command. Setting it prepares or unprepares.
  bool Prepared() const;
  void SetPrepared(bool value);
  virtual void Prepare();
  virtual void UnPrepare();
  void Execute() { Execute(1); }
  // Runs the statement with `iters` rows of array parameters; nothing while the command is
  // executing.
  virtual void Execute(Integer iters);
  // The command's property 24; false without a command.
  bool Executing() const;
  // The command's property 13; 0 without a command.
  Integer RowsAffected() const;

  TDAParam* ParamByName(const AnsiString& name) const { return params_->ParamByName(name); }
  TDAParam* FindParam(const AnsiString& name) const { return params_->FindParam(name); }
  Integer ParamCount() const { return params_->Count(); }
  // The last parameter whose ParamType is ptResult; null when none.
  virtual TDAParam* FindResultParam() const;
  // Values of the parameters with the same names.
  void AssignParamValues(const TDAParams& params) { params_->AssignValues(params); }

  // The SQL text without the trailing characters below 33, with the macros expanded.
  virtual AnsiString GetFinalSQL();
  // The field type map that converts between parameter field types and the command's data types.
  virtual TDAFieldTypeMapClass GetFieldTypeMapClass();

  // What the dataset that owns the statement calls.
  // The command to use; null: none. A stand-alone statement binds it to its connection and
  // transaction; then it gets the statement's settings, events and text.
  virtual void SetICommand(TCRCommand* command);
  // Writes a description of each parameter into the command (by name after a handler changed the
  // parameters under the change watch, else by position) and with `withValues` their values.
  virtual void WriteParams(bool withValues);
  // Rebuilds the procedure call when the provider needs it and puts a text the command changed
  // back into SQL.
  virtual void CheckSQL(Integer iters);
  // Copies the output values of the command's descriptions into the parameters.
  virtual void ReadOutParams();
  // Params refilled from the descriptions a prepare produced.
  virtual void UpdateParamsFromDescs();
  // Sends the text to the command and, when the parameter list follows the text, rebuilds it
  // keeping the values of the names that survive.
  virtual void ScanParams();
  // Builds the call of stored procedure `name` into SQL: from the server's description of it
  // (which also rebuilds Params), or from the current parameters. "StoredProcName must be defined"
  // for an empty name.
  virtual void InternalCreateProcCall(const AnsiString& name, bool needDescription, bool isQuery);
  // The SQL counts as changed (a macro changed): everything but the macro scan.
  void MacrosChanged();

  // Stored properties "CommandStoredProcName" (a string) and "StoredProcIsQuery" (a Boolean),
  // each in the stored form's value encoding. Whether each is stored: a procedure name is set /
  // the flag is on. "ParamData" and "MacroData" are stored when they differ from the ancestor's,
  // or without an ancestor when not empty. Reading raises EReadError for a value of another kind
  // or a stream that ends early, and then changes nothing.
  bool StoresParamData(const TCustomDASQL* ancestor) const;
  bool StoresMacroData(const TCustomDASQL* ancestor) const;
  bool StoresStoredProcName() const { return !storedProcName_.empty(); }
  bool StoresStoredProcIsQuery() const { return storedProcIsQuery_; }
  void WriteStoredProcName(TStream& stream) const;
  // Sets the name, and tells the command that it calls a stored procedure (id 45).
  void ReadStoredProcName(TStream& stream);
  void WriteStoredProcIsQuery(TStream& stream) const;
  void ReadStoredProcIsQuery(TStream& stream);

  // IDAConnectionSQL
  void ClientDetachConnection() override { SetConnection(nullptr); }
  TDATransaction* ClientUsedTransaction() const override;
  void ClientDetachTransaction(TDATransaction* transaction) override;
  void ClientConnectChange(TObject* sender, bool connecting) override { ConnectChange(sender, connecting); }
  bool ClientCommandPrepared() const override { return Prepared(); }
  bool ClientCommandExecuting() const override { return Executing(); }
  void ClientSetServerConnection(TCRConnection* connection) override;
  void ClientDisconnect() override { Disconnect(); }

  // IMonitoredSQL
  TComponent* MonitorConnection() const override;
  Integer MonitorRowsAffected() const override { return RowsAffected(); }
  bool MonitorDebug() const override { return debug_; }

 protected:
  // Accepts only a TCustomDASQL: Connection, ParamCheck, the text, Macros, Params, Debug, the
  // auto-commit flag and the stored procedure name with its query flag.
  void AssignTo(TPersistent* dest) const override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Introduced operations, in the order of their slots.
  // A new command of the used connection's provider, not yet bound.
  virtual std::unique_ptr<TCRCommand> CreateICommand();
  // Called by this class's constructor (a descendant's override is not reached from there).
  virtual std::unique_ptr<TDAParams> CreateParamsObject();
  // Connection, else the owning dataset's.
  virtual TCustomDAConnection* UsedConnection() const;
  // BeginConnection(false).
  virtual void CheckConnection();
  // Connects on demand (counted: one more user of the connection), makes sure the command exists
  // and starts the transaction an explicit-transaction connection needs. A failure gives back
  // what it took.
  virtual void BeginConnection(bool counted);
  // Ends the use BeginConnection(true) took.
  virtual void EndConnection();
  // The connection went away: the owning dataset reacts, or the statement unprepares and its
  // parameters' objects drop their server parts.
  virtual void Disconnect();
  virtual void ConnectChange(TObject* sender, bool connecting);
  virtual TDATransaction* GetTransaction() const { return transaction_; }
  // Null without a connection; Transaction where the connection needs explicit transactions,
  // else the owning dataset's; when still none, the connection's default transaction.
  virtual TDATransaction* UsedTransaction() const;
  virtual void InternalPrepare();
  virtual void InternalUnPrepare();
  virtual void InternalExecute(Integer iters);
  virtual void DoBeforeExecute();
  // The command's after-execute event: output values and last insert id after success, the
  // statement's end told to an explicit transaction, the connection use ended, AfterExecute.
  virtual void DoAfterExecute(bool result);
  // Fills `params` from the ":name" parameters of `sql` (names prefixed with `renamePrefix` when
  // given) and answers the parsed text.
  virtual AnsiString ParseSQLParams(const AnsiString& sql, TDAParams& params, const AnsiString& renamePrefix);
  virtual void ScanMacros();
  // False here: providers that must rebuild a procedure call before each execute say so.
  virtual bool NeedRecreateProcCall();
  // True here: a parameter without a direction is read back after an execute.
  virtual bool UnknownParamIsInOut();
  // False here: ConvertEOL converts memo parameters, not binary ones.
  virtual bool ConvertEOLForBlob();
  virtual void WriteParamDesc(TParamDesc& paramDesc, TDAParam& param);
  virtual void WriteParamValue(TParamDesc& paramDesc, TDAParam& param);
  virtual void AssignParamDesc(TDAParam& param, const TParamDesc& paramDesc);
  virtual void ReadOutParam(TDAParam& param, TParamDesc& paramDesc);
  // Params cleared and refilled from the command's descriptions.
  virtual void RecreateParams();
  virtual void FillParams(TDAParams& params, const TParamDescs& paramDescs);

  // Keeps the command when it is of the used connection's provider; otherwise a new one. Owned
  // by a dataset: the dataset's record set provides it.
  void CheckICommand();
  // A descendant's constructor calls it to get its own parameter collection (the constructor's
  // call of CreateParamsObject reaches only this class's).
  void RecreateParamsObject() { params_ = CreateParamsObject(); }
  // The text the command gets, sent (with parameter scanning disabled under the keep-params lock).
  void SendSQLToCommand();

 private:
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  // The SQL list's change event.
  void SQLChanged(TObject* sender);
  void ConnectChangeEvent(TObject* sender, bool connecting) { ConnectChange(sender, connecting); }
  void ReadOutParamsHook() { ReadOutParams(); }
  bool ConvertEOL() const;
  // Where the connection's monitor or Debug asks for it and nothing suppresses it.
  bool Tracing() const;
  // The parameter's blob, first replaced by a blob of its own (with the contents when
  // `keepContents`) when a record or another value shares it.
  TBlob* UnsharedParamBlob(TDAParam& param, bool keepContents);

  TCustomDAConnection* connection_ = nullptr;
  TDATransaction* transaction_ = nullptr;
  std::unique_ptr<TStringList> sql_;
  std::unique_ptr<TDAParams> params_;
  std::unique_ptr<TMacros> macros_;
  bool paramCheck_ = true;
  bool debug_ = false;
  bool changeCursor_ = true;
  bool autoCommit_ = true;
  std::unique_ptr<TCRCommand> ownCommand_;
  TCRCommand* command_ = nullptr;
  IDASQLOwnerDataSet* owningDataSet_ = nullptr;
  bool designCreate_ = false;
  bool traceSuppressed_ = false;
  bool sqlChangeLock_ = false;
  bool skipMacroScan_ = false;
  bool keepParams_ = false;
  bool paramsKeptWithText_ = false;
  bool scanningMacros_ = false;
  AnsiString storedProcName_;
  bool storedProcIsQuery_ = false;
  Int64 lastInsertId_ = 0;
  // The use an Execute took and DoAfterExecute has not ended yet.
  bool executeUseHeld_ = false;
};

}  // namespace tervane
