// The statements the SQL generator writes, run on a real server: the key the dataset service reads
// from the server's catalogue when KeyFields is empty, the conditions without a key, the updating
// table of a join, names that need quoting, and the quick refresh.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "data/access/components/DADataSetService.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/sql/TablesInfo.h"
#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> GeneratorKeyNames(const TCustomDADataSet& dataSet) {
  std::vector<std::string> names;
  for (TCRFieldDesc* desc : dataSet.DADataSetService()->GetKeyFieldDescs(false)) names.push_back(desc->Name());
  return names;
}

std::string GeneratorUpdatingTable(const TCustomDADataSet& dataSet) {
  TCRTableInfo* table = dataSet.DADataSetService()->GetUpdatingTableInfo();
  return table ? std::string(table->GetTableName()) : std::string("(none)");
}

}  // namespace

// Without KeyFields the key is the primary key, else the first unique index, as the server's
// catalogue gives them; changes then touch the one row even when others hold equal values.
TEST_P(SQLGeneratorScenarioTest, KeysComeFromTheServersCatalogue) {
  struct Case {
    const char* label;
    const char* columns;
    std::vector<std::string> key;
  };
  const Case cases[] = {
      {"primary key", "id integer PRIMARY KEY, a integer, b integer, qty integer", {"id"}},
      {"two-column primary key", "id integer, a integer, b integer, qty integer, PRIMARY KEY (a, b)", {"a", "b"}},
      {"unique index", "id integer, a integer NOT NULL, b integer, qty integer, UNIQUE (a)", {"a"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    const AnsiString table = CreateTable("keyed" + std::to_string(i), c.columns);
    Exec("INSERT INTO " + table + " (id, a, b, qty) VALUES (1, 1, 1, 5), (2, 2, 1, 5), (3, 3, 2, 5)");
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, a, b, qty FROM " + table + " ORDER BY id");
    dataSet.Options().SetStrictUpdate(true);
    dataSet.Open();
    EXPECT_THAT(GeneratorKeyNames(dataSet), ElementsAreArray(c.key));

    dataSet.Next();
    dataSet.Edit();
    dataSet.FieldByName("qty")->SetAsInteger(6);
    dataSet.Post();
    dataSet.Next();
    dataSet.Delete();
    EXPECT_THAT(Rows("SELECT id, qty FROM " + table + " ORDER BY id"), ElementsAre("1|5", "2|6"));
  }
}

// Without any key the statements name every value the record was read with, a null by IS NULL.
TEST_P(SQLGeneratorScenarioTest, WithoutAKeyEveryValueIdentifiesTheRow) {
  const AnsiString table = CreateTable("loose", "code varchar(10), qty integer, memo varchar(10)");
  Exec("INSERT INTO " + table + " VALUES ('a', NULL, 'x'), ('a', 1, 'x'), ('a', NULL, NULL)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT code, qty, memo FROM " + table + " ORDER BY qty NULLS FIRST, memo");
  dataSet.Options().SetStrictUpdate(true);
  dataSet.Open();
  EXPECT_THAT(GeneratorKeyNames(dataSet), IsEmpty());
  ASSERT_THAT(AllRows(dataSet), ElementsAre("a|<null>|x", "a|<null>|<null>", "a|1|x"));

  dataSet.First();
  dataSet.Edit();
  dataSet.FieldByName("memo")->SetAsString("y");
  dataSet.Post();
  dataSet.Next();
  dataSet.Delete();
  EXPECT_THAT(Rows("SELECT code, qty, memo FROM " + table + " ORDER BY qty NULLS FIRST, memo"),
              ElementsAre("a|<null>|y", "a|1|x"));
}

// A join writes to its updating table only: the first table of the query, or the one UpdatingTable
// names; the other table's fields are read-only.
TEST_P(SQLGeneratorScenarioTest, AJoinChangesItsUpdatingTableOnly) {
  const AnsiString customers = CreateTable("customers", "cid integer PRIMARY KEY, cname varchar(20)");
  const AnsiString orders = CreateTable("orders", "oid integer PRIMARY KEY, cid integer, qty integer");
  Exec("INSERT INTO " + customers + " VALUES (1, 'kim'), (2, 'lee')");
  Exec("INSERT INTO " + orders + " VALUES (10, 1, 5), (11, 2, 6)");
  const AnsiString join = "SELECT o.oid, o.cid, o.qty, c.cname FROM " + orders + " o JOIN " + customers +
                          " c ON c.cid = o.cid ORDER BY o.oid";
  const AnsiString allRows = "SELECT o.oid, o.cid, o.qty, c.cid, c.cname FROM " + orders + " o FULL JOIN " +
                             customers + " c ON c.cid = o.cid ORDER BY o.oid, c.cid";

  TCustomDADataSet& first = NewDataSet(join);
  first.Options().SetStrictUpdate(true);
  first.Open();
  EXPECT_EQ(GeneratorUpdatingTable(first), std::string(orders));
  EXPECT_THAT(GeneratorKeyNames(first), ElementsAre("oid"));
  EXPECT_TRUE(first.FieldByName("cname")->ReadOnly());
  first.Edit();
  first.FieldByName("qty")->SetAsInteger(7);
  first.Post();
  first.Last();
  first.Delete();
  EXPECT_THAT(Rows(allRows), ElementsAre("10|1|7|1|kim", "<null>|<null>|<null>|2|lee"));

  TCustomDADataSet& second = NewDataSet("SELECT o.oid, o.qty, c.cid, c.cname FROM " + orders + " o JOIN " +
                                        customers + " c ON c.cid = o.cid ORDER BY o.oid");
  second.SetUpdatingTable("c");
  second.Options().SetStrictUpdate(true);
  second.Open();
  EXPECT_EQ(GeneratorUpdatingTable(second), std::string(customers));
  EXPECT_THAT(GeneratorKeyNames(second), ElementsAre("cid"));
  EXPECT_TRUE(second.FieldByName("qty")->ReadOnly());
  second.Edit();
  second.FieldByName("cname")->SetAsString("park");
  second.Post();
  EXPECT_THAT(Rows(allRows), ElementsAre("10|1|7|1|park", "<null>|<null>|<null>|2|lee"));
}

// Names that need quotes (spaces, capitals) in every statement the dataset runs.
TEST_P(SQLGeneratorScenarioTest, QuotedNamesReachTheServerInEveryStatement) {
  // A table name in capitals: the one made for the test, renamed (and dropped here).
  const AnsiString plain = CreateTable("quoted", "\"Item Id\" integer PRIMARY KEY, \"Qty\" integer, \"Last Name\" varchar(10)");
  const AnsiString name = "\"Quoted " + plain + "\"";
  Exec("ALTER TABLE " + plain + " RENAME TO " + name);
  Exec("INSERT INTO " + name + " VALUES (1, 10, 'a'), (2, 20, 'b')");
  TCustomDADataSet& dataSet = NewDataSet("SELECT \"Item Id\", \"Qty\", \"Last Name\" FROM " + name + " ORDER BY 1");
  // Closed first: an open dataset that fetches in portions holds a transaction on the table.
  TScopeExit drop([this, &dataSet, name] {
    RaisedMessage([&] {
      dataSet.Close();
      Exec("DROP TABLE IF EXISTS " + name);
    });
  });
  dataSet.SetKeyFields("\"Item Id\"");
  dataSet.Options().SetStrictUpdate(true);
  dataSet.SetLockMode(lmPessimistic);
  dataSet.Open();
  dataSet.Edit();
  dataSet.FieldByName("Qty")->SetAsInteger(11);
  dataSet.FieldByName("Last Name")->SetAsString("c");
  dataSet.Post();
  dataSet.Append();
  dataSet.FieldByName("Item Id")->SetAsInteger(3);
  dataSet.FieldByName("Qty")->SetAsInteger(30);
  dataSet.Post();
  ASSERT_TRUE(dataSet.Locate("Item Id", Variant(2), {}));
  dataSet.Delete();
  const std::vector<std::string> expected{"1|11|c", "3|30|<null>"};
  EXPECT_EQ(Rows("SELECT \"Item Id\", \"Qty\", \"Last Name\" FROM " + name + " ORDER BY 1"), expected);
  dataSet.RefreshQuick(true);
  EXPECT_EQ(AllRows(dataSet), expected);
}

// The quick refresh reads the current record again by its key (the conditions the generator writes
// for it are the key's), and with the check for deleted records the records whose keys the server
// no longer has leave memory first, the current record staying current; nothing is written to the
// server. Its statement is the dataset's own text, with or without parameters of its own.
TEST_P(SQLGeneratorScenarioTest, TheQuickRefreshRereadsTheCurrentRecordAndDropsDeletedOnes) {
  const AnsiString table = CreateTable("stock", "id integer PRIMARY KEY, qty integer");
  for (const bool withParameter : {false, true}) {
    SCOPED_TRACE(withParameter ? "a parameter of the dataset" : "no parameter");
    Exec("DELETE FROM " + table);
    Exec("INSERT INTO " + table + " VALUES (1, 10), (2, 20), (3, 30)");
    TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty FROM " + table +
                                           (withParameter ? " WHERE qty > :minimum" : "") + " ORDER BY id");
    if (withParameter) dataSet.ParamByName("minimum")->SetAsInteger(0);
    dataSet.SetKeyFields("id");
    dataSet.Open();
    Exec("UPDATE " + table + " SET qty = qty + 1 WHERE id IN (1, 3)", &SecondConnection());
    Exec("DELETE FROM " + table + " WHERE id = 2", &SecondConnection());
    ASSERT_TRUE(dataSet.Locate("id", Variant(3), {}));

    dataSet.RefreshQuick(false);
    EXPECT_EQ(CurrentRow(dataSet), "3|31");
    EXPECT_THAT(AllRows(dataSet), ElementsAre("1|10", "2|20", "3|31"));

    ASSERT_TRUE(dataSet.Locate("id", Variant(1), {}));
    dataSet.RefreshQuick(true);
    EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), 1);
    std::vector<std::string> keys;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) keys.push_back(std::string(dataSet.FieldByName("id")->AsString()));
    EXPECT_THAT(keys, ElementsAre("1", "3"));
    EXPECT_THAT(Rows("SELECT id, qty FROM " + table + " ORDER BY id"), ElementsAre("1|11", "3|31"));
    dataSet.Close();
  }
}

}  // namespace tervane::testing
