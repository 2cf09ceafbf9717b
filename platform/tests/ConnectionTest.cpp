// The connection base: its clients and datasets, the order of the connect and disconnect roads,
// and a Connected stored in a form description.

#include "platform/dataset/Connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/List.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// A connection whose server is a flag; every step goes into one log.
class TFlagConnection : public TCustomConnection {
 public:
  explicit TFlagConnection(std::vector<std::string>& log) : TCustomConnection(nullptr), log_(log) {
    BeforeConnect = TNotifyEvent(this, &TFlagConnection::Event<0>);
    AfterConnect = TNotifyEvent(this, &TFlagConnection::Event<1>);
    BeforeDisconnect = TNotifyEvent(this, &TFlagConnection::Event<2>);
    AfterDisconnect = TNotifyEvent(this, &TFlagConnection::Event<3>);
  }

 protected:
  void DoConnect() override {
    log_.push_back("DoConnect");
    open_ = true;
  }
  void DoDisconnect() override {
    log_.push_back("DoDisconnect");
    open_ = false;
  }
  bool GetConnected() const override { return open_; }

 private:
  template <int N>
  void Event(TObject*) {
    static const char* const names[] = {"BeforeConnect", "AfterConnect", "BeforeDisconnect", "AfterDisconnect"};
    log_.push_back(names[N]);
  }

  std::vector<std::string>& log_;
  bool open_ = false;
};

// A client that writes what it hears, and may leave the connection or another client meanwhile.
class TListeningClient : public TObject {
 public:
  TListeningClient(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  void Heard(TObject* sender, bool connecting) {
    log_.push_back(name_ + (connecting ? " connected" : " disconnecting"));
    if (unregisterOnNotice) static_cast<TCustomConnection*>(sender)->UnRegisterClient(unregisterOnNotice);
  }

  TObject* unregisterOnNotice = nullptr;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(ConnectionTest, ClientsHearTheConnectAndDisconnectBetweenTheEvents) {
  std::vector<std::string> log;
  TFlagConnection connection(log);
  TListeningClient first("first", log);
  TListeningClient second("second", log);
  connection.RegisterClient(&first, TConnectChangeEvent(&first, &TListeningClient::Heard));
  connection.RegisterClient(&second, TConnectChangeEvent(&second, &TListeningClient::Heard));
  // A client registered twice is told once, through the event it gave last.
  connection.RegisterClient(&first, TConnectChangeEvent(&first, &TListeningClient::Heard));
  EXPECT_EQ(connection.ClientCount(), 2);

  connection.Open();
  connection.Open();
  EXPECT_TRUE(connection.Connected());
  connection.Close();
  EXPECT_THAT(log, ElementsAre("BeforeConnect", "DoConnect", "first connected", "second connected", "AfterConnect",
                               "BeforeDisconnect", "first disconnecting", "second disconnecting", "DoDisconnect",
                               "AfterDisconnect"));

  // A client taken off by an earlier one's notice is not told.
  log.clear();
  first.unregisterOnNotice = &second;
  connection.Open();
  EXPECT_THAT(log, ElementsAre("BeforeConnect", "DoConnect", "first connected", "AfterConnect"));
  EXPECT_EQ(connection.ClientCount(), 1);
}

TEST(ConnectionTest, DatasetsAmongTheClientsAreItsDataSets) {
  std::vector<std::string> log;
  TFlagConnection connection(log);
  TListeningClient plain("plain", log);
  TArrayDataSet first;
  TArrayDataSet second;
  connection.RegisterClient(&first);
  connection.RegisterClient(&plain, TConnectChangeEvent(&plain, &TListeningClient::Heard));
  connection.RegisterClient(&second);
  ASSERT_EQ(connection.DataSetCount(), 2);
  EXPECT_EQ(connection.DataSets(0), &first);
  EXPECT_EQ(connection.DataSets(1), &second);
  connection.UnRegisterClient(&first);
  connection.UnRegisterClient(&first);
  ASSERT_EQ(connection.DataSetCount(), 1);
  EXPECT_EQ(connection.DataSets(0), &second);
  EXPECT_THROW(connection.DataSets(1), EListError);
  // Without an event a client is listed but not told.
  connection.Open();
  EXPECT_THAT(log, ElementsAre("BeforeConnect", "DoConnect", "plain connected", "AfterConnect"));
}

TEST(ConnectionTest, AStoredConnectedConnectsOnceLoaded) {
  std::vector<std::string> log;
  TComponentLoader loader;
  auto connection = std::make_unique<TFlagConnection>(log);
  loader.Add(connection.get());
  connection->SetConnected(true);
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(log.empty());
  loader.Finish();
  EXPECT_TRUE(connection->Connected());
  EXPECT_FALSE(connection->LoginPrompt());
}

}  // namespace
}  // namespace tervane::testing
