#include "platform/system/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/SpinningMutex.h"
#include "platform/system/ThreadExitKey.h"
#include "platform/values/Clock.h"

namespace tervane {
namespace {

// Generous bound for "eventually": nothing here should take more than a blink.
constexpr LongWord Eventually = 20000;

// A thread running the function it was given.
class TTask : public TThread {
  TERVANE_CLASS(TTask, TThread)

 public:
  using TBody = std::function<void(TTask&)>;
  explicit TTask(TBody body, TEvent* gone = nullptr) : body_(std::move(body)), gone_(gone) {}
  ~TTask() override {
    // Execute uses body_: stop before it goes (a FreeOnTerminate thread is past Execute here).
    if (Started() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
    if (gone_) gone_->SetEvent();
  }

  void Sync(const std::function<void()>& method) { Synchronize(method); }
  void Return(Integer value) { SetReturnValue(value); }

 protected:
  void Execute() override { body_(*this); }

 private:
  TBody body_;
  TEvent* gone_;
};

TEST(Thread, RunsExecuteOnItsOwnThreadAndAnswersItsReturnValue) {
  std::atomic<TThreadID> ranOn{0};
  TTask task([&](TTask& self) {
    ranOn = CurrentThreadID();
    self.Return(42);
  });
  EXPECT_FALSE(task.Started());
  EXPECT_EQ(task.ThreadID(), 0u);
  EXPECT_THROW(task.WaitFor(), EThread);  // never started: waiting would never end

  task.Start();
  EXPECT_NE(task.ThreadID(), 0u);
  EXPECT_NE(task.ThreadID(), MainThreadID());
  EXPECT_EQ(task.WaitFor(), 42u);
  EXPECT_TRUE(task.Finished());
  EXPECT_EQ(ranOn.load(), task.ThreadID());
  EXPECT_EQ(task.FatalException(), nullptr);
  EXPECT_THROW(task.Start(), EThread);
  EXPECT_EQ(MainThreadID(), CurrentThreadID());
  EXPECT_TRUE(IsMainThread());
}

TEST(Thread, TerminateAsksExecuteToFinish) {
  std::atomic<int> rounds{0};
  TTask spinner([&](TTask& self) {
    while (!self.Terminated()) {
      ++rounds;
      TThread::Sleep(1);
    }
  });
  spinner.Start();
  spinner.Terminate();
  spinner.WaitFor();
  EXPECT_TRUE(spinner.Terminated());

  // Terminated before it started: Execute is not run at all.
  bool ran = false;
  TTask early([&](TTask&) { ran = true; });
  early.Terminate();
  early.Start();
  early.WaitFor();
  EXPECT_FALSE(ran);
}

TEST(Thread, AnExceptionEndingExecuteIsKept) {
  struct Case {
    std::function<void()> raise;
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {[] { throw EConvertError("bad value"); }, "EConvertError", "bad value"},
      {[] { throw std::runtime_error("from the library"); }, "Exception", "from the library"},
      {[] { throw 42; }, "Exception", "Unknown exception in thread"},
  };
  for (const Case& c : cases) {
    TTask task([&](TTask&) { c.raise(); });
    task.Start();
    task.WaitFor();
    ASSERT_NE(task.FatalException(), nullptr) << c.message;
    EXPECT_STREQ(task.FatalException()->ClassName(), c.className);
    EXPECT_EQ(task.FatalException()->Message(), c.message);
  }

  TTask selfWaiter([](TTask& self) { self.WaitFor(); });
  selfWaiter.Start();
  selfWaiter.WaitFor();
  ASSERT_NE(selfWaiter.FatalException(), nullptr);
  EXPECT_EQ(selfWaiter.FatalException()->Message(), "A thread cannot wait for itself");
}

TEST(Thread, WaitForWithATimeout) {
  TSimpleEvent release;
  TTask blocked([&](TTask&) { release.WaitFor(); });
  blocked.Start();
  EXPECT_EQ(blocked.WaitFor(10), wrTimeout);

  // Another thread waiting for it takes the worker's road through WaitFor.
  std::atomic<TWaitResult> seenByOther{wrError};
  TTask other([&](TTask&) { seenByOther = blocked.WaitFor(Eventually); });
  other.Start();
  release.SetEvent();
  EXPECT_EQ(blocked.WaitFor(Eventually), wrSignaled);
  other.WaitFor();
  EXPECT_EQ(seenByOther.load(), wrSignaled);
}

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileItWaits) {
  std::atomic<bool> ranOnMain{false};
  std::string caught;
  TTask task([&](TTask& self) {
    self.Sync([&] { ranOnMain = IsMainThread(); });
    try {
      self.Sync([] { throw EConvertError("raised on the main thread"); });
    } catch (const EConvertError& error) {
      caught = error.Message();
    }
  });
  task.Start();
  task.WaitFor();  // services the calls, or this would never return
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(caught, "raised on the main thread");
  EXPECT_EQ(task.FatalException(), nullptr);
}

struct TTerminateListener {
  TObject* sender = nullptr;
  bool onMain = false;
  void Done(TObject* thread) {
    sender = thread;
    onMain = IsMainThread();
  }
  void Wake(TObject* thread) { woken = thread; }
  std::atomic<TObject*> woken{nullptr};
};

TEST(Thread, OnTerminateAndTheWakeHookForAMessageLoop) {
  TTerminateListener listener;
  SetWakeMainThread(TNotifyEvent(&listener, &TTerminateListener::Wake));
  std::atomic<bool> synced{false};
  TTask task([&](TTask& self) { self.Sync([&] { synced = true; }); });
  task.OnTerminate = TNotifyEvent(&listener, &TTerminateListener::Done);
  task.Start();
  // A message loop's way: run what is queued until the thread is done.
  const UInt64 start = GetTickCount64();
  while (!task.Finished() && GetTickCount64() - start < Eventually) CheckSynchronize(50);
  SetWakeMainThread(nullptr);
  ASSERT_TRUE(task.Finished());
  EXPECT_TRUE(synced);
  EXPECT_EQ(listener.woken.load(), &task);
  EXPECT_EQ(listener.sender, &task);
  EXPECT_TRUE(listener.onMain);
  EXPECT_FALSE(CheckSynchronize(0));

  std::string error;
  TTask worker([&](TTask&) {
    try {
      CheckSynchronize(0);
    } catch (const EThread& e) {
      error = e.Message();
    }
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(error, "CheckSynchronize called from a thread other than the main thread");
}

TEST(Thread, ADetachedThreadDeletesItself) {
  TSimpleEvent gone;
  TSimpleEvent go;
  auto task = std::make_unique<TTask>([&](TTask&) { go.WaitFor(); }, &gone);
  TThread* running = TThread::Detach(std::move(task));
  ASSERT_NE(running, nullptr);
  EXPECT_TRUE(running->FreeOnTerminate());
  running->Start();
  go.SetEvent();
  EXPECT_EQ(gone.WaitFor(Eventually), wrSignaled);

  // One that has finished already is deleted by Detach itself.
  TSimpleEvent goneToo;
  auto finished = std::make_unique<TTask>([](TTask&) {}, &goneToo);
  finished->Start();
  finished->WaitFor();
  EXPECT_EQ(TThread::Detach(std::move(finished)), nullptr);
  EXPECT_EQ(goneToo.WaitFor(0), wrSignaled);
}

// The documented pattern: the most derived destructor stops the thread before its part goes.
class TSpinner : public TThread {
  TERVANE_CLASS(TSpinner, TThread)

 public:
  ~TSpinner() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    while (!Terminated()) TThread::Sleep(1);
  }
};

TEST(Thread, DeletingARunningThreadTerminatesAndWaits) {
  auto spinner = std::make_unique<TSpinner>();
  spinner->SetPriority(tpHighest);
  spinner->Start();
  spinner->SetPriority(tpLower);
  EXPECT_EQ(spinner->Priority(), tpLower);
  spinner.reset();  // returns only once the thread has ended
}

TEST(Event, ManualAndAutoReset) {
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);  // stays set
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), wrTimeout);  // the wait took the signal
}

TEST(Event, ATimedWaitLastsAtLeastItsTimeOut) {
  TSimpleEvent never;
  const UInt64 start = GetTickCount64();
  EXPECT_EQ(never.WaitFor(40), wrTimeout);
  // The tick counter moves in steps of up to about 16 ms under Windows.
  EXPECT_GE(GetTickCount64() - start, 20u);
}

TEST(Event, ReleasesWaitingThreads) {
  TSimpleEvent open;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (open.WaitFor() == wrSignaled) ++released;
    });
  open.SetEvent();  // manual reset: every waiter goes
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 3);

  TEvent turn(false, false);
  std::atomic<TWaitResult> result{wrError};
  std::thread single([&] { result = turn.WaitFor(Eventually); });
  turn.SetEvent();
  single.join();
  EXPECT_EQ(result.load(), wrSignaled);
}

TEST(CriticalSection, NestsWithinAThreadAndExcludesOthers) {
  TCriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());  // the owner may enter again
  bool otherGotIn = true;
  std::thread([&] { otherGotIn = section.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIn);
  section.Leave();
  section.Leave();
  std::thread([&] {
    otherGotIn = section.TryEnter();
    if (otherGotIn) section.Leave();
  }).join();
  EXPECT_TRUE(otherGotIn);

  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        TCriticalSectionGuard guard(section);
        ++counter;
      }
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(counter, 40000);
}

// Takers that find it held both ways: spinning while the holder lets go at once, and asleep
// behind a holder that gives its processor away inside (they run out of tries meanwhile).
TEST(SpinningMutex, ExcludesOthersWhetherTheySpinOrSleep) {
  TSpinningMutex mutex;
  mutex.lock();
  bool otherGotIn = true;
  std::thread([&] { otherGotIn = mutex.try_lock(); }).join();
  EXPECT_FALSE(otherGotIn);
  mutex.unlock();

  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) {
        const std::lock_guard guard(mutex);
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        if ((i + t) % 4 == 0) std::this_thread::yield();
        inside.fetch_sub(1);
      }
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, 20000);
}

class TWaitCounter : public TObject {
 public:
  void Count(TObject*) { ++count; }
  std::atomic<int> count{0};
};

// The wait hook runs when the main thread waits, never on a worker (a worker that processed the
// main thread's windows would corrupt them), and not at all once it is cleared.
TEST(MainThreadWaitHook, RunsOnTheMainThreadOnly) {
  TWaitCounter counter;
  SetMainThreadWaitHook(TNotifyEvent(&counter, &TWaitCounter::Count));
  RunMainThreadWaitHook();
  EXPECT_EQ(counter.count, 1);
  std::thread([] { RunMainThreadWaitHook(); }).join();
  EXPECT_EQ(counter.count, 1);
  SetMainThreadWaitHook(TNotifyEvent());
  RunMainThreadWaitHook();
  EXPECT_EQ(counter.count, 1);
}

// The value a thread set is handed to the release function when that thread ends, before a join
// returns; a thread that set none releases nothing.
std::atomic<int> exitReleases{0};
std::atomic<void*> exitReleased{nullptr};
void TERVANE_THREAD_EXIT_CALL NoteExitRelease(void* value) {
  exitReleased = value;
  ++exitReleases;
}

TEST(ThreadExitKey, AThreadsValueIsReleasedWhenTheThreadEnds) {
  static TThreadExitKey key(&NoteExitRelease);
  int value = 0;
  std::thread([&] { key.Set(&value); }).join();
  EXPECT_EQ(exitReleased.load(), &value);
  std::thread([] {}).join();
  EXPECT_EQ(exitReleases.load(), 1);
}

// Notes at its destruction whether its storage is still its own: its word intact, and no block the
// allocator hands out overlapping it.
std::atomic<int> soundProbeExits{0};
std::atomic<int> unsoundProbeExits{0};
struct TExitProbe {
  static constexpr std::uint64_t kAlive = 0x5AFE5AFE5AFE5AFEull;
  std::uint64_t alive = kAlive;
  std::vector<int> held = std::vector<int>(16, 7);

  ~TExitProbe() {
    auto* fresh = static_cast<char*>(std::malloc(sizeof(TExitProbe)));
    const auto* self = reinterpret_cast<const char*>(this);
    const bool overlaps = fresh < self + sizeof(TExitProbe) && self < fresh + sizeof(TExitProbe);
    std::free(fresh);
    const bool sound = !overlaps && alive == kAlive && held.size() == 16 && held.back() == 7;
    ++(sound ? soundProbeExits : unsoundProbeExits);
  }
};

TEST(PerThread, EachThreadsObjectIsDestroyedWhenTheThreadEndsWhileItsStorageIsStillItsOwn) {
  static TPerThread<TExitProbe> probe;
  // Two at once: each thread has its own object, kept across calls. (The platform's events, not
  // std::latch: the mingw library's latch can miss its last arrival and wait for ever.)
  TExitProbe* seen[2] = {};
  TEvent firstMade, secondMade;
  std::thread first([&] {
    seen[0] = &probe.Get();
    firstMade.SetEvent();
    secondMade.WaitFor();
    EXPECT_EQ(&probe.Get(), seen[0]);
  });
  std::thread second([&] {
    seen[1] = &probe.Get();
    secondMade.SetEvent();
    firstMade.WaitFor();
  });
  first.join();
  second.join();
  EXPECT_NE(seen[0], seen[1]);
  // Many more, while other threads allocate: a destructor that ran on freed storage sees it taken.
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    std::thread user([] { probe.Get(); });
    std::thread allocator([] {
      for (int i = 0; i < 64; ++i) std::free(std::malloc(sizeof(TExitProbe)));
    });
    user.join();
    allocator.join();
  }
  std::thread([] {}).join();
  EXPECT_EQ(soundProbeExits.load(), 2 + kRounds);
  EXPECT_EQ(unsoundProbeExits.load(), 0);
}

}  // namespace
}  // namespace tervane
