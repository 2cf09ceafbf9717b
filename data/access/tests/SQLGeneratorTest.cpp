// The SQL generator over a server dataset of the test provider: the statements of every kind as
// golden texts (line breaks and indents as the statements are sent), the parameters and their
// information, null keys, record indexes, placeholders, the refresh roads, the fallback to the
// data fields and its failures, and the alias numbering.

#include "data/access/components/SQLGenerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/sql/DAParams.h"
#include "data/access/sql/TablesInfo.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/dataset/BlobFields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kTableQuery = "SELECT K, J, A, B FROM T";

std::vector<TTestColumn> TableTColumns() {
  return {TableColumn("K", "T"), TableColumn("J", "T"), TableColumn("A", "T"), TableColumn("B", "T")};
}

class SQLGeneratorTest : public DADataSetServiceTestBase {
 protected:
  std::vector<AnsiString> ParamNames() const {
    std::vector<AnsiString> names;
    for (Integer i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
    return names;
  }
  // Each parameter's information as "<field>/old" or "<field>/new".
  std::vector<AnsiString> ParamInfos() const {
    std::vector<AnsiString> infos;
    const TDAParamsInfo& list = Generator().ParamsInfo();
    for (Integer i = 0; i < list.Count(); ++i) {
      const TDAParamInfo* info = list.GetItem(i);
      AnsiString text = info->Field ? info->Field->FieldName() : AnsiString("nil");
      text += info->Old ? "/old" : "/new";
      text += std::to_string(info->ParamIndex);
      infos.push_back(text);
    }
    return infos;
  }

  TDAParams params;
};

// Every kind over one record of T (K = 1, J = 2, A = 3, B = 4, or K null), key fields from
// KeyFields, without and with a parameter collection.
TEST_F(SQLGeneratorTest, StatementsOfEveryKindAreTheGoldenTexts) {
  struct Case {
    const char* label;
    TStatementType kind;
    const char* keyFields;
    bool nullK;
    Integer recordIndex;
    bool withParams;
    const char* expected;
    std::vector<AnsiString> paramNames;
  };
  const std::vector<Case> cases = {
      {"insert", stInsert, "K", false, -1, false, "INSERT INTO T\r\n  (K, J, A, B)\r\nVALUES\r\n  (:K, :J, :A, :B)", {}},
      {"insert, parameters", stInsert, "K", false, -1, true,
       "INSERT INTO T\r\n  (K, J, A, B)\r\nVALUES\r\n  (?, ?, ?, ?)", {"K", "J", "A", "B"}},
      {"update", stUpdate, "K", false, -1, false,
       "UPDATE T\r\nSET\r\n  K = :K, J = :J, A = :A, B = :B\r\nWHERE\r\n  K = :Old_K", {}},
      {"update, parameters", stUpdate, "K", false, -1, true,
       "UPDATE T\r\nSET\r\n  K = ?, J = ?, A = ?, B = ?\r\nWHERE\r\n  K = ?", {"K", "J", "A", "B", "Old_K"}},
      {"delete, two keys", stDelete, "K;J", false, -1, false, "DELETE FROM T\r\nWHERE\r\n  K = :Old_K AND J = :Old_J", {}},
      {"delete, null key", stDelete, "K;J", true, -1, true, "DELETE FROM T\r\nWHERE\r\n  K IS NULL AND J = ?", {"Old_J"}},
      {"delete, null key, names", stDelete, "K;J", true, -1, false,
       "DELETE FROM T\r\nWHERE\r\n  K IS NULL AND J = :Old_J", {}},
      {"delete, record 3", stDelete, "K", false, 3, true, "DELETE FROM T\r\nWHERE\r\n  K = ?", {"P_3_Old_K"}},
      {"delete, record 3, names", stDelete, "K", false, 3, false, "DELETE FROM T\r\nWHERE\r\n  K = :P_3_Old_K", {}},
      {"update, record 0", stUpdate, "K", false, 0, false,
       "UPDATE T\r\nSET\r\n  K = :P_0_K, J = :P_0_J, A = :P_0_A, B = :P_0_B\r\nWHERE\r\n  K = :P_0_Old_K", {}},
      {"lock", stLock, "K", false, -1, true, "", {}},
      {"refresh", stRefresh, "K", false, -1, false,
       "SELECT K AS _0, J AS _1, A AS _2, B AS _3 FROM T\r\nWHERE\r\n  K = :K", {}},
      {"refresh, parameters", stRefresh, "K", false, -1, true,
       "SELECT K AS _0, J AS _1, A AS _2, B AS _3 FROM T\r\nWHERE\r\n  K = ?", {"K"}},
      {"refresh, null key", stRefresh, "K;J", true, -1, false,
       "SELECT K AS _0, J AS _1, A AS _2, B AS _3 FROM T\r\nWHERE\r\n  K IS NULL AND J = :J", {}},
      {"check deleted", stRefreshCheckDeleted, "K;J", false, -1, false, "SELECT K, J FROM T ORDER BY K, J", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dataSet->Close();
    dataSet->SetKeyFields(c.keyFields);
    OpenQuery(kTableQuery, TableTColumns(), {c.nullK ? Null() : Variant(1), 2, 3, 4});
    Service().ResetUpdateInfo();
    Service().PreInitCursor();
    const AnsiString text = Generator().GenerateSQL(c.kind, false, c.recordIndex, c.withParams ? &params : nullptr);
    EXPECT_EQ(text, c.expected);
    if (c.withParams) {
      EXPECT_THAT(ParamNames(), ElementsAreArray(c.paramNames));
      EXPECT_EQ(params.UpdateCount(), 0);
    }
  }
}

TEST_F(SQLGeneratorTest, ParameterInformationNamesFieldAndValue) {
  dataSet->SetKeyFields("K");
  OpenQuery(kTableQuery, TableTColumns(), {1, 2, 3, 4});
  Generator().GenerateSQL(stUpdate, false, 3, &params);
  EXPECT_THAT(ParamInfos(), ElementsAre("K/new3", "J/new3", "A/new3", "B/new3", "K/old3"));
  // A generation without a collection leaves the last one's information as it was.
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  K = :Old_K");
  EXPECT_EQ(Generator().ParamsInfo().Count(), 5);
  // The next one with a collection starts both afresh.
  Generator().GenerateSQL(stDelete, false, -1, &params);
  EXPECT_THAT(ParamNames(), ElementsAre("Old_K"));
  EXPECT_THAT(ParamInfos(), ElementsAre("K/old-1"));
}

// Names that need quotes are quoted, parameter names too; QuoteNames quotes every name.
TEST_F(SQLGeneratorTest, NamesAreQuotedAsTheDialectAndQuoteNamesSay) {
  dataSet->SetKeyFields("K");
  OpenQuery("SELECT K, \"a b\" FROM T", {TableColumn("K", "T"), TableColumn("a b", "T")}, {1, 2});
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, false),
            "UPDATE T\r\nSET\r\n  K = :K, \"a b\" = :\"a b\"\r\nWHERE\r\n  K = :Old_K");
  EXPECT_EQ(Generator().GenerateSQL(stRefreshCheckDeleted, false), "SELECT K FROM T ORDER BY K");
  dataSet->Close();
  dataSet->Options().SetQuoteNames(true);
  dataSet->Open();
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, false, -1, &params),
            "UPDATE \"T\"\r\nSET\r\n  \"K\" = ?, \"a b\" = ?\r\nWHERE\r\n  \"K\" = ?");
  EXPECT_THAT(ParamNames(), ElementsAre("\"K\"", "\"a b\"", "\"Old_K\""));
}

// Modified-only: an UPDATE writes the changed fields only and is empty when none changed; an
// INSERT leaves out the null values and keeps its frame when every value is null.
TEST_F(SQLGeneratorTest, ModifiedOnlyWritesChangedOrNonNullFields) {
  dataSet->SetKeyFields("K");
  OpenQuery(kTableQuery, TableTColumns(), {1, 2, 3, 4});
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, true, -1, &params), "");
  EXPECT_THAT(ParamNames(), IsEmpty());

  dataSet->Edit();
  dataSet->FieldByName("A")->SetAsInteger(30);
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, true), "UPDATE T\r\nSET\r\n  A = :A\r\nWHERE\r\n  K = :Old_K");
  dataSet->FieldByName("J")->Clear();
  EXPECT_EQ(Generator().GenerateSQL(stInsert, true), "INSERT INTO T\r\n  (K, A, B)\r\nVALUES\r\n  (:K, :A, :B)");
  dataSet->Cancel();

  dataSet->Close();
  OpenQuery(kTableQuery, TableTColumns(), {Null(), Null(), Null(), Null()});
  EXPECT_EQ(Generator().GenerateSQL(stInsert, true), "INSERT INTO T\r\n  ()\r\nVALUES\r\n  ()");
}

// A blob counts as modified when its field object says so, whether or not the record's blob holds
// a change of its own.
TEST_F(SQLGeneratorTest, ABlobFieldMarkedModifiedIsWritten) {
  dataSet->SetKeyFields("K");
  OpenQuery("SELECT K, M FROM T", {TableColumn("K", "T"), TableColumn("M", "T", dtMemo)},
            {1, Variant(AnsiString("text"))});
  dataSet->Edit();
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, true), "");
  auto* memo = dynamic_cast<TBlobField*>(dataSet->FieldByName("M"));
  ASSERT_NE(memo, nullptr);
  memo->SetModified(true);
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, true), "UPDATE T\r\nSET\r\n  M = :M\r\nWHERE\r\n  K = :Old_K");
  dataSet->Cancel();
}

// A refresh of a dataset with parameters of its own writes names, and a field named like one of
// them gets the record index 1.
TEST_F(SQLGeneratorTest, RefreshOfDatasetWithParametersWritesPrefixedNames) {
  dataSet->SetKeyFields("A;K");
  TTestRows rows;
  rows.Columns = TableTColumns();
  rows.Rows.push_back({1, 2, 3, 4});
  Server().SetResult("SELECT K, J, A, B FROM T WHERE A = ?", rows);
  dataSet->SQL().SetText("SELECT K, J, A, B FROM T WHERE A = :A");
  dataSet->ParamByName("A")->SetAsInteger(3);
  dataSet->Open();
  EXPECT_EQ(Generator().GenerateSQL(stRefresh, false, -1, &params),
            "SELECT K AS _0, J AS _1, A AS _2, B AS _3 FROM T\r\nWHERE\r\n  A = :P_1_A AND K = :K");
  EXPECT_THAT(ParamNames(), ElementsAre("P_1_A", "K"));
  EXPECT_THAT(ParamInfos(), ElementsAre("A/new1", "K/new-1"));
}

// FullRefresh and ReadOnly: the query itself with the conditions added to its WHERE clause, the
// names qualified by the table's alias; without a condition the final SQL.
TEST_F(SQLGeneratorTest, FullRefreshAddsConditionsToTheQuery) {
  dataSet->SetKeyFields("K");
  dataSet->Options().SetFullRefresh(true);
  OpenQuery("SELECT K, J, A, B FROM T x", {TableColumn("K", "x"), TableColumn("J", "x"), TableColumn("A", "x"),
                                            TableColumn("B", "x")},
            {1, 2, 3, 4});
  EXPECT_EQ(Generator().GenerateSQL(stRefresh, false, -1, &params),
            "SELECT K, J, A, B FROM T x\rWHERE \r\n  x.K = :K ");
  dataSet->Close();
  dataSet->Options().SetFullRefresh(false);
  serviceDataSet->SetReadOnly(true);
  dataSet->Open();
  EXPECT_EQ(Generator().GenerateSQL(stRefresh, false), "SELECT K, J, A, B FROM T x\rWHERE \r\n  x.K = :K ");
  EXPECT_EQ(Generator().GenerateSQL(stRefreshQuick, false), "SELECT K, J, A, B FROM T x\rWHERE K = :Old_K ");
}

// No key fields and no identity: every non-blob data field is a condition; nothing left raises.
TEST_F(SQLGeneratorTest, WithoutKeysTheDataFieldsAreTheConditions) {
  OpenQuery("SELECT K, M FROM T", {TableColumn("K", "T"), TableColumn("M", "T", dtMemo)}, {1, Null()});
  EXPECT_EQ(Generator().GenerateSQL(stDelete, false), "DELETE FROM T\r\nWHERE\r\n  K = :Old_K");
  dataSet->Close();

  OpenQuery("SELECT M FROM T", {TableColumn("M", "T", dtMemo)}, {Null()});
  EXPECT_EQ(RaisedMessage([&] { Generator().GenerateSQL(stDelete, false, -1, &params); }), "Key fields not found");
  EXPECT_EQ(params.UpdateCount(), 0);
  dataSet->Close();

  // Both lists empty: the only column belongs to another table.
  OpenQuery("SELECT K FROM T, U", {TableColumn("K", "U")}, {1});
  EXPECT_EQ(Generator().GenerateSQL(stUpdate, false), "");  // nothing to write
  EXPECT_EQ(RaisedMessage([&] { Generator().GenerateSQL(stDelete, false); }), "Key fields not found");
}

TEST_F(SQLGeneratorTest, NoUpdatingTableGivesEmptyStatementsAndBadKindsRaise) {
  OpenQuery("SELECT 1 AS K", {TableColumn("K", "")}, {1});
  for (TStatementType kind : {stInsert, stUpdate, stDelete, stLock, stRefresh, stRefreshQuick, stRefreshCheckDeleted})
    EXPECT_EQ(Generator().GenerateSQL(kind, false, -1, &params), "") << kind;
  dataSet->Close();

  OpenQuery(kTableQuery, TableTColumns(), {1, 2, 3, 4});
  for (TStatementType kind : {stQuery, stCustom, stBatchUpdate}) {
    EXPECT_EQ(RaisedMessage([&] { Generator().GenerateSQL(kind, false, -1, &params); }), "Bad statement type");
    EXPECT_EQ(params.UpdateCount(), 0);
  }
  TCRTableInfo unnamed(nullptr);
  EXPECT_EQ(RaisedMessage([&] { Generator().GenerateSQLForTable(unnamed, {}, -1, &params, false, stDelete); }),
            "TableInfo name must be provided");
}

TEST_F(SQLGeneratorTest, AliasesAndTableStatements) {
  OpenQuery(kTableQuery, TableTColumns(), {1, 2, 3, 4});
  struct Case {
    const char* alias;
    Integer index;
  };
  for (const Case& c : {Case{"_12", 12}, Case{"_0", 0}, Case{"_", -1}, Case{"12", -1}, Case{"_1x", -1},
                        Case{"", -1}, Case{"_99999999999", -1}}) {
    EXPECT_EQ(Generator().AliasToIndex(c.alias), c.index) << c.alias;
  }
  EXPECT_EQ(Generator().IndexToAlias(7), "_7");
  EXPECT_EQ(Generator().AliasToIndex(Generator().IndexToAlias(345)), 345);
  EXPECT_EQ(Generator().GenerateTableSQL("T", ""), "SELECT * FROM T\r\r");
  EXPECT_EQ(Generator().GenerateTableSQL("T", "  A, B "), "SELECT * FROM T\rORDER BY A, B\r");
  EXPECT_EQ(Generator().GenerateTableSQL("my table", ""), "SELECT * FROM \"my table\"\r\r");
  EXPECT_EQ(Generator().GenerateSelectSQL("1"), "SELECT 1");
}

}  // namespace
}  // namespace tervane::testing
