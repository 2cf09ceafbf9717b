#pragma once
// Threads and the means to coordinate them: TThread, TCriticalSection, TEvent/TSimpleEvent, and
// Synchronize, which runs a method on the main thread for a worker thread.
//
// Synchronize queues the method and blocks the worker until the main thread runs it, which it
// does in CheckSynchronize. The main thread's message loop calls CheckSynchronize when woken by
// the WakeMainThread hook (the application layer posts itself a message there); TThread::WaitFor
// called on the main thread services the queue while it waits, so a worker blocked in
// Synchronize can always finish. Reference counts and flags shared between threads use
// std::atomic directly (the Windows Interlocked* names are macros).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class EThread : public Exception {
  TERVANE_EXCEPTION(EThread, Exception)
 public:
  using Exception::Exception;
};

using TThreadID = LongWord;

// A time-out that never expires (the value of the Windows INFINITE, which is a macro there).
constexpr LongWord InfiniteTimeout = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// The operating system's id of the calling thread (GetCurrentThreadId under Windows, gettid on
// Linux), and of the thread that initialised the program.
TThreadID CurrentThreadID();
TThreadID MainThreadID();
bool IsMainThread();

// A lock that the owning thread may take again (as a Windows critical section). It is
// BasicLockable, so std::lock_guard and std::unique_lock work with it:
//
//   TCriticalSectionGuard guard(section);
class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

using TCriticalSectionGuard = std::lock_guard<TCriticalSection>;

// An event: manual reset (stays signalled until ResetEvent, releases every waiter) or auto reset
// (releases one waiter and resets itself).
class TEvent {
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : manualReset_(manualReset), signaled_(initialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // wrSignaled, or wrTimeout when `timeout` milliseconds passed first (0 only tests the state).
  TWaitResult WaitFor(LongWord timeout = InfiniteTimeout);

 private:
  const bool manualReset_;
  bool signaled_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// A manual-reset event created unsignalled.
class TSimpleEvent : public TEvent {
 public:
  TSimpleEvent() : TEvent(true, false) {}
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = TDelegate<void()>;

// A thread of execution running the virtual Execute.
//
// A TThread is always created suspended: C++ cannot run Execute before the derived class is
// constructed. Start() runs it; a final class that wants the "create running" behaviour calls
// Start() at the end of its own constructor.
//
// Lifetime: whoever owns the object deletes it after the thread has finished. A class whose
// thread may still run when it is deleted calls Terminate() and WaitFor() in its own destructor.
// ~TThread also terminates and waits for a running thread, but only as a last resort: by then the
// derived part is already gone while Execute may still be using it.
// A FreeOnTerminate thread owns itself: hand it over with Detach(), after which it deletes itself
// once Execute and OnTerminate have run.
//
// An exception escaping Execute ends the thread and is kept as FatalException.
class TThread : public TObject {
  TERVANE_CLASS(TThread, TObject)

 public:
  TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  ~TThread() override;

  // Runs the thread. Raises EThread when it was started before.
  void Start();
  // Starts a thread that was not started; does nothing to a running one (there is no suspending).
  void Resume();

  // Asks Execute to finish: sets Terminated and calls TerminatedSet.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // Waits until the thread has finished and answers its ReturnValue. Raises EThread for a thread
  // that was not started, a FreeOnTerminate thread, or a call from the thread itself. On the main
  // thread, pending Synchronize calls run while it waits.
  LongWord WaitFor();
  // The same with a time-out: wrSignaled once finished, wrTimeout when the time ran out first.
  TWaitResult WaitFor(LongWord timeout);

  bool Started() const;
  bool Finished() const;

  // Gives the thread ownership of itself (FreeOnTerminate): it deletes itself when it ends.
  // Answers the thread, for a following Start(); keep no pointer to it once it may have ended.
  // A thread that has already finished is deleted at once and null is answered.
  static TThread* Detach(std::unique_ptr<TThread> thread);
  bool FreeOnTerminate() const;

  // Called through Synchronize (on the main thread) after Execute has ended. Set before Start().
  TNotifyEvent OnTerminate;

  Integer ReturnValue() const { return returnValue_.load(); }
  // The exception that ended Execute, or null; read once the thread has finished.
  const Exception* FatalException() const;
  // The system's id of the thread, known from Start() on; 0 before.
  TThreadID ThreadID() const;

  // Applied when the thread starts and, under Windows, at once to a running thread. Linux gives
  // ordinary threads one priority, so there it is only recorded.
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);

  // Runs `method` on the main thread and returns once it has run there; an exception it raises
  // is raised again in the caller. Called on the main thread, it runs `method` directly. `thread`
  // is passed to the WakeMainThread hook and may be null.
  static void Synchronize(TThread* thread, const std::function<void()>& method);
  static void Sleep(LongWord milliseconds);

 protected:
  virtual void Execute() = 0;
  // Called by Terminate, on the terminating thread: wake an Execute that is waiting.
  virtual void TerminatedSet() {}
  void Synchronize(const std::function<void()>& method) { Synchronize(this, method); }
  void SetReturnValue(Integer value) { returnValue_.store(value); }

 private:
  void Run();
  void CheckWaitable() const;
  bool WaitUntilFinished(LongWord timeout);
  void ApplyPriority();

  mutable std::mutex mutex_;  // guards the state below and the start and end hand-overs
  std::condition_variable stateChanged_;
  std::thread thread_;
  bool started_ = false;
  bool running_ = false;   // the thread has published its id
  bool launched_ = false;  // Start() has returned: a FreeOnTerminate thread may delete itself
  bool finished_ = false;
  bool freeOnTerminate_ = false;
  TThreadID threadId_ = 0;
  TThreadPriority priority_ = tpNormal;
  [[maybe_unused]] void* handle_ = nullptr;  // Windows: the thread's own handle, for its priority (unused elsewhere)
  std::unique_ptr<Exception> fatalException_;
  std::atomic<bool> terminated_{false};
  std::atomic<Integer> returnValue_{0};
};

// Runs the pending Synchronize calls on the main thread, first waiting up to `timeout`
// milliseconds for one to arrive. Answers whether any ran. Raises EThread on another thread.
bool CheckSynchronize(LongWord timeout = 0);

// The hook called (on the worker) each time a Synchronize call is queued, with the thread as the
// sender: the application layer wakes its message loop there. Empty by default.
void SetWakeMainThread(TNotifyEvent handler);

// The hook that a blocking wait on the main thread runs between its short sleeps: the application
// layer processes its pending messages there, so that windows stay drawn, movable and closable
// while the main thread waits (for the network, say). Empty by default; set on the main thread.
void SetMainThreadWaitHook(TNotifyEvent handler);
// Runs that hook when called on the main thread; elsewhere, or without a hook, does nothing.
void RunMainThreadWaitHook();

}  // namespace tervane
