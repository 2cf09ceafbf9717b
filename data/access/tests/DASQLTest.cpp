// The statement component over the test provider: the parameter list following the text, the
// final SQL, prepare and execute with the connection use they take (given back on every failure
// path, also in disconnected mode), stored procedure calls, the stored properties, and a
// statement owned by a dataset.

#include "data/access/components/DASQL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/monitor/DBMonitorMessages.h"
#include "data/access/tests/DASQLTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/SQLStatementScenarios.h"
#include "platform/classes/Streams.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// Runs the shared statement scenarios against the test provider, then checks TCustomDASQL in
// detail. A test sets the text, which rebuilds the parameters and goes on to the provider's
// command; Server() holds scripted answers, and the command's log shows what was sent.
// ConnectCount() is the recurring measure: opening, preparing and executing each take a use of the
// connection, and the tests check that it is given back, after failures too. Subclasses near the
// tests that need them make a step raise, keep a command busy, record traces, or let a dataset
// take over the text handling.
INSTANTIATE_TEST_SUITE_P(TestProvider, SQLStatementScenarioTest,
                         ::testing::Values(TScenarioProviderFactory{"TestProvider", &CreateTestScenarioProvider}),
                         ScenarioProviderName);
// Keeps the order of the list, so comparing with ElementsAre checks positions as well as names.
std::vector<AnsiString> ParamNames(const TDAParams& params) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
  return names;
}

class DASQLTest : public DASQLTestBase {};

// The parameter list and the text -------------------------------------------------------------------

TEST_F(DASQLTest, ParametersFollowTheTextAndKeepTheValuesOfNamesThatStay) {
  SetSQL("select * from t where a = :a and b = :b");
  EXPECT_THAT(ParamNames(sql->Params()), ElementsAre("a", "b"));
  sql->ParamByName("a")->SetAsInteger(1);
  sql->ParamByName("b")->SetAsString("kept");
  sql->ParamByName("b")->SetParamType(ptInput);

  // Dropping :a moves b from the second place to the first. Values are carried over by name, so b
  // keeps its text, type and direction.
  SetSQL("select * from t where b = :b");
  ASSERT_THAT(ParamNames(sql->Params()), ElementsAre("b"));
  EXPECT_EQ(sql->ParamByName("b")->AsString(), "kept");
  EXPECT_EQ(sql->ParamByName("b")->DataType(), ftString);
  EXPECT_EQ(sql->ParamByName("b")->ParamType(), ptInput);
  // The command receives the named parameters as question marks, which is also the form under
  // which the test server's answers are registered.
  EXPECT_EQ(Command().NativeSQL(), "select * from t where b = ?");

  // ParamCheck off: the text changes, the list does not.
  sql->SetParamCheck(false);
  // The command gets this text, but x and y are not looked for while checking is off, so the list
  // still describes the earlier statement.
  SetSQL("select :x, :y");
  EXPECT_THAT(ParamNames(sql->Params()), ElementsAre("b"));
  // Switched on again, it follows the text at once.
  sql->SetParamCheck(true);
  EXPECT_THAT(ParamNames(sql->Params()), ElementsAre("x", "y"));
}

TEST_F(DASQLTest, WithoutAConnectionTheListFollowsTheTextOnceTheStatementHasOne) {
  TCustomDASQL loose(nullptr);
  loose.SQL().SetText("select :a");
  // Without a connection there is no provider and so no command to parse the text; the text is
  // kept and parsed when SetConnection supplies one.
  EXPECT_EQ(loose.ParamCount(), 0);
  EXPECT_EQ(loose.Command(), nullptr);
  loose.SetConnection(connection.get());
  EXPECT_THAT(ParamNames(loose.Params()), ElementsAre("a"));
  EXPECT_EQ(RaisedMessage([&] {
              TCustomDASQL none(nullptr);
              none.Execute();
            }),
            "Connection is not defined");
}

TEST_F(DASQLTest, TheFinalTextLosesTrailingBlanksAndControlCharactersAndHasItsMacrosExpanded) {
  struct TCase {
    AnsiString text;
    AnsiString final;
  };
  // Trimming takes blanks and control characters off the end and leaves leading blanks alone. The
  // bytes B0 A1 must survive: read as signed characters they are negative and would wrongly count
  // as lower than a blank.
  const TCase cases[] = {
      {"select 1\r\n\r\n   \r\n", "select 1"},
      {"select 1 \t\x01\x1F", "select 1"},
      {"  select 1", "  select 1"},
      {"select \xB0\xA1\r\n", "select \xB0\xA1"},
      {"select * from &tab  ", "select * from T"},
  };
  for (const TCase& c : cases) {
    sql->SQL().SetText(c.text);
    // Most of the cases contain no macro, and FindMacro returns null for them.
    if (TMacro* macro = sql->Macros().FindMacro("tab")) macro->SetValue("T");
    EXPECT_EQ(sql->GetFinalSQL(), c.final) << c.text;
    EXPECT_EQ(Command().SQL(), c.final) << c.text;
  }
}

TEST_F(DASQLTest, ChangingTheTextUnpreparesButTheSameTextChangesNothing) {
  SetSQL("select :a");
  sql->ParamByName("a")->SetAsInteger(1);
  sql->Prepare();
  ASSERT_TRUE(sql->Prepared());
  TStringList same;
  same.SetText("select :a");
  // Comparing the content rather than the object is what keeps the statement prepared here: a
  // different list holding equal text must not cost an unprepare.
  sql->SetSQL(same);
  EXPECT_TRUE(sql->Prepared());
  EXPECT_EQ(Command().Log().Count("Unprepare"), 0);
  TStringList other;
  other.SetText("select :a, 2");
  sql->SetSQL(other);
  EXPECT_FALSE(sql->Prepared());
  // Prepare had taken a use of the connection; the unprepare caused by the new text gave it back.
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_EQ(sql->ParamByName("a")->AsInteger(), 1);
}

TEST_F(DASQLTest, APrepareThatDescribesTheParametersRebuildsTheList) {
  SetSQL("select :a, :b");
  // The answer consists of parameter descriptions, output values and the affected row count,
  // registered under the text with question marks.
  Server().SetStatement("select ?, ?", {{{"a", dtInt32, ptInput, 0}, {"b", dtString, ptOutput, 30}}, {}, 0});
  sql->Prepare();
  ASSERT_EQ(sql->ParamCount(), 2);
  // Type, direction and size now come from the server: dtInt32 became ftInteger, and b became an
  // output string of size 30, none of which the text could tell.
  EXPECT_EQ(sql->Params()[0]->DataType(), ftInteger);
  EXPECT_EQ(sql->Params()[1]->DataType(), ftString);
  EXPECT_EQ(sql->Params()[1]->ParamType(), ptOutput);
  EXPECT_EQ(sql->Params()[1]->Size(), 30);
  // A prepared statement holds one use of the connection until it is unprepared.
  EXPECT_EQ(connection->ConnectCount(), 1);
}

// A statement whose protected parsing the test reaches.
class TParsingSQL : public TCustomDASQL {
  TERVANE_CLASS(TParsingSQL, TCustomDASQL)

 public:
  using TCustomDASQL::ParseSQLParams;
  using TCustomDASQL::TCustomDASQL;
};

TEST_F(DASQLTest, ParsingAnotherTextFillsTheGivenCollectionAndLeavesTheStatementsOwn) {
  TParsingSQL parsing(nullptr);
  parsing.SetConnection(connection.get());
  parsing.SQL().SetText("select :own");
  TDAParams params;
  // Returns the text in the command's form while the names go into the collection passed in. The
  // checks below make sure that neither the statement's list nor its command's descriptions were
  // replaced.
  EXPECT_EQ(parsing.ParseSQLParams("update t set a = :x where b = :y", params, ""), "update t set a = ? where b = ?");
  EXPECT_THAT(ParamNames(params), ElementsAre("x", "y"));
  EXPECT_THAT(ParamNames(parsing.Params()), ElementsAre("own"));
  ASSERT_EQ(parsing.Command()->GetParamCount(), 1);
  EXPECT_EQ(parsing.Command()->GetParam(0)->GetName(), "own");
}

// Execute ---------------------------------------------------------------------------------------------

// A command that can say it is executing.
class TBusyCommand : public TTestCommand {
  TERVANE_CLASS(TBusyCommand, TTestCommand)

 public:
  // Lets a test put the command into the executing state without a second thread or an execution
  // that is really under way.
  void SetBusy(bool value) { SetExecuting(value); }
};

TEST_F(DASQLTest, AnExecuteWhileTheCommandIsExecutingDoesNothing) {
  // Has to be set before the statement gets its command; the cast below depends on that command
  // being a TBusyCommand.
  provider.commandClass = TCRCommandClass::Of<TBusyCommand>();
  SetSQL("update t set a = 1");
  auto& command = dynamic_cast<TBusyCommand&>(*sql->Command());
  command.SetBusy(true);
  EXPECT_TRUE(sql->Executing());
  // The call returns without raising and without touching the connection, which is still closed
  // two lines further on.
  sql->Execute();
  EXPECT_EQ(command.Log().Count("Execute"), 0);
  EXPECT_FALSE(connection->Connected());
  command.SetBusy(false);
  sql->Execute();
  EXPECT_EQ(command.Log().Count("Execute"), 1);
}

TEST_F(DASQLTest, AnExecuteRunsTheEventsAndReportsTheRowsAndTheIterations) {
  SetSQL("update t set a = :a");
  sql->ParamByName("a")->SetAsInteger(5);
  Server().SetStatement("update t set a = ?", {{}, {}, 3});
  std::vector<std::string> events;
  struct TRecorder {
    std::vector<std::string>* events;
    TCustomDAConnection* connection;
    // Notes the use count at the moment the event fires, so the recorded list shows both the order
    // of the events and when the use was taken and ended.
    void Before(TObject*) { events->push_back("Before(" + std::to_string(connection->ConnectCount()) + ")"); }
    void After(TObject*, bool result) {
      events->push_back(std::string("After(") + (result ? "true" : "false") + ", " +
                        std::to_string(connection->ConnectCount()) + ")");
    }
  } recorder{&events, connection.get()};
  sql->BeforeExecute = TBeforeExecuteEvent(&recorder, &TRecorder::Before);
  sql->AfterExecute = TAfterExecuteEvent(&recorder, &TRecorder::After);
  // Holds one use for the whole test. Before the execute the count is therefore 2, one for Open
  // and one for the execution, and back at 1 when AfterExecute fires.
  connection->Open();
  sql->Execute(4);
  // The use is ended before AfterExecute fires.
  EXPECT_THAT(events, ElementsAre("Before(2)", "After(true, 1)"));
  // The logged call shows the text, then the iteration count 4, then the value of the one
  // parameter, 5.
  EXPECT_THAT(Command().Log().Texts("Execute"), ElementsAre("Execute(update t set a = ?, 4, 5)"));
  EXPECT_EQ(sql->RowsAffected(), 3);
  EXPECT_EQ(sql->LastInsertId(), 0);
  EXPECT_EQ(connection->ConnectCount(), 1);
}

// A statement one of whose steps raises.
class TStepFailingSQL : public TCustomDASQL {
  TERVANE_CLASS(TStepFailingSQL, TCustomDASQL)

 public:
  using TCustomDASQL::TCustomDASQL;

  // Holds the name of the step that is to raise. An empty name lets the statement run normally,
  // which is how the test reuses the object after a failure.
  std::string failIn;

  void WriteParams(bool withValues) override {
    // Raises before calling the base, so the step fails with none of its own work done.
    if (failIn == "WriteParams") throw Exception("WriteParams failed");
    TCustomDASQL::WriteParams(withValues);
  }
  void CheckSQL(Integer iters) override {
    if (failIn == "CheckSQL") throw Exception("CheckSQL failed");
    TCustomDASQL::CheckSQL(iters);
  }
  void ReadOutParams() override {
    if (failIn == "ReadOutParams") throw Exception("ReadOutParams failed");
    TCustomDASQL::ReadOutParams();
  }
};

// One object serves both events, since their handlers differ just in the result argument. Its
// message lets the test tell this failure from another.
struct TRaiser {
  std::string message;
  void Before(TObject*) { throw Exception(message); }
  void After(TObject*, bool) { throw Exception(message); }
};

TEST_F(DASQLTest, EveryFailedExecuteGivesItsConnectionUseBack) {
  struct TCase {
    const char* step;
    const char* message;
  };
  const TCase cases[] = {
      {"BeforeExecute", "BeforeExecute failed"}, {"WriteParams", "WriteParams failed"},
      {"CheckSQL", "CheckSQL failed"},           {"command", "syntax error"},
      {"ReadOutParams", "ReadOutParams failed"}, {"AfterExecute", "AfterExecute failed"},
  };
  // Both modes matter because they end differently: an ordinary connection stays open after a
  // failure, while one in disconnected mode has to close when its last use ends.
  for (const bool disconnectedMode : {false, true}) {
    connection->Options().SetDisconnectedMode(disconnectedMode);
    if (!disconnectedMode) connection->Open();
    // The count to return to: 1 in the ordinary mode, where Open holds a use, and 0 in
    // disconnected mode.
    const Integer before = connection->ConnectCount();
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.step) + (disconnectedMode ? " (disconnected mode)" : ""));
      TStepFailingSQL statement(nullptr);
      statement.SetConnection(connection.get());
      statement.SQL().SetText("update t set a = :a");
      statement.ParamByName("a")->SetAsInteger(1);
      // Set in all cases, but just three of the names match an overridden step. The event failures
      // and the server error are arranged separately below.
      statement.failIn = c.step;
      TRaiser raiser{c.message};
      if (statement.failIn == "BeforeExecute") statement.BeforeExecute = TBeforeExecuteEvent(&raiser, &TRaiser::Before);
      if (statement.failIn == "AfterExecute") statement.AfterExecute = TAfterExecuteEvent(&raiser, &TRaiser::After);
      // The server counts its calls across cases, so the failure is placed on the next one: after
      // three executes it would be number four.
      if (statement.failIn == "command")
        Server().FailOn("Execute", Server().CallCount("Execute") + 1, ETestServerError(42, "syntax error"));
      EXPECT_EQ(RaisedMessage([&] { statement.Execute(); }), c.message);
      // The central check: whichever step raised, the use taken for the execution has been
      // returned.
      EXPECT_EQ(connection->ConnectCount(), before);
      EXPECT_EQ(connection->Connected(), !disconnectedMode);
      EXPECT_EQ(connection->Operations().Count(), 0);
      // The statement still runs afterwards, and gives its use back again.
      statement.failIn.clear();
      statement.BeforeExecute.Clear();
      statement.AfterExecute.Clear();
      // A second run with nothing failing shows that the error left no state behind that blocks
      // the statement or upsets the count.
      statement.Execute();
      EXPECT_EQ(connection->ConnectCount(), before);
    }
    // Ends the use taken by Open, so the disconnected mode round begins with a closed connection
    // and a count of zero.
    connection->Close();
  }
}

TEST_F(DASQLTest, AFailedPrepareGivesItsUseBackAndAFailedUnprepareEndsItToo) {
  connection->Options().SetDisconnectedMode(true);
  SetSQL("select 1");
  // The failure applies to the first prepare alone, so the second one below succeeds without
  // resetting the server.
  Server().FailOn("Prepare", 1, ETestServerError(42, "cannot prepare"));
  EXPECT_EQ(RaisedMessage([&] { sql->Prepare(); }), "cannot prepare");
  EXPECT_FALSE(sql->Prepared());
  // The use was taken before the server was asked. Had it been kept after the error, the
  // connection would stay open with no prepared statement to release it.
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());

  sql->Prepare();
  // While prepared, the statement keeps a disconnected mode connection open; unpreparing it below
  // ends the last use and closes the connection.
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_TRUE(connection->Connected());
  sql->SetPrepared(false);
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DASQLTest, ADisconnectUnpreparesTheStatementAndEndsItsUse) {
  SetSQL("select 1");
  connection->Open();
  sql->Prepare();
  // One use belongs to Open and one to the prepared statement. Close has to end both, not just its
  // own.
  EXPECT_EQ(connection->ConnectCount(), 2);
  connection->Close();
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(connection->ConnectCount(), 0);
  // Opened again, the statement prepares again on demand.
  sql->Execute();
  // The execute opened the connection itself and returned its use. Outside disconnected mode the
  // connection then stays open although the count is zero.
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_TRUE(connection->Connected());
}

TEST_F(DASQLTest, ClosingADisconnectedModeConnectionUnderAPreparedStatementDisconnectsOnce) {
  TConnectionEventLog events;
  events.Attach(*connection);
  connection->Options().SetDisconnectedMode(true);
  SetSQL("select 1");
  sql->Prepare();
  EXPECT_TRUE(connection->Connected());
  // Discards the events caused by the connect inside Prepare, so the list checked below holds what
  // Close produced.
  events.Take();
  connection->Close();
  EXPECT_FALSE(sql->Prepared());
  // Closing unprepares the statement, which ends the last use, and in disconnected mode that alone
  // would disconnect. One pair of events shows that this does not happen inside a close already in
  // progress.
  EXPECT_THAT(events.Take(), ElementsAre("BeforeDisconnect", "AfterDisconnect"));
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DASQLTest, OnAnExplicitTransactionAStatementCommitsOnlyWhenBothAutoCommitFlagsAreOn) {
  connection->MultipleTransactions = true;
  TScenarioTransaction transaction(nullptr, provider);
  transaction.SetDefaultConnection(connection.get());
  sql->SetTransaction(&transaction);
  SetSQL("update t set a = 1");
  connection->Open();
  sql->Execute();
  // With the automatic commit on at both places, the transaction started for the update has ended
  // by the time Execute returns.
  EXPECT_FALSE(transaction.Active());
  // Turning off the statement's flag is enough to leave the next transaction open, whatever the
  // other flag says.
  sql->SetAutoCommit(false);
  sql->Execute();
  EXPECT_TRUE(transaction.Active());
  // The count is that of Open alone: the transaction left active holds no further use.
  EXPECT_EQ(connection->ConnectCount(), 1);
  transaction.Rollback();
  // The transaction going clears the statement's reference.
  sql->SetTransaction(nullptr);
}

// A monitor that records the prepare and execute traces it receives.
class TStatementTraceMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TStatementTraceMonitor, TCustomDASQLMonitor)

 public:
  static inline TStatementTraceMonitor* Current = nullptr;

  explicit TStatementTraceMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) { AfterConstruction(); }
  ~TStatementTraceMonitor() override {
    // Empties the slot if this instance filled it, so the next test that uses the class finds no
    // monitor.
    if (Current == this) Current = nullptr;
  }

  static TCustomDASQLMonitor* GetMonitor() { return Current; }
  static void RegisterMonitor(TCustomDASQLMonitor* monitor) {
    if (!Current) Current = static_cast<TStatementTraceMonitor*>(monitor);
  }
  static AnsiString GetCaption() { return "Statement"; }

  std::vector<std::string> traces;

  // Replaces the base behaviour instead of adding to it. An entry looks like "prepare start:
  // select :a from T (1)", where the number is the parameter count, or -1 when no list is passed.
  // A kind other than mekPrepare is recorded as an execute.
  void TraceExecute(TMonitorEventKind kind, TObject* /*object*/, const AnsiString& sql, bool beforeEvent,
                    Integer& /*messageID*/, const AnsiString& /*operationName*/, const TDAParams* params) override {
    traces.push_back(std::string(kind == mekPrepare ? "prepare" : "execute") + (beforeEvent ? " start: " : " end: ") +
                     sql + " (" + std::to_string(params ? params->Count() : -1) + ")");
  }

 protected:
  TDASQLMonitorClass MonitorClass() const override { return TDASQLMonitorClass::Of<TStatementTraceMonitor>(); }
};

TEST_F(DASQLTest, PrepareAndExecuteAreTracedUnlessTracingIsSuppressed) {
  // Read from a form, so that it becomes active with no output but the traces it records.
  TComponent form(nullptr);
  TComponentLoader loader;
  form.BeginLoading();
  auto* monitor = loader.Add(new TStatementTraceMonitor(&form));
  // Set before loading finishes, so the monitor activates with its outputs already switched off.
  monitor->SetOptions({});
  loader.Finish();
  form.EndLoading();
  // The connection decides which monitor class receives the traces of its statements; without this
  // assignment the recording monitor would see none.
  connection->MonitorClass = TDASQLMonitorClass::Of<TStatementTraceMonitor>();

  SetSQL("select :a from &t\r\n");
  sql->Macros()[0]->SetValue("T");
  sql->Prepare();
  sql->Execute();
  // The traced text has its macro expanded and its line break trimmed but still shows :a, not a
  // question mark. There is one pair for each call: the statement was already prepared, so the
  // execute adds no second prepare.
  EXPECT_THAT(monitor->traces, ElementsAre("prepare start: select :a from T (1)", "prepare end: select :a from T (1)",
                                           "execute start: select :a from T (1)", "execute end: select :a from T (1)"));
  monitor->traces.clear();
  sql->SetTraceSuppressed(true);
  sql->Execute();
  EXPECT_TRUE(monitor->traces.empty());
  sql->UnPrepare();
}

// Stored procedures -------------------------------------------------------------------------------------

TEST_F(DASQLTest, AStoredProcedureCallIsBuiltFromTheServersDescription) {
  // For a procedure the answer is registered under its name, and its descriptions supply the
  // names, types, directions and sizes that the call is built from.
  Server().SetStatement("get_total", {{{"result", dtInt32, ptResult, 0},
                                       {"id", dtInt32, ptInput, 0},
                                       {"note", dtString, ptInputOutput, 20}},
                                      {},
                                      0});
  connection->Open();
  // The second argument asks the server for the description; the third says whether the procedure
  // returns rows and is what StoredProcIsQuery reports.
  sql->InternalCreateProcCall("get_total", true, false);
  EXPECT_EQ(sql->SQL().Text(), "CALL get_total(:result, :id, :note)\r\n");
  ASSERT_THAT(ParamNames(sql->Params()), ElementsAre("result", "id", "note"));
  EXPECT_EQ(sql->Params()[0]->ParamType(), ptResult);
  EXPECT_EQ(sql->Params()[2]->DataType(), ftString);
  EXPECT_EQ(sql->Params()[2]->ParamType(), ptInputOutput);
  EXPECT_EQ(sql->Params()[2]->Size(), 20);
  EXPECT_EQ(sql->FindResultParam(), sql->Params()[0]);
  EXPECT_EQ(sql->StoredProcName(), "get_total");
  EXPECT_FALSE(sql->StoredProcIsQuery());
  EXPECT_THAT(Command().Log().Texts("SetProp"), ::testing::Contains("SetProp(45, True)"));
  // Just the use of Open is left, so the one needed for describing the procedure has been
  // returned.
  EXPECT_EQ(connection->ConnectCount(), 1);

  // Run, its outputs come back.
  Server().SetStatement("CALL get_total(?, ?, ?)", {{}, {{"result", 42}, {"note", "seen"}, {"id", 99}}, 0});
  sql->ParamByName("id")->SetAsInteger(7);
  sql->ParamByName("note")->SetAsString("sent");
  sql->Execute();
  // After the text come one iteration and the three values. The result's place is empty because
  // nothing is sent for it; 7 and "sent" go out as set.
  EXPECT_THAT(Command().Log().Texts("Execute"), ElementsAre("Execute(CALL get_total(?, ?, ?), 1, , 7, sent)"));
  EXPECT_EQ(sql->ParamByName("result")->AsInteger(), 42);
  EXPECT_EQ(sql->ParamByName("note")->AsString(), "seen");
  EXPECT_EQ(sql->ParamByName("id")->AsInteger(), 7);

  // A new text is a plain statement again.
  SetSQL("select 1");
  EXPECT_EQ(sql->StoredProcName(), "");
}

TEST_F(DASQLTest, AStoredProcedureCallWithoutDescriptionUsesTheCurrentParameters) {
  sql->Params().CreateParam(ftInteger, "x", ptInput)->SetAsInteger(3);
  // Without a description the call is written from the list as it stands, here one parameter x,
  // whose value 3 survives the new text.
  sql->InternalCreateProcCall("touch", false, true);
  EXPECT_EQ(sql->SQL().Text(), "CALL touch(:x)\r\n");
  EXPECT_THAT(ParamNames(sql->Params()), ElementsAre("x"));
  EXPECT_EQ(sql->ParamByName("x")->AsInteger(), 3);
  EXPECT_TRUE(sql->StoredProcIsQuery());
  // Neither the server nor the connection was needed to build the text.
  EXPECT_EQ(Server().CallCount("DescribeProc"), 0);
  EXPECT_EQ(connection->ConnectCount(), 0);

  EXPECT_EQ(RaisedMessage([&] { sql->InternalCreateProcCall("", true, false); }), "StoredProcName must be defined");
  Server().FailOn("DescribeProc", 1, ETestServerError(42, "no such procedure"));
  connection->Options().SetDisconnectedMode(true);
  EXPECT_EQ(RaisedMessage([&] { sql->InternalCreateProcCall("missing", true, false); }), "no such procedure");
  // A failed description releases its use, and in disconnected mode that closes the connection
  // again.
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
}

// Stored properties and assignment --------------------------------------------------------------------

AnsiString StreamBytes(TMemoryStream& stream) {
  AnsiString bytes(static_cast<std::size_t>(stream.Size()), '\0');
  // Writing leaves the position at the end, so the stream has to be rewound before its content can
  // be read.
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), stream.Size());
  return bytes;
}

TEST_F(DASQLTest, TheStoredProcedurePropertiesRoundTripThroughTheirStreamMethods) {
  struct TCase {
    AnsiString name;
    AnsiString stored;
  };
  // Longer than 255, so its length does not fit the single byte used for "abc" and the long form
  // with a four-byte length is needed.
  const AnsiString longName(300, 'p');
  // In the long form the length is stored low byte first: 2C 01 00 00 is 0x12C, or 300. The
  // literals are split before "abc" because those letters are hex digits and would join the
  // escape, and sizes are given because zero bytes would end a plain C string.
  const TCase cases[] = {
      {"abc", AnsiString("\x06\x03" "abc", 5)},
      {longName, AnsiString("\x0C\x2C\x01\x00\x00", 5) + longName},
  };
  for (const TCase& c : cases) {
    TMemoryStream in;
    in.WriteBuffer(c.stored.data(), static_cast<Int64>(c.stored.size()));
    in.SetPosition(0);
    TCustomDASQL target(nullptr);
    target.ReadStoredProcName(in);
    EXPECT_EQ(target.StoredProcName(), c.name);
    EXPECT_TRUE(target.StoresStoredProcName());
    TMemoryStream out;
    target.WriteStoredProcName(out);
    EXPECT_EQ(StreamBytes(out), c.stored);
  }
  for (const bool value : {true, false}) {
    TMemoryStream in;
    const Byte stored = value ? 9 : 8;
    in.WriteBuffer(&stored, 1);
    in.SetPosition(0);
    TCustomDASQL target(nullptr);
    target.ReadStoredProcIsQuery(in);
    EXPECT_EQ(target.StoredProcIsQuery(), value);
    // False is the default, so it need not be stored, yet the write method still produces a
    // correct byte for it when called.
    EXPECT_EQ(target.StoresStoredProcIsQuery(), value);
    TMemoryStream out;
    target.WriteStoredProcIsQuery(out);
    EXPECT_EQ(StreamBytes(out), AnsiString(1, static_cast<char>(stored)));
  }
}

TEST_F(DASQLTest, DamagedStoredPropertiesRaiseAndChangeNothing) {
  const AnsiString damaged[] = {
      AnsiString("\x07\x03" "abc", 5),          // another kind of value
      AnsiString("\x06\x09" "abc", 5),          // shorter than its length
      AnsiString("\x0C\xFF\xFF\xFF\x7F" "a", 6),  // a length beyond the stream
      AnsiString(),
  };
  for (const AnsiString& bytes : damaged) {
    TMemoryStream in;
    // The last case is an empty stream, where the reader has to fail on its very first byte.
    if (!bytes.empty()) in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    in.SetPosition(0);
    EXPECT_THROW(sql->ReadStoredProcName(in), EReadError);
    // The name is assigned after the whole value has been read, so a failure halfway leaves the
    // old one in place.
    EXPECT_EQ(sql->StoredProcName(), "");
  }
  TMemoryStream in;
  // A marker that is neither the 8 nor the 9 of the round trip above; it must raise rather than be
  // taken for true.
  const Byte integer = 2;
  in.WriteBuffer(&integer, 1);
  in.SetPosition(0);
  EXPECT_THROW(sql->ReadStoredProcIsQuery(in), EReadError);
  EXPECT_FALSE(sql->StoredProcIsQuery());
}

TEST_F(DASQLTest, ParamAndMacroDataAreStoredWhenTheyDifferFromTheAncestor) {
  TCustomDASQL ancestor(nullptr);
  // With no ancestor the comparison is with an empty list, so a statement without parameters or
  // macros has nothing to store.
  EXPECT_FALSE(sql->StoresParamData(nullptr));
  EXPECT_FALSE(sql->StoresMacroData(nullptr));
  SetSQL("select :a from &t");
  EXPECT_TRUE(sql->StoresParamData(nullptr));
  EXPECT_TRUE(sql->StoresMacroData(nullptr));
  EXPECT_TRUE(sql->StoresParamData(&ancestor));
  // Once the ancestor holds equal lists, the data can be inherited and need not be stored.
  ancestor.Params().Assign(&sql->Params());
  ancestor.Macros().Assign(&sql->Macros());
  EXPECT_FALSE(sql->StoresParamData(&ancestor));
  EXPECT_FALSE(sql->StoresMacroData(&ancestor));
  // Names and count are unchanged; the different value alone makes the macros worth storing again.
  sql->Macros().Items(0)->SetValue("T");
  EXPECT_TRUE(sql->StoresMacroData(&ancestor));
}

TEST_F(DASQLTest, AssignCopiesTheStatementAndAcceptsOnlyAStatement) {
  SetSQL("select :a from &t");
  sql->ParamByName("a")->SetAsInteger(9);
  sql->Macros().Items(0)->SetValue("T");
  sql->SetDebug(true);
  sql->SetAutoCommit(false);
  TCustomDASQL copy(nullptr);
  copy.Assign(sql.get());
  EXPECT_EQ(copy.Connection(), connection.get());
  EXPECT_EQ(copy.SQL().Text(), sql->SQL().Text());
  EXPECT_EQ(copy.ParamByName("a")->AsInteger(), 9);
  // Shows in one step that both the text and the macro's value were copied: without the value, &t
  // could not become T.
  EXPECT_EQ(copy.GetFinalSQL(), "select :a from T");
  EXPECT_TRUE(copy.Debug());
  EXPECT_FALSE(copy.AutoCommit());
  TStringList strings;
  EXPECT_THROW(strings.Assign(sql.get()), EConvertError);
}

// The connection's own statement ------------------------------------------------------------------------

TEST_F(DASQLTest, TheConnectionMakesItsInternalStatementOnDemandAndGivesItDebug) {
  EXPECT_EQ(connection->InternalSQL(), nullptr);
  connection->SetDebug(true);
  EXPECT_EQ(connection->GetFieldTypeMapClass(), TDAFieldTypeMapClass::Of<TDAFieldTypeMap>());
  // The same call returned null at the start of the test, so it does not create the statement by
  // itself; the calls in between brought it into being.
  TCustomDASQL* internal = connection->InternalSQL();
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->Connection(), connection.get());
  EXPECT_TRUE(internal->Debug());
  // The flag is passed on to a statement that already exists, not just copied when it is made.
  connection->SetDebug(false);
  EXPECT_FALSE(internal->Debug());
  // It works like any statement, and goes with the connection.
  internal->SQL().SetText("select :a");
  internal->ParamByName("a")->SetAsInteger(1);
  internal->Prepare();
  EXPECT_EQ(connection->ConnectCount(), 1);
  // The fixture's statement goes first; then the connection is destroyed while its internal
  // statement is still prepared and has to clean up after itself.
  sql.reset();
  connection.reset();
}

// A statement owned by a dataset --------------------------------------------------------------------------

// A dataset as the server dataset uses its statement: it provides the command, adds a condition
// to the text, and reacts to text changes itself.
class TOwnerDataSet : public TArrayDataSet, public IDASQLOwnerDataSet {
  TERVANE_CLASS(TOwnerDataSet, TArrayDataSet)

 public:
  explicit TOwnerDataSet(TCustomDAConnection* connection) : connection_(connection) {
    statement_ = new TCustomDASQL(this);
    // From here on the statement turns to the dataset for its connection, command and final text,
    // and reports text changes to it.
    statement_->SetOwningDataSet(this);
  }
  ~TOwnerDataSet() override {
    // The order matters: the dataset is closed while the statement still exists, and the statement
    // is deleted here, before the member command_ that it points to is destroyed.
    Destroying();
    Close();
    delete statement_;
  }

  std::vector<std::string> log;
  // Text that is scanned for macros but is not part of what the dataset opens; it stands for the
  // update statements a dataset keeps beside its query.
  AnsiString updateSQL;

  void OpenWithRows() {
    // Cleared so that opening a second time does not define ID twice.
    FieldDefs().Clear();
    FieldDefs().Add("ID", ftInteger);
    Open();
  }

  TCustomDASQL& DataSetSQLObject() override { return *statement_; }
  TCustomDAConnection* DataSetUsedConnection() override { return connection_; }
  TDATransaction* DataSetUsedTransaction() override { return nullptr; }
  void DataSetCheckIRecordSet() override {
    // Creates the command on the first request and keeps it afterwards. The dataset owns it; the
    // statement receives a plain pointer.
    if (command_) return;
    command_ = std::make_unique<TTestCommand>();
    statement_->SetICommand(command_.get());
  }
  // Appends to the statement's own final text, so macros are already expanded and trailing blanks
  // trimmed before the condition is added.
  AnsiString DataSetGetFinalSQL() override { return statement_->GetFinalSQL() + " where k = 1"; }
  void DataSetSQLChanged(bool keepCursorState) override {
    log.push_back(keepCursorState ? "SQLChanged(keep cursor)" : "SQLChanged");
    // A changed text makes the open rows outdated; the macro test below tells from this close
    // whether a change got through to the dataset.
    Close();
  }
  void DataSetScanMacros() override {
    log.push_back("ScanMacros");
    // Scans both texts together, so a macro used in updateSQL alone also gets an entry in the
    // statement's list.
    statement_->Macros().Scan(statement_->SQL().Text() + updateSQL);
  }
  void DataSetDisconnect() override { log.push_back("Disconnect"); }
  void DataSetPrepare() override { log.push_back("Prepare"); }
  void DataSetUnPrepare() override { log.push_back("UnPrepare"); }

  TTestCommand* Command() const { return command_.get(); }

 private:
  TCustomDAConnection* connection_;
  TCustomDASQL* statement_;
  std::unique_ptr<TTestCommand> command_;
};

TEST_F(DASQLTest, AStatementOwnedByADatasetLetsTheDatasetHandleItsText) {
  TOwnerDataSet dataSet(connection.get());
  TCustomDASQL& statement = dataSet.DataSetSQLObject();
  EXPECT_EQ(statement.Macros().GetOwner(), &dataSet);
  statement.SQL().SetText("select :a from t");
  // Setting the text reports the change first and has the macros scanned afterwards.
  EXPECT_THAT(dataSet.log, ElementsAre("SQLChanged", "ScanMacros"));
  ASSERT_NE(dataSet.Command(), nullptr);
  EXPECT_EQ(dataSet.Command()->SQL(), "select :a from t where k = 1");
  EXPECT_EQ(dataSet.Command()->GetComponent(), &dataSet);
  EXPECT_THAT(ParamNames(statement.Params()), ElementsAre("a"));
  // The statement's own connection stays null; it asks the dataset for the one to use instead.
  EXPECT_EQ(statement.Connection(), nullptr);
  // The dataset's connection is the one the statement uses; it registers there on first use.
  statement.ParamByName("a")->SetAsInteger(1);
  statement.Execute();
  // The fixture's statement is one client, and this statement became the second when it executed.
  EXPECT_EQ(connection->SQLClientCount(), 2);
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DASQLTest, AMacroChangeReachesAnOpenDatasetOnlyWhenItsTextUsesTheMacro) {
  TOwnerDataSet dataSet(connection.get());
  TCustomDASQL& statement = dataSet.DataSetSQLObject();
  // Has to be set before the text, because assigning the text is what triggers the scan that finds
  // &upd.
  dataSet.updateSQL = "update &upd set x = 1";
  statement.SQL().SetText("select * from &tab");
  ASSERT_EQ(statement.Macros().Count(), 2);
  dataSet.log.clear();

  // Closed: any change counts.
  statement.Macros().FindMacro("upd")->SetValue("U");
  EXPECT_THAT(dataSet.log, ElementsAre("SQLChanged"));
  dataSet.log.clear();

  dataSet.OpenWithRows();
  // The macro occurs just in updateSQL, so the opened text would come out the same; the dataset
  // keeps its rows and is told nothing.
  statement.Macros().FindMacro("upd")->SetValue("U2");
  EXPECT_TRUE(dataSet.log.empty());
  EXPECT_TRUE(dataSet.Active());
  // This macro is part of the opened text, so the change is reported, the dataset closes, and the
  // command receives the new text with the condition appended.
  statement.Macros().FindMacro("tab")->SetValue("T");
  EXPECT_THAT(dataSet.log, ElementsAre("SQLChanged"));
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(dataSet.Command()->SQL(), "select * from T where k = 1");
  dataSet.log.clear();
  // The same value again: nothing.
  statement.Macros().FindMacro("tab")->SetValue("T");
  EXPECT_TRUE(dataSet.log.empty());
}

}  // namespace
}  // namespace tervane::testing
