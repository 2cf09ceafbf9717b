// The server dataset as a detail and its final SQL, over the test provider: the link condition and
// FilterSQL joined to the WHERE clause, parameters bound from the master's current record (again
// only when a value changed), the local road that only re-filters, a FilterSQL that fails to open
// rolled back, and the macros of the six statement texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/components/DADataSet.h"
#include "data/access/tests/DADataSetTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kOrders = "select id, kind from orders";
constexpr const char* kItems = "select * from items where order_id = :id";
constexpr const char* kItemsNative = "select * from items where order_id = ?";

TTestRows OrderRows(std::vector<Variant> ids) {
  TTestRows rows;
  rows.Columns = {TTestColumn{"ID", dtInt32}, TTestColumn{"KIND", dtString, 10}};
  const char* kinds[] = {"a", "b", "c", "d", "e", "f"};
  for (std::size_t i = 0; i < ids.size(); ++i) rows.Rows.push_back({ids[i], Variant(AnsiString(kinds[i % 6]))});
  return rows;
}

// Items of orders 1 and 2: ORDER_ID and QTY.
TTestRows ItemRows() {
  TTestRows rows;
  rows.Columns = {TTestColumn{"ORDER_ID", dtInt32}, TTestColumn{"QTY", dtInt32}};
  rows.Rows = {{Variant(1), Variant(5)}, {Variant(1), Variant(6)}, {Variant(2), Variant(7)}};
  return rows;
}

class DADataSetMasterDetailTest : public DADataSetTestBase {
 protected:
  DADataSetMasterDetailTest() {
    master = std::make_unique<TCustomDADataSet>(nullptr);
    master->SetConnection(connection.get());
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(master.get());
  }
  ~DADataSetMasterDetailTest() override {
    dataSet.reset();
    source.reset();
    master.reset();
  }

  void OpenMaster(std::vector<Variant> ids) {
    Server().SetResult(kOrders, OrderRows(std::move(ids)));
    master->SQL().SetText(kOrders);
    master->Open();
  }
  TTestCommand& DetailCommand() { return dynamic_cast<TTestCommand&>(*dataSet->ICommand()); }
  // The detail's executes, each as "Execute(native text, 1, parameter values...)".
  std::vector<AnsiString> DetailExecutes() { return DetailCommand().Log().Texts("Execute"); }

  std::unique_ptr<TCustomDADataSet> master;
  std::unique_ptr<TDataSource> source;
};

// The final SQL of a dataset without a dialect of its own: the statement's text, FilterSQL and then
// the link condition joined to its WHERE clause by the base lexer; never an empty text.
TEST_F(DADataSetMasterDetailTest, TheFinalSQLJoinsFilterAndLinkConditionsToTheWhereClause) {
  struct Case {
    const char* sql;
    const char* filterSQL;
    const char* masterFields;
    const char* detailFields;
    bool local;
    bool quoteNames;
    const char* expected;
  };
  const Case cases[] = {
      {"select * from items  \r\n", "", "", "", false, false, "select * from items"},
      {"select * from items", "qty > 1", "", "", false, false, "select * from items\rWHERE qty > 1 "},
      {"select * from items", "", "id", "order_id", false, false, "select * from items\rWHERE order_id = :id "},
      // Only the pairs both lists give form the condition.
      {"select * from items", "", "id;kind", "order_id", false, false, "select * from items\rWHERE order_id = :id "},
      {"select * from items", "", "id;kind", "order_id;kind", false, false,
       "select * from items\rWHERE order_id = :id and kind = :kind "},
      {"select * from items where qty > 0 order by qty", "qty < 9", "id", "order_id", false, false,
       "select * from items where ((qty > 0) AND qty < 9) AND order_id = :id   order by qty"},
      {"select * from items", "", "id", "order_id", false, true, "select * from items\rWHERE \"order_id\" = :\"id\" "},
      // The local road filters in memory: the text goes as it is, with its FilterSQL.
      {"select * from items", "qty > 1", "id", "order_id", true, false, "select * from items\rWHERE qty > 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql + AnsiString(" / ") + c.filterSQL + " / " + c.masterFields);
    TCustomDADataSet detail(nullptr);
    detail.SQL().SetText(c.sql);
    detail.SetFilterSQL(c.filterSQL);
    detail.Options().SetLocalMasterDetail(c.local);
    detail.Options().SetQuoteNames(c.quoteNames);
    detail.SetMasterSource(source.get());
    detail.SetMasterFields(c.masterFields);
    detail.SetDetailFields(c.detailFields);
    EXPECT_EQ(detail.GetFinalSQL(), c.expected);
    // Without macros the text with macros is the SQL text itself.
    EXPECT_EQ(detail.GetSQLWithMacros(), detail.SQL().Text());
  }
}

TEST_F(DADataSetMasterDetailTest, TheSQLEditingOperationsReadAndChangeTheClauses) {
  const AnsiString sql = "select a from t where b = 1 order by a";
  EXPECT_EQ(dataSet->SQLGetFrom(sql), "t");
  EXPECT_EQ(dataSet->SQLGetWhere(sql), "b = 1");
  EXPECT_EQ(dataSet->SQLGetOrderBy(sql), "a");
  EXPECT_EQ(dataSet->SQLDeleteWhere(sql), "select a from t order by a");
  EXPECT_EQ(dataSet->SQLSetOrderBy(sql, "b;a"), "select a from t where b = 1 order by b,a");
  EXPECT_EQ(dataSet->SQLAddWhere(sql, "c = 2"), "select a from t where (b = 1) AND c = 2  order by a");
}

// A detail over a parameter named as a master field is executed with the master's value, and again
// only when the value changes as the master scrolls.
TEST_F(DADataSetMasterDetailTest, ScrollingTheMasterRunsTheDetailAgainOnlyForANewValue) {
  Server().SetResult(kItemsNative, ItemRows());
  OpenMaster({1, 2, 2, Variant(Null())});
  dataSet->SQL().SetText(kItems);
  dataSet->SetMasterSource(source.get());
  dataSet->Open();
  EXPECT_THAT(DetailExecutes(), ElementsAre(AnsiString("Execute(") + kItemsNative + ", 1, 1)"));
  EXPECT_EQ(dataSet->ParamByName("id")->ParamType(), ptInput);

  master->Next();  // order 2
  master->Next();  // order 2 again: the value is equal
  master->Next();  // no order id
  EXPECT_THAT(DetailExecutes(), ElementsAre(AnsiString("Execute(") + kItemsNative + ", 1, 1)",
                                            AnsiString("Execute(") + kItemsNative + ", 1, 2)",
                                            AnsiString("Execute(") + kItemsNative + ", 1, )"));
  EXPECT_TRUE(dataSet->ParamByName("id")->IsNull());
  // The re-executed detail shows its new rows and keeps no use of the connection: all were fetched.
  EXPECT_TRUE(dataSet->Active());
  EXPECT_EQ(dataSet->RecordCount(), 3);
  dataSet->Close();
  master->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

// Each run of the detail holds the connection while rows are left: in disconnected mode the
// connection closes once the rows are fetched, and a run the server refuses gives its use back
// (BeforeRefresh and AfterRefresh bracket it either way).
TEST_F(DADataSetMasterDetailTest, ADetailRunGivesItsConnectionUseBackInDisconnectedMode) {
  SetDisconnectedMode();
  Server().SetResult(kItemsNative, ItemRows());
  OpenMaster({1, 2, 3});
  EXPECT_FALSE(connection->Connected());
  dataSet->SQL().SetText(kItems);
  dataSet->SetFetchRows(2);
  dataSet->SetMasterSource(source.get());
  std::vector<AnsiString> events;
  struct TRefreshLog {
    std::vector<AnsiString>* events;
    void Before(TDataSet*) { events->push_back("BeforeRefresh"); }
    void After(TDataSet*) { events->push_back("AfterRefresh"); }
  } log{&events};
  dataSet->BeforeRefresh = TDataSetNotifyEvent(&log, &TRefreshLog::Before);
  dataSet->AfterRefresh = TDataSetNotifyEvent(&log, &TRefreshLog::After);
  dataSet->Open();
  EXPECT_EQ(connection->ConnectCount(), 1);

  master->Next();
  EXPECT_THAT(events, ElementsAre("BeforeRefresh", "AfterRefresh"));
  EXPECT_EQ(connection->ConnectCount(), 1);
  dataSet->Last();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());

  Server().FailOn("Execute", Server().CallCount("Execute") + 1, Exception("relation \"items\" is gone"));
  EXPECT_THAT(RaisedMessage([&] { master->Next(); }), HasSubstr("relation \"items\" is gone"));
  EXPECT_THAT(events, ElementsAre("BeforeRefresh", "AfterRefresh", "BeforeRefresh", "AfterRefresh"));
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->Operations().Count(), 0);
  dataSet->Close();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

// A parameter that was never assigned and a null master field are equal: no new run.
TEST_F(DADataSetMasterDetailTest, ANullMasterFieldLeavesAnUnassignedParameterAlone) {
  Server().SetResult(kItemsNative, ItemRows());
  Server().SetResult(kOrders, OrderRows({Variant(Null()), 1}));
  master->SQL().SetText(kOrders);
  dataSet->SQL().SetText(kItems);
  dataSet->SetMasterSource(source.get());
  dataSet->Open();  // the master is closed: nothing is bound
  ASSERT_EQ(DetailExecutes().size(), 1U);
  EXPECT_TRUE(VarIsEmpty(dataSet->ParamByName("id")->Value()));

  master->Open();  // its first order has no id
  EXPECT_EQ(DetailExecutes().size(), 1U);
  master->Next();
  EXPECT_THAT(DetailExecutes().back(), HasSubstr(", 1, 1)"));
}

// A link given by MasterFields and DetailFields adds its condition: the parameter it names is
// bound from the master, and a change of the link rebuilds the statement of an open detail.
TEST_F(DADataSetMasterDetailTest, ALinkConditionGoesThroughTheWhereRewriteWithFilterSQL) {
  const AnsiString native = "select * from items\rWHERE (qty > 1) AND order_id = ? ";
  Server().SetResult("select * from items\rWHERE qty > 1 ", ItemRows());
  Server().SetResult(native, ItemRows());
  OpenMaster({2, 1});
  dataSet->SQL().SetText("select * from items");
  dataSet->SetFilterSQL("qty > 1");
  dataSet->Open();
  EXPECT_THAT(dataSet->Params().Count(), 0);

  dataSet->SetMasterSource(source.get());
  dataSet->SetMasterFields("id");
  dataSet->SetDetailFields("order_id");
  EXPECT_TRUE(dataSet->Active());
  ASSERT_EQ(dataSet->Params().Count(), 1);
  EXPECT_EQ(dataSet->Params().Items(0)->Name(), "ID");
  EXPECT_EQ(DetailExecutes().back(), "Execute(" + native + ", 1, 2)");
  master->Next();
  EXPECT_EQ(DetailExecutes().back(), "Execute(" + native + ", 1, 1)");

  // The platform's question: the master field and the detail field the parameter names.
  std::vector<TField*> masterFields;
  std::vector<TField*> detailFields;
  dataSet->GetDetailLinkFields(masterFields, detailFields);
  EXPECT_THAT(masterFields, ElementsAre(master->FieldByName("ID")));
  EXPECT_THAT(detailFields, IsEmpty());
}

TEST_F(DADataSetMasterDetailTest, FilterSQLIsStoredTrimmedAndTheSameValueDoesNotReopen) {
  SetQuery("select * from items", ItemRows());
  Server().SetResult("select * from items\rWHERE a > 1 ", ItemRows());
  Integer opens = 0;
  struct TOpenCounter {
    Integer* count;
    void AfterOpen(TDataSet*) { ++*count; }
  } counter{&opens};
  dataSet->AfterOpen = TDataSetNotifyEvent(&counter, &TOpenCounter::AfterOpen);
  dataSet->Open();
  dataSet->SetFilterSQL("  a > 1  ");
  EXPECT_EQ(dataSet->FilterSQL(), "a > 1");
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(DetailCommand().SQL(), "select * from items\rWHERE a > 1 ");
  dataSet->SetFilterSQL("a > 1");
  dataSet->SetFilterSQL("  a > 1  ");
  EXPECT_EQ(opens, 2);
  // Cleared, the text is the statement's own again.
  dataSet->SetFilterSQL("");
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(DetailCommand().SQL(), "select * from items");
}

// A condition the server refuses: the previous FilterSQL and statement are put back, the error
// continues and the dataset is closed; it opens again with the previous text.
TEST_F(DADataSetMasterDetailTest, AFilterSQLThatFailsToOpenIsRolledBack) {
  SetQuery("select * from items", ItemRows());
  Server().SetResult("select * from items\rWHERE a > 1 ", ItemRows());
  dataSet->SetFilterSQL("a > 1");
  dataSet->Open();
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, Exception("column \"b\" does not exist"));
  EXPECT_THAT(RaisedMessage([&] { dataSet->SetFilterSQL("b > 1"); }), HasSubstr("column \"b\" does not exist"));
  EXPECT_EQ(dataSet->FilterSQL(), "a > 1");
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(DetailCommand().SQL(), "select * from items\rWHERE a > 1 ");
  EXPECT_EQ(connection->ConnectCount(), 0);
  dataSet->Open();
  EXPECT_EQ(DetailExecutes().back(), "Execute(select * from items\rWHERE a > 1 , 1)");
  EXPECT_EQ(dataSet->RecordCount(), 3);
}

// Local master/detail: no condition in the text, one run, and a scroll only re-filters the rows.
TEST_F(DADataSetMasterDetailTest, TheLocalRoadFetchesOnceAndOnlyRefilters) {
  SetQuery("select * from items", ItemRows());
  OpenMaster({1, 2, 3});
  dataSet->Options().SetLocalMasterDetail(true);
  dataSet->SetMasterSource(source.get());
  dataSet->SetMasterFields("id");
  dataSet->SetDetailFields("order_id");
  dataSet->Open();
  EXPECT_EQ(DetailCommand().SQL(), "select * from items");
  EXPECT_EQ(dataSet->RecordCount(), 2);
  master->Next();
  EXPECT_EQ(dataSet->RecordCount(), 1);
  EXPECT_EQ(dataSet->FieldByName("QTY")->AsInteger(), 7);
  master->Next();
  EXPECT_EQ(dataSet->RecordCount(), 0);
  EXPECT_EQ(DetailExecutes().size(), 1U);

  // Switching back needs a closed dataset; the text then carries the condition again.
  EXPECT_EQ(RaisedMessage([&] { dataSet->Options().SetLocalMasterDetail(false); }),
            "Cannot perform this operation on an open dataset");
  dataSet->Close();
  dataSet->Options().SetLocalMasterDetail(false);
  EXPECT_EQ(DetailCommand().SQL(), "select * from items\rWHERE order_id = :id ");
}

// The macros of the SQL text and of the five statement texts are one list.
TEST_F(DADataSetMasterDetailTest, MacrosAreScannedOverTheSixTexts) {
  dataSet->SQL().SetText("select * from &tab");
  dataSet->SQLUpdate().SetText("update t set a = 1 where &cond");
  std::vector<AnsiString> names;
  for (Integer i = 0; i < dataSet->Macros().Count(); ++i) names.push_back(dataSet->Macros().Items(i)->Name());
  EXPECT_THAT(names, ElementsAre("tab", "cond"));

  dataSet->SQLInsert().SetText("insert into &ins");
  dataSet->SQLDelete().SetText("delete from &del");
  dataSet->SQLLock().SetText("&lck");
  dataSet->SQLRefresh().SetText("&ref");
  names.clear();
  for (Integer i = 0; i < dataSet->Macros().Count(); ++i) names.push_back(dataSet->Macros().Items(i)->Name());
  EXPECT_THAT(names, ElementsAre("tab", "ins", "cond", "del", "lck", "ref"));

  // Expanded in the text with macros and in the final SQL, not trimmed in the former.
  dataSet->SQL().SetText("select * from &tab \r\n");
  dataSet->Macros().MacroByName("tab")->SetValue("orders");
  EXPECT_EQ(dataSet->GetSQLWithMacros(), "select * from orders \r\n");
  EXPECT_EQ(dataSet->GetFinalSQL(), "select * from orders");
}

}  // namespace
}  // namespace tervane::testing
