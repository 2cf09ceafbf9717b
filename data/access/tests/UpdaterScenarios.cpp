// The dataset updater and the update statements object against a real server: posted changes
// reach the table, StrictUpdate counts the rows the server touched, cached updates and explicit
// transactions, values the server fills in read back after a post, and an update object's own
// statements.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DASQL.h"
#include "data/access/components/DAUpdateSQL.h"
#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/memory/store/RecordStore.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTime.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::Not;

// Korean text in the 8-bit code page the components exchange.
AnsiString UpdaterKorean(const char* utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

// RefreshOptions is set by the provider's own components; the scenarios reach it through a pointer
// to the member, as the datasets are of the provider's class.
struct TUpdaterRefreshOptions : TCustomDADataSet {
  static void Set(TCustomDADataSet& dataSet, TRefreshOptions options) {
    (dataSet.*&TUpdaterRefreshOptions::SetRefreshOptions)(options);
  }
};

// Lines for an update object's texts.
std::unique_ptr<TStringList> UpdaterLines(const AnsiString& text) {
  auto lines = std::make_unique<TStringList>();
  lines->SetText(text);
  return lines;
}

// ReadOnly, set as a descendant that publishes it does.
struct TReadOnlyAccess : TCustomDADataSet {
  using TCustomDADataSet::SetReadOnly;
};

void SetReadOnly(TCustomDADataSet& dataSet, bool value) {
  auto setter = &TReadOnlyAccess::SetReadOnly;
  (dataSet.*setter)(value);
}

}  // namespace

TEST_P(UpdaterScenarioTest, InsertsEditsAndDeletesReachTheTable) {
  const AnsiString people =
      CreateTable("people", "id integer PRIMARY KEY, name varchar(40), born date, paid numeric(12,2), note varchar(40)");
  const AnsiString read = "SELECT id, name, CAST(born AS varchar(10)), CAST(paid AS varchar(20)), note FROM " + people +
                          " ORDER BY id";
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, born, paid, note FROM " + people + " ORDER BY id");
  dataSet.SetKeyFields("id");
  dataSet.Options().SetStrictUpdate(true);
  dataSet.Open();

  const AnsiString korean = UpdaterKorean("가나다 판매점");
  struct Row {
    Integer id;
    AnsiString name;
    TDateTime born;  // 0: null
    const char* paid;
    const char* note;
  };
  const Row rows[] = {
      {1, "plain", EncodeDate(2024, 2, 29), "12.5", nullptr},
      {2, "it's \"quoted\" \\ back", 0, nullptr, "line\nbreak"},
      {3, korean, EncodeDate(1999, 12, 31), "-0.01", "x"},
  };
  for (const Row& row : rows) {
    dataSet.Append();
    dataSet.FieldByName("id")->SetAsInteger(row.id);
    dataSet.FieldByName("name")->SetAsString(row.name);
    if (row.born != 0) dataSet.FieldByName("born")->SetAsDateTime(row.born);
    if (row.paid) dataSet.FieldByName("paid")->SetAsString(row.paid);
    if (row.note) dataSet.FieldByName("note")->SetAsString(row.note);
    dataSet.Post();
  }
  EXPECT_THAT(Rows(read), ElementsAre("1|plain|2024-02-29|12.50|<null>", "2|it's \"quoted\" \\ back|<null>|<null>|line\nbreak",
                                      "3|" + std::string(korean) + "|1999-12-31|-0.01|x"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + people + " WHERE name = '" + korean + "'"), "1");

  // Values set to null and from null, a key changed, a row deleted.
  ASSERT_TRUE(dataSet.Locate("id", Variant(1), {}));
  dataSet.Edit();
  dataSet.FieldByName("name")->Clear();
  dataSet.FieldByName("note")->SetAsString("was null");
  dataSet.FieldByName("born")->SetAsDateTime(EncodeDate(2000, 1, 1));
  dataSet.Post();
  ASSERT_TRUE(dataSet.Locate("id", Variant(2), {}));
  dataSet.Edit();
  dataSet.FieldByName("id")->SetAsInteger(20);
  dataSet.FieldByName("paid")->SetAsString("1000000.75");
  dataSet.Post();
  ASSERT_TRUE(dataSet.Locate("id", Variant(3), {}));
  dataSet.Delete();

  EXPECT_THAT(Rows(read), ElementsAre("1|<null>|2000-01-01|12.50|was null",
                                      "20|it's \"quoted\" \\ back|<null>|1000000.75|line\nbreak"));
}

// A read-only or forward-only dataset refuses every change before anything reaches the server.
TEST_P(UpdaterScenarioTest, AReadOnlyOrForwardOnlyDataSetRefusesChanges) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + items + " VALUES (1, 10), (2, 20)");
  struct Case {
    const char* name;
    bool readOnly;
    bool uniDirectional;
  };
  for (const Case& c : {Case{"read-only", true, false}, Case{"forward-only", false, true}}) {
    SCOPED_TRACE(c.name);
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + items + " ORDER BY id");
    SetReadOnly(dataSet, c.readOnly);
    dataSet.SetUniDirectional(c.uniDirectional);
    dataSet.Open();
    EXPECT_FALSE(dataSet.CanModify());
    EXPECT_EQ(RaisedMessage([&] { dataSet.Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(RaisedMessage([&] { dataSet.Insert(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(RaisedMessage([&] { dataSet.Append(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(RaisedMessage([&] { dataSet.Delete(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(dataSet.State(), dsBrowse);
  }
  EXPECT_THAT(Rows("SELECT id, qty FROM " + items + " ORDER BY id"), ElementsAre("1|10", "2|20"));
  // The same text, neither read-only nor forward-only, can be changed.
  TCustomDADataSet& writable = NewDataSet("SELECT id, qty FROM " + items + " ORDER BY id");
  writable.Open();
  EXPECT_TRUE(writable.CanModify());
}

// StrictUpdate counts the rows the server's statement touched: a row another session deleted, or
// changed where the statement identifies rows by all their values, is not found; without a key
// two equal rows are both found. The check follows the statement, so the caller's transaction
// decides what stays.
TEST_P(UpdaterScenarioTest, StrictUpdateCountsTheRowsTheServerTouched) {
  const AnsiString keyed = CreateTable("keyed", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + keyed + " VALUES (1, 10), (2, 20)");
  TCustomDADataSet& items = NewDataSet("SELECT id, qty FROM " + keyed + " ORDER BY id");
  items.SetKeyFields("id");
  items.Options().SetStrictUpdate(true);
  items.Open();
  Exec("DELETE FROM " + keyed + " WHERE id = 1", &SecondConnection());
  items.Edit();
  items.FieldByName("qty")->SetAsInteger(11);
  EXPECT_EQ(RaisedMessage([&] { items.Post(); }), "Update failed. Found 0 records");
  EXPECT_EQ(items.State(), dsEdit);
  items.Cancel();
  EXPECT_EQ(RaisedMessage([&] { items.Delete(); }), "Update failed. Found 0 records");
  EXPECT_THAT(Rows("SELECT id, qty FROM " + keyed + " ORDER BY id"), ElementsAre("2|20"));
  // Without StrictUpdate the lost row passes unnoticed, and nothing is written.
  items.Options().SetStrictUpdate(false);
  items.Edit();
  items.FieldByName("qty")->SetAsInteger(12);
  items.Post();
  EXPECT_EQ(items.RowsAffected(), 0);
  EXPECT_THAT(Rows("SELECT id, qty FROM " + keyed + " ORDER BY id"), ElementsAre("2|20"));

  // No key: the statement names every value the record was read with.
  const AnsiString loose = CreateTable("loose", "code varchar(10), qty integer");
  Exec("INSERT INTO " + loose + " VALUES ('a', 1), ('b', 2), ('b', 2)");
  TCustomDADataSet& rows = NewDataSet("SELECT code, qty FROM " + loose + " ORDER BY code");
  rows.Options().SetStrictUpdate(true);
  rows.Open();
  Exec("UPDATE " + loose + " SET qty = 5 WHERE code = 'a'", &SecondConnection());
  rows.Edit();
  rows.FieldByName("qty")->SetAsInteger(3);
  EXPECT_EQ(RaisedMessage([&] { rows.Post(); }), "Update failed. Found 0 records");
  rows.Cancel();

  connection->StartTransaction();
  rows.Next();
  rows.Edit();
  rows.FieldByName("qty")->SetAsInteger(9);
  EXPECT_EQ(RaisedMessage([&] { rows.Post(); }), "Update failed. Found 2 records");
  rows.Cancel();
  connection->Rollback();
  EXPECT_THAT(Rows("SELECT code, qty FROM " + loose + " ORDER BY code, qty"), ElementsAre("a|5", "b|2", "b|2"));
}

// Cached changes wait in memory; the connection applies them in one transaction. A change the
// server refuses rolls the whole apply back and leaves every change pending, so that the next
// apply sends them all again.
TEST_P(UpdaterScenarioTest, CachedUpdatesApplyInOneTransactionAndARefusedOneLosesNothing) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer CHECK (qty >= 0)");
  Exec("INSERT INTO " + stock + " VALUES (1, 10), (2, 20), (3, 30)");
  const AnsiString read = "SELECT id, qty FROM " + stock + " ORDER BY id";
  TCustomDADataSet& dataSet = NewDataSet(read);
  dataSet.SetKeyFields("id");
  dataSet.Options().SetStrictUpdate(true);
  dataSet.SetCachedUpdates(true);
  dataSet.Open();

  auto setQty = [&](Integer id, Integer qty) {
    ASSERT_TRUE(dataSet.Locate("id", Variant(id), {}));
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(qty);
    dataSet.Post();
  };
  setQty(1, 11);
  dataSet.Append();
  dataSet.FieldByName("id")->SetAsInteger(4);
  dataSet.FieldByName("qty")->SetAsInteger(40);
  dataSet.Post();
  setQty(2, -1);  // refused by the server's check
  ASSERT_TRUE(dataSet.Locate("id", Variant(3), {}));
  dataSet.Delete();
  EXPECT_THAT(Rows(read), ElementsAre("1|10", "2|20", "3|30"));

  EXPECT_THAT(RaisedMessage([&] { connection->ApplyUpdates({&dataSet}); }), Not("(no exception)"));
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_THAT(Rows(read), ElementsAre("1|10", "2|20", "3|30"));
  EXPECT_TRUE(dataSet.RecordSet()->GetUpdatesPending());

  setQty(2, 21);
  connection->ApplyUpdates({&dataSet});
  EXPECT_THAT(Rows(read), ElementsAre("1|11", "2|21", "4|40"));
  EXPECT_FALSE(dataSet.RecordSet()->GetUpdatesPending());
  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|11", "2|21", "4|40"));
}

// The dataset's own apply, outside a transaction: each change is the server's on its own, so the
// changes before a refused one stay applied and only the refused one and those after it wait.
TEST_P(UpdaterScenarioTest, ADataSetsApplyStopsAtTheRefusedChange) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer CHECK (qty >= 0)");
  Exec("INSERT INTO " + stock + " VALUES (1, 10), (2, 20), (3, 30)");
  const AnsiString read = "SELECT id, qty FROM " + stock + " ORDER BY id";
  TCustomDADataSet& dataSet = NewDataSet(read);
  dataSet.SetKeyFields("id");
  dataSet.SetCachedUpdates(true);
  dataSet.Open();
  for (auto [id, qty] : {std::pair{1, 11}, std::pair{2, -2}, std::pair{3, 33}}) {
    ASSERT_TRUE(dataSet.Locate("id", Variant(id), {}));
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(qty);
    dataSet.Post();
  }
  EXPECT_THAT(RaisedMessage([&] { dataSet.ApplyUpdates(); }), Not("(no exception)"));
  EXPECT_THAT(Rows(read), ElementsAre("1|11", "2|20", "3|30"));
  // The current record is the refused one.
  EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), 2);
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(22);
  dataSet.Post();
  dataSet.ApplyUpdates();
  dataSet.CommitUpdates();
  EXPECT_THAT(Rows(read), ElementsAre("1|11", "2|22", "3|33"));
}

// Several cached inserts sent as one statement.
TEST_P(UpdaterScenarioTest, CachedInsertsInBatchesReachTheTable) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, name varchar(10)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name FROM " + stock);
  dataSet.SetKeyFields("id");
  dataSet.Options().SetUpdateBatchSize(3);
  dataSet.SetCachedUpdates(true);
  dataSet.Open();
  for (Integer id = 1; id <= 5; ++id) {
    dataSet.Append();
    dataSet.FieldByName("id")->SetAsInteger(id);
    dataSet.FieldByName("name")->SetAsString("n'" + std::to_string(id));
    dataSet.Post();
  }
  dataSet.ApplyUpdates();
  dataSet.CommitUpdates();
  EXPECT_THAT(Rows("SELECT id, name FROM " + stock + " ORDER BY id"),
              ElementsAre("1|n'1", "2|n'2", "3|n'3", "4|n'4", "5|n'5"));
}

// A change posted inside an explicit transaction is the server's only at the commit: another
// session does not see it before, and a rollback undoes it.
TEST_P(UpdaterScenarioTest, PostedChangesFollowTheExplicitTransaction) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + stock + " VALUES (1, 10)");
  const AnsiString qty = "SELECT qty FROM " + stock + " WHERE id = 1";
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + stock);
  dataSet.SetKeyFields("id");
  dataSet.Open();
  auto post = [&](Integer value) {
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(value);
    dataSet.Post();
  };

  connection->StartTransaction();
  post(11);
  EXPECT_EQ(Scalar(qty), "11");
  EXPECT_EQ(Scalar(qty, &SecondConnection()), "10");
  connection->Rollback();
  EXPECT_EQ(Scalar(qty), "10");

  connection->StartTransaction();
  post(12);
  dataSet.Append();
  dataSet.FieldByName("id")->SetAsInteger(2);
  dataSet.Post();
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + stock, &SecondConnection()), "1");
  connection->Commit();
  EXPECT_EQ(Scalar(qty, &SecondConnection()), "12");
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + stock, &SecondConnection()), "2");
}

// After a post the record can be read again from the server: the defaults of the columns an insert
// left out, and the values another session wrote to the columns an update left alone.
TEST_P(UpdaterScenarioTest, RefreshOptionsReadTheServersValuesAfterAPost) {
  const AnsiString stock = CreateTable(
      "stock", "id integer PRIMARY KEY, qty integer, made varchar(10) DEFAULT 'server', level integer DEFAULT 7");
  const AnsiString select = "SELECT id, qty, made, level FROM " + stock + " ORDER BY id";
  struct Case {
    TRefreshOptions options;
    const char* inserted;
    const char* updated;
  };
  const Case cases[] = {
      {{}, "1|5|<null>|<null>", "1|6|<null>|<null>"},
      {{roAfterInsert}, "1|5|server|7", "1|6|server|7"},
      {{roAfterUpdate}, "1|5|<null>|<null>", "1|6|other|7"},
      {{roAfterInsert, roAfterUpdate}, "1|5|server|7", "1|6|other|7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inserted + std::string(" / ") + c.updated);
    Exec("DELETE FROM " + stock);
    TCustomDADataSet& dataSet = NewDataSet(select);
    dataSet.SetKeyFields("id");
    TUpdaterRefreshOptions::Set(dataSet, c.options);
    dataSet.Open();
    dataSet.Append();
    dataSet.FieldByName("id")->SetAsInteger(1);
    dataSet.FieldByName("qty")->SetAsInteger(5);
    dataSet.Post();
    EXPECT_EQ(CurrentRow(dataSet), c.inserted);

    Exec("UPDATE " + stock + " SET made = 'other'", &SecondConnection());
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(6);
    dataSet.Post();
    EXPECT_EQ(CurrentRow(dataSet), c.updated);
    // The update wrote the changed column only.
    EXPECT_THAT(Rows(select), ElementsAre("1|6|other|7"));
    dataSet.Close();
  }
}

// The update object's texts run on the server with the record's values: OLD_ parameters take the
// values the record was read with (here a changed key).
TEST_P(UpdaterScenarioTest, AnUpdateObjectsStatementsRunOnTheServer) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + stock + " VALUES (1, 10), (2, 20)");
  TCustomDAUpdateSQL update(nullptr);
  update.SetModifySQL(*UpdaterLines("UPDATE " + stock + " SET id = :id, qty = :qty + 10 WHERE id = :OLD_id AND qty = :OLD_qty"));
  update.SetInsertSQL(*UpdaterLines("INSERT INTO " + stock + " (id, qty) VALUES (:id, :qty * 100)"));
  update.SetDeleteSQL(*UpdaterLines("DELETE FROM " + stock + " WHERE id = :OLD_id"));
  update.SetRefreshSQL(*UpdaterLines("SELECT id, qty FROM " + stock + " WHERE id = :id"));
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + stock + " ORDER BY id");
  dataSet.SetUpdateObject(&update);
  TUpdaterRefreshOptions::Set(dataSet, {roAfterInsert});
  dataSet.Open();

  dataSet.Edit();
  dataSet.FieldByName("id")->SetAsInteger(5);
  dataSet.FieldByName("qty")->SetAsInteger(15);
  dataSet.Post();
  dataSet.Append();
  dataSet.FieldByName("id")->SetAsInteger(3);
  dataSet.FieldByName("qty")->SetAsInteger(3);
  dataSet.Post();
  // Read back by the refresh text.
  EXPECT_EQ(CurrentRow(dataSet), "3|300");
  ASSERT_TRUE(dataSet.Locate("id", Variant(2), {}));
  dataSet.Delete();
  EXPECT_THAT(Rows("SELECT id, qty FROM " + stock + " ORDER BY id"), ElementsAre("3|300", "5|25"));

  // Apply runs a kind's text for the current record.
  ASSERT_TRUE(dataSet.Locate("id", Variant(5), {}));
  update.Apply(ukDelete);
  EXPECT_THAT(Rows("SELECT id FROM " + stock + " ORDER BY id"), ElementsAre("3"));
  dataSet.SetUpdateObject(nullptr);
}

// An update object's statement component: a statement of the connection, bound from the record.
TEST_P(UpdaterScenarioTest, AnUpdateObjectsComponentRunsOnTheServer) {
  const AnsiString stock = CreateTable("stock", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + stock + " VALUES (1, 10)");
  TCustomDASQL modify(nullptr);
  modify.SetConnection(connection.get());
  modify.SQL().SetText("UPDATE " + stock + " SET qty = :qty + 1 WHERE id = :OLD_id");
  TCustomDAUpdateSQL update(nullptr);
  update.SetModifyObject(&modify);
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + stock);
  dataSet.SetUpdateObject(&update);
  dataSet.Open();
  dataSet.Edit();
  dataSet.FieldByName("qty")->SetAsInteger(41);
  dataSet.Post();
  EXPECT_EQ(Scalar("SELECT qty FROM " + stock), "42");
  dataSet.SetUpdateObject(nullptr);
  update.SetModifyObject(nullptr);
}


// A blob's old value in the user's own statement is the contents the record was read with, both
// for a posted edit and for a cached one applied later.
TEST_P(UpdaterScenarioTest, AnOldBlobParameterCarriesTheContentsBeforeTheEdit) {
  const AnsiString docs = CreateTable("docs", "id integer PRIMARY KEY, body bytea, previous bytea");
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "posted");
    Exec("DELETE FROM " + docs);
    Exec("INSERT INTO " + docs + " VALUES (1, 'first'::bytea, NULL)");
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, body FROM " + docs);
    dataSet.SQLUpdate().SetText("UPDATE " + docs + " SET body = :body, previous = :OLD_body WHERE id = :OLD_id");
    dataSet.SetCachedUpdates(cached);
    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("body")->SetAsString("second");
    dataSet.Post();
    if (cached) dataSet.ApplyUpdates();
    EXPECT_THAT(Rows("SELECT encode(body, 'escape'), encode(previous, 'escape') FROM " + docs),
                ElementsAre("second|first"));
  }
}
}  // namespace tervane::testing
