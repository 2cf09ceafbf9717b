#include "data/memory/dataset/Win32Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/ApplicationException.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/values/Clock.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include "platform/system/ThreadTimers.h"
#endif

namespace tervane {
namespace {

// Far above any interval used here: "eventually", on a loaded machine.
constexpr LongWord Eventually = 10000;

// Runs what this thread has due now: its messages under Windows, its timer queue elsewhere.
void PumpPending() {
#ifdef _WIN32
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
#else
  PumpThreadTimers(0);
#endif
}

// Pumps until `done` answers true or `timeout` milliseconds have passed.
void PumpUntil(const std::function<bool()>& done, LongWord timeout) {
  const UInt64 deadline = GetTickCount64() + timeout;
  for (;;) {
    PumpPending();
    if (done()) return;
    const UInt64 now = GetTickCount64();
    if (now >= deadline) return;
    const auto wait = static_cast<Cardinal>(deadline - now);
#ifdef _WIN32
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
#else
    PumpThreadTimers(wait);
#endif
  }
}

// Counts the calls of Timer (whether or not OnTimer is assigned) and the senders of OnTimer.
class TCountingTimer : public TWin32Timer {
  TERVANE_CLASS(TCountingTimer, TWin32Timer)

 public:
  using TWin32Timer::TWin32Timer;

  void Handler(TObject* sender) {
    Senders.push_back(sender);
    if (Action) Action();
  }
  TNotifyEvent HandlerEvent() { return TNotifyEvent(this, &TCountingTimer::Handler); }

  int Ticks = 0;
  std::vector<TObject*> Senders;
  std::function<void()> Action;

 protected:
  void Timer() override {
    ++Ticks;
    TWin32Timer::Timer();
  }
};

// Pumps until a timer of `interval` milliseconds, armed now, has ticked; answers whether it did.
// This thread's timers tick in the order they fall due, so a tick of any timer due earlier (one
// armed with a shorter interval before this call) has come by then, however slow the machine: a
// check that such a timer did not tick waits for this, not for a span of time.
bool PumpPastTimer(Cardinal interval) {
  TCountingTimer marker(nullptr);
  marker.SetInterval(interval);
  marker.SetOnTimer(marker.HandlerEvent());
  PumpUntil([&] { return marker.Ticks >= 1; }, Eventually + interval);
  return marker.Ticks >= 1;
}

TEST(Win32TimerTest, StartsEnabledWithASecondAndNoHandler) {
  TCountingTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.OnTimer());
}

TEST(Win32TimerTest, AnArmedTimerTicksWithItselfAsSender) {
  TCountingTimer timer(nullptr);
  timer.SetInterval(20);
  timer.SetOnTimer(timer.HandlerEvent());
  PumpUntil([&] { return timer.Ticks >= 2; }, Eventually);
  ASSERT_GE(timer.Ticks, 2);
  EXPECT_EQ(timer.Senders.front(), &timer);
}

TEST(Win32TimerTest, NothingIsArmedWithoutIntervalEnabledAndHandler) {
  struct TCase {
    const char* Name;
    std::function<void(TCountingTimer&)> Setup;
  };
  const TCase cases[] = {
      {"interval 0", [](TCountingTimer& t) { t.SetInterval(0), t.SetOnTimer(t.HandlerEvent()); }},
      {"disabled", [](TCountingTimer& t) { t.SetEnabled(false), t.SetOnTimer(t.HandlerEvent()); }},
      {"no handler", [](TCountingTimer&) {}},
      {"handler removed", [](TCountingTimer& t) { t.SetOnTimer(t.HandlerEvent()), t.SetOnTimer({}); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCountingTimer timer(nullptr);
    timer.SetInterval(20);
    c.Setup(timer);
    ASSERT_TRUE(PumpPastTimer(100));
    EXPECT_EQ(timer.Ticks, 0);
  }
}

TEST(Win32TimerTest, AssigningOnTimerLaterArmsIt) {
  TCountingTimer timer(nullptr);
  timer.SetInterval(20);
  ASSERT_TRUE(PumpPastTimer(100));
  EXPECT_EQ(timer.Ticks, 0);
  timer.SetOnTimer(timer.HandlerEvent());
  PumpUntil([&] { return timer.Ticks >= 1; }, Eventually);
  EXPECT_GE(timer.Ticks, 1);
}

// The timer is left overdue without pumping; a restart makes it wait a whole interval again. A
// marker timer, due a little after the timer and overdue as well by the change, ticks after the
// timer's overdue tick and before a restarted timer's (a thread's timers tick in the order they
// fall due): the ticks counted when the marker ticks show whether the change restarted the timer,
// however late the pump comes.
TEST(Win32TimerTest, TheCurrentIntervalAgainDoesNotRestartButRealChangesDo) {
  constexpr Cardinal interval = 400;
  struct TCase {
    const char* Name;
    std::function<void(TCountingTimer&)> Change;
    int TicksAtOnce;
  };
  const TCase cases[] = {
      {"same interval", [](TCountingTimer& t) { t.SetInterval(interval); }, 1},
      {"enabled again", [](TCountingTimer& t) { t.SetEnabled(true); }, 1},
      {"disabled and enabled", [](TCountingTimer& t) { t.SetEnabled(false), t.SetEnabled(true); }, 0},
      {"another interval", [](TCountingTimer& t) { t.SetInterval(interval + 1); }, 0},
      {"handler assigned again", [](TCountingTimer& t) { t.SetOnTimer(t.HandlerEvent()); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCountingTimer timer(nullptr);
    timer.SetInterval(interval);
    timer.SetOnTimer(timer.HandlerEvent());
    TCountingTimer marker(nullptr);
    marker.SetInterval(interval + 100);
    int ticksAtTheMarker = -1;
    marker.Action = [&] {
      if (ticksAtTheMarker < 0) ticksAtTheMarker = timer.Ticks;
    };
    marker.SetOnTimer(marker.HandlerEvent());
    std::this_thread::sleep_for(std::chrono::milliseconds(interval + 250));
    c.Change(timer);
    PumpUntil([&] { return ticksAtTheMarker >= 0; }, Eventually);
    EXPECT_EQ(ticksAtTheMarker, c.TicksAtOnce);
    // Restarted, not stopped.
    PumpUntil([&] { return timer.Ticks >= 1; }, Eventually);
    EXPECT_GE(timer.Ticks, 1);
  }
}

// Records what reaches the application's exception handler.
class TExceptionProbe {
 public:
  TExceptionProbe()
      : previous_(SetApplicationExceptionHandler(TApplicationExceptionHandler(this, &TExceptionProbe::Handle))) {}
  ~TExceptionProbe() { SetApplicationExceptionHandler(previous_); }

  void Handle(TObject* sender) {
    Senders.push_back(sender);
    try {
      throw;
    } catch (const EDatabaseError& error) {
      Messages.push_back(error.Message());
    } catch (...) {
      Messages.push_back("another exception");
    }
  }

  std::vector<TObject*> Senders;
  std::vector<AnsiString> Messages;

 private:
  TApplicationExceptionHandler previous_;
};

TEST(Win32TimerTest, AnExceptionInOnTimerGoesToTheApplicationsHandlerAndTheTimerGoesOn) {
  TExceptionProbe probe;
  TCountingTimer timer(nullptr);
  timer.Action = [] { DatabaseError("detail refresh failed"); };
  timer.SetInterval(20);
  timer.SetOnTimer(timer.HandlerEvent());
  PumpUntil([&] { return probe.Senders.size() >= 2; }, Eventually);
  ASSERT_GE(probe.Senders.size(), 2u);
  EXPECT_EQ(probe.Senders.front(), &timer);
  EXPECT_EQ(probe.Messages.front(), "detail refresh failed");
}

TEST(Win32TimerTest, OnTimerMayDestroyTheTimer) {
  auto timer = std::make_unique<TCountingTimer>(nullptr);
  timer->Action = [&] { timer.reset(); };
  timer->SetInterval(20);
  timer->SetOnTimer(timer->HandlerEvent());
  PumpUntil([&] { return timer == nullptr; }, Eventually);
  EXPECT_EQ(timer, nullptr);
  // A tick left over for the timer gone would come before this one.
  EXPECT_TRUE(PumpPastTimer(100));
}

TEST(Win32TimerTest, AnOwnedTimerGoesWithItsOwner) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* timer = new TCountingTimer(owner.get());
  timer->SetInterval(20);
  timer->SetOnTimer(timer->HandlerEvent());
  EXPECT_EQ(owner->ComponentCount(), 1);
  owner.reset();
  // A tick left over for the timer gone would come before this one.
  EXPECT_TRUE(PumpPastTimer(100));
}

#ifdef _WIN32

HWND WindowOf(const TWin32Timer& timer) { return reinterpret_cast<HWND>(timer.Handle()); }

TEST(Win32TimerWindowTest, TheWindowIsAHiddenToolWindowOfItsOwnClassHoldingTheTimer) {
  TCountingTimer timer(nullptr);
  HWND window = WindowOf(timer);
  ASSERT_TRUE(::IsWindow(window));

  char className[64] = {};
  ::GetClassNameA(window, className, sizeof className);
  EXPECT_STREQ(className, "TOraAlerterWindow");
  WNDCLASSA windowClass{};
  EXPECT_TRUE(::GetClassInfoA(::GetModuleHandleA(nullptr), "TOraAlerterWindow", &windowClass));

  const auto style = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_VISIBLE | WS_CHILD | WS_CAPTION));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_EQ(::GetWindowTextLengthA(window), 0);
  EXPECT_EQ(::GetParent(window), nullptr);
  EXPECT_EQ(::GetMenu(window), nullptr);
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 0);
  EXPECT_EQ(bounds.bottom, 0);
  EXPECT_EQ(::GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&timer));
  EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
}

TEST(Win32TimerWindowTest, WmTimerCallsTimerAndAnswers1AndOtherMessagesGetTheDefault) {
  TCountingTimer timer(nullptr);
  HWND window = WindowOf(timer);
  EXPECT_EQ(::SendMessageA(window, WM_TIMER, 1, 0), 1);
  EXPECT_EQ(timer.Ticks, 1);
  // WM_SETTEXT is stored by the default procedure.
  EXPECT_TRUE(::SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("probe")));
  char text[16] = {};
  ::GetWindowTextA(window, text, sizeof text);
  EXPECT_STREQ(text, "probe");
}

TEST(Win32TimerWindowTest, DestroyingTheTimerDestroysItsWindow) {
  auto timer = std::make_unique<TCountingTimer>(nullptr);
  timer->SetInterval(20);
  timer->SetOnTimer(timer->HandlerEvent());
  HWND window = WindowOf(*timer);
  ASSERT_TRUE(::IsWindow(window));
  timer.reset();
  EXPECT_FALSE(::IsWindow(window));
}

TEST(Win32TimerWindowTest, AClassOfThatNameWithAnotherProcedureIsRegisteredAgain) {
  // No window of the class may remain for it to be unregistered.
  std::make_unique<TCountingTimer>(nullptr).reset();
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  ASSERT_TRUE(::UnregisterClassA("TOraAlerterWindow", instance));
  WNDCLASSA foreign{};
  foreign.lpfnWndProc = ::DefWindowProcA;
  foreign.hInstance = instance;
  foreign.lpszClassName = "TOraAlerterWindow";
  ASSERT_TRUE(::RegisterClassA(&foreign));

  TCountingTimer timer(nullptr);
  EXPECT_EQ(::SendMessageA(WindowOf(timer), WM_TIMER, 1, 0), 1);
  EXPECT_EQ(timer.Ticks, 1);
}

#endif

}  // namespace
}  // namespace tervane
