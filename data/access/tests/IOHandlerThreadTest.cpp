// An I/O handler destroyed on one thread while a connection's transport calls it on another: the
// destruction waits until the call is over, and the transport's later calls find no handler (also
// run under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/access/tests/Eventually.h"
#include "data/access/transport/IOHandler.h"
#include "platform/system/Threads.h"

namespace tervane {
namespace {

// The order in which things ended, across threads.
struct TOrder {
  std::mutex Lock;
  std::string Seen;
  void Note(char what) {
    std::lock_guard<std::mutex> guard(Lock);
    Seen += what;
  }
  std::string Get() {
    std::lock_guard<std::mutex> guard(Lock);
    return Seen;
  }
};

// A read that waits until the test lets it go, then counts itself in the handler (a member that
// goes with the handler). The handler lets its transports go before its own members go.
class TGatedHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;
  ~TGatedHandler() override {
    Destroying.SetEvent();
    ReleaseTransports();
  }

  TCRIOHandle Connect(const AnsiString&, Integer, const AnsiString&, const AnsiString&, const AnsiString&) override {
    return &connection_;
  }
  void Disconnect(TCRIOHandle) override {}
  Integer ReadNoWait(TCRIOHandle, void*, Integer, Integer count) override {
    InRead.SetEvent();
    Gate.WaitFor(60000);
    reads_.push_back(count);
    Order->Note('r');
    return count;
  }

  TEvent InRead{true, false};
  TEvent Gate{true, false};
  TEvent Destroying{true, false};
  struct TOrder* Order = nullptr;

 private:
  int connection_ = 0;
  std::vector<Integer> reads_;
};

TEST(IOHandlerThreads, AHandlerDestroyedWhileATransportCallsItWaitsForTheCall) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TOrder order;
    auto handler = std::make_unique<TGatedHandler>(nullptr);
    handler->Order = &order;
    TGatedHandler& gated = *handler;
    TCRVioHandler transport("host", 5432, handler.get(), "", "", "");
    transport.Connect();

    Integer read = -1;
    std::thread reader([&] {
      char buffer[8];
      read = transport.ReadNoWait(buffer, 0, 8);
    });
    ASSERT_EQ(gated.InRead.WaitFor(60000), wrSignaled);
    TEvent destroyed{true, false};
    std::thread destroyer([&] {
      handler.reset();
      order.Note('d');
      destroyed.SetEvent();
    });
    ASSERT_EQ(gated.Destroying.WaitFor(60000), wrSignaled);
    // Cut loose: the transport answers no handler, and the destruction has let the lock go to wait
    // for the calls under way.
    ASSERT_TRUE(Eventually([&] { return transport.Handler() == nullptr; }));
    // The destruction must wait for the read: it does not end while the read is held. In a sound
    // build nothing of its thread comes after the cut until the gate opens, so no later event can
    // mark the end of this look: it covers a span after the cut (the order below checks as well).
    EXPECT_EQ(destroyed.WaitFor(300), wrTimeout);
    gated.Gate.SetEvent();
    reader.join();
    destroyer.join();
    EXPECT_EQ(order.Get(), "rd");
    EXPECT_EQ(read, 8);
    // Gone for the transport too.
    EXPECT_EQ(transport.Handler(), nullptr);
    EXPECT_EQ(transport.Handle(), nullptr);
    char buffer[8];
    EXPECT_EQ(transport.ReadNoWait(buffer, 0, 8), 0);
    EXPECT_NO_THROW(transport.Close());
  }
}

// A handler that answers every read at once.
class TPlainHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;
  TCRIOHandle Connect(const AnsiString&, Integer, const AnsiString&, const AnsiString&, const AnsiString&) override {
    return &connection_;
  }
  void Disconnect(TCRIOHandle) override {}
  Integer ReadNoWait(TCRIOHandle, void*, Integer, Integer count) override { return count; }

 private:
  int connection_ = 0;
};

// A transport used on one thread after its handler went on another, where nothing of the program
// orders the two (a relaxed flag): the transport finds no handler and no handle, read under the
// lock the handler's end took (ThreadSanitizer reports the handler and handle read without it).
TEST(IOHandlerThreads, ATransportUsedAfterItsHandlerWentOnAnotherThreadFindsNone) {
  auto handler = std::make_unique<TPlainHandler>(nullptr);
  TCRVioHandler transport("host", 5432, handler.get(), "", "", "");
  transport.Connect();
  char first[8];
  ASSERT_EQ(transport.ReadNoWait(first, 0, 8), 8);

  std::atomic<bool> gone{false};
  Integer read = -1;
  bool handlerSeen = true;
  bool handleSeen = true;
  std::thread user([&] {
    while (!gone.load(std::memory_order_relaxed)) std::this_thread::yield();
    char buffer[8];
    read = transport.ReadNoWait(buffer, 0, 8);
    handlerSeen = transport.Handler() != nullptr;
    handleSeen = transport.Handle() != nullptr;
  });
  handler.reset();
  gone.store(true, std::memory_order_relaxed);
  user.join();
  EXPECT_EQ(read, 0);
  EXPECT_FALSE(handlerSeen);
  EXPECT_FALSE(handleSeen);
  EXPECT_NO_THROW(transport.Close());
}

}  // namespace
}  // namespace tervane
