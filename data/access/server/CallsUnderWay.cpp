#include "data/access/server/CallsUnderWay.h"

#include <thread>

namespace tervane {

std::size_t TCallsUnderWay::ThreadLine() {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t line = next.fetch_add(1, std::memory_order_relaxed) % Lines;
  return line;
}

void TCallsUnderWay::WaitForNone() const {
  for (const TLine& line : lines_)
    while (line.count.load() != 0) std::this_thread::yield();
}

}  // namespace tervane
