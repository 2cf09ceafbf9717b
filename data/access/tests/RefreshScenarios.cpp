// The server dataset's refresh against a real server, with the changes made by another session:
// Refresh reopening the statement and keeping the record of the same key, the record refreshed
// before an edit, and the quick refresh merging changed rows by their keys.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The dataset's refresh options, set as a descendant that publishes them does.
struct TRefreshOptionsAccess : TCustomDADataSet {
  using TCustomDADataSet::SetRefreshOptions;
};

void SetRefreshOptions(TCustomDADataSet& dataSet, TRefreshOptions options) {
  auto setter = &TRefreshOptionsAccess::SetRefreshOptions;
  (dataSet.*setter)(options);
}

Integer CurrentKey(const TCustomDADataSet& dataSet) { return dataSet.Fields()[0]->AsInteger(); }

}  // namespace

// Refresh shows another session's inserts, updates and deletes, and stays on the record of the
// same key, or goes to the first when the server no longer returns it; with the table's primary
// key or, without one, by the values of the data fields.
TEST_P(RefreshScenarioTest, RefreshShowsAnotherSessionsChangesAndKeepsTheRecordOfTheSameKey) {
  struct Case {
    const char* columns;
    const char* change;
    Integer expected;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"id integer PRIMARY KEY, qty integer", "UPDATE %t SET qty = 99 WHERE id = 5", 5, {"3|30", "5|99", "7|70"}},
      {"id integer PRIMARY KEY, qty integer", "INSERT INTO %t VALUES (4, 40), (1, 10)", 5,
       {"1|10", "3|30", "4|40", "5|50", "7|70"}},
      {"id integer PRIMARY KEY, qty integer", "DELETE FROM %t WHERE id = 5", 3, {"3|30", "7|70"}},
      {"id integer PRIMARY KEY, qty integer", "DELETE FROM %t WHERE id = 3", 5, {"5|50", "7|70"}},
      {"id integer, qty integer", "INSERT INTO %t VALUES (1, 10)", 5, {"1|10", "3|30", "5|50", "7|70"}},
      {"id integer, qty integer", "UPDATE %t SET qty = 51 WHERE id = 5", 3, {"3|30", "5|51", "7|70"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.columns) + " / " + c.change);
    const AnsiString table = CreateTable("items" + std::to_string(++n), c.columns);
    Exec("INSERT INTO " + table + " VALUES (3, 30), (5, 50), (7, 70)");
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + table + " ORDER BY id");
    dataSet.Open();
    ASSERT_TRUE(dataSet.Locate("id", Variant(5), {}));
    AnsiString change = c.change;
    change.replace(change.find("%t"), 2, table);
    Exec(change, &SecondConnection());

    dataSet.Refresh();

    EXPECT_EQ(CurrentKey(dataSet), c.expected);
    EXPECT_EQ(dataSet.RowsAffected(), -1);
    EXPECT_EQ(AllRows(dataSet), c.rows);
  }
}

// A refresh reads what the dataset's session sees: not another session's change until it is
// committed, and its own transaction's change before it is.
TEST_P(RefreshScenarioTest, ARefreshReadsWhatTheSessionSees) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + items + " VALUES (1, 10), (2, 20)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + items + " ORDER BY id");
  dataSet.Open();
  TCustomDAConnection& other = SecondConnection();
  other.StartTransaction();
  Exec("UPDATE " + items + " SET qty = 99 WHERE id = 2", &other);
  dataSet.Refresh();
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "2|20"));
  other.Commit();
  dataSet.Refresh();
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "2|99"));

  connection->StartTransaction();
  Exec("DELETE FROM " + items + " WHERE id = 1");
  dataSet.Refresh();
  EXPECT_THAT(AllRows(dataSet), ElementsAre("2|99"));
  connection->Rollback();
  dataSet.Refresh();
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "2|99"));
}

// With QueryRecCount the refresh counts again on the server.
TEST_P(RefreshScenarioTest, TheRecordCountIsAskedAgainAtRefresh) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY");
  Exec("INSERT INTO " + items + " SELECT g FROM generate_series(1, 10) g");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id FROM " + items + " ORDER BY id");
  dataSet.SetFetchRows(3);
  dataSet.SetFetchAllProperty(false);
  dataSet.Options().SetQueryRecCount(true);
  dataSet.Open();
  EXPECT_EQ(dataSet.RecordCount(), 10);
  Exec("INSERT INTO " + items + " SELECT g FROM generate_series(11, 14) g", &SecondConnection());
  dataSet.Refresh();
  EXPECT_FALSE(dataSet.Fetched());
  EXPECT_EQ(dataSet.RecordCount(), 14);
  dataSet.Last();
  EXPECT_EQ(CurrentKey(dataSet), 14);
  EXPECT_EQ(dataSet.RecordCount(), 14);
}

// A column added by another session under "SELECT *": the refreshed rows have another shape and
// the dataset's fields are built again.
TEST_P(RefreshScenarioTest, AColumnAddedOnTheServerRebuildsTheFieldsAtRefresh) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + items + " VALUES (1, 10), (2, 20)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT * FROM " + items + " ORDER BY id");
  dataSet.Open();
  dataSet.Next();
  ASSERT_EQ(dataSet.FieldCount(), 2);
  Exec("ALTER TABLE " + items + " ADD COLUMN note varchar(20) DEFAULT 'n'", &SecondConnection());

  dataSet.Refresh();

  EXPECT_TRUE(dataSet.Active());
  ASSERT_EQ(dataSet.FieldCount(), 3);
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10|n", "2|20|n"));
}

// A refresh the server refuses (the table dropped by another session) raises its error, closes
// the dataset and gives the connection use back.
TEST_P(RefreshScenarioTest, ARefreshTheServerRefusesClosesTheDataSet) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY");
  Exec("INSERT INTO " + items + " VALUES (1), (2)");
  const Integer usesBefore = connection->ConnectCount();
  TCustomDADataSet& dataSet = NewDataSet("SELECT id FROM " + items);
  dataSet.Open();
  Exec("DROP TABLE " + items, &SecondConnection());
  EXPECT_THAT(RaisedMessage([&] { dataSet.Refresh(); }), HasSubstr(items));
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
}

// With roBeforeEdit an edit reads the record again from the server first: another session's change
// shows in the record being edited; a record the server no longer holds cannot be edited.
TEST_P(RefreshScenarioTest, AnEditReadsTheRecordAgainFromTheServerFirst) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), qty integer");
  Exec("INSERT INTO " + items + " VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, qty FROM " + items + " ORDER BY id");
  SetRefreshOptions(dataSet, TRefreshOptions{roBeforeEdit});
  dataSet.Options().SetStrictUpdate(true);
  dataSet.Open();
  dataSet.Next();
  Exec("UPDATE " + items + " SET name = 'changed', qty = NULL WHERE id = 2", &SecondConnection());
  EXPECT_EQ(CurrentRow(dataSet), "2|b|20");

  dataSet.Edit();
  EXPECT_EQ(dataSet.State(), dsEdit);
  EXPECT_EQ(CurrentRow(dataSet), "2|changed|<null>");
  dataSet.Cancel();
  // The refreshed values stay after the cancel: they are the record's own now.
  EXPECT_EQ(CurrentRow(dataSet), "2|changed|<null>");
  dataSet.Next();
  EXPECT_EQ(CurrentRow(dataSet), "3|c|30");

  Exec("DELETE FROM " + items + " WHERE id = 3", &SecondConnection());
  EXPECT_THAT(RaisedMessage([&] { dataSet.Edit(); }), HasSubstr("Refresh failed. Found 0 records"));
  EXPECT_EQ(dataSet.State(), dsBrowse);
  EXPECT_EQ(CurrentRow(dataSet), "3|c|30");
}

// The quick refresh reads again, by its key, the rows of the dataset's statement under the
// quick-refresh conditions and merges them into the records held (here, with no column the
// provider reads as a change marker, the current record); with CheckDeleted the records the server
// no longer returns go first. Nothing is written to the server.
TEST_P(RefreshScenarioTest, TheQuickRefreshMergesTheServersRowsByTheirKeys) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + items + " VALUES (1, 10), (2, 20), (3, 30), (4, 40)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + items + " ORDER BY id");
  dataSet.Options().SetExtendedFieldsInfo(true);
  dataSet.Open();
  ASSERT_TRUE(dataSet.Locate("id", Variant(3), {}));
  Exec("UPDATE " + items + " SET qty = 33 WHERE id = 3", &SecondConnection());
  Exec("UPDATE " + items + " SET qty = 44 WHERE id = 4", &SecondConnection());
  Exec("DELETE FROM " + items + " WHERE id = 2", &SecondConnection());

  dataSet.RefreshQuick(false);
  EXPECT_EQ(CurrentRow(dataSet), "3|33");
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "2|20", "3|33", "4|40"));

  ASSERT_TRUE(dataSet.Locate("id", Variant(4), {}));
  dataSet.RefreshQuick(true);
  EXPECT_EQ(CurrentRow(dataSet), "4|44");
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "3|33", "4|44"));
  EXPECT_THAT(Rows("SELECT id, qty FROM " + items + " ORDER BY id"), ElementsAre("1|10", "3|33", "4|44"));

  // Without a key the quick refresh cannot match rows.
  const AnsiString plain = CreateTable("plain", "id integer, qty integer");
  TCustomDADataSet& noKey = NewDataSet("SELECT id, qty FROM " + plain);
  noKey.Open();
  EXPECT_EQ(RaisedMessage([&] { noKey.RefreshQuick(false); }), "Unique keyfields required");
}

// In cached updates an edit that reads the record again first drops the record's cached change:
// the server's row is the record now, and applying the updates later does not send the old change
// over it. Both roads: the refresh on its own (FullRefresh) and joined to the lock statement.
TEST_P(RefreshScenarioTest, ARefreshBeforeEditDropsTheRecordsCachedChange) {
  for (const bool fullRefresh : {true, false}) {
    SCOPED_TRACE(fullRefresh ? "own refresh statement" : "joined to the lock statement");
    const AnsiString items =
        CreateTable(fullRefresh ? "full" : "joined", "id integer PRIMARY KEY, name varchar(20), note text");
    Exec("INSERT INTO " + items + " VALUES (1, 'a', 'one'), (2, 'b', 'two')");
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, note FROM " + items + " ORDER BY id");
    SetRefreshOptions(dataSet, TRefreshOptions{roBeforeEdit});
    dataSet.Options().SetFullRefresh(fullRefresh);
    dataSet.SetCachedUpdates(true);
    dataSet.Open();
    ASSERT_TRUE(dataSet.Locate("id", Variant(2), {}));
    dataSet.Edit();
    dataSet.FieldByName("name")->SetAsString("mine");
    dataSet.FieldByName("note")->SetAsString("my note");
    dataSet.Post();
    EXPECT_EQ(dataSet.UpdateStatus(), usModified);
    Exec("UPDATE " + items + " SET name = 'theirs', note = 'their note' WHERE id = 2", &SecondConnection());

    dataSet.Edit();
    EXPECT_EQ(CurrentRow(dataSet), "2|theirs|their note");
    dataSet.Cancel();
    EXPECT_EQ(CurrentRow(dataSet), "2|theirs|their note");
    EXPECT_EQ(dataSet.UpdateStatus(), usUnmodified);
    dataSet.ApplyUpdates();
    EXPECT_THAT(Rows("SELECT id, name, note FROM " + items + " ORDER BY id"), ElementsAre("1|a|one", "2|theirs|their note"));
  }
}

}  // namespace tervane::testing
