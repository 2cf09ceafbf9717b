/*
 * Runs the transport TCRVioHandler over fake I/O handlers and checks which calls reach the
 * handler, in what order and with which arguments. One fake writes its calls into a log and hands
 * out the address of a member as its connection; the other overrides Connect alone, to show what
 * the base class does for the rest. Comparing the whole log makes an extra call fail as surely as
 * a missing one.
 */
#include "data/access/transport/IOHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

// A handler with one fake connection at a time, logging every call it gets.
class TLoggingHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;

  // One entry per call, in order; tests clear it to leave the connect phase out of the comparison.
  std::vector<std::string> Log;
  std::string Incoming;
  Integer WriteAnswer = -1;  // -1: accept everything
  Integer Timeout = 0;

  TCRIOHandle Connect(const AnsiString& host, Integer port, const AnsiString& keyFile, const AnsiString& certFile,
                      const AnsiString& caFile) override {
    Log.push_back("Connect " + host + ":" + std::to_string(port) + " " + keyFile + "|" + certFile + "|" + caFile);
    return &connection_;
  }
  void Disconnect(TCRIOHandle handle) override { Log.push_back("Disconnect" + Which(handle)); }
  // Hands over at most what Incoming still holds and removes it from there: with 11 bytes waiting,
  // a request for 16384 returns 11 and the next one returns 0.
  Integer ReadNoWait(TCRIOHandle handle, void* buffer, Integer offset, Integer count) override {
    Log.push_back("ReadNoWait " + std::to_string(count) + Which(handle));
    Integer n = std::min<Integer>(count, static_cast<Integer>(Incoming.size()));
    Incoming.copy(static_cast<char*>(buffer) + offset, static_cast<std::size_t>(n));
    Incoming.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  Integer Write(TCRIOHandle handle, const void*, Integer, Integer count) override {
    Log.push_back("Write " + std::to_string(count) + Which(handle));
    return WriteAnswer < 0 ? count : WriteAnswer;
  }
  bool WaitForData(TCRIOHandle handle, Integer timeout) override {
    Log.push_back("WaitForData " + std::to_string(timeout) + Which(handle));
    return true;
  }
  Integer GetTimeout(TCRIOHandle handle) override {
    Log.push_back("GetTimeout" + Which(handle));
    return Timeout;
  }
  void SetTimeout(TCRIOHandle handle, Integer seconds) override {
    Log.push_back("SetTimeout " + std::to_string(seconds) + Which(handle));
    Timeout = seconds;
  }
  void SetIsSecure(TCRIOHandle handle, bool value) override {
    Log.push_back(std::string("SetIsSecure ") + (value ? "true" : "false") + Which(handle));
  }
  void RegisterClient(TComponent* client) override { Log.push_back("RegisterClient " + client->Name()); }
  void UnRegisterClient(TComponent* client) override { Log.push_back("UnRegisterClient " + client->Name()); }

 private:
  // Adds nothing for the handle Connect gave out, so expected entries stay short; a different
  // handle marks the entry and so fails the comparison.
  std::string Which(TCRIOHandle handle) const { return handle == &connection_ ? "" : " (foreign handle)"; }

  int connection_ = 0;
};

// A handler that implements only what it must.
class TBareHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;
  TCRIOHandle Connect(const AnsiString&, Integer, const AnsiString&, const AnsiString&, const AnsiString&) override {
    // The handler's own address serves as a handle that is not null.
    return this;
  }
};

using Log = std::vector<std::string>;

TEST(VioHandler, ClosedTransportAnswersWithoutCallingTheHandler) {
  TLoggingHandler handler(nullptr);
  TCRVioHandler vio("db", 5432, &handler, "", "", "");
  char buffer[16] = {};
  EXPECT_EQ(vio.ReadNoWait(buffer, 0, 16), 0);
  EXPECT_EQ(vio.Read(buffer, 0, 16), 0);
  EXPECT_EQ(vio.Write(buffer, 0, 16), 0);
  EXPECT_FALSE(vio.WaitForData(1));
  vio.SetIsSecure(true);
  vio.Close();
  // Covers Close as well: without a handle there is nothing to disconnect, so not even that call
  // gets through.
  EXPECT_EQ(handler.Log, Log{});
  EXPECT_EQ(vio.Handle(), nullptr);
}

TEST(VioHandler, TimeOutSetBeforeConnectIsAppliedToTheNewHandle) {
  TLoggingHandler handler(nullptr);
  TCRVioHandler vio("db", 5432, &handler, "k.pem", "c.pem", "ca.pem");
  EXPECT_EQ(vio.GetTimeout(), 0);
  // Kept in the transport for now; Connect passes it on once it has the handle, hence the order in
  // the log below.
  vio.SetTimeout(15);
  EXPECT_EQ(vio.GetTimeout(), 15);
  vio.Connect();
  EXPECT_NE(vio.Handle(), nullptr);
  EXPECT_EQ(handler.Log, (Log{"Connect db:5432 k.pem|c.pem|ca.pem", "SetTimeout 15"}));

  // Open: the handler's time-out, both ways; the stored one stays as it was.
  handler.Log.clear();
  vio.SetTimeout(7);
  EXPECT_EQ(vio.GetTimeout(), 7);
  EXPECT_EQ(handler.Log, (Log{"SetTimeout 7", "GetTimeout"}));
  vio.Close();
  // Close drops the handle, so the answer is the stored 15 again and not the 7 that went to the
  // handler only.
  EXPECT_EQ(vio.GetTimeout(), 15);
}

TEST(VioHandler, NoTimeOutIsSentWhenNoneWasSet) {
  TLoggingHandler handler(nullptr);
  TCRVioHandler vio("db", 1, &handler, "", "", "");
  vio.Connect();
  // With the stored time-out still 0, Connect sends no SetTimeout. The two bars separate three
  // empty file names.
  EXPECT_EQ(handler.Log, (Log{"Connect db:1 ||"}));
}

TEST(VioHandler, OpenTransportForwardsToTheHandle) {
  TLoggingHandler handler(nullptr);
  TCRVioHandler vio("db", 5432, &handler, "", "", "");
  vio.Connect();
  handler.Log.clear();
  handler.Incoming = "hello world";
  handler.WriteAnswer = 3;

  // Read goes through the read-ahead buffer over the handler's ReadNoWait.
  char buffer[16] = {};
  // The first read asks the handler for 16384 bytes and gets all 11; 5 go to the caller and 6 stay
  // buffered. The second read is served from those, which is why the log below has a single
  // ReadNoWait.
  EXPECT_EQ(vio.Read(buffer, 0, 5), 5);
  EXPECT_EQ(vio.Read(buffer, 5, 6), 6);
  EXPECT_EQ(std::string(buffer, 11), "hello world");
  // Write calls the handler once, without the base's retries.
  EXPECT_EQ(vio.Write(buffer, 0, 10), 3);
  EXPECT_TRUE(vio.WaitForData(4));
  vio.SetIsSecure(true);
  vio.Close();
  EXPECT_EQ(vio.Handle(), nullptr);
  EXPECT_EQ(handler.Log, (Log{"ReadNoWait 16384", "Write 10", "WaitForData 4", "SetIsSecure true", "Disconnect"}));

  // Closed again, and can be connected again.
  vio.Close();
  vio.Connect();
  EXPECT_EQ(handler.Log.back(), "Connect db:5432 ||");
}

TEST(VioHandler, MisuseIsAnAssertion) {
  TLoggingHandler handler(nullptr);
  EXPECT_THROW(TCRVioHandler("db", 1, nullptr, "", "", ""), EAssertionFailed);

  TCRVioHandler vio("db", 1, &handler, "", "", "");
  vio.Connect();
  EXPECT_THROW(vio.Connect(), EAssertionFailed);
  char buffer[4] = {};
  // Caught by hand because the message matters too. The rfind from position 0 can match only at
  // the very start, which makes it a prefix test that leaves the line number in the text free.
  try {
    vio.WriteNoWait(buffer, 0, 4);
    FAIL() << "WriteNoWait returned";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Not implemented (CRVio, line ", 0), 0u) << e.Message();
  }
}

TEST(IOHandler, PerConnectionOperationsMustBeOverridden) {
  TBareHandler handler(nullptr);
  TCRIOHandle handle = handler.Connect("h", 1, "", "", "");
  char buffer[4] = {};
  std::vector<std::function<void()>> calls = {
      [&] { handler.Disconnect(handle); },
      [&] { handler.ReadNoWait(handle, buffer, 0, 4); },
      [&] { handler.Read(handle, buffer, 0, 4); },
      [&] { handler.Write(handle, buffer, 0, 4); },
      [&] { handler.WaitForData(handle, 1); },
      [&] { handler.GetTimeout(handle); },
      [&] { handler.SetTimeout(handle, 1); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Names the failing call by its index, so 2 points at Read. ADD_FAILURE below lets the loop go
    // on to the remaining calls, where FAIL would leave the test.
    SCOPED_TRACE(i);
    try {
      calls[i]();
      ADD_FAILURE() << "returned";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind("Not overriden in an inherited class (CRVio, line ", 0), 0u) << e.Message();
    }
  }

  // The rest has harmless answers.
  TComponent client(nullptr);
  EXPECT_NO_THROW(handler.RegisterClient(&client));
  EXPECT_NO_THROW(handler.UnRegisterClient(&client));
  EXPECT_NO_THROW(handler.SetIsSecure(handle, true));
  EXPECT_FALSE(handler.GetIsSecure(handle));
  EXPECT_EQ(handler.GetHandlerType(), "");
}

TEST(IOHandler, UtilsForwardClientRegistration) {
  TLoggingHandler handler(nullptr);
  TComponent connection(nullptr);
  connection.SetName("UniConnection1");
  TCRIOHandlerUtils::RegisterClient(&handler, &connection);
  TCRIOHandlerUtils::UnRegisterClient(&handler, &connection);
  // A null handler is passed over: the log still holds just the two calls made before.
  TCRIOHandlerUtils::RegisterClient(nullptr, &connection);
  EXPECT_EQ(handler.Log, (Log{"RegisterClient UniConnection1", "UnRegisterClient UniConnection1"}));
}

}  // namespace
}  // namespace tervane
