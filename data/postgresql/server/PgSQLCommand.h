#pragma once
// TPgSQLCommand: the PostgreSQL server command. It turns ":name" references into "$n", prepares
// the statement on the server (parse and describe) or runs it through the simple query message
// when preparation is off (values then written into the text as SQL literals), binds parameter
// values, executes, copies a returned row into output parameters, and builds the SELECT that
// calls a stored function from the function's catalog description.
//
// A command owned by a record set leaves the rows to it, and result columns come in binary form
// where the type allows. Output parameters take the first row: scalars from its text (the quick
// road of a command without record set), objects and binary values through a record set.

#include <vector>

#include "data/access/server/ServerCommand.h"
#include "data/postgresql/server/PgCursor.h"
#include "data/postgresql/server/PgPropIds.h"

namespace tervane {

class TPgRefCursor;
class TPgSQLConnection;
class TPgSQLNet;
class TPgSQLRecordSet;

class TPgSQLParamDesc : public TParamDesc {
  TERVANE_CLASS(TPgSQLParamDesc, TParamDesc)

 public:
  TPgSQLParamDesc() = default;
};

// Where one "$n" stands in the native SQL: 1-based start, one past the end, and the parameter it
// was written for (null for a name not in the list).
struct TParamPlaceHolder {
  Integer StartPosition = 0;
  Integer EndPosition = 0;
  TParamDesc* ParamRef = nullptr;
};

class TPgSQLCommand : public TCRCommand {
  TERVANE_CLASS(TPgSQLCommand, TCRCommand)

 public:
  TPgSQLCommand();
  ~TPgSQLCommand() override;

  static TSQLInfoClass GetSQLInfoClass();
  static TSQLParserClass GetParserClass();
  static TCRMapRulesClass GetMapRulesClass();

  void Prepare() override;
  void Unprepare() override;
  bool GetPrepared() override { return GetCursorState() >= csPrepared; }
  // Nothing when executed already; prepares (and unprepares after) when not prepared.
  void Execute(Integer iterations) override;
  void SetConnection(TCRConnection* connection) override;
  TCommandCursorState GetCursorState() override { return cursor_->State(); }
  void SetCursorState(TCommandCursorState state) override { cursor_->SetState(state); }
  // `fromSetSQL` is the replace-all flag: every reference becomes "$n", also one that names no
  // parameter with parameter scanning off.
  AnsiString ParseSQL(const AnsiString& sql, TParamDescs* params, bool fromSetSQL,
                      const AnsiString& renamePrefix) override;
  // "SELECT f(:a, ...)" for one output parameter, "SELECT * FROM f(:a, ...)" otherwise; a name
  // ending in ":n" selects the n-th overload, as does a positive `overload`.
  AnsiString CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) override;
  TParamDescClass GetParamDescClass() const override { return TParamDescClass::Of<TPgSQLParamDesc>(); }
  TCRCursor* GetCursor() override { return cursor_.Get(); }
  // A reference cursor to read from; null returns to the own cursor.
  void SetCursor(TCRCursor* cursor) override;
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;
  // Cancels the running statement on the server.
  void BreakExec() override;

  bool IsOwnCursor() const { return cursor_.Get() == ownCursor_.Get(); }
  // Own cursor: 1 for a SELECT, else 0; a reference cursor: 2.
  Integer CursorMode() const;
  bool IsUnprepared() const;
  // 0 text, 1 binary, for a column or parameter of the internal type.
  Integer GetFormatCode(Word dataType, bool isResultColumn) const;
  void CloseCursor();
  void UnprepareOnServer();
  bool ReturnsRows() const;
  bool NeedsOutParams() const;
  void ReadOutParams();
  // Whether an output parameter takes an object (date-time, interval, geometric, composite, or a
  // blob the parameter holds), which only the record set's reading gives.
  bool OutParamsNeedRecordSet() const;
  // The output parameters take the values of the record's fields in order.
  void CopyOutValues(TPgSQLRecordSet& recordSet, void* recBuf);
  AnsiString GetFinalSQL() const;
  // The SQL of the simple query road, values written as SQL literals.
  AnsiString BuildUnpreparedSQL() const;

  // The first cursor-valued output parameter's cursor (null when none); the next one is kept for
  // NextCursorParam.
  TPgCursor* FirstCursorParam();
  TPgCursor* NextCursorParam();

  TPgSQLRecordSet* RecordSet() const { return recordSet_; }
  void SetRecordSet(TPgSQLRecordSet* recordSet) { recordSet_ = recordSet; }
  TPgSQLConnection* UsedConnection() const { return usedConnection_; }
  // Seconds; 0: no limit. Bounds each request of this command (prepare, execute, fetch).
  Integer CommandTimeout() const { return commandTimeout_; }
  bool IsSelect() const { return isSelect_; }
  const std::vector<TParamPlaceHolder>& PlaceHolders() const { return placeHolders_; }
  // Places of "$n" references written by someone else (the dataset's statement writer), for a text
  // sent without parameter scanning.
  void SetPlaceHolders(std::vector<TParamPlaceHolder> placeHolders) { placeHolders_ = std::move(placeHolders); }
  Int64 LastInsertOID() const { return lastInsertOID_; }
  Integer RowsAffected() const { return rowsAffected_; }
  TPgSQLStatement* Statement() const { return cursor_->Statement(); }

 private:
  TPgSQLConnection& Connection() const;
  bool IsPreparedState() const { return cursor_->State() >= csPrepared; }
  void SelectConnection();
  void InternalExecute();
  // ParseSQL's work on the text.
  AnsiString ParseSQLText(const AnsiString& sql, TParamDescs& params, bool fromSetSQL);
  bool CanExecuteOnce() const;
  // Prepare, execute and unprepare in one exchange, for a command that is not prepared.
  void ExecuteOnce();
  void BackToOwnConnection();
  void ReadOutParamsAsText();
  void ReadOutParamsThroughRecordSet();
  // The cached content of every large object given as an input parameter goes to the server.
  void WriteLargeObjectParams();
  void TakeParamCounts();
  static void WriteParamProc(void* target, TPgSQLNet& buffer, Integer paramIndex, const struct TPgSQLItemDesc& desc);
  void WriteParam(TPgSQLNet& buffer, Integer index, const TPgSQLItemDesc& desc);
  void InitProcParams(const AnsiString& name, Integer overload);
  void AddProcParam(const AnsiString& name, char mode, Integer typeOid);

  TPgSQLConnection* usedConnection_ = nullptr;
  TPgSQLRecordSet* recordSet_ = nullptr;
  // Cursors and large objects made for output parameters: the parameters hold them by address.
  std::vector<TSharedRef<TSharedObject>> paramObjects_;
  TPgCursor* nextCursor_ = nullptr;
  Integer commandTimeout_ = 0;
  bool oidAsInt_ = false;
  bool allFieldsAsText_ = false;
  bool useParamTypes_ = false;
  std::vector<TParamPlaceHolder> placeHolders_;
  TSharedRef<TPgCursor> ownCursor_;
  TSharedRef<TPgCursor> cursor_;
  bool cursorPreparedHere_ = false;
  bool isSelect_ = false;
  bool unpreparedExecute_ = false;
  Int64 lastInsertOID_ = 0;
  Integer rowsAffected_ = 0;
  std::vector<TParamDesc*> inParams_;
  Integer inParamCount_ = 0;
  Integer outParamCount_ = 0;
};

}  // namespace tervane
