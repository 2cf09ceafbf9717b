#pragma once
// TCRCommand: the abstract server command, one SQL statement of one connection. A provider
// derives its command from it and names it as its connection's command class. The base turns the
// SQL the user wrote, with placeholders ":name", into the provider's native text (each placeholder
// replaced by "?") and keeps one parameter description per placeholder; everything that runs on a
// server is the provider's.
//
// A colon starts a placeholder when an identifier, a number or a keyword of the dialect's lexer
// follows it, optionally after "@" (":@x" is the parameter "@x"); a name in the dialect's
// identifier quotes may hold any characters. So ":1" is a parameter: an array slice a[1:2] must be
// written a[1: 2] (or with a parameter). "::", a colon before a blank or a string, and colons in
// string literals and comments stay as they are.

#include <memory>

#include "data/access/common/PropIds.h"
#include "data/access/server/ParamDescs.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/mapping/MapRules.h"
#include "data/memory/sql/SQLParser.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class AnsiStringBuilder;
class TComponent;
class TCRCommand;
class TCRConnection;
class TCRCursor;
class TCRTransaction;

// The state of a command's cursor, as a provider keeps and reports it.
using TCommandCursorState = Byte;
constexpr TCommandCursorState csInactive = 0;
constexpr TCommandCursorState csPrepared = 3;
// Executed; its rows are still to be fetched.
constexpr TCommandCursorState csExecuted = 7;
// Rows partly fetched: a fetch was broken off or waits for the next block.
constexpr TCommandCursorState csFetching = 8;
// A fetch of all rows is running.
constexpr TCommandCursorState csFetchingAll = 9;
constexpr TCommandCursorState csFetched = 10;

// Called by the provider after each execution with whether it succeeded.
using TAfterExecuteProc = TDelegate<void(bool succeeded)>;
// Lets the provider hand the values of output parameters back to the component's parameters.
using TReadParamsProc = TDelegate<void()>;

// A class reference to TCRCommand or a provider's command, with the class-level operations of the
// class it names.
class TCRCommandClass : public TMetaClass<TCRCommand> {
 public:
  TCRCommandClass() = default;

  template <class Derived>
  static TCRCommandClass Of() {
    return TCRCommandClass(TMetaClass<TCRCommand>::Of<Derived>(), &Derived::GetTableInfoClass,
                           &Derived::GetSQLInfoClass, &Derived::GetParserClass, &Derived::GetMapRulesClass);
  }

  TCRTableInfoClass GetTableInfoClass() const { return tableInfoClassOf_(); }
  TSQLInfoClass GetSQLInfoClass() const { return sqlInfoClassOf_(); }
  TSQLParserClass GetParserClass() const { return parserClassOf_(); }
  TCRMapRulesClass GetMapRulesClass() const { return mapRulesClassOf_(); }

 private:
  using TableInfoClassOf = TCRTableInfoClass (*)();
  using SQLInfoClassOf = TSQLInfoClass (*)();
  using ParserClassOf = TSQLParserClass (*)();
  using MapRulesClassOf = TCRMapRulesClass (*)();

  TCRCommandClass(const TMetaClass<TCRCommand>& base, TableInfoClassOf tableInfoClassOf,
                  SQLInfoClassOf sqlInfoClassOf, ParserClassOf parserClassOf, MapRulesClassOf mapRulesClassOf)
      : TMetaClass<TCRCommand>(base),
        tableInfoClassOf_(tableInfoClassOf),
        sqlInfoClassOf_(sqlInfoClassOf),
        parserClassOf_(parserClassOf),
        mapRulesClassOf_(mapRulesClassOf) {}

  TableInfoClassOf tableInfoClassOf_ = nullptr;
  SQLInfoClassOf sqlInfoClassOf_ = nullptr;
  ParserClassOf parserClassOf_ = nullptr;
  MapRulesClassOf mapRulesClassOf_ = nullptr;
};

class TCRCommand : public TObject {
  TERVANE_CLASS(TCRCommand, TObject)

 public:
  TCRCommand(const TCRCommand&) = delete;
  TCRCommand& operator=(const TCRCommand&) = delete;
  ~TCRCommand() override;

  // Class-level operations; a provider's command hides those it changes with its own.
  // TCRTableInfo.
  static TCRTableInfoClass GetTableInfoClass();
  // TSQLInfo.
  static TSQLInfoClass GetSQLInfoClass();
  // A provider must name its dialect's parser: the base raises EAssertionFailed.
  static TSQLParserClass GetParserClass();
  // TCRMapRules.
  static TCRMapRulesClass GetMapRulesClass();

  // The provider's command class, as its constructor named it.
  const TCRCommandClass& GetCommandClass() const { return commandClass_; }

  // A new dialect object: the class's SQL-info class over its parser class.
  virtual std::unique_ptr<TSQLInfo> CreateSQLInfo();
  // Handles the placeholder whose colon the parser has just read: appends "?" and adds a
  // description to `params` (or, without a list, appends the rename prefix and the name); text
  // that makes no placeholder is appended unchanged.
  virtual void ParseSQLParam(AnsiStringBuilder& builder, TSQLParser& parser, TParamDescs* params, AnsiChar leftQuote,
                             AnsiChar rightQuote, const AnsiString& renamePrefix);
  // The base sets the cursor state csPrepared / csInactive; providers prepare on the server first.
  virtual void Prepare();
  virtual void Unprepare();
  virtual bool GetPrepared() = 0;
  // Runs the statement `iterations` times (the statement component's array size; 1 otherwise).
  virtual void Execute(Integer iterations) = 0;
  virtual void SetConnection(TCRConnection* connection);
  // Nothing in the base.
  virtual void SetTransaction(TCRTransaction* transaction);
  virtual TCommandCursorState GetCursorState() = 0;
  virtual void SetCursorState(TCommandCursorState state) = 0;
  // A new text is parsed into the native text and the parameter descriptions (not with
  // "disable parameter scan", id 32: the text is then the native text); the same text again
  // changes nothing.
  virtual void SetSQL(const AnsiString& sql);
  // The native text of `sql`. A given list is cleared and receives one description per
  // placeholder. `fromSetSQL` tells a provider's parser who asks; the base ignores it.
  virtual AnsiString ParseSQL(const AnsiString& sql, TParamDescs* params, bool fromSetSQL,
                              const AnsiString& renamePrefix);
  // The statement that calls a stored procedure (overload 0: the only or the first one).
  virtual AnsiString CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) = 0;
  virtual TParamDescClass GetParamDescClass() const;
  // A new description of GetParamDescClass, appended to the parameters.
  TParamDesc* AddParam();
  // The cursor the command reads from; null in the base.
  virtual TCRCursor* GetCursor();
  // Reading from a given cursor: "Operation is not supported by the database" in the base.
  virtual void SetCursor(TCRCursor* cursor);
  // 5, 11, 30, 32, 33, 34, 41, 42, 43 and 45 (see PropIds.h). Any other id: EAssertionFailed.
  virtual bool SetProp(TPropId id, const Variant& value);
  // 24 executing, 43 true, 46 and 54 false. Any other id: EAssertionFailed.
  virtual bool GetProp(TPropId id, Variant& value);
  // Cancels a running statement; nothing in the base.
  virtual void BreakExec();

  // The connection's dialect, or without a connection the command's own, made on first use.
  TSQLInfo& GetSQLInfo();
  TParamDescs& Params() { return params_; }
  Integer GetParamCount() const { return params_.Count(); }
  TParamDesc* GetParam(Integer index) const { return params_.GetItem(index); }
  TParamDesc* FindParam(const AnsiString& name) const { return params_.FindParam(name); }
  void DeleteParam(Integer index) { params_.Delete(index); }
  // Parses the user SQL again into the parameter list and the native text.
  void ReparseSQL(bool fromSetSQL);

  TCRConnection* GetConnection() const { return connection_; }
  // The component on whose behalf the command runs (errors name it); not owned.
  TComponent* GetComponent() const { return component_; }
  void SetComponent(TComponent* component) { component_ = component; }
  const AnsiString& SQL() const { return userSQL_; }
  const AnsiString& NativeSQL() const { return nativeSQL_; }
  bool AutoCommit() const { return autoCommit_; }
  bool Executing() const { return executing_; }
  bool ScanParams() const { return scanParams_; }
  bool DisableParamScan() const { return disableParamScan_; }
  bool QuoteNames() const { return quoteNames_; }
  Byte CompressBlobMode() const { return compressBlobMode_; }
  bool EnableBCD() const { return enableBCD_; }
  bool EnableFMTBCD() const { return enableFMTBCD_; }

  // Installed by the statement component.
  TAfterExecuteProc OnAfterExecute;
  TReadParamsProc OnReadParams;

 protected:
  // A provider names its own class here: the base creates its dialect and lexer from it.
  explicit TCRCommand(const TCRCommandClass& commandClass);

  void SetExecuting(bool value) { executing_ = value; }
  void SetNativeSQL(const AnsiString& sql) { nativeSQL_ = sql; }

 private:
  TCRCommandClass commandClass_;
  std::unique_ptr<TSQLInfo> ownSQLInfo_;
  TComponent* component_ = nullptr;
  TCRConnection* connection_ = nullptr;
  AnsiString nativeSQL_;
  AnsiString userSQL_;
  TParamDescs params_;
  bool autoCommit_ = false;
  bool executing_ = false;
  bool scanParams_ = true;
  bool disableParamScan_ = false;
  bool quoteNames_ = false;
  Byte compressBlobMode_ = 0;
  bool enableBCD_ = false;
  bool enableFMTBCD_ = false;
};

}  // namespace tervane
