// An I/O handler destroyed on one thread while connections' transports call it on others: the
// destruction cuts the connections (so a read blocked in one ends), waits until the calls are
// over, and the transports' later calls find no handler (also run under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/access/tests/Eventually.h"
#include "data/access/transport/IOHandler.h"
#include "platform/core/Exceptions.h"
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

// What the test and a gated handler's calls share; it outlives the handler.
struct TGates {
  TEvent InRead{true, false};
  TEvent Cut{true, false};
  TEvent Hold{true, false};
  TEvent Destroying{true, false};
  std::atomic<int> Disconnects{0};
  TOrder Order;
};

// A read that blocks until its connection is cut (Disconnect) and then until the test lets it
// end; it counts itself in the handler (a member that goes with the handler) and fails, as a read
// on a connection shut down does. The handler lets its transports go before its own members go.
class TGatedHandler : public TCRIOHandler {
 public:
  TGatedHandler(TGates& gates) : TCRIOHandler(nullptr), gates_(gates) {}
  ~TGatedHandler() override {
    gates_.Destroying.SetEvent();
    ReleaseTransports();
  }

  TCRIOHandle Connect(const AnsiString&, Integer, const AnsiString&, const AnsiString&, const AnsiString&) override {
    return &connection_;
  }
  void Disconnect(TCRIOHandle) override {
    ++gates_.Disconnects;
    gates_.Cut.SetEvent();
  }
  Integer ReadNoWait(TCRIOHandle, void*, Integer, Integer count) override {
    gates_.InRead.SetEvent();
    gates_.Cut.WaitFor(60000);
    gates_.Hold.WaitFor(60000);
    reads_.push_back(count);
    gates_.Order.Note('r');
    return 0;
  }

 private:
  TGates& gates_;
  int connection_ = 0;
  std::vector<Integer> reads_;
};

// One transport reads on a thread of its own while the handler is destroyed on another.
struct TReadUnderWay {
  TGates gates;
  std::unique_ptr<TGatedHandler> handler = std::make_unique<TGatedHandler>(gates);
  TCRVioHandler transport{"host", 5432, handler.get(), "", "", ""};
  Integer read = -1;
  TEvent destroyed{true, false};
  std::thread reader;
  std::thread destroyer;

  TReadUnderWay() {
    transport.Connect();
    reader = std::thread([this] {
      char buffer[8];
      read = transport.ReadNoWait(buffer, 0, 8);
    });
  }
  // A test that stopped early still ends its threads.
  ~TReadUnderWay() {
    gates.Cut.SetEvent();
    gates.Hold.SetEvent();
    if (reader.joinable()) reader.join();
    if (destroyer.joinable()) destroyer.join();
  }
  void Destroy() {
    destroyer = std::thread([this] {
      handler.reset();
      gates.Order.Note('d');
      destroyed.SetEvent();
    });
  }
  void Join() {
    reader.join();
    destroyer.join();
  }
};

// A read that would wait for ever (a command without a time-out) does not hold the handler's end:
// the destruction cuts its connection, and still waits until the read is over before the
// handler's members go.
TEST(IOHandlerThreads, AHandlerDestroyedWhileAReadIsBlockedCutsTheConnectionAndWaitsForTheRead) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TReadUnderWay use;
    ASSERT_EQ(use.gates.InRead.WaitFor(60000), wrSignaled);
    use.Destroy();
    // Nothing but the destruction opens this gate.
    ASSERT_EQ(use.gates.Cut.WaitFor(60000), wrSignaled) << "the destruction waited for the read without cutting it";
    EXPECT_EQ(use.gates.Disconnects.load(), 1);
    // Cut loose: the transport answers no handler, and the destruction has let the lock go to wait
    // for the call under way.
    ASSERT_TRUE(Eventually([&] { return use.transport.Handler() == nullptr; }));
    // The destruction must wait for the read: it does not end while the read is held. In a sound
    // build nothing of its thread comes after the cut until the read ends, so no later event can
    // mark the end of this look: it covers a span after the cut (the order below checks as well).
    EXPECT_EQ(use.destroyed.WaitFor(300), wrTimeout);
    use.gates.Hold.SetEvent();
    use.Join();
    EXPECT_EQ(use.gates.Order.Get(), "rd");
    EXPECT_EQ(use.read, 0);
    // Gone for the transport too, and disconnected once only.
    EXPECT_EQ(use.transport.Handler(), nullptr);
    EXPECT_EQ(use.transport.Handle(), nullptr);
    char buffer[8];
    EXPECT_EQ(use.transport.ReadNoWait(buffer, 0, 8), 0);
    EXPECT_NO_THROW(use.transport.Close());
  }
}

// While the destruction waits for one transport's read, another transport of the same handler
// goes on a third thread and a new one is made on it: the one that went is never touched again
// (AddressSanitizer reports a use after free otherwise), and the new one finds no handler, so it
// can keep no pointer to the handler that goes.
TEST(IOHandlerThreads, TransportsThatComeAndGoWhileTheHandlerWaitsForAReadAreLeftSound) {
  TReadUnderWay use;
  std::optional<TCRVioHandler> other;
  other.emplace("host", 5433, use.handler.get(), "", "", "");
  other->Connect();
  TCRIOHandler* const handler = use.handler.get();
  ASSERT_EQ(use.gates.InRead.WaitFor(60000), wrSignaled);
  use.Destroy();
  ASSERT_EQ(use.gates.Destroying.WaitFor(60000), wrSignaled);
  ASSERT_TRUE(Eventually([&] { return use.transport.Handler() == nullptr; }));
  // The destruction now waits for the read with the lock let go.
  EXPECT_EQ(other->Handler(), nullptr);
  other.reset();
  std::optional<TCRVioHandler> late;
  late.emplace("host", 5434, handler, "", "", "");
  EXPECT_EQ(late->Handler(), nullptr);
  EXPECT_THROW(late->Connect(), Exception);
  // Let the read end (the cut may not have come: then the test cuts it).
  use.gates.Cut.SetEvent();
  use.gates.Hold.SetEvent();
  use.Join();
  EXPECT_EQ(use.gates.Order.Get(), "rd");
  late.reset();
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
