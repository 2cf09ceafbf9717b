// The dataset service over the test provider: the updating table found by name, by alias, by
// default and from UpdatingTable when the query's tables are unknown; read-only descriptors with
// and without SetFieldsReadOnly; origins, auto-increment, defaults and hidden fields; key fields
// from KeyFields, the identity field and the first unique index; the data fields; the
// "rs:basetable" attribute; CanModify.

#include "data/access/components/DADataSetService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/sql/TablesInfo.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/memory/dataset/XmlTextWriter.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kJoinQuery = "SELECT a.X, a.N, b.Y FROM A a, B b WHERE a.X = b.X";

std::vector<TTestColumn> JoinColumns() {
  return {TableColumn("X", "a"), TableColumn("N", "a", dtString), TableColumn("Y", "b")};
}

TTestCatalogIndex ServiceIndex(const char* name, bool unique, std::vector<AnsiString> columns) {
  TTestCatalogIndex index;
  index.Name = name;
  index.Unique = unique;
  index.Columns = std::move(columns);
  return index;
}

class DADataSetServiceTest : public DADataSetServiceTestBase {
 protected:
  AnsiString UpdatingTableName() const {
    TCRTableInfo* table = Service().GetUpdatingTableInfo();
    return table ? table->GetTableName() : AnsiString("(none)");
  }
  std::vector<bool> FieldsReadOnly() const {
    std::vector<bool> flags;
    for (Integer i = 0; i < dataSet->Fields().Count(); ++i) flags.push_back(dataSet->Fields()[i]->ReadOnly());
    return flags;
  }
  std::vector<bool> DescsReadOnly() const {
    std::vector<bool> flags;
    for (Integer i = 0; i < dataSet->IRecordSet()->Fields().Count(); ++i)
      flags.push_back(dataSet->IRecordSet()->Fields()[i]->ReadOnly());
    return flags;
  }
};

TEST_F(DADataSetServiceTest, UpdatingTableByNameAliasOrFirst) {
  struct Case {
    const char* updatingTable;
    const char* table;
    Integer index;
    std::vector<AnsiString> dataFields;
  };
  for (const Case& c : {Case{"", "A", 0, {"X", "N"}}, Case{"B", "B", 1, {"Y"}}, Case{"b", "B", 1, {"Y"}},
                        Case{"a", "A", 0, {"X", "N"}}}) {
    SCOPED_TRACE(c.updatingTable);
    dataSet->Close();
    dataSet->SetUpdatingTable(c.updatingTable);
    OpenQuery(kJoinQuery, JoinColumns(), {1, AnsiString("n"), 2});
    EXPECT_EQ(Service().UpdatingTableIndex(), c.index);
    EXPECT_EQ(UpdatingTableName(), c.table);
    EXPECT_FALSE(Service().UpdatingTableFromProperty());
    EXPECT_EQ(Names(Service().GetDataFieldDescs(false)), c.dataFields);
    // The other table's field is read-only (SetFieldsReadOnly): not even all tables take it.
    EXPECT_EQ(Names(Service().GetDataFieldDescs(true)), c.dataFields);
  }
  dataSet->Close();
  dataSet->SetUpdatingTable("C");
  EXPECT_EQ(RaisedMessage([&] { OpenQuery(kJoinQuery, JoinColumns(), {1, AnsiString("n"), 2}); }),
            "Wrong UpdatingTable value - table C is unknown");
  EXPECT_FALSE(dataSet->Active());
}

// Tables the query does not show (a function in FROM): UpdatingTable still gives a table, and
// refresh names are not qualified; without it there is none.
TEST_F(DADataSetServiceTest, UnknownTablesTakeTheUpdatingTableProperty) {
  OpenQuery("SELECT K FROM f()", {TableColumn("K", "")}, {1});
  EXPECT_EQ(Service().UpdatingTableIndex(), -1);
  EXPECT_EQ(Service().GetUpdatingTableInfo(), nullptr);
  dataSet->Close();

  dataSet->SetUpdatingTable("T");
  dataSet->SetKeyFields("K");
  dataSet->Options().SetFullRefresh(true);
  dataSet->Open();
  EXPECT_EQ(Service().UpdatingTableIndex(), 0);
  EXPECT_EQ(UpdatingTableName(), "T");
  EXPECT_TRUE(Service().UpdatingTableFromProperty());
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  K = :Old_K");
  EXPECT_THAT(Generator().GenerateSQL(stRefresh, false), HasSubstr("\r\n  K = :K"));
}

TEST_F(DADataSetServiceTest, SetFieldsReadOnlyGuardsOtherTables) {
  // On (the default): fields of B and fields of no table are read-only and never written.
  std::vector<TTestColumn> columns = JoinColumns();
  columns.push_back(TableColumn("E", ""));
  OpenQuery(kJoinQuery, columns, {1, AnsiString("n"), 2, 3});
  EXPECT_THAT(DescsReadOnly(), ElementsAre(false, false, true, true));
  EXPECT_THAT(Names(Service().GetDataFieldDescs(false)), ElementsAre("X", "N"));
  dataSet->SetKeyFields("X");
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, false), "UPDATE A\r\nSET\r\n  X = :X, N = :N\r\nWHERE\r\n  X = :Old_X");

  // Switching the updating table on the open dataset: only B's field stays writable.
  dataSet->SetKeyFields("Y");
  dataSet->SetUpdatingTable("B");
  EXPECT_EQ(UpdatingTableName(), "B");
  EXPECT_THAT(FieldsReadOnly(), ElementsAre(true, true, false, true));
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, false), "UPDATE B\r\nSET\r\n  Y = :Y\r\nWHERE\r\n  Y = :Old_Y");
  dataSet->Close();

  // Off: every descriptor writable, other tables' fields not required.
  dataSet->Options().SetSetFieldsReadOnly(false);
  dataSet->SetUpdatingTable("");
  dataSet->UnPrepare();
  columns[2].ReadOnly = true;
  OpenQuery(kJoinQuery, columns, {1, AnsiString("n"), 2, 3});
  EXPECT_THAT(DescsReadOnly(), ElementsAre(false, false, false, false));
  EXPECT_FALSE(dataSet->IRecordSet()->Fields()[2]->Required());
  EXPECT_THAT(Names(Service().GetDataFieldDescs(false)), ElementsAre("X", "N"));
  EXPECT_THAT(Names(Service().GetDataFieldDescs(true)), ElementsAre("X", "N", "Y", "E"));
}

TEST_F(DADataSetServiceTest, OriginsAutoIncrementAndDefaults) {
  std::vector<TTestColumn> columns = JoinColumns();
  columns[0].AutoIncrement = true;
  columns[0].ActualName = "XID";
  columns[1].DefaultExpr = "'none'";
  columns.push_back(TableColumn("E", ""));
  dataSet->Options().SetFieldsOrigin(true);
  dataSet->Options().SetDefaultValues(true);
  OpenQuery(kJoinQuery, columns, {1, AnsiString("n"), 2, 3});
  std::vector<AnsiString> origins;
  for (Integer i = 0; i < dataSet->Fields().Count(); ++i) origins.push_back(dataSet->Fields()[i]->Origin());
  EXPECT_THAT(origins, ElementsAre("A.XID", "A.N", "B.Y", "E"));
  EXPECT_EQ(dataSet->FieldByName("X")->AutoGenerateValue(), arAutoInc);
  EXPECT_EQ(dataSet->FieldByName("N")->AutoGenerateValue(), arNone);
  EXPECT_EQ(dataSet->FieldByName("N")->DefaultExpression(), "'none'");
  EXPECT_EQ(dataSet->FieldByName("X")->DefaultExpression(), "");
  dataSet->Close();

  // Without the options nothing is filled.
  dataSet->Options().SetFieldsOrigin(false);
  dataSet->Options().SetDefaultValues(false);
  dataSet->Open();
  EXPECT_EQ(dataSet->FieldByName("X")->Origin(), "");
  EXPECT_EQ(dataSet->FieldByName("N")->DefaultExpression(), "");
}

// A provider's service with a row identifier: it is the key, it is no data field, its field is
// hidden, read-only and not required.
TEST_F(DADataSetServiceTest, IdentityAndHiddenFieldsOfAProviderService) {
  serviceDataSet->rowIdService = true;
  std::vector<TTestColumn> columns = {TableColumn("ROWID", "T"), TableColumn("A", "T")};
  OpenQuery("SELECT ROWID, A FROM T", columns, {7, 1});
  ASSERT_NE(Service().IdentityField(), nullptr);
  EXPECT_EQ(Service().IdentityField()->Name(), "ROWID");
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("ROWID"));
  EXPECT_THAT(Names(Service().GetDataFieldDescs(false)), ElementsAre("A"));
  TField* rowId = dataSet->FieldByName("ROWID");
  EXPECT_FALSE(rowId->Visible());
  EXPECT_TRUE(rowId->ReadOnly());
  EXPECT_FALSE(rowId->Required());
  EXPECT_EQ(Service().KeyGeneratorField(), rowId);
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  ROWID = :Old_ROWID");
  // KeyFields goes first.
  dataSet->Close();
  dataSet->SetKeyFields("A");
  Service().ResetUpdateInfo();
  dataSet->Open();
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("A"));
}

TEST_F(DADataSetServiceTest, KeyFieldsFromKeyFieldsOrTheFirstUniqueIndex) {
  TTestCatalog catalog;
  TTestCatalogTable& table = catalog.AddTable("public", "T");
  table.Indexes = {ServiceIndex("ix_t_c", false, {"C"}), ServiceIndex("uq_t_ab", true, {"A", "B"}),
                   ServiceIndex("uq_t_c", true, {"C"})};
  Server().SetCatalog(catalog);
  const std::vector<TTestColumn> columns = {TableColumn("A", "T"), TableColumn("B", "T"), TableColumn("C", "T")};

  // The first unique index (A, B), read with a connection use of its own.
  OpenQuery("SELECT A, B, C FROM T", columns, {1, 2, 3});
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("A", "B"));
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  A = :Old_A AND B = :Old_B");
  dataSet->Close();

  // B not in the query: no key, and the generator falls back to the data fields.
  OpenQuery("SELECT A, C FROM T", {TableColumn("A", "T"), TableColumn("C", "T")}, {1, 3});
  EXPECT_THAT(Service().GetKeyFieldDescs(false), IsEmpty());
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  A = :Old_A AND C = :Old_C");
  dataSet->Close();

  // KeyFields, quoted names and actual names included; a missing one raises with the dataset's name.
  dataSet->SetKeyFields("\"C\"; A");
  OpenQuery("SELECT A, B, C FROM T", columns, {1, 2, 3});
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("C", "A"));
  dataSet->Close();
  // The open computes the key list.
  dataSet->SetKeyFields("A;NAME");
  EXPECT_EQ(RaisedMessage([&] { dataSet->Open(); }), "Orders: Key field 'NAME' not found");
  EXPECT_FALSE(dataSet->Active());
  // A change of KeyFields on an open dataset drops the cached key.
  dataSet->SetKeyFields("B");
  dataSet->Open();
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("B"));
  dataSet->SetKeyFields("C");
  EXPECT_THAT(Names(Service().GetKeyFieldDescs(false)), ElementsAre("C"));
}

// A failing catalogue query passes its error on and gives the connection use back.
TEST_F(DADataSetServiceTest, FailedIndexQueryGivesTheConnectionBack) {
  SetDisconnectedMode();
  Server().SetCatalog(TTestCatalog{});
  OpenQuery("SELECT A FROM T", {TableColumn("A", "T")}, {1});
  dataSet->Last();
  ASSERT_FALSE(connection->Connected());
  Service().ResetUpdateInfo();
  Service().PreInitCursor();
  Server().FailOn("MetaData", Server().CallCount("MetaData") + 1, Exception("catalogue unavailable"));
  EXPECT_THAT(RaisedMessage([&] { Service().GetKeyFieldDescs(false); }), HasSubstr("catalogue unavailable"));
  EXPECT_FALSE(connection->Connected());
  // An empty answer is no key.
  EXPECT_THAT(Service().GetKeyFieldDescs(false), IsEmpty());
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DADataSetServiceTest, RowsetXmlNamesTheBaseTable) {
  std::vector<TTestColumn> columns = JoinColumns();
  columns.push_back(TableColumn("E", ""));
  OpenQuery(kJoinQuery, columns, {1, AnsiString("n"), 2, 3});
  std::vector<WideString> texts;
  for (const char* name : {"X", "Y", "E"}) {
    XmlTextWriter writer;
    writer.WriteStartElement(u"s:AttributeType");
    TField* field = dataSet->FieldByName(name);
    Service().WriteFieldXMLAttributes(field, dataSet->GetFieldDesc(field), writer, AnsiString());
    texts.push_back(writer.Text());
  }
  EXPECT_NE(texts[0].find(u"rs:basetable=\"A\""), WideString::npos);
  EXPECT_NE(texts[1].find(u"rs:basetable=\"B\""), WideString::npos);
  EXPECT_EQ(texts[2].find(u"rs:basetable"), WideString::npos);
}

TEST_F(DADataSetServiceTest, CanModifyAndBaseAnswers) {
  OpenQuery("SELECT A FROM T", {TableColumn("A", "T")}, {1});
  EXPECT_FALSE(Service().TDADataSetService::CanModify());
  dataSet->SetLocalUpdate(true);
  EXPECT_TRUE(Service().TDADataSetService::CanModify());
  serviceDataSet->SetReadOnly(true);
  EXPECT_FALSE(Service().TDADataSetService::CanModify());
  serviceDataSet->SetReadOnly(false);
  dataSet->SetLocalUpdate(false);
  dataSet->Close();
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  EXPECT_FALSE(Service().TDADataSetService::CanModify());
  struct Handler {
    void OnRecord(TDataSet*, TUpdateKind, TUpdateAction&) {}
  } handler;
  dataSet->OnUpdateRecord = TUpdateRecordEvent(&handler, &Handler::OnRecord);
  EXPECT_TRUE(Service().TDADataSetService::CanModify());
  EXPECT_EQ(RaisedMessage([&] { Service().OpenNextResult(); }), "Operation is not supported");
  EXPECT_EQ(Service().GetRecCount(), 0);
  EXPECT_EQ(Service().QuoteNameIfNeeded("a b"), "\"a b\"");
  EXPECT_EQ(Service().QuoteNameIfNeeded("ab"), "ab");
}

}  // namespace
}  // namespace tervane::testing
