/*
 * Pins down what an alerter does when its provider has no event notification. Each test takes a
 * new alerter from the class the test provider names, then checks what it stores, which property
 * it accepts and how it refuses to work. Storing names, a connection and a transaction succeeds,
 * while starting, sending and stopping raise one common message.
 */
#include "data/access/server/ServerAlerter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::StartsWith;

// Without a provider there is no alerter to call.
static_assert(std::is_abstract_v<TCRAlerter>);

// The alerter a provider without event notification makes: the base's (the test provider keeps it).
std::unique_ptr<TCRAlerter> ProviderAlerter() {
  // The provider lives only for this call; the alerter is handed to the caller and is used after
  // the provider is gone.
  TTestUniProvider provider(nullptr);
  return provider.GetAlerterClass().Create();
}

TEST(Alerter, EventNamesKeepTheirOrderAndTheConnectionAndTransactionAreKept) {
  auto alerter = ProviderAlerter();
  for (const char* name : {"stock", "orders", "audit"}) alerter->EventNames().Add(name);
  // Text ends every name with a line break, the last one included.
  EXPECT_EQ(alerter->EventNames().Text(), "stock\r\norders\r\naudit\r\n");
  EXPECT_EQ(alerter->GetConnection(), nullptr);
  EXPECT_EQ(alerter->GetTransaction(), nullptr);
  TTestConnection connection;
  TTestTransaction transaction;
  alerter->SetConnection(&connection);
  alerter->SetTransaction(&transaction);
  EXPECT_EQ(alerter->GetConnection(), &connection);
  EXPECT_EQ(alerter->GetTransaction(), &transaction);
}

TEST(Alerter, OnlyTheAutoCommitPropertyIsKnown) {
  auto alerter = ProviderAlerter();
  EXPECT_TRUE(alerter->SetProp(prAutoCommit, Variant(true)));
  Variant value;
  // 4 and 6 are the direct neighbours of prAutoCommit, which is 5, so a wrong comparison would
  // show here.
  for (TPropId id : {1, 4, 6, 22, 1001}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(alerter->SetProp(id, Variant(true)), EAssertionFailed);
    EXPECT_THAT(RaisedMessage([&] { alerter->SetProp(id, Variant(true)); }), StartsWith(std::to_string(id) + " ("));
  }
  // Reading is refused even for prAutoCommit, which can be set.
  for (TPropId id : {prAutoCommit, 6}) {
    SCOPED_TRACE(id);
    EXPECT_THAT(RaisedMessage([&] { alerter->GetProp(id, value); }), StartsWith(std::to_string(id) + " ("));
  }
}

// The PostgreSQL provider's tests show an alerter that listens and delivers.
TEST(Alerter, AProviderWithoutNotificationRefusesTheOperationsAndNeverBecomesActive) {
  auto alerter = ProviderAlerter();
  EXPECT_TRUE(alerter->InheritsFrom(TCRDummyAlerter::StaticClass()));
  alerter->EventNames().Add("stock");
  const char* refused = "Event notification is not supported by DBMS or provider";
  EXPECT_EQ(RaisedMessage([&] { alerter->Start(); }), refused);
  EXPECT_FALSE(alerter->IsActive());
  EXPECT_EQ(RaisedMessage([&] { alerter->SendEvent("stock", "m"); }), refused);
  // Stop raises as well, although nothing was started, so a caller cannot use it as a harmless
  // cleanup here.
  EXPECT_EQ(RaisedMessage([&] { alerter->Stop(); }), refused);
  EXPECT_FALSE(alerter->IsActive());
}

}  // namespace
}  // namespace tervane::testing
