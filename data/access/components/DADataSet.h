#pragma once
// TCustomDADataSet: the server dataset. A memory dataset whose rows come from a SQL statement run
// through a provider: it owns a SQL statement object (TCustomDASQL: the text, the parameters and
// the macros) and a record set of its connection's provider, which owns the server command,
// executes it and fetches the rows into the record store.
//
// Roads:
//   Open     OpenCursor (failover frame, clOpen): a counted connection use for the open, the
//            parameters written, the memory dataset's open, whose InternalOpen executes the
//            statement and fetches the first block (or every row).
//   Fetch    each block runs DoBeforeFetch / DoAfterFetch; the fetch that reaches the end of the
//            rows ends the open's connection use.
//   Close    CloseCursor ends the open's use when rows were left.
//   Execute  (failover frame, clExecute): a statement that returns rows is opened; any other runs
//            once, and its after-execute event reads the output parameters and RowsAffected.
//   Prepare  a counted use until UnPrepare.
//
// Connection use: every use taken is held by one of three flags (the open's, the execute's, the
// prepare's) and ended once through it, so a use is never ended twice and every failure path
// gives back what it took: in disconnected mode a failed open or execute leaves the connection as
// it found it.
//
// Options are read from Options() and Encryption() (DADataSetOptions.h).
//
// Master/detail on the server: a detail whose MasterSource, MasterFields and DetailFields are set
// sends its text with the link condition (detail field = :master field) added to its WHERE
// clause, and binds each parameter named as a master field from the master's current record;
// when a value changed the detail is executed again. With Options().LocalMasterDetail() the
// detail fetches its rows once and the memory dataset filters them instead.
//
// The final SQL (GetFinalSQL), the text the command gets: the statement's text with its macros
// expanded, FilterSQL added to its WHERE clause, then the link condition. The SQL editing
// operations (SQLAddWhere ...) read and change the clauses with the base lexer; a provider's
// dataset overrides them with its dialect's parser.

#include <array>
#include <memory>
#include <vector>

#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DADataSetOptions.h"
#include "data/access/components/DAMapRules.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/Macros.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerCursor.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/DAParams.h"
#include "data/access/sql/StatementTypes.h"
#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/classes/Strings.h"
#include "platform/core/Delegate.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"

namespace tervane {

class TCustomDAConnection;
class TCustomDADataSet;
class TDADataSetService;
class TCustomDAUpdateSQL;
class TDATransaction;
class TDADataSetUpdater;
class TBlob;
class TSharedObject;
class TStream;

enum TRefreshOption { roAfterInsert, roAfterUpdate, roBeforeEdit };
using TRefreshOptions = TFlags<TRefreshOption>;
enum TLockMode { lmNone, lmPessimistic, lmOptimistic };

using TBeforeFetchEvent = TDelegate<void(TCustomDADataSet* dataSet, bool& cancel)>;
using TAfterFetchEvent = TDelegate<void(TCustomDADataSet* dataSet)>;
// Around each statement the updater runs for a record change, with its kinds and parameters.
using TUpdateExecuteEvent = TDelegate<void(TDataSet* sender, TStatementTypes kinds, TParams* params)>;

// The field class of cursor columns.
class TDACursorField : public TField {
  TERVANE_CLASS(TDACursorField, TField)

 public:
  explicit TDACursorField(TComponent* owner);
};

class TCustomDADataSet : public TMemDataSet,
                         public IDASQLOwnerDataSet,
                         public IDAConnectionDataSet,
                         public IMonitoredDataSet {
  TERVANE_CLASS(TCustomDADataSet, TMemDataSet)

 public:
  // The statement kinds of this class that have text lists (SQLInsert .. SQLRefresh).
  static constexpr Integer UpdateSQLStatementTypes = 62;
  static constexpr Integer MinFetchRows = 1;
  static constexpr Integer MaxFetchRows = 65535;

  explicit TCustomDADataSet(TComponent* owner);
  ~TCustomDADataSet() override;

  // Properties ----------------------------------------------------------------------------------
  TCustomDAConnection* Connection() const { return connection_; }
  // Disconnects from the old connection and registers with the new one (data event 8 follows).
  void SetConnection(TCustomDAConnection* value);
  TDATransaction* Transaction() const { return GetTransaction(); }
  virtual void SetTransaction(TDATransaction* value);
  TDATransaction* UpdateTransaction() const { return updateTransaction_; }
  void SetUpdateTransaction(TDATransaction* value);

  // Those of the statement object.
  TStrings& SQL() const { return sqlObject_->SQL(); }
  // Copies the lines when the text differs.
  void SetSQL(const TStrings& value);
  TDAParams& Params() const { return sqlObject_->Params(); }
  TMacros& Macros() const { return sqlObject_->Macros(); }
  bool ParamCheck() const { return sqlObject_->ParamCheck(); }
  void SetParamCheck(bool value) { sqlObject_->SetParamCheck(value); }
  TDAParam* FindParam(const AnsiString& name) const { return Params().FindParam(name); }
  TDAParam* ParamByName(const AnsiString& name) const { return Params().ParamByName(name); }
  void AssignParamValues(const TDAParams& params) { sqlObject_->AssignParamValues(params); }

  // Rows per fetched block, 1 .. 65535 (default 25); the dataset must be inactive.
  Integer FetchRows() const { return fetchRows_; }
  void SetFetchRows(Integer value);
  bool FetchAll() { return GetFetchAll(); }
  void SetFetchAllProperty(bool value) { SetFetchAll(value); }
  bool Debug() const { return debug_; }
  void SetDebug(bool value) { debug_ = value; }
  // A condition added to the WHERE clause of the final SQL; stored trimmed. A change closes,
  // rebuilds the statement and reopens a dataset that was open; when the reopen fails the
  // previous condition and statement are put back and the error continues.
  const AnsiString& FilterSQL() const { return filterSQL_; }
  virtual void SetFilterSQL(const AnsiString& value);
  bool ReadOnly() const { return readOnly_; }
  bool UniDirectional() const { return uniDirectional_; }
  // The dataset must be inactive; switching it on switches FetchAll off.
  void SetUniDirectional(bool value);
  bool AutoCommit() const { return autoCommit_; }
  void SetAutoCommit(bool value);
  TRefreshOptions RefreshOptions() const { return refreshOptions_; }
  // How the updater locks the record being changed.
  TLockMode LockMode() const { return lockMode_; }
  void SetLockMode(TLockMode value) { lockMode_ = value; }
  // Inserts and updates read the values the server gave the record (defaults, triggers) back from
  // the statement itself, where the provider can, instead of refreshing the record afterwards.
  bool DMLRefresh() const { return dmlRefresh_; }
  void SetDMLRefresh(bool value) { dmlRefresh_ = value; }
  const AnsiString& KeyFields() const { return keyFields_; }
  // The service drops the key fields it found.
  virtual void SetKeyFields(const AnsiString& value);
  // The table that record changes go to: a table or alias of the query's FROM list, or any table
  // when the list cannot be read. Empty: the query's first table. A change on an open dataset lets
  // the service find the table and the writable fields again.
  const AnsiString& UpdatingTable() const { return updatingTable_; }
  virtual void SetUpdatingTable(const AnsiString& value);
  TDADataSetOptions& Options() const { return *options_; }
  TDAEncryptionOptions& Encryption() const { return *encryption_; }
  // The setters copy the given object's values through the option setters.
  void SetOptions(const TDADataSetOptions& value) { options_->Assign(&value); }
  void SetEncryption(const TDAEncryptionOptions& value) { encryption_->Assign(&value); }
  TDAMapRules& DataTypeMap() const { return *dataTypeMap_; }
  // Copies the given rules into the dataset's own.
  void SetDataTypeMap(const TDAMapRules& value) { dataTypeMap_->Assign(&value); }
  // The update statement texts; null for a kind outside the update-statement mask.
  TStringList* StatementSQL(TStatementType kind) const { return statementSQL_[kind].get(); }
  // The update statements object: its texts and components come before the dataset's own texts.
  // A new one is checked first (its insert, modify, delete and refresh objects); it is taken from
  // any other dataset it served.
  TCustomDAUpdateSQL* UpdateObject() const { return updateObject_; }
  virtual void SetUpdateObject(TCustomDAUpdateSQL* value);
  TStrings& SQLInsert() const { return *statementSQL_[stInsert]; }
  TStrings& SQLUpdate() const { return *statementSQL_[stUpdate]; }
  TStrings& SQLDelete() const { return *statementSQL_[stDelete]; }
  TStrings& SQLLock() const { return *statementSQL_[stLock]; }
  TStrings& SQLRefresh() const { return *statementSQL_[stRefresh]; }

  TBeforeExecuteEvent BeforeExecute;
  TAfterExecuteEvent AfterExecute;
  TBeforeFetchEvent BeforeFetch;
  TAfterFetchEvent AfterFetch;
  TUpdateExecuteEvent BeforeUpdateExecute;
  TUpdateExecuteEvent AfterUpdateExecute;

  // State -----------------------------------------------------------------------------------------
  // Rows affected by the last execute; -1 when the command gave no count.
  Integer RowsAffected() const { return rowsAffected_; }
  Int64 LastInsertId() const { return lastInsertId_; }
  // While set, nothing is traced to the SQL monitor.
  bool TraceLocked() const { return traceLock_; }
  void SetTraceLocked(bool value) { traceLock_ = value; }
  bool DesignCreate() const { return designCreate_; }
  // The server objects: the record set (owned; null until the first BeginConnection), its command,
  // and the statement object.
  TCRRecordSet* IRecordSet() const { return static_cast<TCRRecordSet*>(RecordSet()); }
  TCRCommand* ICommand() const { return command_; }
  TCustomDASQL& SQLObject() const { return *sqlObject_; }
  TDADataSetService* DADataSetService() const;

  // Operations ------------------------------------------------------------------------------------
  void Prepare() override;
  void UnPrepare() override;
  // Runs the statement; one that returns rows is opened instead. Nothing while a statement runs.
  virtual void Execute();
  virtual bool Fetched();
  virtual void BreakExec();
  // The record set's data type of the field; "Field <name> not found".
  virtual Word GetDataType(const AnsiString& fieldName);
  using TMemDataSet::GetFieldDesc;
  // The record set's descriptor number `fieldNo` (1-based); null for 0 or less, or without a record
  // set.
  virtual TFieldDesc* GetFieldDesc(Integer fieldNo);
  virtual TCRCursor* GetCursor();
  // Reopens on a server cursor: closes and unprepares first; the statement then returns rows.
  virtual void SetCursor(TCRCursor* cursor);
  void Resync(TResyncMode mode) override;
  void CheckInactive() override { TMemDataSet::CheckInactive(); }
  // Ignored while a form loads when the connection keeps no design-time state.
  void SetActive(bool value) override;

  // Refresh, locks and cached updates ------------------------------------------------------------
  // Merges the rows the statement returns now into the records in memory (see the updater).
  virtual void RefreshQuick(bool checkDeleted);
  // Locks the current record on the server (the updater's record lock).
  virtual void Lock();
  // The memory dataset's apply inside a transaction: a connection that needs an explicit
  // transaction (or disconnected mode without auto-commit) gets one started here when none runs,
  // applied with auto-commit off and committed here when started here. Repeated after a failover.
  void ApplyUpdates(TFlags<TUpdateKind> updateKinds) override;
  using TMemDataSet::ApplyUpdates;

  // Provider support --------------------------------------------------------------------------
  // Runs `sql` whose parameters are "?" marks in a dataset of the connection, the parameters of
  // `params` in order; the rows affected. With `resultSet` the dataset is handed back through it.
  Integer PSExecuteStatement(const AnsiString& sql, TParams* params, std::unique_ptr<TDataSet>* resultSet) override;
  // ":1", ":2" ... for the "?" marks outside quoted text and comments.
  static AnsiString NumberQuestionMarks(const AnsiString& sql);
  bool PSInTransaction() override;
  // Start and end UsedUpdateTransaction when both the dataset and the connection auto-commit.
  void PSStartTransaction() override;
  void PSEndTransaction(bool commit) override;
  void PSExecute() override { Execute(); }
  // The ORDER BY list of SQL as an index definition (names, "DESC", 1-based field numbers); null
  // without one.
  std::unique_ptr<TIndexDef> PSGetDefaultOrder() override;
  // The fields flagged as key; else the key fields known or named; else those the service finds,
  // opening the query for one row when it has no fields yet. Kept until the next open.
  AnsiString PSGetKeyFields() override;
  TParams* PSGetParams() override;
  char PSGetQuoteChar() override { return '"'; }
  AnsiString PSGetTableName() override;
  bool PSIsSQLBased() override { return true; }
  bool PSIsSQLSupported() override { return true; }
  // Reopens an active dataset.
  void PSReset() override;
  void PSSetParams(TParams* params) override;
  void PSSetCommandText(const AnsiString& commandText) override;
  // OnUpdateRecord first; unless it applied the change, the updater applies it from `delta`.
  bool PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) override;

  // The state QuickOpen saves and RestoreAfterQuickOpen puts back.
  struct TQuickOpenState {
    bool Active = false;
    bool Debug = false;
    bool FetchAll = false;
    Integer FetchRows = 0;
  };
  // Saves the state; unless open already (and not `force`), executes the query for one row. A
  // failure restores the state and is not passed on.
  virtual void QuickOpen(TQuickOpenState& state, bool force);
  virtual void RestoreAfterQuickOpen(const TQuickOpenState& state, bool restore);

  // Blobs --------------------------------------------------------------------------------------
  // The blob of the field in the current record buffer; null without one. "Field is not BLOB".
  TBlob* GetFieldBlob(TField* field);
  // The descriptor of a blob field of the active record (null without one); "Field is not BLOB"
  // for another field.
  TFieldDesc* CheckedBlobDesc(TField* field);
  // With the connection's ConvertEOL, a memo read through the stream shows CR LF line ends.
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Without a stream unless the line ends are converted (which the stream does).
  bool ReadBlobValue(TField* field, AnsiString& value) override;
  bool ReadBlobWideValue(TField* field, WideString& value) override;
  // A read of the field through a stream of `mode` shows CR LF line ends (the connection's ConvertEOL).
  bool AddsCRToBlob(TField* field, TBlobStreamMode mode);
  // A default expression that is a constant: optional brackets around one number, string, TRUE
  // or FALSE (or nothing); `text` receives it (a number with `decimalSeparator`).
  static bool DefaultValueConstant(const AnsiString& expression, bool numericField, AnsiChar decimalSeparator,
                                   AnsiString& text);

  // Switching filtering on an open dataset keeps the current record when it stays visible.
  void SetFiltered(bool value) override;
  // A large-integer data field takes the value as a 64-bit integer.
  void SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) override;
  // At design time a new field list takes the server's default expressions (DefaultValues).
  void DataEvent(TDataEvent event, NativeInt info) override;

  // Values for statement parameters (the updater and the SQL generator) -----------------------------
  // The key fields (or, without any, the non-blob data fields) and the current record's values:
  // one value for one key field, else a Variant array; Unassigned without a current record.
  void GetKeyFieldsAndValues(std::vector<TField*>& fields, Variant& values);
  void AssignFieldToParam(TDAParam& param, TField* field, bool old);
  void AssignFieldDescToParam(TDAParam& param, TFieldDesc* fieldDesc, bool old);
  // The parameter's type, size and value hooks from the descriptor; a memo of 256 characters or
  // more is sent as a string.
  void AssignFieldTypeToParam(TDAParam& param, TFieldDesc* fieldDesc);
  // Shares `blob` as the parameter's object (a fresh one for null); whether it differs from before.
  bool SetBlobParamValue(TDAParam& param, TSharedObject* blob);
  // A blob over the rollback contents of a changed blob; none for an unchanged one.
  static TSharedRef<TBlob> OldBlobOf(TBlob* blob);
  // The blob a statement parameter takes for the field: of the old-values record while cached
  // updates are applied and the old value is asked for, else of the current record.
  TBlob* BlobForParam(Word fieldNo, bool old);
  bool HasBeforeUpdateExecute() const { return static_cast<bool>(BeforeUpdateExecute); }
  bool HasAfterUpdateExecute() const { return static_cast<bool>(AfterUpdateExecute); }
  void DoBeforeUpdateExecute(TDataSet* sender, TStatementTypes kinds, TParams* params);
  void DoAfterUpdateExecute(TDataSet* sender, TStatementTypes kinds, TParams* params);

  // Master/detail and the final SQL ----------------------------------------------------------------
  // With parameters and a master dataset: the master fields named by parameters, and the detail's
  // fields of those names; otherwise the memory dataset's answer.
  void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) override;
  // The text sent to the command and traced (see the header comment).
  virtual AnsiString GetFinalSQL();
  // The SQL text with its macros expanded: no trimming, no filter, no link condition.
  virtual AnsiString GetSQLWithMacros();
  // The command gets the final SQL again and Params are rebuilt, then the dataset unprepares.
  virtual void ResetStatement();
  // SQL text editing with the base lexer; a descendant supplies its dialect's.
  virtual AnsiString SQLGetFrom(const AnsiString& sql);
  virtual AnsiString SQLAddWhere(const AnsiString& sql, const AnsiString& condition);
  virtual AnsiString SQLDeleteWhere(const AnsiString& sql);
  virtual AnsiString SQLGetWhere(const AnsiString& sql);
  virtual AnsiString SQLSetOrderBy(const AnsiString& sql, const AnsiString& fields);
  virtual AnsiString SQLGetOrderBy(const AnsiString& sql);

  // Stored properties, through the statement object: "ParamData", "MacroData",
  // "CommandStoredProcName", "StoredProcIsQuery".
  bool StoresParamData(const TCustomDADataSet* ancestor) const;
  bool StoresMacroData(const TCustomDADataSet* ancestor) const;
  bool StoresStoredProcName() const { return sqlObject_->StoresStoredProcName(); }
  bool StoresStoredProcIsQuery() const { return sqlObject_->StoresStoredProcIsQuery(); }
  void WriteStoredProcName(TStream& stream) const { sqlObject_->WriteStoredProcName(stream); }
  void ReadStoredProcName(TStream& stream) { sqlObject_->ReadStoredProcName(stream); }
  void WriteStoredProcIsQuery(TStream& stream) const { sqlObject_->WriteStoredProcIsQuery(stream); }
  void ReadStoredProcIsQuery(TStream& stream) { sqlObject_->ReadStoredProcIsQuery(stream); }

  // IDASQLOwnerDataSet
  TCustomDASQL& DataSetSQLObject() override { return *sqlObject_; }
  TCustomDAConnection* DataSetUsedConnection() override { return UsedConnection(); }
  TDATransaction* DataSetUsedTransaction() override { return UsedTransaction(); }
  void DataSetCheckIRecordSet() override { CheckIRecordSet(); }
  AnsiString DataSetGetFinalSQL() override { return GetFinalSQL(); }
  void DataSetSQLChanged(bool keepCursorState) override;
  void DataSetScanMacros() override { ScanMacros(); }
  void DataSetDisconnect() override { Disconnect(true); }
  void DataSetPrepare() override { Prepare(); }
  void DataSetUnPrepare() override { UnPrepare(); }

  // IDAConnectionDataSet
  void ClientDetachConnection() override { SetConnection(nullptr); }
  TDATransaction* ClientUsedTransaction() const override;
  void ClientDetachTransaction(TDATransaction* transaction) override;
  void ClientConnectChange(TObject* sender, bool connecting) override { ConnectChange(sender, connecting); }
  bool ClientPrepared() const override { return IsPrepared(); }
  bool ClientFetchAll() const override { return fetchAll_; }
  bool ClientFetched() const override;
  bool ClientHasRecordSet() const override { return IRecordSet() != nullptr; }
  // While it opens, the statement returns rows by definition.
  bool ClientReturnsRows() const override;
  void ClientSetServerConnection(TCRConnection* connection) override;
  void ClientForceUnprepare() override;

  // IMonitoredDataSet
  TComponent* MonitorConnection() const override;
  Integer MonitorRowsAffected() const override { return rowsAffected_; }
  bool MonitorDebug() const override { return debug_; }

 protected:
  friend class TDBAccessUtils;
  friend class TDADataSetOptions;
  friend class TDAEncryptionOptions;
  friend class TDADataSetService;
  friend class TDASQLGenerator;
  friend class TDADataSetUpdater;
  friend class TCustomDAUpdateSQL;
  friend class TCustomDAConnection;

  // Platform overrides -------------------------------------------------------------------------
  // Accepts a TCustomDADataSet (the memory dataset's assignment otherwise).
  void AssignTo(TPersistent* dest) const override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CloseCursor() override;
  void DoAfterOpen() override;
  void DoAfterScroll() override;
  bool GetNextRecord() override;
  // Active, neither ReadOnly nor UniDirectional, and the dataset service allows changes (a way to
  // write them: TDADataSetService::CanModify and a provider's widening).
  bool GetCanModify() override;
  Integer GetRecordCount() override;
  void OpenCursor(bool infoQuery) override;
  void InternalClose() override;
  void InternalOpen() override;

  // Refresh and record changes (see the updater for what it adds to each step).
  // Reopens the record set and goes back to the record of the same key values, else the first.
  void InternalRefresh() override;
  // A changed record size rebuilds the fields (close and open); a failure other than a failover
  // closes the dataset.
  void ReopenRecordSet() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalDelete() override;
  void InternalCancel() override;
  // A posted detail record whose link values no longer match its master leaves the detail's rows.
  void InternalPost() override;
  // The updater's new-record operation, then the memory dataset's (defaults, the event, master
  // values).
  void DoOnNewRecord() override;

  // Memory dataset overrides ------------------------------------------------------------------------
  // A record set of the connection's provider, bound to its server connection; none without one.
  void CreateIRecordSet() override;
  void SetIRecordSet(std::unique_ptr<TData> recordSet) override;
  TDataSetServiceClass GetDataSetServiceClass() override;
  TFieldTypeMapClass GetFieldTypeMapClass() override;
  // "Unsupported data type mapping: ..." for a mapped field without a converter.
  void GetFieldDefInfo(TFieldDesc* desc, TFieldType& fieldType, Integer& size, Integer& precision) override;

  // Introduced operations, in the order of their slots -----------------------------------------
  virtual void CreateCommand();
  // The dataset's statement object, owned by the dataset as a component.
  virtual std::unique_ptr<TCustomDASQL> CreateSQLObject();
  virtual std::unique_ptr<TDAMapRules> CreateDataTypeMap();
  virtual std::unique_ptr<TDADataSetOptions> CreateOptions();
  virtual std::unique_ptr<TDAEncryptionOptions> CreateEncryption();
  virtual TCustomDAConnection* UsedConnection() const { return connection_; }
  virtual void CheckConnection() { BeginConnection(false); }
  // Connects on demand (counted: one more user of the connection), makes sure the record set
  // exists and starts the transaction an explicit-transaction connection needs. A counted call
  // that fails gives back what it took.
  virtual void BeginConnection(bool counted);
  virtual void EndConnection();
  // CloseDataSet: close and unprepare; otherwise (disconnected mode) only the command goes.
  virtual void Disconnect(bool closeDataSet);
  virtual void ConnectChange(TObject* sender, bool connecting);
  virtual TDATransaction* GetTransaction() const { return transaction_; }
  virtual TDATransaction* UsedTransaction() const;
  virtual TDATransaction* UsedUpdateTransaction() const;
  virtual void BeforeOpenCursor(bool /*infoQuery*/) {}
  virtual void AfterOpenCursor(bool /*infoQuery*/) {}
  virtual void InternalExecute();
  virtual void SetRefreshOptions(TRefreshOptions value);
  virtual bool GetFetchAll() { return fetchAll_; }
  // Fetches the remaining rows at once when switched on while open.
  virtual void SetFetchAll(bool value);
  virtual bool SQLTextOptional() { return false; }
  virtual void SetReadOnly(bool value);
  virtual Integer GetUpdateSQLStatementTypes() { return UpdateSQLStatementTypes; }
  virtual bool CanBindField(TField* /*field*/) { return true; }
  // The macros of the SQL text and of the update statement texts.
  virtual void ScanMacros();
  virtual void DoBeforeExecute();
  virtual void DoAfterExecute(bool result);
  virtual void DoBeforeFetch(bool& cancel);
  virtual void DoAfterFetch();
  // Whether the statement returns rows, as the record set knows it.
  virtual bool IsQuery();
  // Whether the child fields of array fields are to be named by index; a provider may want them.
  virtual bool NeedIndexedArrayFieldNames() { return false; }

  // Constants locally, through the updater, then the other expressions in one server query.
  void ApplyDefaultValues() override;
  // Called before the default order is read; empty here.
  virtual void BeforeGetOrderBy() {}

  // Master/detail (memory dataset overrides) ------------------------------------------------------
  // The parameter-less form the memory dataset calls binds Params.
  bool SetMasterParams() override { return SetMasterParams(Params()); }
  // Local mode: the memory dataset's local links. Otherwise, with an active master, each parameter
  // named as a master field takes the field's value unless it holds an equal one already (an
  // object type shares the master's blob); answers whether a parameter changed.
  virtual bool SetMasterParams(TDAParams& params);
  // Local mode: the memory dataset's re-filtering. Otherwise the query runs again (failover cause
  // clRefresh) with the parameters bound from the master's current record.
  void RefreshDetail(TObject* sender) override;
  // Options().LocalMasterDetail().
  bool UseLocalMasterDetail() override;
  // Close, unprepare, rebuild the statement, reopen when it was open.
  void MasterDetailChanged() override;

  // The dataset's updater; null before the service exists.
  TDADataSetUpdater* DAUpdater() const;
  // Whether an open, an execute or a prepare holds a use of the connection (and of the
  // transaction it was taken in) now.
  bool HoldsConnectionUse() const { return openUseHeld_ || executeUseHeld_ || prepareUseHeld_; }
  // Whether the posted record still matches the current record of its master.
  bool PostedRecordMatchesMaster();

  // Keeps the record set while it is of the connection's provider's class; otherwise a new one.
  void CheckIRecordSet();
  // A descendant's constructor calls it: the statement object, the options and the encryption
  // options are made again through its overrides (the constructor's calls of CreateCommand,
  // CreateOptions and CreateEncryption reach only this class's).
  void RecreateFactoryParts();

 private:
  void ConnectChangeEvent(TObject* sender, bool connecting) { ConnectChange(sender, connecting); }
  void StatementSQLChanged(TObject*) { ScanMacros(); }
  void RecordSetBeforeFetch(bool& cancel) { DoBeforeFetch(cancel); }
  void RecordSetAfterFetch() { DoAfterFetch(); }
  void RecordSetFieldsChanged();
  void RecordSetClosed();
  void RecordSetRowsChanged();
  // Forgets the query's tables, and with them what the service learned of the updating table.
  void ClearTablesInfo();
  TDAFieldTypeMapClass DataTypeMapFieldTypes() { return sqlObject_->GetFieldTypeMapClass(); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Tracing() const;
  // Whether the command's last execute left rows to fetch.
  bool CommandReturnedRows();
  // Pushes the record set and command properties the dataset's settings give.
  void WriteRecordSetProps(TCRRecordSet& recordSet);
  bool MasterSourceActive();
  // MasterSource, MasterFields and DetailFields are all set.
  bool MasterDetailLinked();
  // The master/detail parameters before an open, an execute or a prepare: bound from an active
  // master, or handed to the service while the master is closed; nothing in local mode.
  void WriteMasterParams();
  // The master/detail link condition of the final SQL; empty when there is none.
  AnsiString MasterDetailCondition();
  // A field name as the dialect writes it, quoted when QuoteNames is on.
  AnsiString NormalizedFieldName(const AnsiString& name);
  // Ends the use an open, an execute or a prepare holds, once.
  void EndOpenUse();
  void EndExecuteUse();
  void EndPrepareUse();
  // The "Unsupported data type mapping" text of a field and its rule.
  AnsiString UnsupportedMappingText(const TCRFieldDesc& field, const TCRMapRule& rule);

  TCustomDAConnection* connection_ = nullptr;
  TDATransaction* transaction_ = nullptr;
  TDATransaction* updateTransaction_ = nullptr;
  TCustomDAUpdateSQL* updateObject_ = nullptr;
  TCustomDASQL* sqlObject_ = nullptr;  // owned as a component
  TCRCommand* command_ = nullptr;
  Integer fetchRows_ = 25;
  bool fetchAll_ = false;
  bool debug_ = false;
  bool readOnly_ = false;
  bool uniDirectional_ = false;
  bool autoCommit_ = true;
  TRefreshOptions refreshOptions_;
  TLockMode lockMode_ = lmNone;
  bool dmlRefresh_ = false;
  AnsiString keyFields_;
  AnsiString updatingTable_;
  AnsiString filterSQL_;
  std::unique_ptr<TDADataSetOptions> options_;
  std::unique_ptr<TDAEncryptionOptions> encryption_;
  std::unique_ptr<TDAMapRules> dataTypeMap_;
  std::array<std::unique_ptr<TStringList>, 10> statementSQL_;
  Integer rowsAffected_ = -1;
  Int64 lastInsertId_ = 0;
  Integer serverRecordCount_ = 0;
  AnsiString cachedKeyFields_;
  AnsiString cachedTableName_;
  bool designCreate_ = false;
  bool traceLock_ = false;
  bool fetchCancelled_ = false;
  bool loading_ = false;
  // The road under way: an open takes the statement as one that returns rows.
  bool opening_ = false;
  // The connection uses held (see the header comment).
  bool openUseHeld_ = false;
  bool executeUseHeld_ = false;
  bool prepareUseHeld_ = false;
};

}  // namespace tervane
