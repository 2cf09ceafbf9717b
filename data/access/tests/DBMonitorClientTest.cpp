// The network client's sender thread against a monitoring application of the tests' own. Time is
// the client's injectable tick source: no test waits for the reconnect interval to pass.

#include "data/access/monitor/DBMonitorClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/access/tests/MonitorListener.h"
#include "platform/system/Process.h"
#include "platform/text/CodePage.h"
#include "platform/values/Clock.h"

namespace tervane {
namespace {

using testing::ReadFrames;
using testing::TMonitorListener;
using Lines = std::vector<std::string>;

// A tick counter the test sets. It can hold the next reading until released, which stops the
// sender thread right where it checks the reconnect interval.
class TTestClock {
 public:
  TMonitorTickSource Source() {
    return [this] { return Read(); };
  }
  void Set(LongWord now) {
    std::lock_guard<std::mutex> guard(mutex_);
    now_ = now;
  }
  void HoldNextReading() {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_ = true;
  }
  bool WaitUntilHolding() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return holding_; });
  }
  void Release(LongWord now) {
    std::lock_guard<std::mutex> guard(mutex_);
    now_ = now;
    hold_ = false;
    changed_.notify_all();
  }

 private:
  LongWord Read() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (hold_) {
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
      holding_ = false;
    }
    return now_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  LongWord now_ = 0;
  bool hold_ = false;
  bool holding_ = false;
};

std::shared_ptr<TEventMessage> Event(const char* text) {
  return std::make_shared<TEventMessage>(1, mekExecute, Utf8ToWide(text));
}

void Configure(TDBMonitor& client, Word port) {
  client.SetCaption(u"Test");
  client.SetHost("127.0.0.1");
  client.SetPort(port);
}

bool WaitUntilIdle(const TDBMonitor& client) {
  for (int i = 0; i < 30000 && client.QueueCount() != 0; ++i) Sleep(2);
  return client.QueueCount() == 0;
}

const std::string Started = "2 0 Test monitoring is started";
const std::string Finished = "1 1 Test monitoring is finished";

TEST(DBMonitor, AnnouncesTheProcessAfterEachConnectionAndProbesBeforeLaterMessages) {
  TMonitorListener listener;
  TDBMonitor client;
  Configure(client, listener.Port());

  client.SendStartup();
  client.AddEvent(Event("one"));
  client.AddEvent(Event("two"));
  ASSERT_TRUE(listener.WaitForFrames(0, 5));
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "6", "1 10 one", "6", "1 10 two"}));

  const auto frames = ReadFrames(listener.Connections()[0].Bytes);
  const auto& startup = dynamic_cast<const TStartupMessage&>(*frames[0]);
  EXPECT_EQ(startup.ProcessID, static_cast<Integer>(GetCurrentProcessId()));
  EXPECT_NE(WideToUtf8(startup.ExecutablePath).find("data_access_tests"), std::string::npos);

  // "Finished" goes over the open connection and closes it; the next message reconnects.
  client.SendFinish();
  ASSERT_TRUE(listener.WaitFor([](const auto& c) { return c.size() == 1 && c[0].Closed; }));
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "6", "1 10 one", "6", "1 10 two", "6", Finished}));

  client.AddEvent(Event("three"));
  ASSERT_TRUE(listener.WaitForFrames(1, 2));
  EXPECT_EQ(listener.Lines(1), (Lines{Started, "1 10 three"}));
}

TEST(DBMonitor, FinishedWhileNotConnectedIsDroppedWithoutAConnectionAttempt) {
  TMonitorListener listener;
  TDBMonitor client;
  Configure(client, listener.Port());
  client.SendFinish();
  client.AddEvent(Event("first"));
  ASSERT_TRUE(listener.WaitForFrames(0, 2));
  ASSERT_TRUE(WaitUntilIdle(client));
  EXPECT_EQ(listener.Connections().size(), 1u);
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "1 10 first"}));
}

TEST(DBMonitor, AfterAFailedConnectMessagesAreDroppedForTheReconnectIntervalAcrossTheTickWrap) {
  TTestClock clock;
  TDBMonitor client(clock.Source());
  const Word port = testing::ClosedPort();
  Configure(client, port);

  clock.Set(0xFFFFF830u);  // 2000 ms before the counter wraps
  client.AddEvent(Event("refused"));
  ASSERT_TRUE(WaitUntilIdle(client));

  TMonitorListener listener(port);
  clock.Set(2999);  // 4999 ms after the failure
  client.AddEvent(Event("suppressed"));
  ASSERT_TRUE(WaitUntilIdle(client));
  clock.Set(3000);  // the interval has passed
  client.AddEvent(Event("delivered"));
  ASSERT_TRUE(listener.WaitForFrames(0, 2));
  ASSERT_TRUE(WaitUntilIdle(client));
  EXPECT_EQ(listener.Connections().size(), 1u);
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "1 10 delivered"}));
}

TEST(DBMonitor, AtMostAThousandMessagesWait) {
  TTestClock clock;
  TDBMonitor client(clock.Source());
  const Word port = testing::ClosedPort();
  Configure(client, port);
  client.AddEvent(Event("refused"));
  ASSERT_TRUE(WaitUntilIdle(client));

  // The sender takes the next message and stops where it reads the clock before reconnecting.
  TMonitorListener listener(port);
  clock.HoldNextReading();
  client.AddEvent(Event("m0"));
  ASSERT_TRUE(clock.WaitUntilHolding());
  for (int i = 1; i <= 1000; ++i) {
    std::string name = "m";
    name += std::to_string(i);
    client.AddEvent(Event(name.c_str()));
  }
  EXPECT_EQ(client.QueueCount(), TDBMonitor::MaxQueued);

  clock.Release(10000);
  ASSERT_TRUE(listener.WaitForFrames(0, 1 + 1000 + 999, 30000));
  ASSERT_TRUE(WaitUntilIdle(client));
  const Lines lines = listener.Lines(0);
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines[1], "1 10 m0");
  EXPECT_EQ(lines.back(), "1 10 m999");  // m1000 found the queue full
}

TEST(DBMonitor, EventsAreNumberedAndAnEndWithoutIdTakesTheLastNumber) {
  TTestClock clock;
  clock.Set(777);
  TMonitorListener listener;
  TDBMonitor client(clock.Source());
  Configure(client, listener.Port());

  TMonitorEvent first;
  first.EventKind = mekExecute;
  TMonitorEvent second = first;
  client.StartEvent(first);
  client.StartEvent(second);
  EXPECT_EQ(first.EventID, 1);
  EXPECT_EQ(second.EventID, 2);
  TMonitorEvent error;
  error.EventKind = mekError;
  client.EndEvent(error);
  client.EndEvent(first);
  ASSERT_TRUE(listener.WaitForFrames(0, 8));

  const auto frames = ReadFrames(listener.Connections()[0].Bytes);
  std::vector<Integer> ids;
  for (const auto& frame : frames) {
    if (const auto* start = dynamic_cast<const TEventStartMessage*>(frame.get())) {
      ids.push_back(start->EventID);
      EXPECT_EQ(start->StartTick, 777u);
    } else if (const auto* end = dynamic_cast<const TEventEndMessage*>(frame.get())) {
      ids.push_back(end->EventID);
    }
  }
  EXPECT_EQ(ids, (std::vector<Integer>{1, 2, 2, 1}));
}

// A destruction that takes longer than this hangs (it waits for something that never comes: a
// sender stuck in a reconnect, a queue that never drains); any other takes far less on any machine.
constexpr double kHangSeconds = 60.0;

double SecondsToDestroy(std::unique_ptr<TDBMonitor>& client) {
  const auto start = std::chrono::steady_clock::now();
  client.reset();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(DBMonitor, DestroyingTheClientWithMessagesQueuedEndsTheSenderAfterSendingThem) {
  TMonitorListener listener;
  auto client = std::make_unique<TDBMonitor>();
  Configure(*client, listener.Port());
  for (int i = 0; i < 1000; ++i) client->AddEvent(Event("queued"));
  EXPECT_LT(SecondsToDestroy(client), kHangSeconds);
  // Whatever was queued went out before the thread ended; the connection closed with the client.
  const bool closed = listener.WaitFor([](const auto& c) { return c.size() == 1 && c[0].Closed; });
  const auto connections = listener.Connections();
  ASSERT_TRUE(closed) << connections.size() << " connection(s)";
  EXPECT_EQ(listener.Lines(0).size(), 2000u);
}

// After a failed connect the destruction drops what is queued without a connection attempt per
// message: a refused attempt costs a second under Windows, a thousand of them would hold the
// program's end for minutes. The monitoring application appears on the port once the first
// attempt has failed, inside the reconnect interval: an attempt made anyway would reach it. A
// client made afterwards shows the listener has seen every connection made before its own.
TEST(DBMonitor, DestroyingTheClientWhileTheMonitorIsUnreachableDropsTheQueueQuickly) {
  TTestClock clock;
  auto client = std::make_unique<TDBMonitor>(clock.Source());
  const Word port = testing::ClosedPort();
  Configure(*client, port);
  client->AddEvent(Event("refused"));
  ASSERT_TRUE(WaitUntilIdle(*client));

  TMonitorListener listener(port);
  for (int i = 0; i < 1000; ++i) client->AddEvent(Event("dropped"));
  EXPECT_LT(SecondsToDestroy(client), kHangSeconds);

  TDBMonitor later;
  Configure(later, port);
  later.AddEvent(Event("later"));
  ASSERT_TRUE(listener.WaitFor(
      [](const auto& c) { return !c.empty() && c.back().Bytes.find("later") != std::string::npos; }));
  const auto connections = listener.Connections();
  EXPECT_EQ(connections.size(), 1u) << "connections made by the destroyed client: " << connections.size() - 1;
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "1 10 later"}));
}

// In design mode a destroyed client drops what is still queued: closing the designer does not
// wait for the monitor to take it. The sender is held inside its reconnect for the first message
// while more are queued; what it holds goes out, nothing after it.
TEST(DBMonitor, DestroyingTheClientInDesignModeDropsWhatIsStillQueued) {
  TTestClock clock;
  auto client = std::make_unique<TDBMonitor>(clock.Source());
  const Word port = testing::ClosedPort();
  Configure(*client, port);
  client->AddEvent(Event("refused"));
  ASSERT_TRUE(WaitUntilIdle(*client));

  TMonitorListener listener(port);
  clock.HoldNextReading();
  client->AddEvent(Event("held"));
  ASSERT_TRUE(clock.WaitUntilHolding());
  for (int i = 0; i < 100; ++i) client->AddEvent(Event("dropped"));
  client->SetIsDesign(true);
  // Released once the destruction has decided on the drop (before it waits for the sender, which
  // keeps the client alive until then).
  const TDBMonitor* destroyed = client.get();
  std::thread release([&clock, destroyed] {
    for (int i = 0; i < 60000 && !destroyed->DroppingQueued(); ++i) Sleep(1);
    clock.Release(10000);
  });
  const double seconds = SecondsToDestroy(client);
  release.join();
  EXPECT_LT(seconds, kHangSeconds);
  EXPECT_TRUE(listener.WaitFor([](const auto& c) { return c.size() == 1 && c[0].Closed; }));
  EXPECT_EQ(listener.Lines(0), (Lines{Started, "1 10 held"}));
}

TEST(DBMonitor, ADestroyedClientThatNeverQueuedHasNoThreadToStop) {
  auto client = std::make_unique<TDBMonitor>();
  EXPECT_EQ(client->QueueCount(), 0);
  EXPECT_LT(SecondsToDestroy(client), kHangSeconds);
}

// The process's client is a static: the program's exit handlers stop its sender thread. A sender
// still making its first connection then must not need anything those handlers hold (it used to
// register the exit handlers of settings it first touched, and the program never ended).
TEST(DBMonitorDeathTest, TheProgramEndsWhileTheProcessClientsSenderIsAtItsFirstMessage) {
  EXPECT_EXIT(
      {
        GetDBMonitor().SendStartup();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tervane
