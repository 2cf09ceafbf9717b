#include "data/access/server/ServerAlerter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Without a provider there is no alerter to call.
static_assert(std::is_abstract_v<TCRAlerter>);

// The alerter of a provider without event notification, as a provider base builds it.
class TRefusingAlerter : public TCRAlerter {
 public:
  void SendEvent(const AnsiString&, const AnsiString&) override { Refuse(); }
  void Start() override { Refuse(); }
  void Stop() override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() { throw Exception("Event notification is not supported by DBMS or provider"); }
};

// A provider's alerter that "hears" every event it sends while started.
class TEchoAlerter : public TCRAlerter {
 public:
  void SendEvent(const AnsiString& name, const AnsiString& message) override {
    if (IsActive() && EventNames().IndexOf(name) >= 0 && OnEvent) OnEvent(name, message);
  }
  void Start() override { SetActive(true); }
  void Stop() override { SetActive(false); }
};

class AlerterEvents {
 public:
  void Received(const AnsiString& name, const AnsiString& message) { events.push_back(name + ":" + message); }
  std::vector<AnsiString> events;
};

TEST(Alerter, EventNamesKeepTheirOrder) {
  TEchoAlerter alerter;
  for (const char* name : {"stock", "orders", "audit"}) alerter.EventNames().Add(name);
  EXPECT_EQ(alerter.EventNames().Text(), "stock\r\norders\r\naudit\r\n");
}

TEST(Alerter, OnlyTheAutoCommitPropertyIsKnown) {
  TRefusingAlerter alerter;
  EXPECT_TRUE(alerter.SetProp(prAutoCommit, Variant(true)));
  Variant value;
  for (TPropId id : {1, 4, 6, 22, 1001}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(alerter.SetProp(id, Variant(true)), EAssertionFailed);
    EXPECT_THAT(RaisedMessage([&] { alerter.SetProp(id, Variant(true)); }), StartsWith(std::to_string(id) + " ("));
  }
  for (TPropId id : {prAutoCommit, 6}) {
    SCOPED_TRACE(id);
    EXPECT_THAT(RaisedMessage([&] { alerter.GetProp(id, value); }), StartsWith(std::to_string(id) + " ("));
  }
}

TEST(Alerter, AProviderWithoutNotificationRefusesTheOperations) {
  TRefusingAlerter alerter;
  const char* refused = "Event notification is not supported by DBMS or provider";
  EXPECT_EQ(RaisedMessage([&] { alerter.SendEvent("e", "m"); }), refused);
  EXPECT_EQ(RaisedMessage([&] { alerter.Start(); }), refused);
  EXPECT_EQ(RaisedMessage([&] { alerter.Stop(); }), refused);
  EXPECT_FALSE(alerter.IsActive());
}

TEST(Alerter, AProviderStartsAndStopsAndDeliversEvents) {
  TEchoAlerter alerter;
  AlerterEvents received;
  alerter.OnEvent = TAlerterEventProc(&received, &AlerterEvents::Received);
  alerter.EventNames().Add("stock");
  EXPECT_FALSE(alerter.IsActive());
  alerter.SendEvent("stock", "before start");
  alerter.Start();
  EXPECT_TRUE(alerter.IsActive());
  alerter.SendEvent("stock", "low");
  alerter.SendEvent("other", "not listened to");
  alerter.Stop();
  EXPECT_FALSE(alerter.IsActive());
  EXPECT_THAT(received.events, ElementsAre("stock:low"));
  EXPECT_EQ(alerter.GetConnection(), nullptr);
  EXPECT_EQ(alerter.GetTransaction(), nullptr);
}

}  // namespace
}  // namespace tervane::testing
