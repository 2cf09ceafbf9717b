#pragma once
// A wait for a state that no event announces (a count another thread changes, a pointer it
// clears): spins, yielding, until `condition` holds. The minute's ceiling only catches a hang.

#include <chrono>
#include <functional>
#include <thread>

namespace tervane {

inline bool Eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tervane
