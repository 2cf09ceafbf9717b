// The component access utilities: one table of operations run over a dataset and a statement
// component, the assertion for any other class, and the text assignment whose two flags are
// cleared also when it fails.

#include "data/access/components/DBAccessUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DASQL.h"
#include "data/access/tests/DADataSetTestSupport.h"
#include "data/access/tests/RaisedMessage.h"

namespace tervane::testing {
namespace {

using ::testing::HasSubstr;

// One named parameter, so a scan of this text leaves exactly one entry in Params.
constexpr const char* kUtilsUpdate = "update numbers set id = :id";

class DBAccessUtilsTest : public DADataSetTestBase {
 protected:
  DBAccessUtilsTest() {
    sql = std::make_unique<TCustomDASQL>(nullptr);
    sql->SetConnection(connection.get());
    // The server side is keyed by the text with ? in place of :id, so a statement must have its
    // parameter names replaced before it is found here. The 4 is the affected row count that the
    // first test reads back.
    Server().SetStatement("update numbers set id = ?", TTestStatement{{}, {}, 4});
  }
  ~DBAccessUtilsTest() override { sql.reset(); }

 public:
  // Public because the test bodies are classes derived from this fixture: they form the pointer as
  // &DBAccessUtilsTest::RefuseClose, which the language refuses for a protected member named
  // through its base.
  void RefuseClose(TDataSet*) { throw Exception("not now"); }

  std::unique_ptr<TCustomDASQL> sql;
};

TEST_F(DBAccessUtilsTest, EachOperationReachesTheDataSetAndTheStatementByTheirOwnNames) {
  // Pairs a component, passed to the utilities as a plain TComponent, with functions that read the
  // same state straight from the concrete object. Each utility is thus checked against the object
  // itself and not against another utility.
  struct Holder {
    const char* name;
    TComponent* component;
    std::function<TStrings&()> sqlList;
    std::function<TDAParams&()> params;
    std::function<bool()> autoCommit;
    std::function<bool()> traceSuppressed;
    std::function<Integer()> rowsAffected;
  };
  const std::vector<Holder> holders = {
      {"dataset", dataSet.get(), [&]() -> TStrings& { return dataSet->SQL(); },
       [&]() -> TDAParams& { return dataSet->Params(); }, [&] { return dataSet->AutoCommit(); },
       [&] { return dataSet->TraceLocked(); }, [&] { return dataSet->RowsAffected(); }},
      {"statement", sql.get(), [&]() -> TStrings& { return sql->SQL(); },
       [&]() -> TDAParams& { return sql->Params(); }, [&] { return sql->AutoCommit(); },
       [&] { return sql->TraceSuppressed(); }, [&] { return sql->RowsAffected(); }},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.name);
    // Addresses are compared, so a copy with equal content would fail.
    EXPECT_EQ(&TDBAccessUtils::GetSQL(h.component), &h.sqlList());
    EXPECT_EQ(&TDBAccessUtils::GetParams(h.component), &h.params());
    // Both values are set in turn: whatever the starting value is, a setter without effect fails
    // one of the two checks.
    TDBAccessUtils::SetAutoCommit(h.component, false);
    EXPECT_FALSE(h.autoCommit());
    TDBAccessUtils::SetAutoCommit(h.component, true);
    EXPECT_TRUE(h.autoCommit());
    TDBAccessUtils::SetTraceSuppressed(h.component, true);
    EXPECT_TRUE(h.traceSuppressed());
    TDBAccessUtils::SetTraceSuppressed(h.component, false);

    TDBAccessUtils::SetSQLText(h.component, kUtilsUpdate, false, false);
    // The list ends its line with a line break, while the final SQL below comes back without one.
    EXPECT_EQ(h.sqlList().Text(), AnsiString(kUtilsUpdate) + "\r\n");
    ASSERT_EQ(h.params().Count(), 1);
    AnsiString finalSQL;
    TDBAccessUtils::GetFinalSQL(h.component, finalSQL);
    EXPECT_EQ(finalSQL, kUtilsUpdate);
    h.params().Items(0)->SetAsInteger(5);
    TDBAccessUtils::Execute(h.component);
    EXPECT_EQ(TDBAccessUtils::GetRowsAffected(h.component), 4);
  }
  EXPECT_EQ(TDBAccessUtils::GetSQLICommand(sql.get()), sql->Command());
  EXPECT_EQ(TDBAccessUtils::GetICommand(dataSet.get()), dataSet->ICommand());
  EXPECT_EQ(TDBAccessUtils::GetIRecordSet(dataSet.get()), dataSet->IRecordSet());
  EXPECT_EQ(TDBAccessUtils::GetTablesInfo(dataSet.get()), &dataSet->IRecordSet()->TablesInfo());
  EXPECT_EQ(TDBAccessUtils::GetIConnection(connection.get()), connection->ServerConnection());
  EXPECT_EQ(TDBAccessUtils::GetTransactionConnection(connection->DefaultTransaction(), 0), connection.get());
}

TEST_F(DBAccessUtilsTest, AnyOtherClassFailsTheAssertionNamingIt) {
  TComponent other(nullptr);
  EXPECT_THAT(RaisedMessage([&] { TDBAccessUtils::SetTraceSuppressed(&other, true); }), HasSubstr("Obj is TComponent"));
  EXPECT_THAT(RaisedMessage([&] { TDBAccessUtils::GetSQL(&other); }), HasSubstr("Obj is TComponent"));
  // A dataset is accepted by GetSQL but not here: this operation is for the statement component
  // alone.
  EXPECT_THAT(RaisedMessage([&] { TDBAccessUtils::GetSQLICommand(dataSet.get()); }),
              HasSubstr("Obj is TCustomDADataSet"));
  // With null there is no class to name, so just the exception type is checked.
  EXPECT_THROW(TDBAccessUtils::Execute(nullptr), EAssertionFailed);
}

TEST_F(DBAccessUtilsTest, SetSQLTextKeepsParamsAndSkipsTheMacroScanOnlyWhileItRuns) {
  dataSet->SQL().SetText("select * from &tab where id = :id");
  ASSERT_EQ(dataSet->Params().Count(), 1);
  ASSERT_EQ(dataSet->Macros().Count(), 1);

  // A scan of this text would find a and b, two parameters, and no macro. The single id and the
  // one macro below can only be left from the text set before.
  TDBAccessUtils::SetSQLText(dataSet.get(), "select * from t where a = :a and b = :b", true, true);
  EXPECT_EQ(dataSet->Params().Count(), 1);
  EXPECT_EQ(dataSet->Params().Items(0)->Name(), "id");
  EXPECT_EQ(dataSet->Macros().Count(), 1);

  // A text change that fails on the way (the dataset refuses to close) clears both flags too.
  Server().SetResult("select 1", TTestRows::Numbered(1));
  dataSet->SQL().SetText("select 1");
  dataSet->Open();
  dataSet->BeforeClose = TDataSetNotifyEvent(static_cast<DBAccessUtilsTest*>(this), &DBAccessUtilsTest::RefuseClose);
  EXPECT_THROW(TDBAccessUtils::SetSQLText(dataSet.get(), "select :x from &other", true, true), Exception);
  // The handler has to go first, or this Close would be refused as well.
  dataSet->BeforeClose = {};
  dataSet->Close();

  // A plain assignment must scan again. Had either flag stayed set after the exception, p or m
  // would be absent here.
  dataSet->SQL().SetText("select :p from &m");
  ASSERT_EQ(dataSet->Params().Count(), 1);
  EXPECT_EQ(dataSet->Params().Items(0)->Name(), "p");
  EXPECT_NE(dataSet->Macros().FindMacro("m"), nullptr);
}

}  // namespace
}  // namespace tervane::testing
