// The server dataset as a detail against a real server: the detail run again with the master's
// values (by a parameter of the same name, or by the link condition added to its text), the local
// road that filters the rows of one run, and FilterSQL joined to the statement.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

}  // namespace

// Orders 1, 2, 3 and one without an id; items of orders 1 (two) and 2 (one).
void MasterDetailScenarioTest::SetUp() {
  DataScenarioTest::SetUp();
  if (HasFatalFailure()) return;
  orders = CreateTable("orders", "pos integer PRIMARY KEY, id integer, kind varchar(10)");
  items = CreateTable("items", "item integer PRIMARY KEY, order_id integer, qty integer");
  Exec("INSERT INTO " + orders + " VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c'), (4, NULL, 'd')");
  Exec("INSERT INTO " + items + " VALUES (10, 1, 5), (11, 1, 6), (20, 2, 7)");
  source = std::make_unique<TDataSource>(nullptr);
}

void MasterDetailScenarioTest::TearDown() {
  // The source goes first: the datasets it links are freed by the base.
  if (source) source->SetDataSet(nullptr);
  DataScenarioTest::TearDown();
  source.reset();
}

TCustomDADataSet& MasterDetailScenarioTest::OpenMaster() {
  TCustomDADataSet& master = NewDataSet("SELECT id, kind FROM " + orders + " ORDER BY pos");
  source->SetDataSet(&master);
  master.Open();
  return master;
}

// A detail whose text names a master field as parameter is run again with each new master value;
// a null master value matches no item.
TEST_P(MasterDetailScenarioTest, TheDetailIsRunAgainWithTheMastersValue) {
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT item, qty FROM " + items + " WHERE order_id = :id ORDER BY item");
  detail.SetMasterSource(source.get());
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("10|5", "11|6"));
  master.Next();
  EXPECT_THAT(AllRows(detail), ElementsAre("20|7"));
  master.Next();
  EXPECT_THAT(AllRows(detail), IsEmpty());
  master.Next();
  EXPECT_TRUE(detail.ParamByName("id")->IsNull());
  EXPECT_THAT(AllRows(detail), IsEmpty());

  // Another session's item shows when the detail runs again for its master.
  Exec("INSERT INTO " + items + " VALUES (12, 1, 8)", &SecondConnection());
  master.First();
  EXPECT_THAT(AllRows(detail), ElementsAre("10|5", "11|6", "12|8"));
}

// A link by MasterFields and DetailFields adds its condition to the statement's WHERE clause, with
// FilterSQL and before ORDER BY; changing the link of an open detail runs it again.
TEST_P(MasterDetailScenarioTest, ALinkByFieldNamesAddsItsConditionToTheStatement) {
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT item, qty FROM " + items + " WHERE qty > 0 ORDER BY item DESC");
  detail.SetFilterSQL("qty < 7");
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("11|6", "10|5"));

  detail.SetMasterSource(source.get());
  detail.SetMasterFields("id");
  detail.SetDetailFields("order_id");
  EXPECT_TRUE(detail.Active());
  EXPECT_THAT(AllRows(detail), ElementsAre("11|6", "10|5"));
  master.Next();
  EXPECT_THAT(AllRows(detail), IsEmpty());
  detail.SetFilterSQL("");
  EXPECT_THAT(AllRows(detail), ElementsAre("20|7"));
}

// A link over several fields binds each pair; a master value compared as text reaches the server
// with its type.
TEST_P(MasterDetailScenarioTest, ALinkOverTwoFieldsBindsBothValues) {
  const AnsiString lines = CreateTable("lines", "order_id integer, kind varchar(10), n integer PRIMARY KEY");
  Exec("INSERT INTO " + lines + " VALUES (1, 'a', 1), (1, 'b', 2), (2, 'b', 3), (2, 'b', 4)");
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT n FROM " + lines + " ORDER BY n");
  detail.SetMasterSource(source.get());
  detail.SetMasterFields("id;kind");
  detail.SetDetailFields("order_id;kind");
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("1"));
  master.Next();
  EXPECT_THAT(AllRows(detail), ElementsAre("3", "4"));
}

// Mixed-case column names must be quoted for the server: with QuoteNames the link condition
// quotes the detail's column, and the master's value is still bound; a refresh of the detail runs
// it again with the master's current value.
TEST_P(MasterDetailScenarioTest, AQuotedLinkConditionReachesMixedCaseColumns) {
  const AnsiString lines = CreateTable("lines", "\"OrderId\" integer, \"Qty\" integer, n integer PRIMARY KEY");
  Exec("INSERT INTO " + lines + " VALUES (1, 5, 1), (2, 6, 2), (2, 7, 3)");
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT n, \"Qty\" FROM " + lines + " ORDER BY n");
  detail.Options().SetQuoteNames(true);
  detail.SetMasterSource(source.get());
  detail.SetMasterFields("id");
  detail.SetDetailFields("OrderId");
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("1|5"));
  master.Next();
  EXPECT_THAT(AllRows(detail), ElementsAre("2|6", "3|7"));

  Exec("INSERT INTO " + lines + " VALUES (2, 8, 4), (1, 9, 5)", &SecondConnection());
  detail.Refresh();
  EXPECT_THAT(AllRows(detail), ElementsAre("2|6", "3|7", "4|8"));
}

// The local road runs the detail once and filters its rows by the master's values in memory: a
// change on the server shows only when the detail is opened again.
TEST_P(MasterDetailScenarioTest, TheLocalRoadFiltersTheRowsOfOneRun) {
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT item, order_id, qty FROM " + items + " ORDER BY item");
  detail.Options().SetLocalMasterDetail(true);
  detail.SetMasterSource(source.get());
  detail.SetMasterFields("id");
  detail.SetDetailFields("order_id");
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("10|1|5", "11|1|6"));
  Exec("INSERT INTO " + items + " VALUES (21, 2, 9)", &SecondConnection());
  master.Next();
  EXPECT_THAT(AllRows(detail), ElementsAre("20|2|7"));
  detail.Close();
  detail.Open();
  EXPECT_THAT(AllRows(detail), ElementsAre("20|2|7", "21|2|9"));
  master.Next();
  EXPECT_THAT(AllRows(detail), IsEmpty());
}

// FilterSQL narrows the rows on the server; one the server refuses is rolled back to the previous
// condition and the dataset opens again with it.
TEST_P(MasterDetailScenarioTest, FilterSQLNarrowsTheRowsAndARefusedOneIsRolledBack) {
  TCustomDADataSet& dataSet = NewDataSet("SELECT item FROM " + items + " ORDER BY item");
  dataSet.Open();
  dataSet.SetFilterSQL("qty >= 6");
  EXPECT_TRUE(dataSet.Active());
  EXPECT_THAT(AllRows(dataSet), ElementsAre("11", "20"));
  EXPECT_EQ(dataSet.GetFinalSQL(), "SELECT item FROM " + items + "\rWHERE qty >= 6  ORDER BY item");

  EXPECT_THAT(RaisedMessage([&] { dataSet.SetFilterSQL("nope > 1"); }), HasSubstr("nope"));
  EXPECT_EQ(dataSet.FilterSQL(), "qty >= 6");
  EXPECT_FALSE(dataSet.Active());
  dataSet.Open();
  EXPECT_THAT(AllRows(dataSet), ElementsAre("11", "20"));
  dataSet.SetFilterSQL("");
  EXPECT_THAT(AllRows(dataSet), ElementsAre("10", "11", "20"));
}

// Each run of the detail holds a use of the connection until its last row is fetched.
TEST_P(MasterDetailScenarioTest, EachDetailRunHoldsTheConnectionUntilItsLastRow) {
  TCustomDADataSet& master = OpenMaster();
  TCustomDADataSet& detail = NewDataSet("SELECT item FROM " + items + " WHERE order_id = :id ORDER BY item");
  detail.SetFetchRows(1);
  detail.SetFetchAllProperty(false);
  detail.SetMasterSource(source.get());
  const Integer usesBefore = connection->ConnectCount();
  detail.Open();
  EXPECT_EQ(connection->ConnectCount(), usesBefore + 1);
  master.Next();
  detail.Last();
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
  master.Prior();
  EXPECT_EQ(connection->ConnectCount(), usesBefore + 1);
  EXPECT_THAT(AllRows(detail), ElementsAre("10", "11"));
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
  detail.Close();
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
}

}  // namespace tervane::testing
