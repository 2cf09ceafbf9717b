// The metadata component over the test provider's catalogue: kinds and restrictions, a change of
// either closing the component and the next open asking again, the rows kept when a connection in
// disconnected mode closes, the unique index columns of a table, the connection use an open takes
// and gives back (also when the provider refuses the kind), and the component following its
// connection and transaction.

#include "data/access/components/DAMetaData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestMetaData.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TTestCatalogColumn MetaDataColumn(const char* name) {
  TTestCatalogColumn column;
  column.Name = name;
  return column;
}

TTestCatalogIndex MetaDataIndex(const char* name, bool unique, std::vector<AnsiString> columns) {
  TTestCatalogIndex index;
  index.Name = name;
  index.Unique = unique;
  index.Columns = std::move(columns);
  return index;
}

// "orders" with a primary key on (id), a unique index on (customer, number) and a plain index on
// (placed); "items" with a primary key on (order_id, line).
TTestCatalog MetaDataCatalog() {
  TTestCatalog catalog;
  TTestCatalogTable& orders = catalog.AddTable("public", "orders");
  for (const char* column : {"id", "customer", "number", "placed"}) orders.Columns.push_back(MetaDataColumn(column));
  orders.Indexes = {MetaDataIndex("pk_orders", true, {"id"}),
                    MetaDataIndex("uq_orders_number", true, {"customer", "number"}),
                    MetaDataIndex("ix_orders_placed", false, {"placed"})};
  TTestCatalogTable& items = catalog.AddTable("public", "items");
  for (const char* column : {"order_id", "line"}) items.Columns.push_back(MetaDataColumn(column));
  items.Indexes = {MetaDataIndex("pk_items", true, {"order_id", "line"})};
  return catalog;
}

class DAMetaDataTest : public ::testing::Test {
 protected:
  DAMetaDataTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    provider.Server().SetCatalog(MetaDataCatalog());
    metaData = std::make_unique<TDAMetaData>(nullptr);
    metaData->SetConnection(connection.get());
  }
  ~DAMetaDataTest() override {
    metaData.reset();
    connection.reset();
  }

  // The rows on show, each as the fields' texts joined by "|".
  std::vector<AnsiString> Rows(std::initializer_list<const char*> fields) {
    std::vector<AnsiString> rows;
    for (metaData->First(); !metaData->Eof(); metaData->Next()) {
      AnsiString row;
      for (const char* name : fields) row += (row.empty() ? "" : "|") + metaData->FieldByName(name)->AsString();
      rows.push_back(row);
    }
    return rows;
  }
  TTestMetaData& ProviderMetaData() { return dynamic_cast<TTestMetaData&>(*metaData->MetaDataObject()); }

  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TDAMetaData> metaData;
};

TEST_F(DAMetaDataTest, ChangingTheRestrictionsClosesAndTheReopenGivesTheNewRows) {
  metaData->SetMetaDataKind("Tables");
  metaData->Open();
  EXPECT_THAT(Rows({"TABLE_NAME", "TABLE_TYPE"}), ElementsAre("orders|TABLE", "items|TABLE"));
  TCRMetaData* providerObject = metaData->MetaDataObject();

  metaData->Restrictions().Add("TABLE_NAME=items");
  EXPECT_FALSE(metaData->Active());
  metaData->Open();
  EXPECT_THAT(Rows({"TABLE_NAME"}), ElementsAre("items"));

  // Another kind closes too; the same kind does not.
  metaData->SetMetaDataKind("Tables");
  EXPECT_TRUE(metaData->Active());
  metaData->SetMetaDataKind("Columns");
  EXPECT_FALSE(metaData->Active());
  metaData->Open();
  EXPECT_THAT(Rows({"TABLE_NAME", "COLUMN_NAME"}), ElementsAre("items|order_id", "items|line"));
  // Sorting and filtering are the memory dataset's.
  metaData->SetIndexFieldNames("COLUMN_NAME");
  EXPECT_THAT(Rows({"COLUMN_NAME"}), ElementsAre("line", "order_id"));

  // One provider object served every open, each answer asked with its condition.
  EXPECT_EQ(metaData->MetaDataObject(), providerObject);
  EXPECT_THAT(ProviderMetaData().Log().Texts(),
              ElementsAre("GetTables()", "GetTables(TABLE_NAME = 'items')", "GetColumns(TABLE_NAME = 'items')"));
  metaData->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

// The answer is in memory: a connection in disconnected mode closes once the open is done, and
// the rows stay readable.
TEST_F(DAMetaDataTest, DisconnectedModeKeepsTheRows) {
  connection->Options().SetDisconnectedMode(true);
  metaData->SetMetaDataKind("Indexes");
  metaData->Open();
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_TRUE(metaData->Active());
  EXPECT_THAT(Rows({"TABLE_NAME", "INDEX_NAME", "UNIQUE"}),
              ElementsAre("orders|pk_orders|1", "orders|uq_orders_number|1", "orders|ix_orders_placed|0",
                          "items|pk_items|1"));

  // Without disconnected mode a disconnect closes the component.
  connection->Options().SetDisconnectedMode(false);
  metaData->Close();
  metaData->Open();
  EXPECT_TRUE(connection->Connected());
  connection->Close();
  EXPECT_FALSE(metaData->Active());
}

// The unique indexes of one table, column by column: what the dataset service asks for key fields.
TEST_F(DAMetaDataTest, IndexColumnsWithTheUniqueRestrictionListTheUniqueIndexesOfATable) {
  metaData->SetMetaDataKind("indexcolumns");
  metaData->Restrictions().SetText("table_name=orders\r\nunique=1");
  metaData->Open();
  EXPECT_THAT(Rows({"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION"}),
              ElementsAre("pk_orders|id|1", "uq_orders_number|customer|1", "uq_orders_number|number|2"));

  metaData->Close();
  metaData->Restrictions().SetValue("unique", "0");
  metaData->Open();
  EXPECT_THAT(Rows({"INDEX_NAME", "COLUMN_NAME"}), ElementsAre("ix_orders_placed|placed"));
}

TEST_F(DAMetaDataTest, FailedOpensGiveTheConnectionUseBack) {
  struct Case {
    const char* name;
    const char* kind;
    bool serverFails;
    const char* message;
  };
  for (const Case& c : {Case{"unknown kind", "Sequences", false, "Unsupported metadata kind"},
                        Case{"server error", "Tables", true, "catalog is locked"}}) {
    SCOPED_TRACE(c.name);
    connection->Options().SetDisconnectedMode(true);
    if (c.serverFails)
      provider.Server().FailOn("MetaData", provider.Server().CallCount("MetaData") + 1, Exception("catalog is locked"));
    metaData->SetMetaDataKind(c.kind);
    EXPECT_THAT(RaisedMessage([&] { metaData->Open(); }), HasSubstr(c.message));
    EXPECT_FALSE(metaData->Active());
    EXPECT_EQ(connection->ConnectCount(), 0);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->Operations().Count(), 0);
  }

  TDAMetaData alone(nullptr);
  EXPECT_THAT(RaisedMessage([&] { alone.Open(); }), HasSubstr("Connection is not defined"));
  EXPECT_EQ(alone.UsedTransaction(), nullptr);
}

// The component leaves a connection that goes, and forgets a transaction that goes; with several
// transactions it runs in its own, counted for the open.
TEST_F(DAMetaDataTest, TheComponentFollowsItsConnectionAndTransaction) {
  EXPECT_EQ(metaData->UsedTransaction(), connection->DefaultTransaction());
  auto transaction = connection->CreateTransaction();
  metaData->SetTransaction(transaction.get());
  EXPECT_TRUE(metaData->StoresTransaction());
  // One transaction at a time: the connection's answer.
  EXPECT_EQ(metaData->UsedTransaction(), connection->DefaultTransaction());
  connection->MultipleTransactions = true;
  EXPECT_EQ(metaData->UsedTransaction(), transaction.get());
  metaData->SetMetaDataKind("Tables");
  metaData->Open();
  EXPECT_EQ(metaData->RecordCount(), 2);
  metaData->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);

  transaction.reset();
  EXPECT_EQ(metaData->Transaction(), nullptr);
  EXPECT_FALSE(metaData->StoresTransaction());

  connection->MultipleTransactions = false;
  metaData->Open();
  connection.reset();
  EXPECT_EQ(metaData->Connection(), nullptr);
  EXPECT_FALSE(metaData->Active());

  // The connection's factory binds a new component to it.
  TScenarioConnection other(nullptr, provider);
  std::unique_ptr<TDAMetaData> made = other.CreateMetaData();
  EXPECT_EQ(made->Connection(), &other);
}

}  // namespace
}  // namespace tervane::testing
