#pragma once
// Timing helper of the benchmarks: the best of a few runs of a piece of work.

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

// Keeps the optimiser from dropping a computed value.
template <class T>
void KeepAlive(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

}  // namespace tervane::bench
