// The script processor over the test provider: how a script splits into statements (delimiters,
// strings and comments, a lone "/" line, comment statements), recorded statements and their
// positions, batches, source streams by their byte-order mark, the error actions, macros and the
// events, and the dataset that runs statements instead of the statement component.

#include "data/access/processors/DAScriptProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptTestSupport.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/memory/utilities/Encoding.h"
#include "platform/classes/Streams.h"
#include "platform/core/ApplicationException.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Tests that loop over cases replace `script` and drop `processor` for each case, while the
// connection and the provider's server live for the whole test. State kept by the server, such as
// its call counts, therefore carries over from one case to the next.
class DAScriptProcessorTest : public ::testing::Test {
 protected:
  DAScriptProcessorTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    script = std::make_unique<TTestScript>(*connection);
  }
  // Dependents go first: the processor is built on the script and the script on the connection.
  // The members' reverse declaration order would give the same sequence; `provider`, which the
  // connection was given, goes last in either case.
  ~DAScriptProcessorTest() override {
    processor.reset();
    script.reset();
    connection.reset();
  }

  TTestServer& Server() { return provider.Server(); }
  // Made on first use, so a test can set up the script before a processor exists. A reference
  // taken from here is good until `processor` is reset; the next call then builds a new one on
  // whatever `script` holds at that time.
  TDAScriptProcessor& Processor() {
    if (!processor) processor = std::make_unique<TTestScriptProcessor>(*script);
    return *processor;
  }
  // The steps' answers until the first false (at most `limit`).
  std::vector<bool> RunAll(Integer limit = 100) {
    std::vector<bool> answers;
    // The closing false is kept in the answers: three statements give true, true, true, false. If
    // the limit ends the loop instead, the last answer is true, so a test that checks for a false
    // at the end also proves that the script ended by itself.
    for (Integer i = 0; i < limit; ++i) {
      answers.push_back(Processor().ExecuteNext());
      if (!answers.back()) break;
    }
    return answers;
  }
  // The texts the server executed, as the command sent them.
  std::vector<AnsiString> ServerTexts() const {
    std::vector<AnsiString> texts;
    // Without a command nothing was sent, and the answer is an empty list. A command that is not
    // the test provider's makes the cast to a reference throw.
    if (!script->command.Command()) return texts;
    const auto& command = dynamic_cast<TTestCommand&>(*script->command.Command());
    // The log belongs to the command and is not cleared between runs, so the texts of an earlier
    // run in the same test come first in the list.
    for (const TTestCall& call : command.Log().Calls())
      if (call.Operation == "Execute") texts.push_back(call.Arguments.at(0).AsString());
    return texts;
  }

  // Declared first because the connection is built with it, and so destroyed after everything that
  // uses it.
  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TTestScript> script;
  std::unique_ptr<TDAScriptProcessor> processor;
};

// Splitting ----------------------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  const char* delimiter;
  const char* script;
  // The texts expected in `script->executed`, in order and without their delimiters.
  std::vector<AnsiString> statements;
};

TEST_F(DAScriptProcessorTest, SplitsTheScriptIntoStatements) {
  // The scripts are written with "\n", but the text is kept as lines and comes back with "\r\n".
  // Blanks before a statement are dropped, while what stands between its last word and the
  // delimiter is kept: "select 2 ^^" gives "select 2 " with its blank, and a delimiter on a line
  // of its own leaves the line break, as in "select 1\r\n".
  const SplitCase cases[] = {
      {"two statements", ";", "select 1;\nselect 2;", {"select 1", "select 2"}},
      {"the last one without delimiter", ";", "select 1;\n  select 2", {"select 1", "select 2"}},
      {"two delimiters in a row", ";", "select 1;;\n;select 2;", {"select 1", "select 2"}},
      {"delimiter inside a string", ";", "insert into t values ('a;b');select 2",
       {"insert into t values ('a;b')", "select 2"}},
      {"delimiter inside comments", ";", "select 1 /* ; */ from t -- ;\n;", {"select 1 /* ; */ from t -- ;\r\n"}},
      {"a lone slash line", ";", "select 1\n/\nselect 2", {"select 1\r\n", "select 2"}},
      {"a slash at the end", ";", "select 1\n/", {"select 1\r\n"}},
      {"a slash inside a line", ";", "select 4 / 2\n/", {"select 4 / 2\r\n"}},
      {"a slash at the start followed on its line", ";", "select 4\n/ 2;", {"select 4\r\n/ 2"}},
      {"a two-character delimiter in two lexemes", "^^", "select 1^^select 2 ^^", {"select 1", "select 2 "}},
      {"a word delimiter", "go", "select 1\ngo\nselect 2", {"select 1\r\n", "select 2"}},
      {"a statement ending in the delimiter's first character keeps it", "go", "select 1 from log\ngo\nselect g",
       {"select 1 from log\r\n", "select g"}},
      {"the same before the end of the text", "^^", "select 2^", {"select 2^"}},
      {"a comment statement is omitted", ";", "-- note\n;\n/* a */;select 1;", {"select 1"}},
      {"a comment before a statement belongs to it", ";", "/* a */ select 1;", {"/* a */ select 1"}},
      {"keywords keep their case", ";", "Select 1 From t;", {"Select 1 From t"}},
      {"only blanks", ";", "  \n ; ;", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = std::make_unique<TTestScript>(*connection);
    // Forces Processor() to build a new one; the old one was made for the script that has just
    // been replaced.
    processor.reset();
    script->delimiter = c.delimiter;
    script->sql.SetText(c.script);
    // The last answer must be false, which rules out a run that was merely cut off by RunAll's
    // limit.
    EXPECT_FALSE(RunAll().back());
    EXPECT_THAT(script->executed, ElementsAreArray(c.statements));
  }
}

TEST_F(DAScriptProcessorTest, AStatementRunsThroughTheStatementComponent) {
  script->sql.SetText("create table t (id integer);\ninsert into t values (1);");
  RunAll();
  EXPECT_THAT(ServerTexts(), ElementsAre("create table t (id integer)", "insert into t values (1)"));
  // The end of the script frees the lexer: the next run starts over.
  EXPECT_TRUE(Processor().ExecuteNext());
  // Two texts from the full run and one from the first step of the second run.
  EXPECT_EQ(ServerTexts().size(), 3u);
}

// Recorded statements --------------------------------------------------------------------------------

TEST_F(DAScriptProcessorTest, RecordingKeepsWhereEachStatementLiesAndRunsThemLater) {
  script->sql.SetText("select 1;\n  select 2\n  from t;\n-- done\n;");
  script->statements = std::make_unique<TDAStatements>(*script);
  // While recording, a step adds its statement to `script->statements` and sends nothing, so the
  // list has to be in place before the first step.
  Processor().SetRecording(true);
  // The comment statement counts as a step too: three statements recorded, then the end of the
  // script.
  EXPECT_EQ(RunAll(), (std::vector<bool>{true, true, true, false}));
  EXPECT_TRUE(ServerTexts().empty());

  TDAStatements& statements = *script->statements;
  ASSERT_EQ(statements.Count(), 3);
  EXPECT_EQ(statements[0]->SQL(), "select 1");
  EXPECT_EQ(statements[1]->SQL(), "select 2\r\n  from t");
  EXPECT_EQ(statements[2]->SQL(), "-- done\r\n");
  // Recording keeps a comment statement and marks it by its type, whereas a direct run leaves it
  // out.
  EXPECT_EQ(statements[2]->StatementType, stScriptComments);
  const TDAStatement& second = *statements[1];
  EXPECT_EQ(std::vector<Int64>({second.StartLine, second.StartCol, second.EndLine, second.EndCol}),
            std::vector<Int64>({1, 2, 2, 8}));
  EXPECT_EQ(std::vector<Int64>({second.StartPos, second.EndPos}), std::vector<Int64>({13, 31}));

  // Not recording: the recorded statements run, the comment statement omitted.
  Processor().SetRecording(false);
  // The omitted comment statement still answers true, so the answers match those of the recording
  // although two texts reach the server.
  EXPECT_EQ(RunAll(), (std::vector<bool>{true, true, true, false}));
  // Back at -1 after the last statement, so another run would begin with the first one.
  EXPECT_EQ(Processor().StatementIndex(), -1);
  EXPECT_THAT(ServerTexts(), ElementsAre("select 1", "select 2\r\n  from t"));
  // An empty list has nothing to run.
  script->statements->Clear();
  EXPECT_FALSE(Processor().ExecuteNext());
}

TEST_F(DAScriptProcessorTest, ARecordedStatementGivesItsParameterValues) {
  script->sql.SetText("insert into t values (:id);");
  script->statements = std::make_unique<TDAStatements>(*script);
  Processor().SetRecording(true);
  RunAll();
  // Stops the test here if nothing was recorded, since the next line takes item 0.
  ASSERT_EQ(script->statements->Count(), 1);
  // Add() gives the collection's general item type; the unchecked cast relies on this collection
  // making TDAParam items.
  TDAParam* param = static_cast<TDAParam*>(script->statements->Items(0)->Params().Add());
  param->SetName("id");
  param->SetAsInteger(7);

  Processor().SetRecording(false);
  RunAll();
  const auto& command = dynamic_cast<TTestCommand&>(*script->command.Command());
  // The server gets "?" in place of ":id", and the 7 set on the recorded statement follows as the
  // last argument. The script's own text holds no value, so it can have come from nowhere else.
  EXPECT_THAT(command.Log().Texts("Execute"), ElementsAre("Execute(insert into t values (?), 1, 7)"));
}

// Batches --------------------------------------------------------------------------------------------

TEST_F(DAScriptProcessorTest, BatchesJoinStatementsAndSplitBeforeTheLimit) {
  // Three statements of 30000 characters: the first two fit in one batch, the third does not.
  const AnsiString a = "select '" + AnsiString(29990, 'a') + "'";
  const AnsiString b = "select '" + AnsiString(29990, 'b') + "'";
  const AnsiString c = "select '" + AnsiString(29990, 'c') + "'";
  script->sql.SetText(a + ";\n" + b + ";\n" + c + ";\nselect 4;");
  script->batchMode = true;

  // Steps answer true even when a statement is merely added to the batch. A long statement has 8 +
  // 29990 + 1 = 29999 characters, so two of them with the joint ";\r\n" make 60001. The third
  // would bring that to 90003, so the first two are sent and it opens the next batch, which
  // "select 4" then joins. The step that answers false sends that one.
  EXPECT_EQ(RunAll(), (std::vector<bool>{true, true, true, true, false}));
  const std::vector<AnsiString> texts = ServerTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], a + ";\r\n" + b);
  // The rest of the batch runs at the end of the script.
  EXPECT_EQ(texts[1], c + ";\r\nselect 4");
  // The buffer has to be empty after the run, or the next one would start with text that was
  // already sent.
  EXPECT_EQ(script->batchSQL.Length(), 0);
}

TEST_F(DAScriptProcessorTest, ABatchStaysBelowTheLimitWithItsJoints) {
  script->batchMode = true;
  auto& processor = Processor();
  const Integer limit = TDAScriptProcessor::MaxBatchLength;
  // An empty batch needs no joint, so the statement's own length decides. The limit itself is
  // already too long.
  EXPECT_TRUE(processor.CanBatch(AnsiString(limit - 1, 'x'), 0));
  EXPECT_FALSE(processor.CanBatch(AnsiString(limit, 'x'), 0));
  script->batchSQL.Append(AnsiString(100, 'x'));
  // 100 + ";\r\n" + the statement.
  EXPECT_TRUE(processor.CanBatch(AnsiString(limit - 104, 'x'), 0));
  // With the joint's 3 characters the line above comes to 100 + 3 + limit - 104 = limit - 1 and
  // fits. One more character reaches the limit and is refused.
  EXPECT_FALSE(processor.CanBatch(AnsiString(limit - 103, 'x'), 0));
}

// Source streams -------------------------------------------------------------------------------------

TBytes Utf16Bytes(const WideString& text) { return Encoding::Unicode().GetBytes(text); }

TEST_F(DAScriptProcessorTest, AStreamIsReadByItsByteOrderMark) {
  const WideString text = u"select 1;\r\nselect 2;";
  struct StreamCase {
    const char* name;
    AnsiString bytes;
  };
  // These bytes carry no mark, so the case puts FF FE in front. The high byte of each of these
  // characters is zero, which is why the case builds its string with an explicit length: a string
  // read up to its first zero would end after "s".
  const TBytes utf16 = Utf16Bytes(text);
  const StreamCase cases[] = {
      {"UTF-16 with its mark", "\xFF\xFE" + AnsiString(reinterpret_cast<const char*>(utf16.Data()),
                                                          static_cast<std::size_t>(utf16.Length()))},
      {"UTF-8 with its mark", "\xEF\xBB\xBFselect 1;\r\nselect 2;"},
      {"8-bit without a mark", "select 1;\r\nselect 2;"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = std::make_unique<TTestScript>(*connection);
    processor.reset();
    // Text that the stream takes precedence over.
    script->sql.SetText("select 3;");
    script->stream = std::make_unique<TStringStream>(c.bytes);
    // Read from its start wherever it stands.
    script->stream->Seek(0, soEnd);
    RunAll();
    // No "select 3" may appear, and no mark may be left in front of the first statement.
    EXPECT_THAT(script->executed, ElementsAre("select 1", "select 2"));
  }
}

TEST_F(DAScriptProcessorTest, AUtf8StreamIsConvertedToTheCodePage) {
  // U+D55C (a Hangul syllable) is B1 DE in code page 949.
  script->stream = std::make_unique<TStringStream>("\xEF\xBB\xBFselect '\xED\x95\x9C';");
  RunAll();
  EXPECT_THAT(script->executed, ElementsAre("select '\xC7\xD1'"));
}

// Errors ---------------------------------------------------------------------------------------------

TEST_F(DAScriptProcessorTest, TheErrorActionDecidesWhatFollowsAFailedStatement) {
  struct ActionCase {
    const char* name;
    // Without a value the script stands for one that has no error event.
    std::optional<TErrorAction> action;
    bool handlerInstalled;
    // The answers of the steps up to the first false, three at most ("raise" for an exception).
    std::vector<AnsiString> steps;
    // Calls of Execute that reached the server, the failing one included.
    Integer executed;
    // Calls of the application's exception handler.
    Integer handled;
  };
  // The second of three statements fails. After an abort the step answers false and "select 3" is
  // not sent, hence two calls. In the other cases the third step runs "select 3", even when the
  // second one raised, so the script already stands behind the failed statement when the exception
  // leaves ExecuteNext.
  const ActionCase cases[] = {
      {"abort stops quietly after it", eaAbort, false, {"true", "false"}, 2, 0},
      {"fail raises it", eaFail, true, {"true", "raise", "true"}, 3, 0},
      {"exception goes to the application's handler", eaException, true, {"true", "true", "true"}, 3, 1},
      {"exception without a handler raises it", eaException, false, {"true", "raise", "true"}, 3, 0},
      {"no error event: as exception", std::nullopt, false, {"true", "raise", "true"}, 3, 0},
      {"continue goes on", eaContinue, false, {"true", "true", "true"}, 3, 0},
  };
  struct HandlerProbe {
    Integer calls = 0;
    void Handle(TObject*) { ++calls; }
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    script = std::make_unique<TTestScript>(*connection);
    processor.reset();
    script->sql.SetText("select 1;\n  bad  ;\nselect 3;");
    script->errorAction = c.action;
    // The server is shared by the cases and goes on counting, so the call to fail is given
    // relative to the count so far: + 2 is this case's second statement.
    const Integer executedBefore = Server().CallCount("Execute");
    Server().FailOn("Execute", executedBefore + 2, ETestServerError(42, "syntax error"));
    HandlerProbe probe;
    // The handler is global to the process and points to a probe that lives for one pass of the
    // loop, so the previous handler is put back before the pass ends.
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler(
        c.handlerInstalled ? TApplicationExceptionHandler(&probe, &HandlerProbe::Handle) : TApplicationExceptionHandler());

    std::vector<AnsiString> steps;
    // Stops at the first false, because a further step would start the script over and spoil the
    // count of executed statements.
    for (Integer i = 0; i < 3 && (steps.empty() || steps.back() != "false"); ++i) {
      try {
        steps.push_back(Processor().ExecuteNext() ? "true" : "false");
      } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "syntax error");
        steps.push_back("raise");
      }
    }
    SetApplicationExceptionHandler(previous);

    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(Server().CallCount("Execute") - executedBefore, c.executed);
    EXPECT_EQ(probe.calls, c.handled);
    // The hook gets the message exactly once, whichever action follows.
    EXPECT_THAT(script->hooked, ElementsAre("syntax error"));
    if (c.action) {
      // The failed statement is reported without the blanks around it in the script: "  bad  ;"
      // becomes "bad".
      EXPECT_THAT(script->errors, ElementsAre("bad: syntax error"));
    }
  }
}

TEST_F(DAScriptProcessorTest, AnAbortPassesThroughUntouched) {
  script->sql.SetText("select 1;");
  // Even the most lenient action must not swallow an EAbort.
  script->errorAction = eaContinue;
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, EAbort("stop"));
  EXPECT_THROW(Processor().ExecuteNext(), EAbort);
  EXPECT_TRUE(script->hooked.empty());
}

// Macros, events and the dataset ---------------------------------------------------------------------

TEST_F(DAScriptProcessorTest, MacrosAndTheBeforeEventShapeWhatRuns) {
  script->sql.SetText("select * from &tbl;\nselect 2;\nselect 3;");
  // Scan makes the macro that the next line looks up by name; its value has to be set before the
  // statement runs.
  script->macros.Scan("&tbl");
  script->macros.MacroByName("tbl")->SetValue("orders");
  // Both arguments are references: the event can rewrite the text that will be sent, or leave the
  // statement out.
  script->beforeExecute = [](AnsiString& text, bool& omit) {
    if (text == "select 2") omit = true;
    if (text == "select 3") text = "select 33";
  };
  // An omitted statement still answers true, as false is kept for the end of the script.
  EXPECT_EQ(RunAll(), (std::vector<bool>{true, true, true, false}));
  EXPECT_THAT(ServerTexts(), ElementsAre("select * from orders", "select 33"));
  // The after event is told of the statements that ran.
  EXPECT_THAT(script->executed, ElementsAre("select * from orders", "select 33"));
}

TEST_F(DAScriptProcessorTest, ADatasetRunsTheStatementsInsteadWithTheScriptsDebug) {
  script->dataSet = std::make_unique<TCustomDADataSet>(nullptr);
  script->dataSet->SetConnection(connection.get());
  script->command.SetDebug(true);
  bool debugDuringRun = false;
  // Reads the dataset's flag while a statement is being run, as it is expected to be back at its
  // old value afterwards.
  script->beforeExecute = [&](AnsiString&, bool&) { debugDuringRun = script->dataSet->Debug(); };
  Server().SetResult("select id from t", TTestRows::Numbered(2));
  script->sql.SetText("select id from t;\nupdate t set id = 1;");
  RunAll();

  EXPECT_TRUE(debugDuringRun);
  // The script's debug setting is lent to the dataset for the run and must not stick to it.
  EXPECT_FALSE(script->dataSet->Debug());
  // The script's own command stays unused; the texts are found in the log of the command that
  // belongs to the dataset's record set.
  EXPECT_TRUE(ServerTexts().empty());
  const auto& recordSet = dynamic_cast<TTestRecordSet&>(*script->dataSet->IRecordSet());
  const std::vector<AnsiString> executed = recordSet.Command().Log().Texts("Execute");
  // Looks for the query anywhere in the log, so that other Execute calls around it do no harm; the
  // update has to be the last one.
  EXPECT_THAT(executed, ::testing::Contains("Execute(select id from t, 1)"));
  // Guards back(), which is undefined on an empty vector.
  ASSERT_FALSE(executed.empty());
  EXPECT_EQ(executed.back(), "Execute(update t set id = 1, 1)");
}

// The processor base ---------------------------------------------------------------------------------

TEST_F(DAScriptProcessorTest, TheBaseHasNoLexerAndNoProperties) {
  // The base class itself, not the test provider's processor that Processor() makes.
  TDAScriptProcessor base(*script);
  script->sql.SetText("select 1;");
  EXPECT_THAT(RaisedMessage([&] { base.ExecuteNext(); }), ::testing::StartsWith("Should be overriden (DAScript"));
  // An id the base does not know fails an assertion, on writing as on reading, instead of being
  // ignored or answered with false.
  EXPECT_THROW(base.SetProp(1000, Variant(true)), EAssertionFailed);
  Variant value;
  EXPECT_THROW(base.GetProp(1000, value), EAssertionFailed);
  EXPECT_EQ(base.Delimiter(), ";");
  EXPECT_EQ(base.StatementIndex(), -1);
}

TEST_F(DAScriptProcessorTest, ALexerErrorLeavesTheScriptAtTheBadCharacter) {
  script->sql.SetText(AnsiString("select 1;\nselect \x01;"));
  EXPECT_TRUE(Processor().ExecuteNext());
  // The error comes while the statement is being split off, so nothing of it reaches the server.
  EXPECT_THROW(Processor().ExecuteNext(), Exception);
  // Returns to the start of the script, so the next step runs "select 1" a second time.
  Processor().Reset();
  EXPECT_TRUE(Processor().ExecuteNext());
  EXPECT_THAT(ServerTexts(), ElementsAre("select 1", "select 1"));
}

// The provider's processors -------------------------------------------------------------------------

class TRecordingScriptProcessor : public TTestScriptProcessor {
  TERVANE_CLASS(TRecordingScriptProcessor, TTestScriptProcessor)
 public:
  using TTestScriptProcessor::TTestScriptProcessor;
  // Notes the id and answers true without asking the base class, so the made-up ids of the options
  // below are accepted. The value is not recorded.
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
class TRecordingDumpProcessor : public TDADumpProcessor {
  TERVANE_CLASS(TRecordingDumpProcessor, TDADumpProcessor)
 public:
  using TDADumpProcessor::TDADumpProcessor;
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};

// Script and dump options aimed at the recording processors.
class TProcessorOptionsProvider : public TTestUniProvider {
  TERVANE_CLASS(TProcessorOptionsProvider, TTestUniProvider)
 public:
  using TTestUniProvider::TTestUniProvider;
  TOptionsList& GetScriptOptions() override {
    return One(okScript, "S", 903, &TRecordingScriptProcessor::StaticClass());
  }
  TOptionsList& GetDumpOptions() override { return One(okDump, "D", 904, &TRecordingDumpProcessor::StaticClass()); }

 private:
  TOptionsList& One(TOptionsKind kind, const char* name, TPropId id, TClass target) {
    // Captures by value, so the function stays usable after One has returned. `name` is captured
    // as a pointer, which is fine for the string literals passed here.
    return OptionsList(kind, [=](TOptionsList& list) {
      // The target list names the one class the option is meant for; its default is true.
      list.Add(std::make_unique<TBooleanOption>(name, id, std::vector<TClass>{target}, Variant(true)));
    });
  }
};

TEST_F(DAScriptProcessorTest, TheProviderMakesItsProcessorsAndAppliesTheirOptions) {
  // Hides the fixture's provider of the same name; `connection` still works with that one.
  TProcessorOptionsProvider provider(nullptr);
  std::unique_ptr<TDAScriptProcessor> made = provider.GetScriptProcessorClass().Create(*script);
  // The provider makes its plain processors, not the recording ones, so the recorders below are
  // built by hand.
  EXPECT_TRUE(IsExactly<TTestScriptProcessor>(*made));
  TTestDump dump(*connection);
  std::unique_ptr<TDADumpProcessor> dumpMade = provider.GetDumpProcessorClass().Create(dump);
  EXPECT_TRUE(IsExactly<TDADumpProcessor>(*dumpMade));

  TStringList lines;
  lines.Add("Test.S=False");
  TRecordingScriptProcessor scriptProcessor(*script);
  provider.SetObjectProps(scriptProcessor, lines, true);
  // A single entry: the dump option 904 must not reach a script processor.
  EXPECT_THAT(scriptProcessor.Log.Texts(), ElementsAre("SetProp(903)"));
  TRecordingDumpProcessor dumpProcessor(dump);
  provider.SetObjectProps(dumpProcessor, lines, false);
  // The list has no line for the option "D", yet with false as the last argument its property is
  // still set.
  EXPECT_THAT(dumpProcessor.Log.Texts(), ElementsAre("SetProp(904)"));
}

}  // namespace
}  // namespace tervane::testing
