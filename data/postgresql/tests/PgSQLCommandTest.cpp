// The PostgreSQL command: its SQL rewriting alone, and preparing, executing and calling functions
// against the test cluster (PostgreSQL 15).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "data/access/tests/RaisedMessage.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/values/DateTimeText.h"

namespace tervane {
namespace pgsql_command_test {
namespace {

using namespace tervane::testing;

// Joins the names in collection order, so a name referenced twice in the SQL shows up once and a
// command without parameters gives an empty string.
AnsiString ParamNames(TPgSQLCommand& command) {
  AnsiString names;
  for (Integer i = 0; i < command.GetParamCount(); ++i) names += (i ? "," : "") + command.GetParam(i)->GetName();
  return names;
}

// Each row is parsed by SetSQL alone, with no connection. In the first row :A matches :a
// regardless of case, so it reuses $1 and the list keeps the first spelling, "a,b". Colons inside
// quotes, dollar quotes, comments and :: casts are no references, and comments are cut from the
// native text while the blanks around them stay.
TEST(PgSQLCommand, ParseSQLTurnsReferencesIntoNumberedPlaceholders) {
  const struct {
    const char* sql;
    const char* native;
    const char* params;
    bool isSelect;
  } cases[] = {
      {"SELECT :a, :b, :A", "SELECT $1, $2, $1", "a,b", true},
      {"select x::int, :y::text FROM t", "select x::int, $1::text FROM t", "y", true},
      {"SELECT ':a', E'\\':b', $$ :c $$, :d", "SELECT ':a', E'\\':b', $$ :c $$, $1", "d", true},
      {"SELECT 1 /* :c */ + :d", "SELECT 1  + $1", "d", true},
      {"SELECT 1 -- :e\n, :f", "SELECT 1 \n, $1", "f", true},
      {"SELECT :\"my name\", :\"my name\"", "SELECT $1, $1", "my name", true},
      {"UPDATE t SET a = :select WHERE b = :1", "UPDATE t SET a = $1 WHERE b = $2", "select,1", false},
      {"  /* lead */ SELECT :a", "   SELECT $1", "a", true},
      {"INSERT INTO t VALUES (: a, :'b', a[1: 2])", "INSERT INTO t VALUES (: a, :'b', a[1: 2])", "", false},
      // A number after a colon is a reference: a slice needs a blank.
      {"SELECT a[1:2]", "SELECT a[1$1]", "2", true},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    // A new command for each row, so that no parameter of the row before can take a number or
    // appear in the list.
    TPgSQLCommand command;
    command.SetSQL(c.sql);
    EXPECT_EQ(command.NativeSQL(), c.native) << c.sql;
    EXPECT_EQ(ParamNames(command), c.params) << c.sql;
    EXPECT_EQ(command.IsSelect(), c.isSelect) << c.sql;
  }
}

// Two commands get an identical text, and whatever the parse shares between them, each must end up
// with its own parameter objects. The placeholders of a command have to point into that command's
// own list.
TEST(PgSQLCommand, TheSameTextParsedAgainGivesEachCommandItsOwnParameters) {
  TPgSQLCommand first, second;
  first.SetSQL("SELECT :x, :y, :x -- :z");
  second.SetSQL("SELECT :x, :y, :x -- :z");
  for (TPgSQLCommand* command : {&first, &second}) {
    EXPECT_EQ(command->NativeSQL(), "SELECT $1, $2, $1 ");
    EXPECT_EQ(ParamNames(*command), "x,y");
    EXPECT_TRUE(command->IsSelect());
    ASSERT_EQ(command->PlaceHolders().size(), 3u);
    // ParamRef is compared by address: the third placeholder refers to the same object as the
    // first, because :x occurs twice.
    EXPECT_EQ(command->PlaceHolders()[0].ParamRef, command->GetParam(0));
    EXPECT_EQ(command->PlaceHolders()[1].ParamRef, command->GetParam(1));
    EXPECT_EQ(command->PlaceHolders()[2].ParamRef, command->GetParam(0));
    // Positions count from 1: "SELECT " fills 1 to 7, so the three references start at 8, 12 and
    // 16. A reference such as :x and its $1 are both two characters long, so the numbers hold for
    // either text.
    EXPECT_EQ(command->PlaceHolders()[2].StartPosition, 16);
  }
  // Were the object shared, a value set on one command would show up in the other.
  EXPECT_NE(first.GetParam(0), second.GetParam(0));
}

TEST(PgSQLCommand, ParseSQLWithoutScanningParameters) {
  TPgSQLCommand command;
  // Set before SetSQL, since the parse that it governs happens there.
  command.SetProp(prScanParams, false);
  // Replace-all: references become placeholders by order of appearance.
  command.SetSQL("SELECT :a, :b, :a");
  // With no parameter list to match names against, the second :a is not recognised as a repeat and
  // gets $3 instead of $1.
  EXPECT_EQ(command.NativeSQL(), "SELECT $1, $2, $3");
  EXPECT_EQ(command.GetParamCount(), 0);
  ASSERT_EQ(command.PlaceHolders().size(), 3u);
  // The end position is exclusive: the second reference takes characters 12 and 13, so it ends at
  // 14.
  EXPECT_EQ(command.PlaceHolders()[1].StartPosition, 12);
  EXPECT_EQ(command.PlaceHolders()[1].EndPosition, 14);
  EXPECT_EQ(command.PlaceHolders()[1].ParamRef, nullptr);
  // Without it, unknown names are written back; known ones keep their numbers.
  TParamDescs params;
  params.Add(std::make_unique<TPgSQLParamDesc>());
  params[0]->SetName("b");
  EXPECT_EQ(command.ParseSQL("SELECT :a, :b", &params, false, ""), "SELECT :a, $1");
  // The unknown name "a" was not added to the list that was handed in.
  EXPECT_EQ(params.Count(), 1);
  // A missing parameter list is refused even for a text that holds no reference at all.
  EXPECT_THROW(command.ParseSQL("SELECT 1", nullptr, true, ""), EAssertionFailed);
  // Parameter scanning disabled: the text is the native text.
  TPgSQLCommand plain;
  plain.SetProp(prDisableParamScan, true);
  plain.SetSQL("SELECT :a");
  EXPECT_EQ(plain.NativeSQL(), "SELECT :a");
}

// Code 0 is text form and 1 is binary form, as in the PostgreSQL protocol. The connection is never
// opened here: the codes follow from the data type and the properties of command and connection
// alone.
TEST(PgSQLCommand, FormatCodesByTypeAndSwitch) {
  TPgSQLConnection connection;
  TPgSQLCommand command;
  command.SetConnection(&connection);
  const struct {
    Word type;
    Integer code;
  } plain[] = {{dtUnknown, 0}, {dtString, 0}, {dtGuid, 0}, {dtPgVoid, 0}, {dtPgName, 0}, {dtPgChar, 0},
               {dtInt32, 1}, {dtFloat, 1}, {dtBlob, 1}, {dtPgNumeric, 1}, {dtPgTimeStamp, 1},
               {dtObject, 0}, {dtPgInterval, 1}, {dtPgPoint, 0}, {dtPgCircle, 0}};
  for (const auto& c : plain) {
    EXPECT_EQ(command.GetFormatCode(c.type, false), c.code) << c.type;
    EXPECT_EQ(command.GetFormatCode(c.type, true), c.code) << c.type;
  }
  // Each of these connection switches turns a code from the table above around: dtObject goes from
  // 0 to 1, dtPgInterval from 1 to 0, and the geometric types from 0 to 1.
  connection.SetProp(prUseCompositeTypes, true);
  connection.SetProp(prIntervalsAsText, true);
  connection.SetProp(prUseGeometricObjects, true);
  EXPECT_EQ(command.GetFormatCode(dtObject, false), 1);
  EXPECT_EQ(command.GetFormatCode(dtPgInterval, false), 0);
  EXPECT_EQ(command.GetFormatCode(dtPgPolygon, false), 1);
  // Every column as text; the simple query road knows only text.
  command.SetProp(prAllFieldsAsText, true);
  EXPECT_EQ(command.GetFormatCode(dtInt32, true), 0);
  EXPECT_EQ(command.GetFormatCode(dtInt32, false), 1);
  command.SetProp(prUnpreparedExecute, true);
  EXPECT_EQ(command.GetFormatCode(dtInt32, false), 0);
  // Protocol 2 has no separate parse and bind messages, so a command on such a connection counts
  // as unprepared without prUnpreparedExecute being set, and its values go as text.
  TPgSQLConnection old;
  old.SetProp(prProtocolVersion, static_cast<Integer>(pv20));
  TPgSQLCommand onOld;
  onOld.SetConnection(&old);
  EXPECT_TRUE(onOld.IsUnprepared());
  EXPECT_EQ(onOld.GetFormatCode(dtInt32, false), 0);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own session and log:
// temporary tables and recorded statements do not carry over to the next test.
class PgSQLCommandServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
  }

  // As a member of the fixture it outlives the commands, which are locals of the test bodies and
  // refer to it.
  TRecordingPgConnection connection_;
};

// One command goes through both roads in turn. The first run sends the value beside a prepared
// statement; after the switch to prUnpreparedExecute, the next Execute must replace that statement
// by an unprepared one and write the value into the text.
TEST_F(PgSQLCommandServer, PreparedThenUnpreparedExecuteRepreparesFirst) {
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetSQL("SELECT :a::int + 1");
  command.GetParam(0)->SetValue(41);
  // The output parameter has no reference in the SQL. It receives the result column and is not
  // sent, which is why the statement below describes one parameter although the command holds two.
  TParamDesc* result = command.AddParam();
  result->SetParamType(ptOutput);
  command.Prepare();
  ASSERT_NE(command.Statement(), nullptr);
  EXPECT_TRUE(command.Statement()->Prepared);
  EXPECT_EQ(connection_.Log.Prepared.back(), "SELECT $1::int + 1");
  // An integer parameter goes in binary form.
  ASSERT_EQ(command.Statement()->ParamDescs.size(), 1u);
  EXPECT_EQ(command.Statement()->ParamDescs[0].FormatCode, 1);
  command.Execute(1);
  EXPECT_EQ(result->GetValue().AsInteger(), 42);
  EXPECT_EQ(command.GetCursorState(), csPrepared);

  command.SetProp(prUnpreparedExecute, true);
  command.GetParam(0)->SetValue(1);
  // The counter is compared by difference, so statements logged earlier on this connection do not
  // matter.
  const Integer unprepared = connection_.Log.Unprepared;
  command.Execute(1);
  EXPECT_EQ(connection_.Log.Unprepared, unprepared + 1);
  // The command still has a statement object after the switch, but one that is not prepared on the
  // server.
  EXPECT_FALSE(command.Statement()->Prepared);
  EXPECT_EQ(connection_.Log.Queries.back(), "SELECT '1'::int + 1");
  EXPECT_EQ(result->GetValue().AsInteger(), 2);
  // Unprepare gives up the statement object and takes the command back to its initial state.
  command.Unprepare();
  EXPECT_EQ(command.GetCursorState(), csInactive);
  EXPECT_EQ(command.Statement(), nullptr);
}

// Runs the four combinations of preparing first or not and sending the type or not. Only
// prUseParamTypes decides the outcome: with it pg_typeof sees an integer, without it the server
// rejects the parse.
TEST_F(PgSQLCommandServer, ParameterTypesGoWithTheParseWhenAsked) {
  for (bool prepare : {true, false}) {
    for (bool useTypes : {false, true}) {
      TPgSQLCommand command;
      command.SetConnection(&connection_);
      command.SetProp(prUseParamTypes, useTypes);
      command.SetSQL("SELECT pg_typeof(:a)::text");
      command.GetParam(0)->SetDataType(dtInt32);
      command.GetParam(0)->SetValue(5);
      TParamDesc* type = command.AddParam();
      type->SetParamType(ptOutput);
      try {
        if (prepare) command.Prepare();
        command.Execute(1);
        // Reached only when the server accepted the statement, so success without declared types
        // fails the test here, and an error in spite of them fails it in the handler below.
        EXPECT_TRUE(useTypes);
        EXPECT_EQ(type->GetValue().AsString(), "integer") << prepare;
      } catch (const EPgError& e) {
        // Without a type the server cannot tell what the parameter is.
        EXPECT_FALSE(useTypes) << e.Message();
        EXPECT_EQ(e.SqlState(), "42P18");
      }
    }
  }
}

// A statement whose parameters the command does not hold ("$1" is no parameter of it) is refused
// alike whether it runs in one exchange or is prepared first. The connection goes on.
TEST_F(PgSQLCommandServer, AParameterCountTheServerDoesNotShareIsRefusedOnEveryRoad) {
  // Both roads must give the same message, although the mismatch between the server's one
  // parameter and the command's none can come to light at a different step on each of them.
  for (const bool prepare : {false, true}) {
    SCOPED_TRACE(prepare ? "prepared" : "one exchange");
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetSQL("SELECT $1::int");
    EXPECT_EQ(RaisedMessage([&] {
                if (prepare) command.Prepare();
                command.Execute(1);
              }),
              "Invalid parameters specified");
  }
  // An exchange abandoned halfway would leave replies unread, and this query would then get the
  // wrong answer or none.
  EXPECT_EQ(QueryText(connection_, "SELECT 7"), "7");
}

// The cursor state decides whether Execute does anything: in csExecuted it returns without running
// the statement or calling OnAfterExecute, and in csPrepared it runs.
TEST_F(PgSQLCommandServer, ExecuteOfAnExecutedCommandDoesNothing) {
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetSQL("SELECT 1");
  command.Prepare();
  command.SetCursorState(csExecuted);
  // Taken after Prepare, so the comparison at the end shows that executing again reuses the
  // prepared statement instead of preparing another.
  const std::size_t prepared = connection_.Log.Prepared.size();
  bool called = false;
  // TAfterExecuteProc binds an object and one of its methods, so the callback needs a class; the
  // pointer leads back to the flag in the test.
  struct Sink {
    bool* called;
    void After(bool) { *called = true; }
  } sink{&called};
  command.OnAfterExecute = TAfterExecuteProc(&sink, &Sink::After);
  command.Execute(1);
  EXPECT_FALSE(called);
  command.SetCursorState(csPrepared);
  command.Execute(1);
  EXPECT_TRUE(called);
  EXPECT_EQ(connection_.Log.Prepared.size(), prepared);
}

// Each kind of value is written in its own way: narrow text as an E'' literal with the quote
// doubled, an integer parameter as bare digits, a parameter without a value as the word null, and
// wide text as a quoted UTF-8 literal.
TEST_F(PgSQLCommandServer, UnpreparedValuesBecomeLiterals) {
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetProp(prUnpreparedExecute, true);
  command.SetSQL("SELECT :t || :n::text || coalesce(:z, 'null') || :w");
  command.GetParam(0)->SetValue("it's");
  command.GetParam(1)->SetDataType(dtInt32);
  command.GetParam(1)->SetValue(7);
  // Index 3 is :w. Index 2, :z, is left without a value on purpose, so that coalesce falls back to
  // the text 'null'.
  command.GetParam(3)->SetValue(Utf8ToWide("가"));
  TParamDesc* result = command.AddParam();
  result->SetParamType(ptOutput);
  command.Execute(1);
  EXPECT_EQ(connection_.Log.Queries.back(), "SELECT E'it''s' || 7::text || coalesce(null, 'null') || '\xEA\xB0\x80'");
  EXPECT_EQ(result->GetValue().AsWideString(), Utf8ToWide("it's7null가"));
}

// Positions handed in from outside are checked against the text before any of it is copied.
TEST_F(PgSQLCommandServer, UnpreparedPlaceholdersOutsideTheTextAreRefused) {
  // Positions count from 1 with an exclusive end, and the SQL below is 44 characters long. So 100
  // lies beyond it, 0 lies before it, and in the second case the next placeholder starts at 3
  // although the one before it ended at 10.
  const std::vector<TParamPlaceHolder> cases[] = {
      {{100, 102, nullptr}},                      // beyond the end
      {{8, 10, nullptr}, {3, 5, nullptr}},        // out of order
      {{10, 8, nullptr}},                         // ends before it starts
      {{0, 2, nullptr}},                          // before the start
  };
  for (const auto& placeHolders : cases) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prUnpreparedExecute, true);
    command.SetSQL("SELECT 1 AS a_value_long_enough_for_the_heap");
    // Must follow SetSQL, which works out placeholders of its own and would replace these.
    command.SetPlaceHolders(placeHolders);
    try {
      command.Execute(1);
      ADD_FAILURE() << "executed";
    } catch (const EAssertionFailed& e) {
      // rfind with position 0 can match only at the start of the message, so this tests the
      // beginning and leaves the rest of the wording open.
      EXPECT_EQ(e.Message().rfind("Placeholder positions do not match the SQL text", 0), 0u) << e.Message();
    }
  }
  EXPECT_EQ(QueryText(connection_, "SELECT 'usable'"), "usable");
}

// Covers the row count after a success and after a failure, then the ways a command can be refused
// before it runs: a blank text, no connection, and a text that the server cannot parse.
TEST_F(PgSQLCommandServer, RowsAffectedAndFailedExecution) {
  connection_.ExecSQL("CREATE TEMP TABLE ra (n integer PRIMARY KEY)");
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetSQL("INSERT INTO ra SELECT generate_series(1, :n)");
  command.GetParam(0)->SetValue(3);
  command.Execute(1);
  Variant value;
  command.GetProp(prRowsAffected, value);
  EXPECT_EQ(value.AsInteger(), 3);
  command.Prepare();
  try {
    // The first run inserted 1 to 3, so the primary key rejects this one with 23505, a unique
    // violation.
    command.Execute(1);  // the same keys again
    ADD_FAILURE() << "executed";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "23505");
  }
  // The 3 of the earlier run must not survive the failure, or a caller would take it for the rows
  // of the failed statement.
  command.GetProp(prRowsAffected, value);
  EXPECT_EQ(value.AsInteger(), 0);
  // The statement itself is still valid on the server, so the command falls back to prepared and
  // not to inactive.
  EXPECT_EQ(command.GetCursorState(), csPrepared);
  // The connection stays usable.
  EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM ra"), "3");

  TPgSQLCommand empty;
  empty.SetConnection(&connection_);
  // Blanks alone count as no statement.
  empty.SetSQL("  ");
  try {
    empty.Execute(1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No SQL statement provided");
  }
  TPgSQLCommand alone;
  alone.SetSQL("SELECT 1");
  try {
    alone.Prepare();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Connection is not defined");
  }
  TPgSQLCommand bad;
  bad.SetConnection(&connection_);
  bad.SetSQL("SELEC 1");
  EXPECT_THROW(bad.Prepare(), EPgError);
  // A failed Prepare leaves neither a statement object nor a changed state behind.
  EXPECT_EQ(bad.Statement(), nullptr);
  EXPECT_EQ(bad.GetCursorState(), csInactive);
}

// COPY FROM STDIN run as a command, on either road: only the loader feeds a COPY, so the command
// fails with a clear error, the server commits nothing, and the connection answers the next query.
TEST_F(PgSQLCommandServer, ACopyFromStdinRunAsACommandFailsAndLeavesTheConnectionUsable) {
  // A temporary table lives as long as the session, so both passes of the loop use this one.
  connection_.ExecSQL("CREATE TEMP TABLE copied (n integer)");
  for (bool unprepared : {true, false}) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prUnpreparedExecute, unprepared);
    command.SetSQL("COPY copied (n) FROM STDIN");
    try {
      command.Execute(1);
      ADD_FAILURE() << "executed, unprepared " << unprepared;
    } catch (const EPgError& e) {
      // The refusal concerns the statement only; a fatal error would tell the caller that the
      // connection is lost.
      EXPECT_FALSE(e.IsFatal());
      EXPECT_EQ(e.Message(),
                "The server started a COPY FROM STDIN where the statement expected none (only the loader sends COPY "
                "data); the COPY was cancelled");
    }
    EXPECT_TRUE(connection_.GetConnected());
    // Runs on the same session right after the failure, so it shows both that no row arrived and
    // that the replies are in step again.
    EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM copied"), "0") << "unprepared " << unprepared;
  }
}

// A number no double can hold: its error quotes the start of the value only, whether it is read
// as an output parameter or through a record set.
TEST_F(PgSQLCommandServer, TheErrorOfAHugeNumberIsShort) {
  // The server builds a one followed by 100000 zeros, while a double ends near 1.8e308.
  const AnsiString sql = "SELECT ('1' || repeat('0', 100000))::numeric AS n";
  // The quoted part is 64 characters, the one and 63 zeros, followed by dots.
  const AnsiString expected = "'1" + AnsiString(63, '0') + "...' is not a valid floating point value";
  try {
    QueryValue(connection_, sql);
    ADD_FAILURE() << "converted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), expected);
  }
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(&connection_);
  recordSet.SetProp(prUnpreparedExecute, true);  // values as text
  recordSet.SetSQL(sql);
  try {
    recordSet.Open();
    ADD_FAILURE() << "opened";
  } catch (const Exception& e) {
    // The record set may put words of its own around the conversion error, so the text is searched
    // for and the length only bounded. The expected part takes 105 characters.
    EXPECT_LT(e.Message().size(), 200u);
    EXPECT_NE(e.Message().find(expected), AnsiString::npos) << e.Message().substr(0, 200);
  }
  EXPECT_EQ(QueryText(connection_, "SELECT 1"), "1");
}

// The same command is run with three data types for its output. An integer column fits neither a
// blob nor a date, and each refusal must leave the command able to run again once the type is
// right.
TEST_F(PgSQLCommandServer, OutputParameterOfTheWrongType) {
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetSQL("SELECT 1");
  TParamDesc* out = command.AddParam();
  out->SetName("blobby");
  out->SetParamType(ptOutput);
  out->SetDataType(dtBlob);
  try {
    command.Execute(1);
    ADD_FAILURE() << "executed";
  } catch (const Exception& e) {
    // The message names the parameter, which is why it was given a name above.
    EXPECT_EQ(e.Message(), "DataType of blobby output parameter does not correspond to the type returned by query");
  }
  out->SetDataType(dtPgDate);
  EXPECT_THROW(command.Execute(1), Exception);
  out->SetDataType(dtInt32);
  command.Execute(1);
  EXPECT_EQ(out->GetValue().AsInteger(), 1);
  EXPECT_EQ(QueryText(connection_, "SELECT 'usable'"), "usable");
}

// Output parameters of a command without a record set take converted values, whichever road
// the command goes (prepared, one-off, unprepared): a date-time, money and a BCD number are no
// texts.
TEST_F(PgSQLCommandServer, OutputParametersAreConvertedValues) {
  // Road 0 prepares first, road 1 executes directly, and road 2 writes the statement as plain
  // text. The results must not depend on which form the values travelled in.
  for (int road = 0; road < 3; ++road) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prEnableBCD, true);
    command.SetProp(prUnpreparedExecute, road == 2);
    command.SetSQL("SELECT '2024-03-05 06:07:08'::timestamp, 12.34::money, 1.5::numeric(10, 2), 7, 'x'::text");
    std::vector<TParamDesc*> outs;
    for (int i = 0; i < 5; ++i) {
      // Output parameters take the result columns in order, so the first one added gets the
      // timestamp and the last one the text.
      outs.push_back(command.AddParam());
      outs.back()->SetParamType(ptOutput);
    }
    if (road == 0) command.Prepare();
    command.Execute(1);
    EXPECT_EQ(outs[0]->GetValue().VType(), varDate) << road;
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", outs[0]->GetValue().AsDateTime()), "2024-03-05 06:07:08") << road;
    EXPECT_EQ(outs[1]->GetValue().VType(), varDouble) << road;  // money is kept as a double
    EXPECT_DOUBLE_EQ(outs[1]->GetValue().AsDouble(), 12.34) << road;
    // The exact kind of a BCD value is left open; what matters is that it is no string and
    // converts to 1.5.
    EXPECT_NE(outs[2]->GetValue().VType(), varString) << road;
    EXPECT_DOUBLE_EQ(outs[2]->GetValue().AsDouble(), 1.5) << road;
    EXPECT_EQ(outs[3]->GetValue().AsInteger(), 7) << road;
    EXPECT_EQ(outs[4]->GetValue().AsString(), "x") << road;
  }
}

// Gives each parameter as name:direction, separated by blanks, such as "result:result a:in".
AnsiString Directions(TPgSQLCommand& command) {
  AnsiString text;
  for (Integer i = 0; i < command.GetParamCount(); ++i) {
    // Indexed by the numeric value of the parameter type, so the order of these words has to
    // follow the order of that enumeration.
    static const char* const names[] = {"?", "in", "out", "inout", "result"};
    TParamDesc* p = command.GetParam(i);
    text += (i ? " " : "") + p->GetName() + ":" + names[p->GetParamType()];
  }
  return text;
}

// CreateProcCall looks the function up on the server and builds both the SQL and the parameters. A
// plain return value becomes a parameter named result, placed first; output arguments stand in
// their declared places; several of them, or a set of rows, turn the call into SELECT * FROM. The
// set-returning functions here get no output parameter, so their expected output is empty.
TEST_F(PgSQLCommandServer, StoredFunctionCalls) {
  const struct {
    const char* name;
    const char* sql;
    const char* params;
    std::vector<Integer> inputs;
    const char* outputs;
  } cases[] = {
      {"tervane_cmd.add_one", "SELECT tervane_cmd.add_one(:a)", "result:result a:in", {41}, "42"},
      {"tervane_cmd.one_out", "SELECT tervane_cmd.one_out(:a)", "a:in doubled:out", {21}, "42"},
      {"tervane_cmd.two_out", "SELECT * FROM tervane_cmd.two_out(:a)", "a:in sum:out label:out", {7}, "8,n7"},
      {"tervane_cmd.in_out", "SELECT tervane_cmd.in_out(:x, :y)", "x:inout y:in", {3, 4}, "7"},
      {"tervane_cmd.no_args", "SELECT tervane_cmd.no_args()", "result:result", {}, "none"},
      {"tervane_cmd.total", "SELECT tervane_cmd.total(:items)", "result:result items:in", {5}, "5"},
      {"tervane_cmd.series", "SELECT * FROM tervane_cmd.series(:n)", "n:in", {3}, ""},
      {"tervane_cmd.pairs", "SELECT * FROM tervane_cmd.pairs(:n)", "n:in", {2}, ""},
      {"tervane_cmd.named_alike", "SELECT tervane_cmd.named_alike(:a_b, :a_b_1)", "result:result a_b:in a_b_1:in",
       {1, 2}, "3"},
      {"tervane_cmd.\"Quoted Name\"", "SELECT tervane_cmd.\"Quoted Name\"(:x)", "result:result x:in", {9}, "9"},
  };
  for (const auto& c : cases) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    EXPECT_EQ(command.CreateProcCall(c.name, true, 0), c.sql) << c.name;
    EXPECT_EQ(command.SQL(), c.sql);
    EXPECT_TRUE(command.IsSelect());
    EXPECT_EQ(Directions(command), c.params) << c.name;
    for (bool unprepared : {false, true}) {
      // Inputs are handed out afresh for each pass because an inout parameter is overwritten by
      // the result: in_out(3, 4) leaves 7 in x, and a second call with that value would no longer
      // start from 3.
      std::size_t next = 0;
      for (Integer i = 0; i < command.GetParamCount(); ++i) {
        TParamDesc* p = command.GetParam(i);
        if ((p->GetParamType() == ptInput || p->GetParamType() == ptInputOutput) && next < c.inputs.size())
          p->SetValue(c.inputs[next++]);
      }
      command.SetProp(prUnpreparedExecute, unprepared);
      command.Execute(1);
      AnsiString outputs;
      for (Integer i = 0; i < command.GetParamCount(); ++i) {
        TParamDesc* p = command.GetParam(i);
        // Collects out, inout and result alike, in parameter order: two_out(7) gives sum 8 and
        // label n7, hence "8,n7".
        if (p->GetParamType() == ptInput) continue;
        outputs += (outputs.empty() ? "" : ",") + p->GetValue().AsString();
      }
      EXPECT_EQ(outputs, c.outputs) << c.name << (unprepared ? " unprepared" : " prepared");
    }
  }
}

// A function's overloads are numbered in the order they were made, whatever order the catalog
// keeps them in: here the first one was replaced since (its row moved to the end of the catalog's
// table) and sorts after the second by its argument types.
TEST_F(PgSQLCommandServer, OverloadsAreNumberedInTheOrderTheyWereMade) {
  // A database the test may make a schema in; a schema of its own, as host and Wine runs may
  // share the cluster.
  TPgSQLConnection scratch;
  SetUpTestConnection(scratch, "rqvt", "wfxo3962", "Tervane_Main");
  scratch.Connect("");
  // The clock value modulo 100000000 adds at most eight digits, which makes a clash between runs
  // on the same cluster unlikely.
  const AnsiString schema =
      "tervane_ovl_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
  // The order of these statements is the test: text is created first, integer second, and the
  // replacement of the text version comes last. PostgreSQL keeps a function's identity through
  // CREATE OR REPLACE, so text must still be number 1.
  for (const AnsiString& sql :
       {"CREATE SCHEMA " + schema,
        "CREATE FUNCTION " + schema + ".pick(t text) RETURNS integer LANGUAGE sql AS 'SELECT 1'",
        "CREATE FUNCTION " + schema + ".pick(i integer) RETURNS integer LANGUAGE sql AS 'SELECT 2'",
        "CREATE OR REPLACE FUNCTION " + schema + ".pick(t text) RETURNS integer LANGUAGE sql AS 'SELECT 3'"})
    scratch.ExecSQL(sql);
  for (const auto& [overload, params] : {std::pair{":1", "result:result t:in"}, std::pair{":2", "result:result i:in"}}) {
    TPgSQLCommand command;
    command.SetConnection(&scratch);
    command.CreateProcCall(schema + ".pick" + overload, true, 0);
    EXPECT_EQ(Directions(command), params) << overload;
  }
  // CASCADE removes the functions along with the schema. A failed EXPECT does not end the test, so
  // this runs after a mismatch too.
  scratch.ExecSQL("DROP SCHEMA " + schema + " CASCADE");
}

// Each lookup must end in the client's own "not found" message, with schema and name quoted
// separately and any overload number left out.
TEST_F(PgSQLCommandServer, FunctionsThatAreNotThere) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"tervane_cmd.nothing", "Stored procedure \"tervane_cmd\".\"nothing\" not found"},
      // A quote in the name stays inside the catalog query's literal.
      {"tervane_cmd.x'y", "Stored procedure \"tervane_cmd\".\"x'y\" not found"},
      // The second overload of a function that has one.
      {"tervane_cmd.add_one:2", "Stored procedure \"tervane_cmd\".\"add_one\" not found"},
      // A colon inside a quoted name selects no overload.
      {"tervane_cmd.\"x:1\"", "Stored procedure \"tervane_cmd\".\"x:1\" not found"},
      // Without a schema: the connection's current one.
      {"add_one", "Stored procedure \"public\".\"add_one\" not found"},
  };
  for (const auto& c : cases) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    try {
      command.CreateProcCall(c.name, true, 0);
      ADD_FAILURE() << c.name;
    } catch (const EPgError& e) {
      ADD_FAILURE() << c.name << ": " << e.Message();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  TPgSQLCommand first;
  first.SetConnection(&connection_);
  // Number 1 is valid for a function without overloads, and the suffix does not reach the
  // generated SQL.
  EXPECT_EQ(first.CreateProcCall("tervane_cmd.add_one:1", true, 0), "SELECT tervane_cmd.add_one(:a)");
}

// Executing without Prepare takes neither of the recorded roads: both counters stay put, and after
// each run the command is inactive without a statement, as if it had never run.
TEST_F(PgSQLCommandServer, OneOffExecutionLeavesNothingPrepared) {
  const std::size_t prepared = connection_.Log.Prepared.size();
  const Integer unprepared = connection_.Log.Unprepared;
  for (Integer i = 0; i < 3; ++i) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetSQL("SELECT :a::int * 2, :b::text");
    command.GetParam(0)->SetValue(i);
    command.GetParam(1)->SetValue(Utf8ToWide("값"));
    TParamDesc* doubled = command.AddParam();
    doubled->SetParamType(ptOutput);
    TParamDesc* text = command.AddParam();
    text->SetParamType(ptOutput);
    command.Execute(1);
    EXPECT_EQ(doubled->GetValue().AsInteger(), i * 2);
    EXPECT_EQ(text->GetValue().AsWideString(), Utf8ToWide("값"));
    EXPECT_EQ(command.GetCursorState(), csInactive);
    EXPECT_EQ(command.Statement(), nullptr);
  }
  EXPECT_EQ(connection_.Log.Prepared.size(), prepared);
  EXPECT_EQ(connection_.Log.Unprepared, unprepared);
  // This view lists the named prepared statements of the current session, so the server's own
  // record backs up the client's log.
  EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM pg_prepared_statements"), "0");

  TPgSQLCommand bad;
  bad.SetConnection(&connection_);
  bad.SetSQL("SELECT :a::int");
  // The text goes to the server unchecked by the client, and the cast there fails with 22P02,
  // invalid input for the type.
  bad.GetParam(0)->SetValue("not a number");
  try {
    bad.Execute(1);
    ADD_FAILURE() << "executed";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "22P02");
  }
  EXPECT_EQ(bad.GetCursorState(), csInactive);
  EXPECT_EQ(bad.Statement(), nullptr);
  // The same command is used again after the error, with only the value replaced and an output
  // added.
  bad.GetParam(0)->SetValue(5);
  TParamDesc* out = bad.AddParam();
  out->SetParamType(ptOutput);
  bad.Execute(1);
  EXPECT_EQ(out->GetValue().AsInteger(), 5);
}

// The one-off road's messages, as a scripted server receives them: one exchange, the unnamed
// statement and portal, values and results in text form, nothing to close afterwards.
TEST(PgSQLCommand, OneOffExecutionIsOneExchange) {
  // Filled by the peer while it serves the connection and read only after Join, so it needs no
  // lock.
  std::vector<std::string> messages;
  TTestPeer peer([&messages](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, StartupTail());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer());
    for (;;) {
      std::string message = ReceiveMessage(connection);
      // An empty message or X, the client's Terminate, ends the script; without that the Join
      // below would wait forever.
      if (message.empty() || message[0] == 'X') return;
      if (message[0] == 'Q') {  // the connection's own "show" statements
        SendAll(connection, RowDesc({"setting"}) + DataRow({"on"}) + Complete("SHOW") + Ready());
        continue;
      }
      messages.push_back(message);
      // Nothing is answered before Sync, so a client that waited for a reply after Parse or Bind
      // would hang here. The replies then come together: parse complete, bind complete, the row
      // description, one row, the completion and ready.
      if (message[0] == 'S')
        SendAll(connection, Msg('1', "") + Msg('2', "") + RowDesc({"v"}) + DataRow({"42"}) + Complete("SELECT 1") +
                                Ready());
    }
  });
  TPgSQLConnection connection;
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, peer.Port());
  connection.Connect("");
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetSQL("SELECT :a::int");
  command.GetParam(0)->SetValue(41);
  TParamDesc* out = command.AddParam();
  out->SetParamType(ptOutput);
  command.Execute(1);
  // The scripted row says 42 whatever was sent, so the value comes from the reply and not from the
  // parameter 41.
  EXPECT_EQ(out->GetValue().AsString(), "42");
  // Disconnecting first lets the peer leave its loop, which Join depends on.
  connection.Disconnect();
  peer.Join();
  // An ASSERT, because the lines below index the five entries. A sixth would be an extra message
  // such as Close.
  ASSERT_EQ(messages.size(), 5u);
  // Parse with an empty statement name and no parameter types declared.
  EXPECT_EQ(messages[0], Msg('P', Str("") + Str("SELECT $1::int") + Int16(0)));
  // Bind with empty portal and statement names: no format codes, which means text for all values,
  // then one value of length 2, "41", and again no format codes for the results.
  EXPECT_EQ(messages[1], Msg('B', Str("") + Str("") + Int16(0) + Int16(1) + Int32(2) + "41" + Int16(0)));
  EXPECT_EQ(messages[2], Msg('D', "P" + Str("")));
  // A row limit of 0 in Execute asks for all rows.
  EXPECT_EQ(messages[3], Msg('E', Str("") + Int32(0)));
  EXPECT_EQ(messages[4], Msg('S', ""));
}

// BreakExec is called from a second thread while Execute blocks in the first. On each road the
// server must end the statement with 57014, query canceled, and the session must go on.
TEST_F(PgSQLCommandServer, BreakExecEndsALongStatement) {
  enum Road { Prepared, Unprepared, OneOff };
  for (Road road : {Prepared, Unprepared, OneOff}) {
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prUnpreparedExecute, road == Unprepared);
    command.SetSQL("SELECT pg_sleep(60)");
    // The unprepared road calls Prepare too; only the one-off road goes straight to Execute.
    if (road != OneOff) command.Prepare();
    // A break before the statement runs on the server has nothing to cancel: it is asked again
    // until the statement has ended (it would run a minute unbroken).
    std::atomic<bool> ended{false};
    std::thread breaker([&command, &ended] {
      while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The flag is read again after the sleep, as the statement may have ended meanwhile. An
        // inactive command is left alone, since it has nothing running yet.
        if (!ended && command.GetCursorState() != csInactive) command.BreakExec();
      }
    });
    try {
      command.Execute(1);
      ADD_FAILURE() << "not broken";
    } catch (const EPgError& e) {
      EXPECT_EQ(e.SqlState(), "57014") << e.Message();
    }
    // Set before the join, or the breaker would loop forever. The join has to come before the next
    // query and the end of this pass, because the thread uses the command and a further break
    // could hit the wrong statement.
    ended = true;
    breaker.join();
    EXPECT_EQ(QueryText(connection_, "SELECT 'after'"), "after");
  }
}

}  // namespace
}  // namespace pgsql_command_test
}  // namespace tervane
