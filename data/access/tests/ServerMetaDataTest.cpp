/*
 * Asks the metadata class questions about a small invented catalogue and checks the answers, their
 * column layouts and the conditions sent to the provider. A question goes through Ask, which turns
 * lines of NAME=value into a restriction list and returns a reference to data the metadata keeps;
 * ReadRows then reads that data through a memory dataset and flattens each row to text. The
 * connection must be open before a question that goes to the server. Because a new question may
 * replace the previous answer, an answer is read before the next one is asked for.
 */
#include "data/access/server/ServerMetaData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "data/access/server/ServerRecordSet.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestMetaData.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/memory/dataset/MemDataSet.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The test provider's metadata with the getters' helpers open to the tests.
class TOpenMetaData : public TTestMetaData {
 public:
  using TCRMetaData::AddWhere;
};

// A memory dataset over an answer the metadata keeps, as the metadata component shows it.
class TAnswerDataSet : public TMemDataSet {
 public:
  // The dataset works on the caller's data by address, so the answer has to outlive it.
  explicit TAnswerDataSet(TData& answer) : TMemDataSet(nullptr) { SetBorrowedIRecordSet(&answer); }
};

// The answer's rows read through a memory dataset, each as its fields' texts joined by "|".
std::vector<AnsiString> ReadRows(TData& answer, std::initializer_list<const char*> fields) {
  // Local to this call: the texts are copied into the result before the dataset goes away.
  TAnswerDataSet dataSet(answer);
  dataSet.Open();
  std::vector<AnsiString> rows;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    AnsiString row;
    bool first = true;
    for (const char* name : fields) {
      if (!first) row += "|";
      first = false;
      TField* field = dataSet.FieldByName(name);
      // A null is spelled out so that it cannot be mistaken for an empty text.
      row += field->IsNull() ? AnsiString("(null)") : field->AsString();
    }
    rows.push_back(row);
  }
  return rows;
}

// Reads the field descriptions and not the rows, so it also works on an answer that has been
// closed.
std::vector<AnsiString> FieldNames(const TData& answer) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < answer.FieldCount(); ++i) names.push_back(answer.Fields()[i]->Name());
  return names;
}

// Each line of the text becomes one item, so several restrictions are passed as "A=1\r\nB=2". The
// caller owns the list.
std::unique_ptr<TStringList> Lines(const AnsiString& text) {
  auto lines = std::make_unique<TStringList>();
  lines->SetText(text);
  return lines;
}

// With just a name this gives a nullable integer column without a default. An empty default value
// is answered as null, as the "total" column shows.
TTestCatalogColumn CatalogColumn(const char* name, const char* type = "integer", Integer length = 0,
                                 Integer precision = 0, Integer scale = 0, bool nullable = true,
                                 const char* defaultValue = "") {
  TTestCatalogColumn column;
  column.Name = name;
  column.DataType = type;
  column.Length = length;
  column.Precision = precision;
  column.Scale = scale;
  column.Nullable = nullable;
  column.DefaultValue = defaultValue;
  return column;
}

// The order of the columns matters: it becomes COLUMN_POSITION, counted from 1.
TTestCatalogIndex CatalogIndex(const char* name, bool unique, std::vector<AnsiString> columns) {
  TTestCatalogIndex index;
  index.Name = name;
  index.Unique = unique;
  index.Columns = std::move(columns);
  return index;
}

// A catalogue of two tables and a view; "orders" has a primary key on (id), a unique index on
// (shop, code) and a plain index on (placed).
TTestCatalog ShopCatalog() {
  TTestCatalog catalog;
  catalog.Database = "shop";
  // Each table is filled before the next AddTable, so nothing depends on this reference staying
  // valid while the catalogue grows.
  TTestCatalogTable& orders = catalog.AddTable("public", "orders");
  // The default of "code" includes its own quotes, which the columns answer must hand back
  // unchanged.
  orders.Columns = {CatalogColumn("id", "integer", 4, 10, 0, false), CatalogColumn("shop", "integer", 4, 10, 0, false),
                    CatalogColumn("code", "varchar", 20, 0, 0, true, "'none'"), CatalogColumn("placed", "timestamp", 8)};
  // The answers keep this order, which is not alphabetical: "orders_placed" comes before
  // "orders_pkey". Tests that list index names depend on it.
  orders.Indexes = {CatalogIndex("orders_placed", false, {"placed"}), CatalogIndex("orders_pkey", true, {"id"}),
                    CatalogIndex("orders_shop_code", true, {"shop", "code"})};
  // The capital letter matters: the tests use it to show that table names are compared with their
  // case.
  TTestCatalogTable& shops = catalog.AddTable("public", "Shops");
  shops.Columns = {CatalogColumn("id")};
  TTestCatalogTable& view = catalog.AddTable("report", "totals");
  // The other two tables leave the type unset and are answered as "TABLE".
  view.Type = "VIEW";
  view.Columns = {CatalogColumn("total", "numeric", 0, 12, 2)};
  return catalog;
}

class MetaDataTest : public ::testing::Test {
 protected:
  // The catalogue is in place before the connection opens, and the connection finds its server by
  // name, so the name is set before Connect.
  void SetUp() override {
    server.SetCatalog(ShopCatalog());
    connection.SetServer(server.Name());
    connection.Connect("");
  }

  // The restriction list is a temporary that lives until GetMetaData returns. The returned
  // reference points into data held by the metadata, so a caller should finish with one answer
  // before asking again.
  TData& Ask(const AnsiString& kind, const AnsiString& restrictions = {}) {
    return metaData.GetMetaData(&connection, &connection.GetInternalTransaction(), kind, *Lines(restrictions));
  }

  // Declared first and so destroyed last, after the metadata and the connection that use it.
  TTestServer server;
  TTestConnection connection;
  TOpenMetaData metaData;
};

// Compared as a whole vector, so the order of the kinds counts as well as their names.
const std::vector<AnsiString> kBaseKinds = {"MetaDataKinds", "Restrictions", "Tables",  "Columns",     "Procedures",
                                            "ProcedureParameters", "Indexes", "IndexColumns", "Constraints"};

TEST_F(MetaDataTest, TheKindIsTrimmedAndFoldedToLowerCase) {
  const std::vector<std::pair<AnsiString, AnsiString>> cases = {
      {" Tables ", "GetTables"},          {"COLUMNS", "GetColumns"},
      {"\tIndexColumns", "GetIndexColumns"}, {"indexes", "GetIndexes"},
      {"Procedures", "GetProcedures"},    {"procedureParameters ", "GetProcedureParameters"},
      {"Constraints", "GetConstraints"},
  };
  for (const auto& [kind, getter] : cases) {
    SCOPED_TRACE(kind);
    // Leaves just the call of this case in the log, which the count of 1 relies on.
    metaData.Log().Clear();
    Ask(kind).Close();
    // Has to be an ASSERT: with an empty log the next line would read past the end.
    ASSERT_EQ(metaData.Log().Calls().size(), 1u);
    EXPECT_EQ(metaData.Log().Calls()[0].Operation, getter);
  }
  // The empty kind lists the kinds.
  EXPECT_EQ(ReadRows(Ask("  "), {"METADATA_NAME"}), kBaseKinds);
}

TEST_F(MetaDataTest, KindsAndRestrictionsAreBuiltInTheLocalStore) {
  // The answer is the metadata's own store, as the address comparison shows, and not a record set
  // fetched from the server.
  TData& kinds = Ask("MetaDataKinds");
  EXPECT_EQ(&kinds, &metaData.MemData());
  EXPECT_EQ(ReadRows(kinds, {"METADATA_NAME"}), kBaseKinds);

  std::vector<AnsiString> all;
  // Builds the expected rows in the form ReadRows gives them, such as "Tables|TABLE_NAME".
  auto add = [&all](const char* kind, std::initializer_list<const char*> names) {
    for (const char* name : names) all.push_back(AnsiString(kind) + "|" + name);
  };
  // The list starts here because "MetaDataKinds" accepts no restrictions and so contributes no
  // row.
  add("Restrictions", {"METADATA_NAME"});
  add("Tables", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
  add("Columns", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
  add("Procedures", {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"});
  add("ProcedureParameters", {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"});
  add("Indexes", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"});
  add("IndexColumns", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"});
  add("Constraints", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE"});
  // Guards the expected list itself: 1 for Restrictions, 4 for each of six kinds, and 5 for
  // Constraints make 30.
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(ReadRows(Ask("Restrictions"), {"METADATA_NAME", "RESTRICTION_NAME"}), all);

  // The value is trimmed and folded before it is matched, and the rows carry the folded name: "
  // Columns " comes back as "columns", while the unrestricted answer above spells it "Columns".
  EXPECT_THAT(ReadRows(Ask("restrictions", "METADATA_NAME= Columns "), {"METADATA_NAME", "RESTRICTION_NAME"}),
              ElementsAre("columns|TABLE_CATALOG", "columns|TABLE_SCHEMA", "columns|TABLE_NAME", "columns|COLUMN_NAME"));
  // The name of a restriction is matched without regard to case too.
  EXPECT_THAT(ReadRows(Ask("restrictions", "metadata_name=restrictions"), {"RESTRICTION_NAME"}),
              ElementsAre("METADATA_NAME"));
  // A known kind without restrictions and an unknown kind both give an empty answer. Neither
  // raises, unlike an unknown kind asked for directly.
  EXPECT_THAT(ReadRows(Ask("restrictions", "METADATA_NAME=MetaDataKinds"), {"RESTRICTION_NAME"}), IsEmpty());
  EXPECT_THAT(ReadRows(Ask("restrictions", "METADATA_NAME=unknown"), {"RESTRICTION_NAME"}), IsEmpty());
}

TEST_F(MetaDataTest, KindsWithoutAnAnswerAreUnsupported) {
  // (The test provider answers "Databases" with its catalogue's database.)
  for (const char* kind : {"DataTypes", "Users", "Roles", "UserDefinedTypes", "Packages", "Sequences",
                           "tables2", "meta data kinds"}) {
    SCOPED_TRACE(kind);
    // The whole name has to match: "tables2" is not taken for "tables", and spaces inside "meta
    // data kinds" are not removed.
    EXPECT_EQ(RaisedMessage([&] { Ask(kind); }), "Unsupported metadata kind");
  }
}

TEST_F(MetaDataTest, EveryKindHasItsColumnLayout) {
  struct Case {
    const char* kind;
    std::vector<AnsiString> names;
  };
  // The names are listed in field order, because FieldNames is compared element by element. The
  // test reads the "tables" entry again by its index, 2, so inserting a case above it means
  // changing that index.
  const std::vector<Case> cases = {
      {"metadatakinds", {"METADATA_NAME"}},
      {"restrictions", {"METADATA_NAME", "RESTRICTION_NAME"}},
      {"tables", {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}},
      {"columns",
       {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "POSITION", "DATA_TYPE", "DATA_LENGTH",
        "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DEFAULT_VALUE"}},
      {"procedures", {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"}},
      {"procedureparameters",
       {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME", "POSITION", "DIRECTION",
        "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE"}},
      {"indexes",
       {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME", "UNIQUE"}},
      {"indexcolumns",
       {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME", "COLUMN_NAME",
        "COLUMN_POSITION", "SORT_ORDER"}},
      {"constraints",
       {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "INDEX_CATALOG",
        "INDEX_SCHEMA", "INDEX_NAME"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TData& answer = Ask(c.kind);
    EXPECT_EQ(FieldNames(answer), c.names);
    for (Integer i = 0; i < answer.FieldCount(); ++i) {
      const TFieldDesc* field = answer.Fields()[i];
      // Field numbers start at 1 although the list is indexed from 0.
      EXPECT_EQ(field->FieldNo(), i + 1);
      EXPECT_EQ(field->ActualName(), field->Name());
    }
    answer.Close();
  }
  // Sizes as the store keeps the types: text of n characters n + 1, value objects by reference.
  TData& columns = Ask("columns");
  EXPECT_EQ(columns.FieldByName("TABLE_NAME")->DataType(), dtString);
  EXPECT_EQ(columns.FieldByName("TABLE_NAME")->Length(), 100);
  EXPECT_EQ(columns.FieldByName("TABLE_NAME")->Size(), 101);
  // By the same rule 51 stands for a text of 50 characters.
  EXPECT_EQ(columns.FieldByName("DATA_TYPE")->Size(), 51);
  EXPECT_EQ(columns.FieldByName("POSITION")->DataType(), dtInt32);
  EXPECT_EQ(columns.FieldByName("POSITION")->Size(), 4);
  EXPECT_EQ(columns.FieldByName("DEFAULT_VALUE")->DataType(), dtMemo);
  EXPECT_EQ(columns.FieldByName("DEFAULT_VALUE")->Size(), RefFieldSize);
  // Room for 4 characters, which is enough for the "ASC" that the index tests read.
  EXPECT_EQ(Ask("indexcolumns").FieldByName("SORT_ORDER")->Size(), 5);
  // The columns stay described when the reader closes the answer.
  TData& tables = Ask("tables");
  tables.Close();
  EXPECT_EQ(FieldNames(tables), cases[2].names);
}

// A value is stripped of surrounding double quotes, its single quotes are doubled, and the
// comparison is joined to an existing condition with AND. An empty value adds nothing unless nulls
// are asked for, when it adds IS NULL.
TEST_F(MetaDataTest, AddWhereAddsAConditionPerGivenValue) {
  struct Case {
    AnsiString before;
    const char* column;
    bool addNull;
    AnsiString value;
    AnsiString after;
  };
  // For example, O'Brien's becomes 'O''Brien''s', so the quotes inside do not end the literal. A
  // value of just two double quotes is empty once stripped and leaves the condition empty.
  const std::vector<Case> cases = {
      {"", "c.relname", false, "", ""},
      {"", "c.relname", false, "orders", "c.relname = 'orders'"},
      {"n.nspname = 'public'", "c.relname", false, "orders", "n.nspname = 'public' AND c.relname = 'orders'"},
      {"", "c.relname", false, "O'Brien's", "c.relname = 'O''Brien''s'"},
      {"", "c.relname", false, "\"Mixed Case\"", "c.relname = 'Mixed Case'"},
      {"", "c.relname", false, "\"\"", ""},
      {"", "c.relname", true, "", "c.relname IS NULL"},
      {"a = '1'", "c.relname", true, "", "a = '1' AND c.relname IS NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // AddWhere extends the string it is given, so each case works on its own copy.
    AnsiString condition = c.before;
    metaData.AddWhere(condition, c.column, c.addNull, c.value);
    EXPECT_EQ(condition, c.after);
  }
}

TEST_F(MetaDataTest, TheRecordSetRunsOnTheGivenConnectionFetchingAll) {
  // The connection comes in with the question, so one is asked before the record set is examined.
  Ask("tables").Close();
  TCRRecordSet& recordSet = metaData.RecordSet();
  EXPECT_EQ(recordSet.GetCommand()->GetConnection(), &connection);
  EXPECT_FALSE(recordSet.MapRules().Enabled());
  EXPECT_TRUE(recordSet.FetchAllRows());
  EXPECT_FALSE(recordSet.FlatBuffers());
  // The comparison that the conditions are built with, as in TABLE_NAME = 'orders'.
  EXPECT_EQ(metaData.Operator(), "=");
}

TEST_F(MetaDataTest, ANewAnswerReplacesOneStillOpen) {
  TData& tables = Ask("tables");
  // These two checks make sure the first answer really is open and holds rows; otherwise the test
  // would prove nothing about replacing it.
  ASSERT_TRUE(tables.Active());
  ASSERT_EQ(tables.GetRecordCount(), 3);
  // The reader did not close the tables: the columns answer must not land in their rows.
  TData& columns = Ask("columns", "TABLE_NAME=orders");
  // "orders" has 4 columns. Had the 3 table rows stayed, the count would be 7.
  EXPECT_EQ(columns.GetRecordCount(), 4);
  EXPECT_THAT(ReadRows(columns, {"COLUMN_NAME", "POSITION"}), ElementsAre("id|1", "shop|2", "code|3", "placed|4"));
}

TEST_F(MetaDataTest, TheTestCatalogueAnswersTablesAndColumns) {
  EXPECT_THAT(ReadRows(Ask("tables"), {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}),
              ElementsAre("shop|public|orders|TABLE", "shop|public|Shops|TABLE", "shop|report|totals|VIEW"));
  // Names compare as the server compares them: a quoted restriction keeps its case.
  EXPECT_THAT(ReadRows(Ask("tables", "table_schema=public\r\ntable_name=\"Shops\""), {"TABLE_NAME"}),
              ElementsAre("Shops"));
  // The unquoted 'shops' does not find "Shops", whereas the type 'view' on the next line does find
  // "VIEW": table names are compared with their case, types without it.
  EXPECT_THAT(ReadRows(Ask("tables", "TABLE_NAME=shops"), {"TABLE_NAME"}), IsEmpty());
  EXPECT_THAT(ReadRows(Ask("tables", "TABLE_TYPE=view"), {"TABLE_NAME"}), ElementsAre("totals"));
  EXPECT_THAT(ReadRows(Ask("tables", "TABLE_CATALOG=elsewhere"), {"TABLE_NAME"}), IsEmpty());
  // One entry per question, in the order asked. The restriction names arrive in upper case, the
  // double quotes are gone, and a question without restrictions has an empty condition.
  EXPECT_THAT(metaData.Log().Texts("GetTables"),
              ElementsAre("GetTables()", "GetTables(TABLE_SCHEMA = 'public' AND TABLE_NAME = 'Shops')",
                          "GetTables(TABLE_NAME = 'shops')", "GetTables(TABLE_TYPE = 'view')",
                          "GetTables(TABLE_CATALOG = 'elsewhere')"));

  // "code" is the third column of "orders", hence position 3, and the 1 after the length is
  // NULLABLE. The default keeps the quotes it has in the catalogue.
  EXPECT_THAT(ReadRows(Ask("columns", "TABLE_NAME=orders\r\nCOLUMN_NAME=code"),
                       {"TABLE_NAME", "COLUMN_NAME", "POSITION", "DATA_TYPE", "DATA_LENGTH", "NULLABLE", "DEFAULT_VALUE"}),
              ElementsAre("orders|code|3|varchar|20|1|'none'"));
  EXPECT_THAT(ReadRows(Ask("columns", "TABLE_SCHEMA=report"),
                       {"COLUMN_NAME", "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DEFAULT_VALUE"}),
              ElementsAre("total|12|2|1|(null)"));
}

TEST_F(MetaDataTest, TheTestCatalogueAnswersIndexesAndTheirColumns) {
  // UNIQUE is answered as a number, 1 for a unique index and 0 for a plain one.
  EXPECT_THAT(ReadRows(Ask("indexes", "TABLE_NAME=orders"), {"INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME", "UNIQUE"}),
              ElementsAre("shop|public|orders_placed|0", "shop|public|orders_pkey|1", "shop|public|orders_shop_code|1"));
  // The key-field road: the columns of the unique indexes, one index after the other.
  const AnsiString keyRoad = "table_catalog=\r\ntable_schema=public\r\ntable_name=orders\r\nindex_name=\r\nunique=1";
  // COLUMN_POSITION starts again at 1 for each index, so "shop" is 1 and "code" is 2 within
  // "orders_shop_code". The plain index on "placed" is left out by unique=1.
  EXPECT_THAT(ReadRows(Ask("indexcolumns", keyRoad), {"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"}),
              ElementsAre("orders_pkey|id|1|ASC", "orders_shop_code|shop|1|ASC", "orders_shop_code|code|2|ASC"));
  EXPECT_THAT(ReadRows(Ask("indexcolumns", "table_name=orders\r\nunique=0"), {"INDEX_NAME"}),
              ElementsAre("orders_placed"));
  // An index name is enough by itself; the table need not be given.
  EXPECT_THAT(ReadRows(Ask("indexcolumns", "index_name=orders_shop_code"), {"COLUMN_NAME"}),
              ElementsAre("shop", "code"));
  // The first logged call is the key-field question. It was given five restrictions, but the empty
  // catalogue and index name add no condition, so three remain.
  EXPECT_EQ(metaData.Log().Texts("GetIndexColumns")[0],
            "GetIndexColumns(TABLE_SCHEMA = 'public' AND TABLE_NAME = 'orders' AND UNIQUE = '1')");
  // No procedures or constraints in the catalogue.
  EXPECT_THAT(ReadRows(Ask("procedures"), {"PROCEDURE_NAME"}), IsEmpty());
  EXPECT_THAT(ReadRows(Ask("constraints"), {"CONSTRAINT_NAME"}), IsEmpty());
}

TEST_F(MetaDataTest, CatalogueErrorsReachTheCallerAsTheProvidersErrors) {
  // The failure is used up by a single question: the one asked after the catch succeeds.
  server.FailOn("MetaData", 1, ETestServerError(42, "catalogue is busy"));
  try {
    Ask("tables");
    // Without this the test would pass quietly if no error were raised.
    FAIL() << "no error";
  } catch (const ETestServerError& error) {
    EXPECT_EQ(error.ErrorCode(), 42);
    EXPECT_EQ(error.Message(), "catalogue is busy");
  }
  // The next question is answered.
  EXPECT_EQ(ReadRows(Ask("tables", "TABLE_NAME=orders"), {"TABLE_NAME"}).size(), 1u);
  // Without a connection the question cannot reach a server.
  connection.Disconnect();
  // The error has the same type as a server failure, so a caller can handle both in one place.
  EXPECT_THROW(Ask("columns"), ETestServerError);
}

}  // namespace
}  // namespace tervane::testing
