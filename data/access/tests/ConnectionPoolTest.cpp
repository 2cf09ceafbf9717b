// The connection pool over the test provider: lending and taking back, the busy wait, lifetime,
// clearing and invalidation, validation passes, the manager's pools and its validation thread,
// and many threads lending at once, the wait for returns under way in a manager, the validation
// thread freeing a pool just given its last connection back (also run under ThreadSanitizer), and
// whose error handler a pool's connect calls.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/access/server/CallsUnderWay.h"
#include "data/access/server/ConnectionPool.h"
#include "data/access/tests/Eventually.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestConnectionPool.h"
#include "data/access/tests/provider/TestServer.h"
#include "platform/values/Clock.h"

namespace tervane::testing {
namespace {

// A clock the test moves ahead by hand. On the test's own thread a wait on an unsignalled event runs
// out at once, adding its time-out to the clock; other threads (the validation thread) wait in
// real time unless every wait is to run out. With real waits on, every wait is real.
class TManualPoolClock : public TPoolClock {
 public:
  explicit TManualPoolClock(bool expireEverywhere = false) : expireEverywhere_(expireEverywhere) {}
  LongWord GetTickCount() override { return tervane::GetTickCount() + offset_.load(); }
  TWaitResult WaitFor(TEvent& event, LongWord timeout) override {
    if (event.WaitFor(0) == wrSignaled) return wrSignaled;
    if (realWaits_.load() || (!expireEverywhere_ && std::this_thread::get_id() != owner_))
      return event.WaitFor(timeout);
    offset_ += timeout;
    return wrTimeout;
  }
  void Advance(LongWord milliseconds) { offset_ += milliseconds; }
  void SetRealWaits(bool value) { realWaits_ = value; }

 private:
  const bool expireEverywhere_;
  const std::thread::id owner_ = std::this_thread::get_id();
  // Ahead of the platform's count, against which connections note their connection time.
  std::atomic<LongWord> offset_{0};
  std::atomic<bool> realWaits_{false};
};

class ConnectionPoolTest : public ::testing::Test {
 protected:
  ConnectionPoolTest() {
    parameters.Server = TTestServer::DefaultName;
    parameters.Username = "scott";
    parameters.Password = "tiger";
  }

  std::unique_ptr<TTestConnectionPool> MakePool() {
    return std::make_unique<TTestConnectionPool>(&manager, parameters);
  }

  TTestServer server;
  TManualPoolClock clock;
  TTestConnectionPoolManager manager{&clock};
  TTestConnectionParameters parameters;
};

TEST_F(ConnectionPoolTest, AReturnedConnectionIsLentAgain) {
  auto pool = MakePool();
  auto first = pool->GetConnection();
  TCRConnection* raw = first.get();
  EXPECT_EQ(first->Pool(), pool.get());
  EXPECT_TRUE(first->GetConnected());
  EXPECT_EQ(pool->TakenConnectionsCount(), 1);

  TCRConnection::ReturnToPool(std::move(first));
  EXPECT_EQ(pool->PooledConnectionsCount(), 1);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  EXPECT_EQ(raw->Pool(), nullptr);

  auto again = pool->GetConnection();
  EXPECT_EQ(again.get(), raw);
  EXPECT_EQ(pool->CreatedCount(), 1);
  TCRConnection::ReturnToPool(std::move(again));
}

// Lending takes the connection that waited longest, whether the returns reached the ring before the
// last lend or after it.
TEST_F(ConnectionPoolTest, ConnectionsAreLentInTheOrderTheyCameBack) {
  auto pool = MakePool();
  std::vector<std::unique_ptr<TCRConnection>> lent;
  for (int i = 0; i < 4; ++i) lent.push_back(pool->GetConnection());
  std::vector<TCRConnection*> raw;
  for (auto& connection : lent) raw.push_back(connection.get());

  for (int i : {2, 0, 3}) TCRConnection::ReturnToPool(std::move(lent[i]));
  auto first = pool->GetConnection();
  EXPECT_EQ(first.get(), raw[2]);
  // Returned while the two older ones still wait: lent after them.
  TCRConnection::ReturnToPool(std::move(lent[1]));
  TCRConnection::ReturnToPool(std::move(first));
  std::vector<TCRConnection*> order;
  for (int i = 0; i < 4; ++i) {
    lent[i] = pool->GetConnection();
    order.push_back(lent[i].get());
  }
  EXPECT_EQ(order, (std::vector<TCRConnection*>{raw[0], raw[3], raw[1], raw[2]}));
  EXPECT_EQ(pool->CreatedCount(), 4);
  for (auto& connection : lent) TCRConnection::ReturnToPool(std::move(connection));
}

// A pool freed with connections waiting closes them, the latest returns as well.
TEST_F(ConnectionPoolTest, AFreedPoolClosesItsWaitingConnections) {
  auto pool = MakePool();
  auto a = pool->GetConnection();
  auto b = pool->GetConnection();
  auto c = pool->GetConnection();
  TCRConnection::ReturnToPool(std::move(a));
  TCRConnection::ReturnToPool(std::move(b));
  // This lend takes the first of them; the second stays in the ring, and the two returns after it
  // are the latest.
  TCRConnection::ReturnToPool(pool->GetConnection());
  TCRConnection::ReturnToPool(std::move(c));
  EXPECT_EQ(pool->PooledConnectionsCount(), 3);
  EXPECT_EQ(server.OpenSessionCount(), 3);
  pool.reset();
  EXPECT_EQ(server.OpenSessionCount(), 0);
}

// A connection lent and returned for as long as a program runs keeps a bounded log of its calls:
// the latest ones, the oldest dropped.
TEST_F(ConnectionPoolTest, ALongLentConnectionKeepsABoundedCallLog) {
  auto pool = MakePool();
  TCRConnection* raw = nullptr;
  const std::size_t cycles = 3 * TTestCallLog::KeptCalls;
  for (std::size_t i = 0; i < cycles; ++i) {
    auto connection = pool->GetConnection();
    raw = connection.get();
    TCRConnection::ReturnToPool(std::move(connection));
  }
  const TTestCallLog& log = static_cast<TTestConnection&>(*raw).Log();
  EXPECT_EQ(log.Calls().size(), TTestCallLog::KeptCalls);
  EXPECT_GT(log.Dropped(), 0u);
  EXPECT_EQ(log.Calls().back().Operation, "ReturnToPool");
}

// The log is a ring once full: the latest calls stay, oldest first, and a call written over an old
// entry keeps nothing of it.
TEST(TestCallLog, KeepsTheLatestCallsInOrderOnceItWraps) {
  TTestCallLog log;
  const std::size_t total = TTestCallLog::KeptCalls + 3;
  for (std::size_t i = 0; i < total; ++i) log.Record("Call", {static_cast<Integer>(i)});
  log.Record("Ping");
  std::vector<AnsiString> expected;
  for (std::size_t i = 4; i < total; ++i) expected.push_back("Call(" + std::to_string(i) + ")");
  expected.push_back("Ping");
  EXPECT_EQ(log.Texts(), expected);
  EXPECT_EQ(log.Calls().size(), TTestCallLog::KeptCalls);
  EXPECT_EQ(log.Calls().front().Text(), "Call(4)");
  EXPECT_EQ(log.Dropped(), 4u);
  EXPECT_EQ(log.Count("Ping"), 1);

  log.Clear();
  EXPECT_TRUE(log.Calls().empty());
  log.Record("Connect", {AnsiString("again")});
  EXPECT_EQ(log.Texts(), std::vector<AnsiString>{"Connect(again)"});
  EXPECT_EQ(log.Dropped(), 0u);
}

// The pool's counts through a run of steps, with a maximum of 2: a slot comes with a pooled
// connection when one waits, never beyond the maximum, and the release after a taker marked itself
// waiting is the one told to wake it.
TEST(PoolCounts, TakeAndReleaseKeepTheCountsAndTellWhoWakesAWaiter) {
  using TTake = TPoolCounts::TTake;
  TPoolCounts counts(2);
  struct Step {
    const char* what;
    std::function<bool()> run;
    Integer taken, pooled;
  };
  const std::vector<Step> steps = {
      {"a new slot", [&] { return counts.Take() == TTake::Slot; }, 1, 0},
      {"another", [&] { return counts.Take() == TTake::Slot; }, 2, 0},
      {"none beyond the maximum", [&] { return counts.Take() == TTake::None; }, 2, 0},
      {"a return, nobody waits", [&] { return !counts.Release(true); }, 1, 1},
      {"the slot with the pooled one", [&] { return counts.Take() == TTake::SlotAndPooled; }, 2, 0},
      {"a taker marks itself waiting", [&] { return counts.Take(true) == TTake::None; }, 2, 0},
      {"the next release wakes it", [&] { return counts.Release(false); }, 1, 0},
      {"a release while it wakes", [&] { return !counts.Release(true); }, 0, 1},
      {"nothing pooled to take", [&] { return counts.TakePooled() && !counts.TakePooled(); }, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_TRUE(step.run());
    EXPECT_EQ(counts.Taken(), step.taken);
    EXPECT_EQ(counts.Pooled(), step.pooled);
    EXPECT_EQ(counts.Total(), step.taken + step.pooled);
  }
  // A taker that gave up is not woken.
  EXPECT_EQ(counts.Take(true), TTake::Slot);
  EXPECT_EQ(counts.Take(true), TTake::None);
  counts.StopWaiting();
  EXPECT_FALSE(counts.Release(false));
}

// A wait for the calls under way returns only once a call another thread has under way has left,
// whether it is that thread's only call or one made within a call of other calls. The caller
// lingers once the waiter has begun, so that a waiter that did not wait finds it still inside.
TEST(CallsUnderWay, AWaiterReturnsOnlyOnceTheCallHasLeft) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "within another call" : "alone");
    TCallsUnderWay outer;
    TCallsUnderWay calls;
    std::atomic<bool> entered{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> left{false};
    std::thread caller([&] {
      std::optional<TCallsUnderWay::TGuard> outerCall;
      if (nested) outerCall.emplace(outer);
      const TCallsUnderWay::TGuard call(calls);
      entered = true;
      while (!waiting) std::this_thread::yield();
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      left = true;
    });
    while (!entered) std::this_thread::yield();
    waiting = true;
    calls.WaitForNone();
    EXPECT_TRUE(left.load());
    caller.join();
  }
}

TEST(PoolCounts, NoSlotWithAMaximumOfZeroOrLess) {
  for (Integer max : {0, -1}) {
    TPoolCounts counts(max);
    EXPECT_EQ(counts.Take(), TPoolCounts::TTake::None);
    EXPECT_FALSE(counts.TakePooled());
    EXPECT_EQ(counts.Total(), 0);
  }
}

TEST_F(ConnectionPoolTest, WithMaxPoolSizeOneASecondTakerTimesOut) {
  parameters.MaxPoolSize = 1;
  auto pool = MakePool();
  auto first = pool->GetConnection();
  EXPECT_EQ(RaisedMessage([&] { pool->GetConnection(); }), "Maximum connections reached in pool");
  // The failed taker took nothing.
  EXPECT_EQ(pool->TakenConnectionsCount(), 1);
  TCRConnection::ReturnToPool(std::move(first));
  EXPECT_NO_THROW(TCRConnection::ReturnToPool(pool->GetConnection()));
}

TEST_F(ConnectionPoolTest, WithMaxPoolSizeOneASecondTakerGetsTheReturnedConnection) {
  parameters.MaxPoolSize = 1;
  clock.SetRealWaits(true);
  auto pool = MakePool();
  auto first = pool->GetConnection();
  TCRConnection* raw = first.get();

  std::unique_ptr<TCRConnection> second;
  std::thread taker([&] { second = pool->GetConnection(); });
  // Returned once the taker waits for it (not before, when it would simply be lent again).
  EXPECT_TRUE(Eventually([&] { return pool->WaitingTakersCount() == 1; }));
  TCRConnection::ReturnToPool(std::move(first));
  taker.join();
  EXPECT_EQ(second.get(), raw);
  TCRConnection::ReturnToPool(std::move(second));
}

TEST_F(ConnectionPoolTest, AConnectionOlderThanItsLifetimeIsDestroyedWhenReturned) {
  struct Case {
    Integer lifeTime;
    LongWord age;
    bool kept;
  };
  for (const Case& c : {Case{1000, 900, true}, Case{1000, 1001, false}, Case{0, 100000000, true}}) {
    SCOPED_TRACE(::testing::Message() << "lifetime " << c.lifeTime << ", age " << c.age);
    parameters.ConnectionLifeTime = c.lifeTime;
    auto pool = MakePool();
    auto connection = pool->GetConnection();
    clock.Advance(c.age);
    TCRConnection::ReturnToPool(std::move(connection));
    EXPECT_EQ(pool->PooledConnectionsCount(), c.kept ? 1 : 0);
    EXPECT_EQ(pool->TakenConnectionsCount(), 0);
    EXPECT_EQ(server.OpenSessionCount(), c.kept ? 1 : 0);
  }
}

TEST_F(ConnectionPoolTest, AfterAsyncClearAReturnedConnectionIsDestroyed) {
  auto pool = MakePool();
  auto lent = pool->GetConnection();
  auto waiting = pool->GetConnection();
  TCRConnection::ReturnToPool(std::move(waiting));
  pool->AsyncClear();
  TCRConnection::ReturnToPool(std::move(lent));
  EXPECT_EQ(pool->PooledConnectionsCount(), 1);  // the one that waited goes when next taken
  auto next = pool->GetConnection();
  EXPECT_EQ(pool->CreatedCount(), 3);
  EXPECT_EQ(server.OpenSessionCount(), 1);
  TCRConnection::ReturnToPool(std::move(next));
}

TEST_F(ConnectionPoolTest, ClearDestroysTheWaitingConnectionsOnly) {
  auto pool = MakePool();
  auto lent = pool->GetConnection();
  TCRConnection::ReturnToPool(pool->GetConnection());
  TCRConnection::ReturnToPool(pool->GetConnection());
  EXPECT_EQ(pool->GetTotalConnectionsCount(), 2);
  pool->Clear();
  EXPECT_EQ(pool->PooledConnectionsCount(), 0);
  EXPECT_EQ(pool->TakenConnectionsCount(), 1);
  EXPECT_EQ(server.OpenSessionCount(), 1);
  TCRConnection::ReturnToPool(std::move(lent));
  EXPECT_EQ(pool->PooledConnectionsCount(), 1);
}

TEST_F(ConnectionPoolTest, ValidateChecksEveryLendingAndReplacesAFailingConnection) {
  parameters.Validate = true;
  auto pool = MakePool();
  auto connection = pool->GetConnection();
  auto* raw = static_cast<TTestConnection*>(connection.get());
  TCRConnection::ReturnToPool(std::move(connection));

  connection = pool->GetConnection();
  EXPECT_EQ(connection.get(), raw);
  EXPECT_EQ(raw->Log().Count("CheckIsValid"), 1);
  TCRConnection::ReturnToPool(std::move(connection));

  server.LoseConnectionOn("Ping", 2);
  connection = pool->GetConnection();
  EXPECT_EQ(pool->CreatedCount(), 2);  // (the new one may reuse the old one's address)
  EXPECT_EQ(server.OpenSessionCount(), 1);
  EXPECT_EQ(pool->TakenConnectionsCount(), 1);
  TCRConnection::ReturnToPool(std::move(connection));
}

TEST_F(ConnectionPoolTest, InvalidateChecksWaitingAndLentConnectionsOnce) {
  auto pool = MakePool();
  auto lent = pool->GetConnection();
  auto* raw = static_cast<TTestConnection*>(lent.get());
  pool->Invalidate();
  TCRConnection::ReturnToPool(std::move(lent));
  EXPECT_EQ(raw->Log().Count("CheckIsValid"), 1);
  auto again = pool->GetConnection();
  EXPECT_EQ(again.get(), raw);
  EXPECT_EQ(raw->Log().Count("CheckIsValid"), 1);  // stamped with the version it was checked at
  TCRConnection::ReturnToPool(std::move(again));
}

TEST_F(ConnectionPoolTest, AFailingCreationGivesItsSlotBack) {
  parameters.MaxPoolSize = 1;
  auto pool = MakePool();
  server.RefuseConnects(2);
  for (int i = 0; i < 2; ++i) EXPECT_THROW(pool->GetConnection(), ETestServerError);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  auto connection = pool->GetConnection();
  EXPECT_TRUE(connection->GetConnected());
  TCRConnection::ReturnToPool(std::move(connection));
}

TEST_F(ConnectionPoolTest, IdleConnectionsCloseAfterEightPassesAndThePoolShrinksToItsMinimum) {
  parameters.MinPoolSize = 1;
  auto pool = MakePool();
  std::vector<std::unique_ptr<TCRConnection>> lent;
  for (int i = 0; i < 4; ++i) lent.push_back(pool->GetConnection());
  for (auto& connection : lent) TCRConnection::ReturnToPool(std::move(connection));
  EXPECT_EQ(pool->PooledConnectionsCount(), 4);

  // Returned since the last pass: kept without asking the server.
  pool->Validate();
  EXPECT_EQ(pool->PooledConnectionsCount(), 4);
  for (int pass = 0; pass < 20; ++pass) pool->Validate();
  EXPECT_EQ(pool->PooledConnectionsCount(), 0);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  EXPECT_EQ(server.OpenSessionCount(), 0);
}

// A connection returned since the last pass is kept unasked; one idle for a whole pass is asked,
// and dropped when its server has lost it.
TEST_F(ConnectionPoolTest, APassAsksTheServerAboutAConnectionIdleSinceThePassBefore) {
  auto pool = MakePool();
  auto connection = pool->GetConnection();
  auto* raw = static_cast<TTestConnection*>(connection.get());
  TCRConnection::ReturnToPool(std::move(connection));
  pool->Validate();
  EXPECT_EQ(raw->Log().Count("CheckIsValid"), 0);
  pool->Validate();
  EXPECT_EQ(raw->Log().Count("CheckIsValid"), 1);
  EXPECT_EQ(pool->PooledConnectionsCount(), 1);

  const Integer pings = server.CallCount("Ping");
  server.LoseConnectionOn("Ping", pings + 1);
  pool->Validate();  // (destroys the connection `raw` points to)
  EXPECT_EQ(server.CallCount("Ping"), pings + 1);
  EXPECT_EQ(pool->PooledConnectionsCount(), 0);
  EXPECT_EQ(server.OpenSessionCount(), 0);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
}

// A pass looks at every waiting connection even when they fill the ring (a ring of one always
// does). With the minimum at the maximum nothing is shrunk, so only the pass's own look can ask the
// server, drop a dead connection before it is lent, and close connections left idle.
TEST_F(ConnectionPoolTest, APassExaminesAFullRing) {
  for (const Integer size : {1, 3}) {
    SCOPED_TRACE(size);
    parameters.MaxPoolSize = size;
    parameters.MinPoolSize = size;
    auto pool = MakePool();
    std::vector<std::unique_ptr<TCRConnection>> lent;
    for (Integer i = 0; i < size; ++i) lent.push_back(pool->GetConnection());
    for (auto& connection : lent) TCRConnection::ReturnToPool(std::move(connection));
    lent.clear();

    const Integer pings = server.CallCount("Ping");
    pool->Validate();  // returned since the last pass: kept unasked
    EXPECT_EQ(server.CallCount("Ping"), pings);
    pool->Validate();  // idle for a whole pass: each asked once
    EXPECT_EQ(server.CallCount("Ping"), pings + size);
    EXPECT_EQ(pool->PooledConnectionsCount(), size);

    server.LoseConnectionOn("Ping", pings + size + 1);
    pool->Validate();
    EXPECT_EQ(pool->PooledConnectionsCount(), size - 1);
    EXPECT_EQ(server.OpenSessionCount(), size - 1);
    // The dead one is not lent: its slot gets a new connection.
    for (Integer i = 0; i < size; ++i) lent.push_back(pool->GetConnection());
    EXPECT_EQ(pool->CreatedCount(), size + 1);
    for (auto& connection : lent) TCRConnection::ReturnToPool(std::move(connection));

    for (int pass = 0; pass < 10; ++pass) pool->Validate();
    EXPECT_EQ(pool->PooledConnectionsCount(), 0);
    EXPECT_EQ(server.OpenSessionCount(), 0);
  }
}

TEST_F(ConnectionPoolTest, UserNameCaseSharesAPoolAndADifferentPasswordDoesNot) {
  TTestConnectionParameters upper;
  upper.Assign(&parameters);
  upper.Username = "SCOTT";
  TTestConnectionParameters otherPassword;
  otherPassword.Assign(&parameters);
  otherPassword.Password = "TIGER";

  EXPECT_TRUE(parameters.Equals(&upper));
  EXPECT_FALSE(parameters.Equals(&otherPassword));
  TCRConnection::ReturnToPool(manager.InternalGetConnection(parameters));
  TCRConnection::ReturnToPool(manager.InternalGetConnection(upper));
  EXPECT_EQ(manager.PoolCount(), 1);
  TCRConnection::ReturnToPool(manager.InternalGetConnection(otherPassword));
  EXPECT_EQ(manager.PoolCount(), 2);
}

TEST_F(ConnectionPoolTest, ParametersDescribeThemselves) {
  parameters.MinPoolSize = 2;
  parameters.ConnectionLifeTime = 500;
  parameters.Validate = true;
  EXPECT_EQ(parameters.AsString(),
            "Username=scott\rServer=test\rMinPoolSize=2\rMaxPoolSize=100\rConnectionLifeTime=500\rValidate=True\r");
}

TEST_F(ConnectionPoolTest, ManyThreadsNeverExceedTheMaximum) {
  constexpr Integer kMax = 4;
  constexpr int kThreads = 8;
  constexpr int kCycles = 1000;
  parameters.MaxPoolSize = kMax;
  clock.SetRealWaits(true);
  auto pool = MakePool();
  std::atomic<Integer> lentNow{0};
  std::atomic<Integer> mostLent{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        try {
          auto connection = pool->GetConnection();
          const Integer now = ++lentNow;
          Integer seen = mostLent.load();
          while (now > seen && !mostLent.compare_exchange_weak(seen, now)) {
          }
          --lentNow;
          TCRConnection::ReturnToPool(std::move(connection));
        } catch (const Exception& e) {
          if (++failures == 1) ADD_FAILURE() << e.Message();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(mostLent.load(), kMax);
  EXPECT_LE(pool->CreatedCount(), kMax);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  EXPECT_LE(pool->GetTotalConnectionsCount(), kMax);
}

// Validation passes and clears running while threads lend and return: every connection stays
// either lent once, waiting once or closed, and the counts end as the server sees them.
TEST_F(ConnectionPoolTest, PassesAndClearsBesideLendingLoseNoConnection) {
  constexpr Integer kMax = 6;
  constexpr int kThreads = 4;
  constexpr int kCycles = 2000;
  parameters.MaxPoolSize = kMax;
  clock.SetRealWaits(true);
  auto pool = MakePool();
  std::atomic<int> finished{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        try {
          auto connection = pool->GetConnection();
          if (connection->Pool() != pool.get()) ++failures;
          TCRConnection::ReturnToPool(std::move(connection));
        } catch (const Exception& e) {
          if (++failures == 1) ADD_FAILURE() << e.Message();
        }
      }
      ++finished;
    });
  }
  for (int round = 0; finished.load() < kThreads; ++round) {
    pool->Validate();
    if (round % 7 == 0) pool->Clear();
    std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  EXPECT_LE(pool->PooledConnectionsCount(), kMax);
  EXPECT_EQ(server.OpenSessionCount(), pool->PooledConnectionsCount());
  pool.reset();
  EXPECT_EQ(server.OpenSessionCount(), 0);
}

// Many more threads than processors lend from a large pool in bursts, give each burst back at once
// and meet validation passes: a connection is never lent to two at once, and the plain data one
// borrower wrote on it is ordered before the next one's (which ThreadSanitizer checks).
TEST_F(ConnectionPoolTest, BurstsFromMoreThreadsThanProcessorsNeverShareAConnection) {
  constexpr int kLongestBurst = 6;
  constexpr int kCycles = 150;
  const int threadCount = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 12u)) * 2;
  // A thread holds at most kLongestBurst - 1 connections while it asks for one more: with one slot
  // beyond all of those, some thread always completes its burst. A smaller pool could be taken
  // whole by threads each waiting for the rest of their bursts, until every wait ran out.
  const Integer maxPoolSize = threadCount * (kLongestBurst - 1) + 1;
  parameters.MaxPoolSize = maxPoolSize;
  clock.SetRealWaits(true);
  auto pool = MakePool();
  std::atomic<int> shared{0};
  std::atomic<int> failures{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::unique_ptr<TCRConnection>> burst;
      for (int cycle = 0; cycle < kCycles; ++cycle) {
        try {
          const int size = 1 + (t + cycle) % kLongestBurst;
          for (int i = 0; i < size; ++i) {
            burst.push_back(pool->GetConnection());
            auto& connection = static_cast<TTestConnection&>(*burst.back());
            if (connection.Borrowed.exchange(true, std::memory_order_relaxed)) ++shared;
            connection.Payload = t;
          }
          std::this_thread::yield();
          for (auto& held : burst) {
            auto& connection = static_cast<TTestConnection&>(*held);
            if (connection.Payload != t) ++shared;
            connection.Borrowed.store(false, std::memory_order_relaxed);
            TCRConnection::ReturnToPool(std::move(held));
          }
          burst.clear();
        } catch (const Exception& e) {
          if (++failures == 1) ADD_FAILURE() << e.Message();
          // What the burst holds goes back, so that one failure does not starve the other threads.
          for (auto& held : burst) {
            static_cast<TTestConnection&>(*held).Borrowed.store(false, std::memory_order_relaxed);
            TCRConnection::ReturnToPool(std::move(held));
          }
          burst.clear();
        }
      }
      ++finished;
    });
  }
  while (finished.load() < threadCount) {
    pool->Validate();
    std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool->TakenConnectionsCount(), 0);
  EXPECT_LE(server.OpenSessionCount(), maxPoolSize);
  EXPECT_EQ(server.OpenSessionCount(), pool->PooledConnectionsCount());
}

// A monitor that keeps the pool lines it is shown and starts none of its outputs.
class TPoolLineMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TPoolLineMonitor, TCustomDASQLMonitor)

 public:
  static inline TPoolLineMonitor* Current = nullptr;

  explicit TPoolLineMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) {
    SetOptions({});
    SetTraceFlags({tfPool});
    OnSQL = TOnSQLEvent(this, &TPoolLineMonitor::Keep);
    AfterConstruction();
  }
  ~TPoolLineMonitor() override {
    if (Current == this) Current = nullptr;
  }

  static TCustomDASQLMonitor* GetMonitor() { return Current; }
  static void RegisterMonitor(TCustomDASQLMonitor* monitor) { Current = static_cast<TPoolLineMonitor*>(monitor); }
  static AnsiString GetCaption() { return "Pool lines"; }

  std::vector<AnsiString> lines;

 protected:
  TDASQLMonitorClass MonitorClass() const override { return TDASQLMonitorClass::Of<TPoolLineMonitor>(); }

 private:
  void Keep(TObject*, const AnsiString& text, TDATraceFlag) { lines.push_back(text); }
};

TEST_F(ConnectionPoolTest, PoolEventsReachTheMonitor) {
  TPoolLineMonitor monitor(nullptr);
  monitor.SetActive(true);
  manager.SetSQLMonitorClass(TDASQLMonitorClass::Of<TPoolLineMonitor>());
  parameters.ConnectionLifeTime = 1000;
  {
    auto pool = MakePool();
    auto first = pool->GetConnection();
    auto second = pool->GetConnection();
    TCRConnection::ReturnToPool(std::move(first));
    clock.Advance(2000);
    TCRConnection::ReturnToPool(std::move(second));
  }
  EXPECT_EQ(monitor.lines, (std::vector<AnsiString>{
                               "Connection pool created",
                               "Connection created in pool",
                               "Connection taken from pool. Pool has 0 connection(s)",
                               "Connection created in pool",
                               "Connection taken from pool. Pool has 0 connection(s)",
                               "Connection returned to pool. Pool has 1 connection(s)",
                               "Connection destroyed in pool. Pool has 1 connection(s)",
                               "Connection pool destroyed",
                           }));
}

// A clock that holds the validation thread at a gate between passes: each opening lets one pass
// run. Every other thread's wait is real.
class TGatedPoolClock : public TPoolClock {
 public:
  TWaitResult WaitFor(TEvent& event, LongWord timeout) override {
    if (std::this_thread::get_id() == owner_) return event.WaitFor(timeout);
    for (;;) {
      if (event.WaitFor(5) == wrSignaled) return wrSignaled;
      if (gate_.exchange(false)) return wrTimeout;
    }
  }
  void Open() { gate_ = true; }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<bool> gate_{false};
};

// A pool whose seam lets the validation thread run its passes in the gap after the test's own
// return gave a slot back, as another core may: when no connection is counted any more, a pass
// frees the pool there.
class TGapPool : public TTestConnectionPool {
 public:
  TGapPool(TCRConnectionPoolManager* manager, const TCRConnectionParameters& parameters)
      : TTestConnectionPool(manager, parameters) {
    SetSlotReleasedHook(&TGapPool::SlotReleased, this);
  }
  // Set by the seam when the pool was freed inside the gap; outlives the pool.
  static inline std::atomic<bool> freedInGap{false};
  bool armed = false;

 private:
  static void SlotReleased(void* context) {
    // The validation thread waits at its gate: the pool stays until the gate opens.
    auto& pool = *static_cast<TGapPool*>(context);
    if (!pool.armed) return;
    pool.armed = false;
    TCRConnectionPoolManager& manager = *pool.Manager();
    auto& clock = dynamic_cast<TGatedPoolClock&>(manager.Clock());
    // From the first opening on the pool may be freed: only locals are touched.
    for (int pass = 0; pass < 20 && manager.PoolCount() > 0; ++pass) {
      clock.Open();
      manager.PassDone().WaitFor(60000);
    }
    freedInGap = manager.PoolCount() == 0;
  }
};

class TGapPoolManager : public TTestConnectionPoolManager {
 public:
  using TTestConnectionPoolManager::TTestConnectionPoolManager;

 protected:
  std::unique_ptr<TCRConnectionPool> CreateConnectionPool(const TCRConnectionParameters& parameters) override {
    return std::make_unique<TGapPool>(this, parameters);
  }
};

TEST(ConnectionPoolManager, APoolFreedRightAfterItsLastConnectionCameBackIsNotTouchedAgain) {
  TTestServer server;
  TGatedPoolClock clock;
  TGapPoolManager manager(&clock);
  TTestConnectionParameters parameters;
  parameters.Server = TTestServer::DefaultName;
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept in the ring, then closed by the passes" : "destroyed on return");
    TGapPool::freedInGap = false;
    auto connection = manager.InternalGetConnection(parameters);
    auto* pool = static_cast<TGapPool*>(connection->Pool());
    if (!kept) pool->AsyncClear();
    pool->armed = true;
    TCRConnection::ReturnToPool(std::move(connection));
    EXPECT_TRUE(TGapPool::freedInGap.load());
    EXPECT_EQ(manager.PoolCount(), 0);
    EXPECT_EQ(server.OpenSessionCount(), 0);
  }
}

// Records the errors given to it.
struct TErrorSink {
  void Handle(EDAError& error, bool&, bool&, bool&, Integer, TConnLostCause&) { messages.push_back(error.Message()); }
  std::vector<AnsiString> messages;
};

TEST_F(ConnectionPoolTest, AConnectionMadeForATakerReportsItsConnectFailureToThatTakerOnly) {
  auto first = std::make_unique<TErrorSink>();
  TErrorSink second;
  parameters.OnError = TConnectionErrorProc(first.get(), &TErrorSink::Handle);
  auto lent = manager.InternalGetConnection(parameters);
  // The component that made the pool goes; the pool lives on.
  first.reset();
  parameters.OnError = TConnectionErrorProc(&second, &TErrorSink::Handle);
  server.RefuseConnects(1);
  EXPECT_THROW(manager.InternalGetConnection(parameters), ETestServerError);
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_THAT(second.messages[0], ::testing::HasSubstr("could not connect"));
  // A pooled connection knows no handler until its taker installs one.
  EXPECT_FALSE(lent->Pool()->ConnectionParameters().OnError.Assigned());
  TCRConnection::ReturnToPool(std::move(lent));
}

TEST(ConnectionPoolManager, TheValidationThreadClosesIdleConnectionsAndFreesTheEmptyPool) {
  TTestServer server;
  TManualPoolClock clock(true);  // every wait runs out at once: passes follow each other
  TTestConnectionPoolManager manager(&clock);
  TTestConnectionParameters parameters;
  parameters.Server = TTestServer::DefaultName;
  TCRConnection::ReturnToPool(manager.InternalGetConnection(parameters));
  for (int i = 0; i < 500 && manager.PoolCount() > 0; ++i) manager.PassDone().WaitFor(100);
  EXPECT_EQ(manager.PoolCount(), 0);
  EXPECT_EQ(server.OpenSessionCount(), 0);
}

// A clock whose waits run out only at the hang ceiling, whatever time-out they are given: a wait
// that ends sooner was woken.
class TStoppingPoolClock : public TPoolClock {
 public:
  TWaitResult WaitFor(TEvent& event, LongWord) override {
    ++waits_;
    const TWaitResult result = event.WaitFor(60000);
    if (result == wrTimeout) ranOut_ = true;
    return result;
  }
  int Waits() const { return waits_.load(); }
  bool RanOut() const { return ranOut_.load(); }

 private:
  std::atomic<int> waits_{0};
  std::atomic<bool> ranOut_{false};
};

TEST(ConnectionPoolManager, DestroyingTheManagerStopsTheValidationThread) {
  TStoppingPoolClock clock;
  auto manager = std::make_unique<TTestConnectionPoolManager>(&clock);
  // Destroyed while the thread waits between passes: only the stop signal ends that wait.
  ASSERT_TRUE(Eventually([&] { return clock.Waits() == 1; }));
  manager.reset();
  EXPECT_FALSE(clock.RanOut()) << "the thread was not woken to stop";
  EXPECT_EQ(clock.Waits(), 1);
}

// A manager destroyed while connections are lent leaves their pool alive without it: the
// connections come back to it, and it closes them and goes with the last one.
TEST(ConnectionPoolManager, ConnectionsLentWhenTheManagerGoesComeBackToTheirPool) {
  TTestServer server;
  TTestConnectionParameters parameters;
  parameters.Server = TTestServer::DefaultName;
  std::unique_ptr<TCRConnection> first;
  std::unique_ptr<TCRConnection> second;
  {
    TTestConnectionPoolManager manager;
    first = manager.InternalGetConnection(parameters);
    second = manager.InternalGetConnection(parameters);
    TCRConnection::ReturnToPool(manager.InternalGetConnection(parameters));
    EXPECT_EQ(server.OpenSessionCount(), 3);
  }
  TCRLocalConnectionPool* pool = first->Pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Manager(), nullptr);
  TCRConnection::ReturnToPool(std::move(first));
  EXPECT_EQ(pool->TakenConnectionsCount(), 1);
  EXPECT_EQ(server.OpenSessionCount(), 3);
  TCRConnection::ReturnToPool(std::move(second));
  EXPECT_EQ(server.OpenSessionCount(), 0);
}

// A lend that waits for a full pool holds up no lend from another pool: the manager's lock covers
// finding the pool, not the wait (nor the connect).
TEST(ConnectionPoolManager, ALendWaitingForAFullPoolHoldsUpNoLendFromAnotherPool) {
  TTestServer server;
  TTestConnectionPoolManager manager;
  TTestConnectionParameters full;
  full.Server = TTestServer::DefaultName;
  full.Username = "scott";
  full.MaxPoolSize = 1;
  TTestConnectionParameters other;
  other.Server = TTestServer::DefaultName;
  other.Username = "adams";
  std::unique_ptr<TCRConnection> only = manager.InternalGetConnection(full);
  TCRLocalConnectionPool* fullPool = only->Pool();
  ASSERT_NE(fullPool, nullptr);

  std::unique_ptr<TCRConnection> waited;
  std::thread waiter([&] { waited = manager.InternalGetConnection(full); });
  ASSERT_TRUE(Eventually([&] { return fullPool->WaitingTakersCount() == 1; }));

  std::atomic<bool> lent{false};
  std::unique_ptr<TCRConnection> fromOther;
  std::thread otherTaker([&] {
    fromOther = manager.InternalGetConnection(other);
    lent = true;
  });
  // The other lend must not wait with the waiter: it is done while the waiter still waits (a lend
  // held up behind it would end only once the waiter's 30 s had run out and it had stopped waiting).
  EXPECT_TRUE(Eventually([&] { return lent.load(); }));
  EXPECT_EQ(fullPool->WaitingTakersCount(), 1) << "the other lend ended only after the waiter had stopped waiting";
  TCRConnection::ReturnToPool(std::move(only));
  waiter.join();
  otherTaker.join();
  ASSERT_NE(waited, nullptr);
  ASSERT_NE(fromOther, nullptr);
  TCRConnection::ReturnToPool(std::move(waited));
  TCRConnection::ReturnToPool(std::move(fromOther));
}

// Connections returned on other threads while the manager is destroyed: each return either goes
// through the manager before it is cut loose or finds no manager, never one half destroyed (run
// under ThreadSanitizer too).
TEST(ConnectionPoolManager, ConnectionsReturnedWhileTheManagerIsDestroyed) {
  TTestServer server;
  TTestConnectionParameters parameters;
  parameters.Server = TTestServer::DefaultName;
  for (int round = 0; round < 20; ++round) {
    auto manager = std::make_unique<TTestConnectionPoolManager>();
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<TCRConnection>> lent;
    for (int i = 0; i < kThreads * 4; ++i) lent.push_back(manager->InternalGetConnection(parameters));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> returners;
    for (int t = 0; t < kThreads; ++t) {
      returners.emplace_back([&, t] {
        ++ready;
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 4; ++i) TCRConnection::ReturnToPool(std::move(lent[static_cast<std::size_t>(t * 4 + i)]));
      });
    }
    while (ready < kThreads) std::this_thread::yield();
    go = true;
    manager.reset();
    for (std::thread& thread : returners) thread.join();
    EXPECT_EQ(server.OpenSessionCount(), 0);
  }
}

TEST(ConnectionPoolManager, TheBaseEntryMustBeOverridden) {
  TTestConnectionParameters parameters;
  const AnsiString message =
      RaisedMessage([&] { TCRConnectionPoolManager::GetConnection(parameters, TDASQLMonitorClass()); });
  EXPECT_EQ(message.substr(0, 18), "Must be overriden ");
}

}  // namespace
}  // namespace tervane::testing
