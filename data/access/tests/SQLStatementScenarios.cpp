// The statement component's scenarios over a provider given as a parameter: the connection use
// an execute or a prepare takes is given back, and an execute the server interrupts is repeated
// after a reconnect.

#include "data/access/tests/SQLStatementScenarios.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/access/components/DASQL.h"

namespace tervane::testing {
namespace {

// A statement every SQL server runs, with one integer parameter.
constexpr const char* kStatement = "select :a";

std::unique_ptr<TCustomDASQL> CreateStatement(TCustomDAConnection& connection) {
  auto sql = std::make_unique<TCustomDASQL>(nullptr);
  sql->SetConnection(&connection);
  sql->SQL().SetText(kStatement);
  sql->ParamByName("a")->SetAsInteger(7);
  return sql;
}

TEST_P(SQLStatementScenarioTest, AnExecuteInDisconnectedModeOpensAndClosesTheConnection) {
  connection->Options().SetDisconnectedMode(true);
  std::unique_ptr<TCustomDASQL> sql = CreateStatement(*connection);
  sql->Execute();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
  // A second run opens it again.
  sql->Execute();
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_FALSE(connection->Connected());
}

TEST_P(SQLStatementScenarioTest, APreparedStatementHoldsOneUseUntilItIsUnprepared) {
  connection->Open();
  std::unique_ptr<TCustomDASQL> sql = CreateStatement(*connection);
  sql->Prepare();
  EXPECT_TRUE(sql->Prepared());
  EXPECT_EQ(connection->ConnectCount(), 2);
  sql->Execute();
  sql->Execute();
  EXPECT_EQ(connection->ConnectCount(), 2);
  sql->UnPrepare();
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(connection->ConnectCount(), 1);
  // A new text unprepares too.
  sql->Prepare();
  sql->SQL().SetText("select 1");
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(connection->ConnectCount(), 1);
}

TEST_P(SQLStatementScenarioTest, AnExecuteTheServerInterruptsIsRepeatedAfterTheReconnect) {
  connection->Options().SetLocalFailover(true);
  events.retryMode = rmReconnectExecute;
  std::unique_ptr<TCustomDASQL> sql = CreateStatement(*connection);
  Integer executed = 0;
  struct TCounter {
    Integer* count;
    void After(TObject*, bool result) {
      if (result) ++*count;
    }
  } counter{&executed};
  sql->AfterExecute = TAfterExecuteEvent(&counter, &TCounter::After);
  connection->Open();
  provider->LoseConnection(*connection);
  sql->Execute();
  EXPECT_EQ(executed, 1);
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_EQ(connection->Operations().Count(), 0);
}

}  // namespace
}  // namespace tervane::testing
