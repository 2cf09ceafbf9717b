/*
 * Follows a command from its SQL text to its execution. SetSQL turns named placeholders into
 * question marks and builds the parameter descriptions, the scan switches decide when that
 * happens, and prepare, execute and unprepare move the cursor state. Most tests need just a
 * command object; the execution test adds a scripted server and a connection, which must be
 * connected before the command runs. The parameter tests cover null handling, held objects and
 * lookup by name.
 */
#include "data/access/server/ServerCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/server/ServerCursor.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestServer.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Reads the names in index order, so comparisons also check the order of the placeholders in the
// text.
std::vector<AnsiString> ParamNames(const TCRCommand& command) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < command.GetParamCount(); ++i) names.push_back(command.GetParam(i)->GetName());
  return names;
}

struct TParseCase {
  const char* sql;
  const char* native;
  std::vector<AnsiString> params;
};

TEST(ServerCommand, ParseSQLTurnsPlaceholdersIntoParameters) {
  // A colon starts a parameter when a letter, a digit, an @ with a name or a double-quoted name
  // follows directly. Colons in string literals and comments and the double colon of a cast stay.
  // The array slice a[1:2] therefore yields a parameter named 2, while a[1: 2] is left alone
  // because of the space.
  const TParseCase cases[] = {
      {"select * from t where a = :a and b = :\"my name\"", "select * from t where a = ? and b = ?", {"a", "my name"}},
      {"select ':x', 'it''s :y' from t where c = :c", "select ':x', 'it''s :y' from t where c = ?", {"c"}},
      {"select 1 /* :x */ from t -- :y\nwhere a = :a", "select 1 /* :x */ from t -- :y\nwhere a = ?", {"a"}},
      {"select a::int, b::text from t", "select a::int, b::text from t", {}},
      {"select :@x, :@ y", "select ?, :@ y", {"@x"}},
      {"select :1, :22", "select ?, ?", {"1", "22"}},
      {"select :select, :FROM from t", "select ?, ? from t", {"select", "FROM"}},
      {"select a[1:2], a[1: 2] from t", "select a[1?], a[1: 2] from t", {"2"}},
      {"select : x, :'text', :", "select : x, :'text', :", {}},
  };
  TTestCommand command;
  for (const TParseCase& c : cases) {
    command.SetSQL(c.sql);
    // SQL keeps the text as it was given; the question marks appear in NativeSQL alone.
    EXPECT_EQ(command.SQL(), c.sql);
    EXPECT_EQ(command.NativeSQL(), c.native) << c.sql;
    EXPECT_THAT(ParamNames(command), ElementsAreArray(c.params)) << c.sql;
  }
}

TEST(ServerCommand, ParseSQLWithARenamePrefixRenamesWithoutDescriptions) {
  TTestCommand command;
  TParamDescs untouched;
  // With a prefix the placeholder becomes the prefix plus the name, and the quotes around the name
  // are dropped: :"b c" turns into :P_1_b c. The colon inside the literal stays.
  EXPECT_EQ(command.ParseSQL("a = :a and b = :\"b c\" and c = 'x:y'", nullptr, false, ":P_1_"),
            "a = :P_1_a and b = :P_1_b c and c = 'x:y'");
  // Without a list and without a prefix every colon stays.
  EXPECT_EQ(command.ParseSQL("a = :a", nullptr, false, ""), "a = :a");
  // No list was passed, so the command's own descriptions must still be empty.
  EXPECT_EQ(command.GetParamCount(), 0);
}

TEST(ServerCommand, ParseSQLIntoAnotherListLeavesTheCommandsOwn) {
  TTestCommand command;
  command.SetSQL("select :x");
  TParamDescs other;
  EXPECT_EQ(command.ParseSQL("a = :a and b = :b", &other, false, ""), "a = ? and b = ?");
  ASSERT_EQ(other.Count(), 2);
  EXPECT_EQ(other[0]->GetName(), "a");
  EXPECT_EQ(other[1]->GetName(), "b");
  ASSERT_EQ(command.GetParamCount(), 1);
  EXPECT_EQ(command.GetParam(0)->GetName(), "x");
}

TEST(ServerCommand, SetSQLParsesOnlyNewTextAndHonoursScanSwitches) {
  TTestCommand command;
  command.SetSQL("select :a, :b");
  // The address serves as a mark: a new parse would build new descriptions, so an equal pointer
  // shows that none took place.
  TParamDesc* first = command.GetParam(0);
  first->SetValue(5);
  // The same text again: nothing is parsed, the descriptions and their values stay.
  command.SetSQL("select :a, :b");
  ASSERT_EQ(command.GetParamCount(), 2);
  EXPECT_EQ(command.GetParam(0), first);
  EXPECT_EQ(command.GetParam(0)->GetValue(), Variant(5));

  // Switching the scan off changes nothing at once; switching it on again parses at once.
  command.SetProp(prScanParams, false);
  EXPECT_EQ(command.GetParam(0), first);
  EXPECT_FALSE(command.ScanParams());
  command.SetProp(prScanParams, true);
  ASSERT_EQ(command.GetParamCount(), 2);
  // The new parse made fresh descriptions, so the value 5 is lost. A caller that toggles the scan
  // has to set its values again.
  EXPECT_TRUE(VarIsEmpty(command.GetParam(0)->GetValue()));
  // On while on: no new parse.
  TParamDesc* reparsed = command.GetParam(0);
  command.SetProp(prScanParams, true);
  EXPECT_EQ(command.GetParam(0), reparsed);

  // With the scan disabled the text goes as it is and the descriptions are left alone.
  command.SetProp(prDisableParamScan, true);
  command.SetSQL("select :c");
  EXPECT_EQ(command.NativeSQL(), "select :c");
  // The names still belong to the earlier text and no longer match the statement's :c.
  EXPECT_THAT(ParamNames(command), ElementsAre("a", "b"));
}

TEST(ServerCommand, PropertiesAndUnsupportedOperations) {
  TTestCommand command;
  for (TPropId id : {prAutoCommit, prDisableParamScan, prQuoteNames, prEnableBCD, prEnableFMTBCD})
    EXPECT_TRUE(command.SetProp(id, true)) << id;
  EXPECT_TRUE(command.AutoCommit());
  EXPECT_TRUE(command.QuoteNames());
  EXPECT_TRUE(command.EnableBCD() && command.EnableFMTBCD() && command.DisableParamScan());
  EXPECT_TRUE(command.SetProp(prCompressBlobMode, 2));
  EXPECT_EQ(command.CompressBlobMode(), 2);
  // These ids are accepted without an error. The false set here for prOutParamsPending does not
  // reach the answer read below, which is still true.
  for (TPropId id : {prStatementOption33, prOutParamsPending, prStoredProcCall})
    EXPECT_TRUE(command.SetProp(id, false)) << id;

  Variant value;
  EXPECT_TRUE(command.GetProp(prExecuting, value));
  EXPECT_EQ(value, Variant(false));
  EXPECT_TRUE(command.GetProp(prOutParamsPending, value));
  EXPECT_EQ(value, Variant(true));
  EXPECT_TRUE(command.GetProp(prRowsAffectedKnown, value));
  EXPECT_EQ(value, Variant(false));
  EXPECT_TRUE(command.GetProp(prParamsDescribed, value));
  EXPECT_EQ(value, Variant(false));
  // An id the command does not know raises a message that starts with the number of the id. Set
  // and get know different ids: prAutoCommit can be set but not read.
  EXPECT_THAT(RaisedMessage([&] { command.SetProp(prFetchAll, true); }), StartsWith("22 ("));
  EXPECT_THAT(RaisedMessage([&] { command.GetProp(prAutoCommit, value); }), StartsWith("5 ("));

  EXPECT_EQ(command.GetCursor(), nullptr);
  EXPECT_EQ(RaisedMessage([&] { command.SetCursor(nullptr); }), "Operation is not supported by the database");
  EXPECT_EQ(command.GetParamDescClass(), TParamDescClass::Of<TParamDesc>());
}

TEST(ServerCommand, DialectIsTheConnectionsOrItsOwn) {
  TTestCommand command;
  // The command's own dialect exists once. A connection takes precedence while it is set, and
  // clearing it brings the same object back, so a reference taken earlier still points to it.
  TSQLInfo& own = command.GetSQLInfo();
  EXPECT_EQ(&command.GetSQLInfo(), &own);
  TTestConnection connection;
  command.SetConnection(&connection);
  EXPECT_EQ(&command.GetSQLInfo(), &connection.GetSQLInfo());
  command.SetConnection(nullptr);
  EXPECT_EQ(&command.GetSQLInfo(), &own);
}

TEST(ServerCommand, PrepareExecuteAndCursorStates) {
  TTestServer server;
  // The result is registered under the native text with the question mark, since that is what
  // reaches the server.
  server.SetResult("select * from t where id = ?", TTestRows::Numbered(3));
  TTestConnection connection;
  connection.SetServer(server.Name());
  connection.Connect("");
  TTestCommand command;
  command.SetConnection(&connection);
  command.SetSQL("select * from t where id = :id");
  command.GetParam(0)->SetValue(2);
  std::vector<bool> afterExecute;
  struct TWatch {
    std::vector<bool>* seen;
    void After(bool succeeded) { seen->push_back(succeeded); }
  } watch{&afterExecute};
  command.OnAfterExecute = TAfterExecuteProc(&watch, &TWatch::After);

  EXPECT_EQ(command.GetCursorState(), csInactive);
  command.Prepare();
  EXPECT_EQ(command.GetCursorState(), csPrepared);
  EXPECT_TRUE(command.GetPrepared());
  // The 1 passed here is the second value in the logged call; the last value there, 2, is the
  // parameter.
  command.Execute(1);
  EXPECT_EQ(command.GetCursorState(), csExecuted);
  command.Unprepare();
  EXPECT_EQ(command.GetCursorState(), csInactive);
  EXPECT_FALSE(command.GetPrepared());

  // The second Execute is made to fail. It runs without a Prepare before it.
  server.FailOn("Execute", 2, ETestServerError(7, "syntax error"));
  EXPECT_EQ(RaisedMessage([&] { command.Execute(1); }), "syntax error");
  // The event fires after a failure too, with false, so a handler must look at its argument.
  EXPECT_THAT(afterExecute, ElementsAre(true, false));
  EXPECT_THAT(command.Log().Texts("Execute"),
              ElementsAre("Execute(select * from t where id = ?, 1, 2)", "Execute(select * from t where id = ?, 1, 2)"));
}

TEST(ServerCommand, NullClearsAPlainValueButKeepsAnObject) {
  TParamDesc param;
  EXPECT_TRUE(param.GetNull());
  param.SetDataType(dtString);
  param.SetValue("text");
  EXPECT_FALSE(param.GetNull());
  // Passing false also drops the text: the parameter is then neither null nor filled, but holds an
  // empty value.
  param.SetNull(false);
  EXPECT_FALSE(param.GetNull());
  EXPECT_TRUE(VarIsEmpty(param.GetValue()));
  param.SetValue(Null());
  EXPECT_TRUE(param.GetNull());

  // A cursor value is held by reference and survives SetNull.
  TSharedRef<TCRCursor> cursor = MakeSharedObject<TCRCursor>();
  param.SetObject(cursor.Get());
  EXPECT_FALSE(param.GetNull());
  EXPECT_EQ(param.GetObject(), cursor.Get());
  param.SetNull(true);
  EXPECT_EQ(param.GetObject(), cursor.Get());
  // The count stays at 1, so the description takes no share of its own and the cursor must be kept
  // alive by its owner.
  EXPECT_EQ(cursor->RefCount(), 1);
  EXPECT_FALSE(cursor->CanFetch());
  // A plain value takes the place of the object, and asking for an object then is an assertion.
  param.SetValue(3);
  EXPECT_THROW(param.GetObject(), EAssertionFailed);
}

TEST(ServerCommand, ParamDescsFindByNameWithoutCase) {
  TTestCommand command;
  command.SetSQL("select :Alpha, :beta");
  EXPECT_EQ(command.FindParam("ALPHA"), command.GetParam(0));
  EXPECT_EQ(command.FindParam("Beta"), command.GetParam(1));
  EXPECT_EQ(command.FindParam("gamma"), nullptr);
  // Deleting moves the later descriptions down, so beta becomes index 0 and the added one lands at
  // index 1.
  command.DeleteParam(0);
  EXPECT_THAT(ParamNames(command), ElementsAre("beta"));
  TParamDesc* added = command.AddParam();
  EXPECT_EQ(added, command.GetParam(1));
}

}  // namespace
}  // namespace tervane::testing
