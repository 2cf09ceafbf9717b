// The universal statement over the test provider: the universal parameter scanner, parameters
// bound by name (a name written twice, a value change, ParamCheck off), connection macros that
// reach the server command before the next prepare or execute, a generated procedure call, the
// option lines, output values, and provider errors as EUniError.

#include "data/access/universal/UniSQL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/UniTestFixture.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/memory/store/Blob.h"

namespace tervane::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Keeps the list's own order, so comparing the result checks the order and number of parameters as
// well as their names.
std::vector<AnsiString> Names(const TDAParams& params) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < params.Count(); ++i) names.push_back(params.Items(i)->Name());
  return names;
}

// Each case gives the text, the text with its markers and the names found. A repeated name folds
// regardless of case and keeps its first spelling: :id and :ID give two markers but the single
// name id. A double colon, :=, a colon before a blank or at the end, and colons in strings, quoted
// names and -- comments stay as they are.
TEST(UniSQLParseTest, TheUniversalScannerMakesOneParameterPerNameAndKeepsCastsAndStrings) {
  struct Case {
    const char* sql;
    const char* parsed;
    std::vector<AnsiString> names;
  };
  const std::vector<Case> cases = {
      {"select * from t where a = :id or b = :ID", "select * from t where a = ? or b = ?", {"id"}},
      {"select x::int, :n::text from t", "select x::int, ?::text from t", {"n"}},
      {"select * from t where a = :\"my name\"", "select * from t where a = ?", {"my name"}},
      {"begin x := 1; end", "begin x := 1; end", {}},
      {"select ':a', \":b\" from t -- :c\nwhere d = :d", "select ':a', \":b\" from t -- :c\nwhere d = ?", {"d"}},
      {"exec p :@x, :1, :select", "exec p ?, ?, ?", {"@x", "1", "select"}},
      {"select a[1: 2] from t where x = :", "select a[1: 2] from t where x = :", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // A fresh list for each case, so that names found in one text cannot turn up in the next.
    TUniParams params;
    EXPECT_EQ(TUniSQL::ParseSQL(c.sql, &params, AnsiString()), c.parsed);
    EXPECT_EQ(Names(params), c.names);
  }
  // Without a list the markers become the third argument followed by the name, with its quotes
  // dropped: :"b" turns into p_b, while the cast c::int is left as it is.
  EXPECT_EQ(TUniSQL::ParseSQL("where a = :a and b = :\"b\" and c::int = 1", nullptr, "p_"),
            "where a = p_a and b = p_b and c::int = 1");
  EXPECT_EQ(TUniSQL::ParseSQL("where a = :a", nullptr, AnsiString()), "where a = :a");
}

class UniSQLTest : public UniComponentTestBase {
 protected:
  UniSQLTest() {
    sql = std::make_unique<TUniSQL>(nullptr);
    sql->SetConnection(connection.get());
  }
  // This body runs before the base's members are destroyed, so the statement goes while the
  // connection it points to still exists.
  ~UniSQLTest() override { sql.reset(); }

  // The pointer is dereferenced before the cast, so the statement must have its command by the
  // time a test calls this. A command of another class makes the reference cast throw
  // std::bad_cast.
  TTestCommand& Command() const { return dynamic_cast<TTestCommand&>(*sql->Command()); }
  // An entry holds the text as sent and ends with the parameter values in marker order, which is
  // how the tests see what was bound to which place.
  std::vector<AnsiString> Executes() const { return Command().Log().Texts("Execute"); }

  std::unique_ptr<TUniSQL> sql;
};

TEST_F(UniSQLTest, ANameWrittenTwiceIsOneParameterWhoseValueReachesBothPlaces) {
  sql->SQL().SetText("update t set a = :id where b = :id and c = :other");
  EXPECT_THAT(Names(sql->Params()), ElementsAre("id", "other"));
  sql->ParamByName("id")->SetAsInteger(7);
  sql->ParamByName("other")->SetAsString("x");

  sql->Execute();

  EXPECT_THAT(Executes(), ElementsAre("Execute(update t set a = ? where b = ? and c = ?, 1, 7, 7, x)"));
  // A fatal check, because the lines below index the binding. It has one entry per marker, not per
  // parameter: three for the two names here, with the first two pointing to the same parameter.
  ASSERT_EQ(sql->ParamsBinding().size(), 3u);
  EXPECT_EQ(sql->ParamsBinding()[0], sql->ParamsBinding()[1]);
  EXPECT_EQ(sql->ParamsBinding()[0], sql->Params().FindParam("id"));
}

TEST_F(UniSQLTest, AChangedValueEmptiesTheBindingAndTheNextExecuteBindsByNameAgain) {
  sql->SQL().SetText("update t set a = :a where b = :b and c = :a");
  sql->ParamByName("a")->SetAsInteger(1);
  sql->ParamByName("b")->SetAsInteger(2);
  sql->Prepare();
  sql->Execute();
  EXPECT_EQ(sql->ParamsBinding().size(), 3u);

  sql->ParamByName("a")->SetAsInteger(5);
  // Setting a value drops the binding built by the execute above, although the statement is still
  // prepared. The next execute has to fill it again before it can send values.
  EXPECT_TRUE(sql->ParamsBinding().empty());
  sql->Execute();

  // The new 5 must arrive at the first and third markers, both written :a, with b's 2 between
  // them.
  EXPECT_EQ(Executes().back(), "Execute(update t set a = ? where b = ? and c = ?, 1, 5, 2, 5)");
  EXPECT_EQ(sql->ParamsBinding().size(), 3u);
}

TEST_F(UniSQLTest, WithParamCheckOffParametersBindByPosition) {
  // Has to come before the text is set: with the check on, setting the text would make the
  // parameters a and b itself, and the two made by hand below would be added to those.
  sql->SetParamCheck(false);
  sql->SQL().SetText("insert into t values (:a, :b)");
  EXPECT_EQ(sql->Params().Count(), 0);
  // Made in the other order than the text names them.
  sql->Params().CreateParam(ftInteger, "b", ptInput)->SetAsInteger(2);
  sql->Params().CreateParam(ftInteger, "a", ptInput)->SetAsInteger(1);

  sql->Execute();

  // The parameter b was made first, so its 2 goes to the first marker although the text says :a
  // there. Binding by name would have sent 1, 2.
  EXPECT_THAT(Executes(), ElementsAre("Execute(insert into t values (?, ?), 1, 2, 1)"));
}

TEST_F(UniSQLTest, WithoutAProviderTheStatementScansItsParametersItself) {
  connection->SetProviderName("");
  auto loose = std::make_unique<TUniSQL>(nullptr);
  loose->SetConnection(connection.get());
  // Three markers but two names, as :A is the same parameter as :a, and the cast x::int makes
  // none.
  loose->SQL().SetText("select :a, x::int, :b, :A");
  EXPECT_THAT(Names(loose->Params()), ElementsAre("a", "b"));
  loose->ParamByName("b")->SetAsString("kept");
  // Changing the text rebuilds the list by name: b is in both texts and keeps its value, a is
  // dropped and c is new.
  loose->SQL().SetText("select :b, :c");
  EXPECT_THAT(Names(loose->Params()), ElementsAre("b", "c"));
  EXPECT_EQ(loose->ParamByName("b")->AsString(), "kept");
  EXPECT_EQ(RaisedMessage([&] { loose->Execute(); }), "Provider is not defined");
  EXPECT_EQ(RaisedMessage([&] { loose->ParamByName("zz"); }), "Parameter 'zz' not found");
}

TEST_F(UniSQLTest, AConnectionMacroChangeReachesTheCommandBeforeTheNextPrepareOrExecute) {
  // The macro object is kept so that its value can be changed later behind the statement's back,
  // without touching the statement itself.
  TUniMacro* table = connection->Macros().AddMacro("tbl", "orders");
  sql->SQL().SetText("delete from {tbl} where id = :id");
  sql->ParamByName("id")->SetAsInteger(3);
  sql->Prepare();
  EXPECT_EQ(Command().NativeSQL(), "delete from orders where id = ?");

  // Prepared: the next execute sends the new text, with the parameter's value.
  table->SetValue("archive");
  // No prepare is called in between, so the execute itself must notice that the macros changed and
  // expand the text again: orders becomes archive, and the value 3 set before the change is still
  // sent.
  sql->Execute();
  EXPECT_THAT(Executes(), ElementsAre("Execute(delete from archive where id = ?, 1, 3)"));
  // The statement remembers the version of the macros it last expanded with. Equal versions mean
  // its command text is up to date.
  EXPECT_EQ(sql->MacroVersion(), connection->MacroVersion());

  // Unprepared: the next prepare does.
  sql->UnPrepare();
  table->SetValue("history");
  sql->Prepare();
  EXPECT_EQ(Command().Log().Texts("Prepare").back(), "Prepare(delete from history where id = ?)");

  // Unchanged macros leave the command's text alone.
  Command().Log().Clear();
  // With the log cleared, exactly one execute entry may appear, and it must still name history,
  // the value from the last change.
  sql->Execute();
  EXPECT_THAT(Executes(), ElementsAre("Execute(delete from history where id = ?, 1, 3)"));
}

TEST_F(UniSQLTest, AGeneratedProcedureCallIsNoLongerExpanded) {
  connection->Macros().AddMacro("tbl", "orders");
  sql->SQL().SetText("select * from {tbl}");
  EXPECT_EQ(sql->GetFinalSQL(), "select * from orders");
  // The call is generated from the parameter list, so the list must hold just the procedure's
  // parameters first. The single a gives p(:a).
  sql->Params().Clear();
  sql->Params().CreateParam(ftInteger, "a", ptInput)->SetAsInteger(1);

  sql->InternalCreateProcCall("p", false, false);

  EXPECT_EQ(sql->SQL().Text(), "CALL p(:a)\r\n");
  // Generating the call switches macro expansion off, and setting a new text does not switch it
  // back on: {tbl} below comes out unexpanded although the macro is still defined.
  EXPECT_FALSE(sql->UniSQLEnabled());
  sql->SQL().SetText("select * from {tbl}");
  EXPECT_EQ(sql->GetFinalSQL(), "select * from {tbl}");

  // A text of its own again: parameters bind by name.
  sql->SQL().SetText("update t set a = :a where b = :a");
  sql->ParamByName("a")->SetAsInteger(4);
  sql->Execute();
  // One value for two markers shows that binding by name works again, even though macros are still
  // not expanded.
  EXPECT_EQ(Executes().back(), "Execute(update t set a = ? where b = ?, 1, 4, 4)");
}

TEST_F(UniSQLTest, OptionLinesReachTheCommandWhenMadeAndAfterAChangeAtTheNextUse) {
  // Added before the text is set, so the option is already waiting when the command is first asked
  // for, and no execute is needed for it to arrive.
  sql->SpecificOptions().Add("AutoCommit=False");
  sql->SQL().SetText("update t set a = 1");
  EXPECT_THAT(Command().Log().Texts("SetProp"), Contains("SetProp(5, False)"));
  EXPECT_FALSE(Command().AutoCommit());

  sql->Execute();
  EXPECT_FALSE(sql->SpecificOptionsHolder().IsModified());
  // The key with the Test. prefix sets the same option as the bare line above: the command's
  // AutoCommit turns from false to true. The change just marks the holder as modified until the
  // next execute passes it on and clears the mark.
  sql->SpecificOptions().SetValue("Test.AutoCommit", "True");
  EXPECT_TRUE(sql->SpecificOptionsHolder().IsModified());
  // Clearing the log makes sure that a match below was written by the next execute, not by the
  // first transfer.
  Command().Log().Clear();
  sql->Execute();
  EXPECT_THAT(Command().Log().Texts("SetProp"), Contains("SetProp(5, True)"));
  EXPECT_TRUE(Command().AutoCommit());
  EXPECT_FALSE(sql->SpecificOptionsHolder().IsModified());
}

TEST_F(UniSQLTest, OutputValuesAreReadIntoTheParameterOfTheName) {
  TTestStatement statement;
  // The server describes a parameter that has no marker in the text: total is an output, and just
  // id is written as :id.
  statement.Params = {{"total", dtInt32, ptOutput}, {"id", dtInt32, ptInput}};
  statement.OutValues = {{"total", Variant(42)}};
  server.SetStatement("select sum(x) from t where id = ?", statement);
  sql->SQL().SetText("select sum(x) from t where id = :id");
  sql->ParamByName("id")->SetAsInteger(9);
  sql->Prepare();
  // The prepare replaces the list read from the text with the server's description, in the
  // server's order, so total comes before id.
  EXPECT_THAT(Names(sql->Params()), ElementsAre("total", "id"));
  sql->ParamByName("id")->SetAsInteger(9);

  sql->Execute();

  // The returned 42 is matched by name, which leaves the input id at 9.
  EXPECT_EQ(sql->ParamByName("total")->AsInteger(), 42);
  EXPECT_EQ(sql->ParamByName("id")->AsInteger(), 9);
}

// A parameter whose direction is not set is an in-out one where the provider says so: the value
// the server returns for it is read back. Elsewhere it is an input and keeps the value it sent.
TEST_F(UniSQLTest, ADirectionlessParameterIsReadBackOnlyWhenTheProviderTakesItAsInOut) {
  TTestStatement statement;
  statement.OutValues = {{"v", Variant(42)}};
  server.SetStatement("call bump(?)", statement);
  sql->SQL().SetText("call bump(:v)");
  auto& provider = dynamic_cast<TTestUniProvider&>(*connection->GetProvider());
  for (bool inOut : {true, false}) {
    SCOPED_TRACE(inOut ? "in-out supported" : "in-out not supported");
    provider.SetInOutParams(inOut);
    // Set again in each round, because the first one reads 42 back into the parameter. The second
    // round could not show that 7 is kept if it started from 42.
    sql->ParamByName("v")->SetAsInteger(7);
    // The case needs a parameter without direction, so this also checks that the first execute did
    // not settle one.
    ASSERT_EQ(sql->ParamByName("v")->ParamType(), ptUnknown);
    sql->Execute();
    EXPECT_EQ(sql->ParamByName("v")->AsInteger(), inOut ? 42 : 7);
  }
}

TEST_F(UniSQLTest, ParametersAPrepareDescribesAreOnePerNameAndKeepTheirValues) {
  TTestStatement statement;
  // Three descriptions for two names: the two entries for a must end up as one parameter, as they
  // do when the text alone is scanned.
  statement.Params = {{"a", dtInt32, ptInput}, {"a", dtInt32, ptInput}, {"b", dtString, ptInputOutput, 10}};
  server.SetStatement("update t set x = ? where y = ? and z = ?", statement);
  sql->SQL().SetText("update t set x = :a where y = :a and z = :b");
  sql->ParamByName("a")->SetAsInteger(3);
  sql->ParamByName("b")->SetAsString("bee");

  sql->Prepare();

  EXPECT_THAT(Names(sql->Params()), ElementsAre("a", "b"));
  EXPECT_EQ(sql->ParamByName("a")->AsInteger(), 3);
  EXPECT_EQ(sql->ParamByName("b")->AsString(), "bee");
  // Direction and size come from the server's description, while the values set before the prepare
  // are carried over by name.
  EXPECT_EQ(sql->ParamByName("b")->ParamType(), ptInputOutput);
  EXPECT_EQ(sql->ParamByName("b")->Size(), 10);
  sql->Execute();
  // The merged a still feeds both of its markers, so 3 is sent twice before bee.
  EXPECT_THAT(Executes(), ElementsAre("Execute(update t set x = ? where y = ? and z = ?, 1, 3, 3, bee)"));
}

TEST_F(UniSQLTest, AResultParameterWithoutATypeBecomesAnInteger) {
  sql->Params().CreateParam(ftUnknown, "a", ptInput);
  TDAParam* result = sql->Params().CreateParam(ftUnknown, "result", ptResult);
  // The result is found behind the input made before it, and by the time the lookup has returned
  // it, its unknown type has become integer.
  EXPECT_EQ(sql->FindResultParam(), result);
  EXPECT_EQ(result->DataType(), ftInteger);
}

TEST_F(UniSQLTest, ProviderErrorsLeaveAsEUniErrorAroundTheProvidersOwn) {
  sql->SQL().SetText("update t set a = 1");
  server.FailOn("Execute", 1, ETestServerError(55, "no such table"));
  try {
    sql->Execute();
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_EQ(error.Message(), "no such table");
    EXPECT_EQ(error.ErrorCode(), 55);
    // The next line needs the inner error, so a null one ends the test here. The cast then shows
    // that it kept its own class and was not cut down to a base.
    ASSERT_NE(error.InnerError(), nullptr);
    EXPECT_NE(dynamic_cast<const ETestServerError*>(error.InnerError()), nullptr);
  }
  // The use the execute took went back.
  EXPECT_EQ(connection->ConnectCount(), 0);

  server.FailOn("Prepare", 1, ETestServerError(56, "bad statement"));
  EXPECT_THROW(sql->Prepare(), EUniError);
  // A prepare that fails must not leave the statement marked as prepared, or a later execute would
  // rely on a command that never was.
  EXPECT_FALSE(sql->Prepared());

  // With no connection set, asking for the provider already raises, before there is a command to
  // talk to.
  auto lonely = std::make_unique<TUniSQL>(nullptr);
  EXPECT_EQ(RaisedMessage([&] { lonely->GetProvider(); }), "Connection is not defined");
}

TEST_F(UniSQLTest, TheCommandBindsTheProvidersObjectSharingTheParametersBytes) {
  sql->SQL().SetText("insert into t values (:b, :c)");
  TDAParam* blob = sql->ParamByName("b");
  blob->SetAsBlob("payload");
  sql->ParamByName("c")->SetDataType(ftCursor);

  sql->Execute();

  auto* value = dynamic_cast<TUniBlob*>(blob->ParamObject());
  ASSERT_NE(value, nullptr);
  ASSERT_NE(value->NativeBlob(), nullptr);
  // The parameter holds a wrapper object, but the command is given the provider's object inside
  // it. Comparing the pointers shows that it is the same object, not a copy.
  EXPECT_EQ(Command().GetParam(0)->GetObject(), value->NativeBlob());
  EXPECT_EQ(value->NativeBlob()->GetAsString(), "payload");
  auto* cursor = dynamic_cast<TUniCursor*>(sql->ParamByName("c")->ParamObject());
  ASSERT_NE(cursor, nullptr);
  // The cursor parameter was given a type but no value, so the execute itself had to supply both
  // the wrapper and the provider's cursor inside it.
  EXPECT_NE(dynamic_cast<TTestCursor*>(cursor->NativeCursor()), nullptr);
  EXPECT_EQ(Command().GetParam(1)->GetObject(), cursor->NativeCursor());
}

}  // namespace
}  // namespace tervane::testing
