// The dump processor over the test provider: the lines written for a table (blank line, DELETE,
// one INSERT per row), the literal of each kind of value, a query's one table, the checks on the
// query and its tables, progress, the output stream, the header, and the connection's tables when
// the dump names none.

#include "data/access/processors/DADumpProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/components/DADataSet.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptTestSupport.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestCatalog.h"
#include "data/access/tests/provider/TestServer.h"
#include "platform/classes/Streams.h"
#include "platform/values/DateTime.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// Copying into a vector lets ElementsAre check the count, the order and the blank lines of the
// output in one comparison.
std::vector<AnsiString> Lines(const TStrings& strings) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
  return lines;
}

// ID is numeric and NAME is a string, so one row shows both a bare and a quoted literal. With no
// rows the result still has its two columns, which is how a table without data is set up.
TTestRows IdAndName(std::vector<std::vector<Variant>> rows) {
  TTestRows result;
  result.Columns = {{"ID", dtInt32}, {"NAME", dtString, 20}};
  result.Rows = std::move(rows);
  return result;
}

// Each test gets a fresh server, connection, dump and processor. A test registers results under
// the exact SQL text it expects to be run, fills the dump's options and table names, calls Backup
// and then reads what the dump collected.
class DADumpProcessorTest : public ::testing::Test {
 protected:
  DADumpProcessorTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    dump = std::make_unique<TTestDump>(*connection);
    processor = std::make_unique<TDADumpProcessor>(*dump);
  }
  // Tear down in the reverse order of construction: the processor was built on the dump, and the
  // dump on the connection. The provider is a plain member, so it is destroyed after this body and
  // outlives all three.
  ~DADumpProcessorTest() override {
    processor.reset();
    dump.reset();
    connection.reset();
  }

  TTestServer& Server() { return provider.Server(); }

  // Declared first because the connection is constructed with it; as the first member it is also
  // the last destroyed.
  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TTestDump> dump;
  std::unique_ptr<TDADumpProcessor> processor;
};

TEST_F(DADumpProcessorTest, ATableWritesABlankLineTheOptionalDeleteAndOneInsertPerRow) {
  Server().SetResult("SELECT * FROM empty", IdAndName({}));
  Server().SetResult("SELECT * FROM people", IdAndName({{1, "Kim"}, {2, "Lee"}}));
  dump->tableNames.SetText("empty\npeople");
  // This line is missing from the expected output below, so a backup replaces earlier text instead
  // of appending to it.
  dump->sql.Add("old output");

  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("", "", "INSERT INTO people VALUES (1, 'Kim');",
                                            "INSERT INTO people VALUES (2, 'Lee');"));

  // The two options act separately. AddDelete puts a DELETE after the blank line even for the
  // table with no rows, while CompleteInsert adds the field list to each INSERT.
  dump->options.AddDelete = true;
  dump->options.CompleteInsert = true;
  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("", "DELETE FROM empty;", "", "DELETE FROM people;",
                                            "INSERT INTO people(ID, NAME) VALUES (1, 'Kim');",
                                            "INSERT INTO people(ID, NAME) VALUES (2, 'Lee');"));
}

TEST_F(DADumpProcessorTest, EachKindOfValueHasItsLiteral) {
  TTestRows rows;
  rows.Columns = {{"I", dtInt32},  {"S", dtString, 20}, {"N", dtString, 20}, {"B", dtBoolean},
                  {"F", dtFloat},  {"D", dtDate},       {"T", dtTime},       {"DT", dtDateTime},
                  {"L", dtInt64}, {"W", dtInt16}};
  const TDateTime day = EncodeDate(2024, 3, 5);
  // The 678 milliseconds are there to be dropped. The literal expected is '13:04:05', so the
  // fraction is cut off; rounding would give 13:04:06.
  const TDateTime time = EncodeTime(13, 4, 5, 678);
  // The first row covers the awkward values: quotes inside a string are doubled, true becomes -1,
  // and 9000000000 does not fit in 32 bits. The second row keeps an empty string ('') distinct
  // from NULL and writes false as 0.
  rows.Rows = {{-7, "O'Brien's", Variant(), true, 1.5, VarFromDateTime(day), VarFromDateTime(time),
                VarFromDateTime(day + time), Variant(Int64(9000000000)), 12},
               {0, "", Variant(), false, -0.25, Variant(), Variant(), Variant(), Variant(), Variant()}};
  Server().SetResult("SELECT * FROM t", std::move(rows));
  dump->tableNames.Add("t");

  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql),
              ElementsAre("",
                          "INSERT INTO t VALUES (-7, 'O''Brien''s', NULL, -1, 1.5, '2024-03-05', '13:04:05', "
                          "'2024-03-05 13:04:05', 9000000000, 12);",
                          "INSERT INTO t VALUES (0, '', NULL, 0, -0.25, NULL, NULL, NULL, NULL, NULL);"));
}

TEST_F(DADumpProcessorTest, AQueryWritesItsOneTableWithTheFieldList) {
  // The result is registered without the spaces that surround the text passed to Backup, so the
  // padding must not affect the lookup. CompleteInsert stays off, yet the field list is expected,
  // because a query may select only some of a table's columns.
  Server().SetResult("select ID, NAME from people where ID > 1", IdAndName({{2, "Lee"}}));
  dump->options.AddDelete = true;
  processor->Backup("  select ID, NAME from people where ID > 1  ");
  EXPECT_THAT(Lines(dump->sql),
              ElementsAre("", "DELETE FROM people;", "INSERT INTO people(ID, NAME) VALUES (2, 'Lee');"));
  // An entry holds the table name, its position among the tables of this backup, their count, and
  // the percentage of rows done.
  EXPECT_THAT(dump->progress, ElementsAre("people 1/1 100"));
}

TEST_F(DADumpProcessorTest, AQueryMustReadOneTableAndNameAtMostOne) {
  Server().SetResult("select a.ID, b.NAME from a, b", IdAndName({{1, "x"}}));
  EXPECT_EQ(RaisedMessage([&] { processor->Backup("select a.ID, b.NAME from a, b"); }),
            "Query must contain one table");

  // Added after the first failure, so its survival shows that the check on the number of table
  // names comes before the old output is cleared.
  dump->sql.Add("kept");
  dump->tableNames.SetText("a\nb");
  EXPECT_EQ(RaisedMessage([&] { processor->Backup("select 1"); }),
            "To execute BackupQuery TableNames must have not more than one table");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("kept"));
  // Only the first query may have reached the server. A second Execute would mean that "select 1"
  // was run before the table names were checked.
  EXPECT_FALSE(Server().CallCount("Execute") > 1);
}

TEST_F(DADumpProcessorTest, ProgressReportsThePercentageAfterEachRow) {
  TTestRows rows = TTestRows::Numbered(3);
  Server().SetResult("SELECT * FROM three", std::move(rows));
  Server().SetResult("SELECT * FROM one", TTestRows::Numbered(1));
  dump->tableNames.SetText("three\none");
  processor->Backup("");
  // The percentage is cut to a whole number: two rows of three give 66, not 67. It starts again
  // for each table, while the position before the slash moves on from 1/2 to 2/2.
  EXPECT_THAT(dump->progress, ElementsAre("three 1/2 33", "three 1/2 66", "three 1/2 100", "one 2/2 100"));
}

TEST_F(DADumpProcessorTest, AStreamGetsEightBitLinesEndedByCrLf) {
  // Two bytes above 127 must come out unchanged, showing that the text is written byte for byte
  // with no conversion on the way.
  Server().SetResult("SELECT * FROM people", IdAndName({{1, "\xB1\xE8"}}));
  dump->tableNames.Add("people");
  dump->options.AddHeader = true;
  // The header's bare line feed comes out as CR LF, like every other line end. The empty line
  // after the header in the expected text is the one that precedes each table.
  dump->header = "-- header one\n-- header two";
  dump->stream = std::make_unique<TStringStream>();
  dump->sql.Add("old output");

  processor->Backup("");
  EXPECT_EQ(static_cast<TStringStream&>(*dump->stream).DataString(),
            "-- header one\r\n-- header two\r\n\r\nINSERT INTO people VALUES (1, '\xB1\xE8');\r\n");
  // With a stream set, the lines go there alone, and the old text is still cleared from the dump's
  // own list.
  EXPECT_EQ(dump->sql.Count(), 0);
}

TEST_F(DADumpProcessorTest, NamesAreQuotedWhenAskedOrNeeded) {
  // The quotes are part of the key, so the SELECT that is run must quote the name in the same way
  // as the INSERT does.
  Server().SetResult("SELECT * FROM \"my table\"", IdAndName({{1, "a"}}));
  Server().SetResult("SELECT * FROM \"people\"", IdAndName({{2, "b"}}));
  dump->tableNames.SetText("\"my table\"");
  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("", "INSERT INTO \"my table\" VALUES (1, 'a');"));

  dump->tableNames.SetText("people");
  // "people" needs no quotes by itself, so the quotes expected here come from the option, which
  // covers the field names as well as the table name.
  dump->options.QuoteNames = true;
  dump->options.CompleteInsert = true;
  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("", "INSERT INTO \"people\"(\"ID\", \"NAME\") VALUES (2, 'b');"));
}

TEST_F(DADumpProcessorTest, WithoutTableNamesEveryTableOfTheConnectionIsWritten) {
  TTestCatalog catalog;
  catalog.AddTable("public", "orders");
  // The catalog holds this name without quotes; the space in it makes the processor add them. The
  // schema, "public", does not appear in the statements.
  catalog.AddTable("public", "Order Lines");
  Server().SetCatalog(catalog);
  Server().SetResult("SELECT * FROM orders", TTestRows::Numbered(1));
  Server().SetResult("SELECT * FROM \"Order Lines\"", TTestRows::Numbered(2));
  processor->Backup("");
  EXPECT_THAT(Lines(dump->sql), ElementsAre("", "INSERT INTO orders VALUES (1);", "",
                                            "INSERT INTO \"Order Lines\" VALUES (1);",
                                            "INSERT INTO \"Order Lines\" VALUES (2);"));
}

TEST_F(DADumpProcessorTest, TheBaseKnowsNoPropertiesAndNeedsItsQueryForTheDialect) {
  // These three calls come before any backup, while there is no internal query yet. GetSQLInfo has
  // to stay ahead of the first Backup for its assertion to be raised.
  EXPECT_THROW(processor->SetProp(1000, Variant(true)), EAssertionFailed);
  Variant value;
  EXPECT_THROW(processor->GetProp(1000, value), EAssertionFailed);
  EXPECT_THROW(processor->GetSQLInfo(), EAssertionFailed);
  // The internal query is made by the first backup and kept.
  Server().SetResult("SELECT * FROM t", TTestRows::Numbered(1));
  dump->tableNames.Add("t");
  processor->Backup("");
  TCustomDADataSet* query = processor->InternalQuery();
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(query->Options().ExtendedFieldsInfo());
  processor->Backup("");
  // Comparing pointers shows that the second backup reuses the same object, so settings made on
  // the query persist between backups.
  EXPECT_EQ(processor->InternalQuery(), query);
}

}  // namespace
}  // namespace tervane::testing
