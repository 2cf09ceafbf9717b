#pragma once
// The test provider's command. It records every call it receives; preparing, executing, fetching
// and describing a stored procedure are operations of the test server ("Prepare", "Execute",
// "Fetch", "DescribeProc"), which the test can script to fail; a failure names the command's
// component. Executing looks the native SQL up among the server's results and opens a cursor
// over its rows; the test record set fetches from that cursor. What the server scripted for the
// statement (TTestStatement) is acted on too: a prepare takes its described parameters, an
// execute hands its output values to the descriptions and reports its affected rows.

#include <memory>
#include <vector>

#include "data/access/server/ServerCommand.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/access/tests/provider/TestRows.h"
#include "data/access/tests/provider/TestStatement.h"
#include "data/memory/mapping/MapRules.h"

namespace tervane::testing {

class TTestConnection;

// The test provider's mapping rules: the base converter manager's converters.
class TTestMapRules : public TCRMapRules {
  TERVANE_CLASS(TTestMapRules, TCRMapRules)

 public:
  TConverterManager* GetConverterManager() const override;
};

class TTestCommand : public TCRCommand {
  TERVANE_CLASS(TTestCommand, TCRCommand)

 public:
  using TRow = std::vector<Variant>;

  TTestCommand();

  // The generic SQL dialect and the test mapping rules.
  static TSQLParserClass GetParserClass();
  static TCRMapRulesClass GetMapRulesClass();

  const TTestCallLog& Log() const { return log_; }
  TTestCallLog& Log() { return log_; }

  // Looks the statement up on the server ("Prepare"); the parameters the server describes for it
  // replace the descriptions (property 54 then answers true).
  void Prepare() override;
  void Unprepare() override;
  bool GetPrepared() override { return prepared_; }
  // Runs the statement on the server ("Execute") with the parameters' values as arguments of the
  // log entry, and opens the cursor over its rows (state csExecuted) when it has some. Output
  // values scripted for it go into the descriptions and wait to be read (property 43, the
  // read-parameters hook); then the after-execute event.
  void Execute(Integer iterations) override;
  TCommandCursorState GetCursorState() override { return cursorState_; }
  void SetCursorState(TCommandCursorState state) override { cursorState_ = state; }
  // "CALL <name>", followed by "(:a, :b)" for the descriptions: with `needDescribe` those the
  // server describes for the procedure ("DescribeProc"), else the current ones. The text becomes
  // the command's SQL, the descriptions keeping their types and directions.
  AnsiString CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) override;
  bool SetProp(TPropId id, const Variant& value) override;
  // Also 13 (the rows the last execute affected), 54 (the last prepare described the
  // parameters) and, after an execute with scripted output values, 43 (whether they wait).
  bool GetProp(TPropId id, Variant& value) override;
  void BreakExec() override;

  // The columns and rows of the statement, once prepared or executed; null for a statement without
  // rows.
  const TTestRows* Result() const { return result_.get(); }
  // Where the cursor starts in the rows; rows before it are fetched backward. 0 by default.
  void SetStartRow(Integer row) { startRow_ = row; }
  // Up to `count` rows from the server ("Fetch"), in row order: those after the fetched ones, or
  // with `backward` those before them. A forward fetch that finds fewer than `count` rows has read
  // to the end (csFetched); otherwise the cursor is partly fetched (csFetching) unless a fetch of
  // all rows runs.
  std::vector<const TRow*> FetchRows(Integer count, bool backward);

 private:
  TTestConnection& Connection();
  void LookUpResult();
  std::shared_ptr<const TTestStatement> ScriptedStatement(const AnsiString& key);
  void ReplaceParams(const std::vector<TTestParam>& params);
  // Hands the scripted output values to the descriptions; true when there were any.
  bool SetOutValues(const TTestStatement& statement);

  TTestCallLog log_;
  bool prepared_ = false;
  TCommandCursorState cursorState_ = csInactive;
  std::shared_ptr<const TTestRows> result_;
  Integer startRow_ = 0;
  // The rows [first, next) have been fetched.
  std::size_t firstFetched_ = 0;
  std::size_t nextFetched_ = 0;
  Integer rowsAffected_ = 0;
  bool paramsDescribed_ = false;
  bool outValuesScripted_ = false;
  bool outValuesPending_ = false;
};

}  // namespace tervane::testing
