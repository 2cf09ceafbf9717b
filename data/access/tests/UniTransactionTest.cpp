// The universal transaction over the test provider: ending or savepointing an inactive
// transaction raises and changes nothing; the server transaction class comes from the provider.

#include "data/access/universal/UniTransaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "data/access/universal/UniConnection.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/access/tests/provider/TestTransaction.h"

namespace tervane::testing {
namespace {

// Members are built before the constructor body runs and destroyed after the destructor body, so
// the server outlives everything that talks to it. Tests start with a closed connection and a
// transaction that hasn't been started.
class UniTransactionTest : public ::testing::Test {
 protected:
  UniTransactionTest() {
    InitializeUniProviders();
    RegisterTestProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName(TTestUniProvider::Name);
    connection->SetServer(TTestServer::DefaultName);
    connection->SetLoginPrompt(false);
    transaction = std::make_unique<TUniTransaction>(nullptr);
    transaction->SetDefaultConnection(connection.get());
  }
  // Undoes the setup in reverse. The explicit resets matter: left to member destruction, the
  // transaction and connection would go only after the test provider was unregistered and the
  // providers finalized.
  ~UniTransactionTest() override {
    transaction.reset();
    connection.reset();
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }

  TTestServer server;
  std::unique_ptr<TUniConnection> connection;
  std::unique_ptr<TUniTransaction> transaction;
};

TEST_F(UniTransactionTest, EndingOrSavepointingAnInactiveTransactionRaisesAndChangesNothing) {
  const std::vector<std::function<void()>> operations = {
      [&] { transaction->Commit(); },
      [&] { transaction->Rollback(); },
      [&] { transaction->Savepoint("s"); },
      [&] { transaction->ReleaseSavepoint("s"); },
      [&] { transaction->RollbackToSavepoint("s"); },
  };
  // With the connection open, the inactive transaction is the one thing lacking, so the expected
  // message can't be owed to a closed connection.
  connection->Open();
  for (std::size_t i = 0; i < operations.size(); ++i) {
    // Names the failing operation by its index: 0 is Commit, 4 is RollbackToSavepoint.
    SCOPED_TRACE(i);
    EXPECT_EQ(RaisedMessage(operations[i]), "Can't perform operation on inactive transaction");
    EXPECT_FALSE(transaction->Active());
    EXPECT_EQ(transaction->UseCount(), 0);
  }
  // Counts can't be negative, so a zero sum means neither call reached the server.
  EXPECT_EQ(server.CallCount("Commit") + server.CallCount("Rollback"), 0);
}

TEST_F(UniTransactionTest, AnActiveTransactionCommitsThroughTheProvidersTransaction) {
  connection->Open();
  transaction->StartTransaction();
  EXPECT_TRUE(transaction->Active());
  // The cast gives null both for a missing server transaction and for one of another class, so
  // this check covers both.
  EXPECT_NE(dynamic_cast<TTestTransaction*>(transaction->ServerTransaction()), nullptr);
  EXPECT_FALSE(transaction->AllowsImplicitCommit());
  transaction->Commit();
  EXPECT_FALSE(transaction->Active());
}

// A universal transaction is made with DefaultCloseAction taRollback, as every transaction
// component: one that must be closed without the user's word (destroyed, or its connection
// closing) never commits half-done work.
TEST_F(UniTransactionTest, ATransactionClosedWithoutTheUsersWordRollsBack) {
  EXPECT_EQ(transaction->DefaultCloseAction(), taRollback);
  connection->Open();
  transaction->StartTransaction();
  // Baselines taken after the start, so the differences below count just what destroying the
  // transaction sends: one rollback, no commit.
  const Integer commits = server.CallCount("Commit");
  const Integer rollbacks = server.CallCount("Rollback");
  // Destroys the component while still active; the reset in the fixture's destructor then finds an
  // empty pointer and does nothing.
  transaction.reset();
  EXPECT_EQ(server.CallCount("Rollback") - rollbacks, 1);
  EXPECT_EQ(server.CallCount("Commit") - commits, 0);
}

TEST_F(UniTransactionTest, TheServerTransactionClassNeedsAConnectionWithAProvider) {
  // Has no connection at all, unlike the fixture's transaction, which has one and here loses only
  // its provider name.
  TUniTransaction alone(nullptr);
  EXPECT_EQ(RaisedMessage([&] { alone.GetServerTransactionClass(); }), "Connection is not defined");
  connection->SetProviderName("");
  EXPECT_EQ(RaisedMessage([&] { transaction->GetServerTransactionClass(); }), "Provider is not defined");
  connection->SetProviderName("Test");
  // The connection is never opened in this test, so the class is found from the provider name
  // without a session.
  EXPECT_TRUE(transaction->GetServerTransactionClass() == TCRTransactionClass::Of<TTestTransaction>());
}

}  // namespace
}  // namespace tervane::testing
