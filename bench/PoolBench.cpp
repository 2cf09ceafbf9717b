// Lending from the connection pool: 8 threads lending and returning connections of the test
// provider, beside a mutex-guarded free list of the same connections doing the same work (each
// returned connection logs its return, as the pool's return makes it do; the test connection's log
// is bounded, so neither side's figure is the growth of a log). Prints lends per second of each
// (wall time) and the process CPU time of each, best of five; the last line is the ratio of the CPU
// times (pool over free list). The sides run in turn, a run of each per round, so that a slow
// minute of the machine falls on both alike: eight threads on fewer cores make either side's
// figure move with the scheduler (a mutex's waiters asleep cost no CPU while they wait).

#include <chrono>
#include <cstdio>
#include <utility>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestConnectionPool.h"
#include "data/access/tests/provider/TestServer.h"

using namespace tervane;
using namespace tervane::testing;

namespace {

constexpr int Threads = 8;
constexpr int Cycles = 50000;

template <class Cycle>
void RunThreads(Cycle&& cycle) {
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < Cycles; ++i) cycle();
    });
  for (auto& thread : threads) thread.join();
}

// Wall and process CPU time of a side's best run (by CPU).
struct Best {
  double wall = 0;
  double cpu = 1e300;

  template <class Cycle>
  void Run(Cycle&& cycle) {
    const double before = bench::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunThreads(cycle);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double used = bench::ProcessCpuSeconds() - before;
    if (used < cpu) {
      cpu = used;
      wall = took.count();
    }
  }
};

// The peer: waiting connections on a vector under one mutex, made on demand; a returned
// connection is prepared as the pool's return prepares it.
class TFreeList {
 public:
  std::unique_ptr<TCRConnection> Lend() {
    {
      std::lock_guard guard(lock_);
      if (!free_.empty()) {
        auto connection = std::move(free_.back());
        free_.pop_back();
        return connection;
      }
    }
    auto connection = std::make_unique<TTestConnection>();
    connection->SetServer(TTestServer::DefaultName);
    connection->Connect("");
    return connection;
  }
  void Return(std::unique_ptr<TCRConnection> connection) {
    // What a connection undergoes on its way back to a pool (the test connection logs it).
    static_cast<TTestConnection&>(*connection).Log().Record("ReturnToPool");
    connection->OnError.Clear();
    connection->SetComponent(nullptr);
    std::lock_guard guard(lock_);
    free_.push_back(std::move(connection));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<TCRConnection>> free_;
};

}  // namespace

int main() {
  TTestServer server;
  TTestConnectionPoolManager manager;
  TTestConnectionParameters parameters;
  parameters.Server = TTestServer::DefaultName;
  parameters.MaxPoolSize = Threads;
  TTestConnectionPool pool(&manager, parameters);
  TFreeList freeList;

  const double lends = static_cast<double>(Threads) * Cycles;
  Best poolBest, listBest;
  for (int round = 0; round < 5; ++round) {
    poolBest.Run([&] { TCRConnection::ReturnToPool(pool.GetConnection()); });
    listBest.Run([&] { freeList.Return(freeList.Lend()); });
  }
  const double poolWall = poolBest.wall, poolCpu = poolBest.cpu;
  const double listWall = listBest.wall, listCpu = listBest.cpu;

  std::printf("%d threads x %d lend/return cycles, best of 5\n", Threads, Cycles);
  std::printf("connection pool:         %12.0f lends/s  CPU %.3f s\n", lends / poolWall, poolCpu);
  std::printf("mutex-guarded free list: %12.0f lends/s  CPU %.3f s\n", lends / listWall, listCpu);
  std::printf("wall-time ratio: %.3f\n", poolWall / listWall);
  std::printf("ratio: %.3f\n", poolCpu / listCpu);
}
