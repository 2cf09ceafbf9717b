#pragma once
// The test provider's command. It records every call it receives; preparing, executing and
// fetching are operations of the test server ("Prepare", "Execute", "Fetch"), which the test can
// script to fail. Executing looks the native SQL up among the server's results and opens a
// cursor over its rows; the test record set fetches from that cursor.

#include <memory>
#include <vector>

#include "data/access/ServerCommand.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/access/tests/provider/TestRows.h"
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

  // Looks the statement up on the server ("Prepare").
  void Prepare() override;
  void Unprepare() override;
  bool GetPrepared() override { return prepared_; }
  // Runs the statement on the server ("Execute") with the parameters' values as arguments of the
  // log entry, and opens the cursor over its rows (state csExecuted) when it has some.
  void Execute(Integer iterations) override;
  TCommandCursorState GetCursorState() override { return cursorState_; }
  void SetCursorState(TCommandCursorState state) override { cursorState_ = state; }
  // "CALL <name>".
  AnsiString CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) override;
  bool SetProp(TPropId id, const Variant& value) override;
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

  TTestCallLog log_;
  bool prepared_ = false;
  TCommandCursorState cursorState_ = csInactive;
  std::shared_ptr<const TTestRows> result_;
  Integer startRow_ = 0;
  // The rows [first, next) have been fetched.
  std::size_t firstFetched_ = 0;
  std::size_t nextFetched_ = 0;
};

}  // namespace tervane::testing
