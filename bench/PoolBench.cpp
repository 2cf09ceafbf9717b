// Lending from the connection pool: 8 threads lending and returning connections of the test
// provider, beside a mutex-guarded free list of the same connections doing the same work (each
// returned connection logs its return, as the pool's return makes it do; the test connection's log
// is bounded, so neither side's figure is the growth of a log). Each side's figure is the process
// CPU time of all its threads' cycles, started and joined together.
// A short run is mostly the starting and joining of the threads and moves with the scheduler from
// run to run, so the number of cycles is chosen by trial runs of both sides such that the cheaper
// side takes about TargetCpu seconds of CPU (each side at least a second). The sides then run in
// Rounds interleaved rounds, a run of each per round, the first side alternating, so that a slow
// minute of the machine falls on both alike; eight threads on fewer cores make either side's figure
// move with the scheduler (a mutex's waiters asleep cost no CPU while they wait). Prints each
// side's median and spread, and the median and spread of the rounds' ratios; the last line is the
// median ratio of the CPU times (pool over free list).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRounds.h"
#include "bench/BenchTimer.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestConnectionPool.h"
#include "data/access/tests/provider/TestServer.h"

using namespace tervane;
using bench::MedianOf;
using bench::Spread;
using namespace tervane::testing;

namespace {

constexpr int Threads = 8;
constexpr int TrialCycles = 20000;
constexpr double TargetCpu = 2.5;
constexpr int Rounds = 11;

template <class Cycle>
void RunThreads(int cycles, Cycle&& cycle) {
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < cycles; ++i) cycle();
    });
  for (auto& thread : threads) thread.join();
}

struct Run {
  double wall = 0;
  double cpu = 0;
};

template <class Cycle>
Run Measure(int cycles, Cycle&& cycle) {
  const double before = bench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunThreads(cycles, cycle);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), bench::ProcessCpuSeconds() - before};
}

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

  auto poolCycle = [&] { TCRConnection::ReturnToPool(pool.GetConnection()); };
  auto listCycle = [&] { freeList.Return(freeList.Lend()); };

  // The trials: twice the cycles until the cheaper side takes a measurable time, then the cycles
  // that make it take the target CPU time.
  int trialCycles = TrialCycles;
  double trialCpu = 0;
  for (;;) {
    trialCpu = std::min(Measure(trialCycles, poolCycle).cpu, Measure(trialCycles, listCycle).cpu);
    if (trialCpu >= 0.3 || trialCycles >= 50'000'000) break;
    trialCycles *= 2;
  }
  const int cycles = static_cast<int>(std::min(1e8, trialCycles * TargetCpu / std::max(trialCpu, 1e-3)));

  std::vector<double> poolCpu, listCpu, poolRate, listRate, ratios, wallRatios;
  const double lends = static_cast<double>(Threads) * cycles;
  for (int round = 0; round < Rounds; ++round) {
    Run poolRun, listRun;
    if (round % 2 == 0) {
      poolRun = Measure(cycles, poolCycle);
      listRun = Measure(cycles, listCycle);
    } else {
      listRun = Measure(cycles, listCycle);
      poolRun = Measure(cycles, poolCycle);
    }
    poolCpu.push_back(poolRun.cpu);
    listCpu.push_back(listRun.cpu);
    poolRate.push_back(lends / poolRun.wall);
    listRate.push_back(lends / listRun.wall);
    ratios.push_back(poolRun.cpu / listRun.cpu);
    wallRatios.push_back(poolRun.wall / listRun.wall);
  }

  std::printf("%d threads x %d lend/return cycles a side, median of %d interleaved rounds (lowest to highest)\n",
              Threads, cycles, Rounds);
  std::printf("connection pool:         %s lends/s, CPU %s s\n", Spread(poolRate, "%.0f").c_str(),
              Spread(poolCpu, "%.3f").c_str());
  std::printf("mutex-guarded free list: %s lends/s, CPU %s s\n", Spread(listRate, "%.0f").c_str(),
              Spread(listCpu, "%.3f").c_str());
  std::printf("wall-time ratio: %s\n", Spread(wallRatios, "%.3f").c_str());
  std::printf("CPU ratio: %s\n", Spread(ratios, "%.3f").c_str());
  std::printf("ratio: %.3f\n", MedianOf(ratios));
}
