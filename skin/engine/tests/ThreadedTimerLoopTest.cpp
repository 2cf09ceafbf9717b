// The threaded timer in real time under Windows, with the system clock: its ticks reach the main
// thread through the application's message loop, keep coming inside a message box's modal loop,
// and an exception from a tick goes to the application's exception handling.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/tests/UiTestSupport.h"
#include "skin/engine/timers/ThreadedTimer.h"

namespace tervane {
namespace {

using test::FindProcessWindow;
using test::PumpUntil;
using test::TWatcher;
using test::WaitUntil;

class TLoopTicks : public TObject {
 public:
  void Tick(TObject*) {
    if (!IsMainThread()) ++offMainThread;
    ++ticks;
  }
  void Fail(TObject*) { throw Exception("tick failed"); }
  void Failed(TObject* sender, const Exception& error) {
    failedSender = sender;
    message = error.Message();
  }

  std::atomic<int> ticks{0};
  std::atomic<int> offMainThread{0};
  TObject* failedSender = nullptr;
  AnsiString message;
};

// The application's window receives the wake-ups of Synchronize, as in a program after
// Application.Initialize.
class ThreadedTimerLoop : public ::testing::Test {
 protected:
  void SetUp() override { Application->HandleNeeded(); }
};

TEST_F(ThreadedTimerLoop, TicksComeThroughTheMessageLoopAndInsideAModalLoop) {
  TLoopTicks log;
  TacThreadedTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent(&log, &TLoopTicks::Tick));
  ASSERT_TRUE(PumpUntil([&] { return log.ticks >= 3; }));

  std::atomic<int> ticksInBox{-1};
  {
    TWatcher watcher([&] {
      HWND box = nullptr;
      if (!WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr; })) return;
      const int start = log.ticks;
      WaitUntil([&] { return log.ticks >= start + 3; });
      ticksInBox = log.ticks - start;
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    Application->MessageBox("tick", "Threaded timer", MB_OK);
  }
  EXPECT_GE(ticksInBox.load(), 3);
  EXPECT_EQ(log.offMainThread.load(), 0);

  // Disabled, it stops; enabled again, it goes on.
  // A tick already on its way when the timer is disabled is dropped on the main thread; the worker
  // then sits at its gate, which shows nothing to wait for: a window timer far past its interval
  // stands in for it.
  timer.SetEnabled(false);
  ASSERT_TRUE(test::PumpUntilIdle());
  const int held = log.ticks;
  ASSERT_TRUE(test::PumpPastTimer(100));
  EXPECT_EQ(log.ticks.load(), held);
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return log.ticks >= held + 2; }));
}

TEST_F(ThreadedTimerLoop, AnExceptionFromATickGoesToTheApplication) {
  TLoopTicks log;
  Application->OnException = TExceptionEvent(&log, &TLoopTicks::Failed);
  {
    TacThreadedTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(TNotifyEvent(&log, &TLoopTicks::Fail));
    EXPECT_TRUE(PumpUntil([&] { return log.failedSender != nullptr; }));
    EXPECT_EQ(log.failedSender, &timer);
    EXPECT_EQ(log.message, "tick failed");
    // The worker went on after the failed tick.
    timer.SetOnTimer(TNotifyEvent(&log, &TLoopTicks::Tick));
    EXPECT_TRUE(PumpUntil([&] { return log.ticks >= 2; }));
  }
  Application->OnException = TExceptionEvent();
}

}  // namespace
}  // namespace tervane
