#pragma once
// Timing helpers of the benchmarks: the best of a few runs of a piece of work, in wall time or in
// the CPU time of the calling thread. On a busy machine the CPU time is the steadier figure for
// work that runs on one thread and waits for nothing.

#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tervane::bench {

template <class Work>
double BestSeconds(int runs, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// CPU time (user and system) of the calling thread so far.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Work>
double BestCpuSeconds(int runs, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    double start = ThreadCpuSeconds();
    work();
    best = std::min(best, ThreadCpuSeconds() - start);
  }
  return best;
}

// CPU time (user and system) of the whole process so far: a client's own threads and libraries.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The port of the test cluster the database benchmarks use (TERVANE_PG_PORT, 5506 by default).
inline std::string TestClusterPort() {
  const char* port = std::getenv("TERVANE_PG_PORT");
  return port && *port ? port : "5506";
}

// Keeps the optimiser from dropping a computed value.
template <class T>
void KeepAlive(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

}  // namespace tervane::bench
