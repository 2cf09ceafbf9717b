// The launcher's wait for an object while messages are processed: it ends with what the object
// did, with its bound, and at once when the system refuses the wait. The last would otherwise
// spin: the refusal comes back as fast as the wait is asked again.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/MessageWait.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

TEST(MessageWaitTest, EndsWithTheObjectTheBoundOrTheSystemsRefusal) {
  const HANDLE set = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
  const HANDLE unset = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Far beyond any handle the process holds: no object to wait for. (A handle closed here would
  // do only until its number is given to the next object made.)
  const HANDLE invalid = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x0FFFFFF0));
  struct Case {
    const char* name;
    HANDLE object;
    DWORD timeoutMs;
    TMessageWaitEnd expected;
  };
  const Case cases[] = {{"set event", set, INFINITE, TMessageWaitEnd::Signalled},
                        {"event never set, bounded", unset, 50, TMessageWaitEnd::TimedOut},
                        {"invalid handle", invalid, INFINITE, TMessageWaitEnd::Failed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On a thread of its own, so that a wait that never ends fails the test instead of holding it.
    std::atomic<bool> ended{false};
    TMessageWaitEnd end{};
    std::thread waiter([&] {
      end = WaitProcessingMessages(c.object, c.timeoutMs);
      ended = true;
    });
    if (!WaitUntil([&] { return ended.load(); })) {
      waiter.detach();
      FAIL() << "the wait did not end";
    }
    waiter.join();
    EXPECT_EQ(end, c.expected);
  }
  ::CloseHandle(set);
  ::CloseHandle(unset);
}

}  // namespace
}  // namespace tervane::test
