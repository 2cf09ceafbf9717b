/*
 * Runs each thread object's Execute on a std::thread and carries chosen calls back to the main
 * thread. A worker queues a request and blocks until the main thread, in CheckSynchronize or while
 * waiting for a thread, has run it. Each thread object guards its progress flags with its own
 * mutex and announces changes through one condition variable. The main thread sleeps on the
 * queue's event instead, so that it can serve calls while it waits for a thread to finish.
 */
#include "platform/system/Threads.h"

#include <chrono>
#include <deque>
#include <exception>
#include <system_error>

#include "platform/values/Clock.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <unistd.h>
#endif

namespace tervane {

namespace {

// Taken during static initialisation, so the thread that runs these initialisers counts as the
// main thread.
const std::thread::id mainThread = std::this_thread::get_id();
const TThreadID mainThreadId = CurrentThreadID();

// The Synchronize calls waiting for the main thread.
class TSyncQueue {
 public:
  void Run(TThread* thread, const std::function<void()>& method) {
    // The request lives in this stack frame and the queue holds only its address, so the frame
    // must not be left before done is set.
    TRequest request{&method, nullptr, false};
    TNotifyEvent wake;
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(&request);
      // Copied under the lock but called after it is released, so a handler that comes back into
      // the queue does not deadlock.
      wake = wake_;
    }
    signal_.SetEvent();
    if (wake) wake(thread);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&request] { return request.done; });
    lock.unlock();
    if (request.error) std::rethrow_exception(request.error);
  }

  bool RunPending() {
    bool ran = false;
    for (;;) {
      TRequest* request;
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) break;
        request = pending_.front();
        pending_.pop_front();
      }
      // The method runs without the lock, so other threads can queue meanwhile and the method may
      // pump the queue itself. Its exception is kept for the worker that asked, and the remaining
      // requests still run.
      try {
        (*request->method)();
      } catch (...) {
        request->error = std::current_exception();
      }
      {
        // Once done is set and the lock released, the worker may return and its request vanish, so
        // nothing after this block may touch it.
        std::lock_guard lock(mutex_);
        request->done = true;
      }
      // All waiting workers share this condition variable and each checks its own request; waking
      // just one could pick the wrong worker.
      done_.notify_all();
      ran = true;
    }
    return ran;
  }

  bool HasPending() {
    std::lock_guard lock(mutex_);
    return !pending_.empty();
  }

  void SetWake(TNotifyEvent handler) {
    std::lock_guard lock(mutex_);
    wake_ = handler;
  }

  // Set on every queued call and every finished thread: what a main-thread waiter waits for.
  TEvent& Signal() { return signal_; }

 private:
  struct TRequest {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done;
  };

  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<TRequest*> pending_;
  TNotifyEvent wake_;
  // Auto-reset and initially unset. A set that comes before the wait is remembered, but several
  // sets merge into one, so whoever wakes must drain the whole queue.
  TEvent signal_{false, false};
};

// Never destroyed: worker threads may still synchronise while the program's statics go away.
TSyncQueue& SyncQueue() {
  static TSyncQueue* queue = new TSyncQueue;
  return *queue;
}

#ifdef _WIN32
int WindowsPriority(TThreadPriority priority) {
  switch (priority) {
    case tpIdle: return THREAD_PRIORITY_IDLE;
    case tpLowest: return THREAD_PRIORITY_LOWEST;
    case tpLower: return THREAD_PRIORITY_BELOW_NORMAL;
    case tpNormal: return THREAD_PRIORITY_NORMAL;
    case tpHigher: return THREAD_PRIORITY_ABOVE_NORMAL;
    case tpHighest: return THREAD_PRIORITY_HIGHEST;
    case tpTimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
  }
  return THREAD_PRIORITY_NORMAL;
}
#endif

// Call it only inside a catch block: it rethrows the current exception to sort it by type, and a
// bare throw with none active ends the program.
std::unique_ptr<Exception> CaptureException() {
  try {
    throw;
  } catch (const Exception& error) {
    return error.Clone();
  } catch (const std::exception& error) {
    return std::make_unique<Exception>(error.what());
  } catch (...) {
    return std::make_unique<Exception>("Unknown exception in thread");
  }
}

}  // namespace

TThreadID CurrentThreadID() {
#ifdef _WIN32
  return ::GetCurrentThreadId();
#else
  return static_cast<TThreadID>(::gettid());
#endif
}

TThreadID MainThreadID() { return mainThreadId; }

bool IsMainThread() { return std::this_thread::get_id() == mainThread; }

// TEvent

void TEvent::SetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = true;
  // Under the lock: a waiter that wakes may destroy the event straight away.
  if (manualReset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = false;
}

TWaitResult TEvent::WaitFor(LongWord timeout) {
  std::unique_lock lock(mutex_);
  auto isSet = [this] { return signaled_; };
  if (timeout == InfiniteTimeout) {
    changed_.wait(lock, isSet);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout), isSet)) {
    return wrTimeout;
  }
  // The waiter let through uses up the signal while still holding the lock, so one set releases
  // one waiter. A wait that timed out has already returned and consumes nothing.
  if (!manualReset_) signaled_ = false;
  return wrSignaled;
}

// TThread

TThread::~TThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      // A FreeOnTerminate thread deleting itself at the end of Run.
      thread_.detach();
    } else {
      Terminate();
      // Waits before joining because the thread may be blocked in a Synchronize call: on the main
      // thread this wait serves such calls, whereas a bare join would hang.
      WaitUntilFinished(InfiniteTimeout);
      thread_.join();
    }
  }
#ifdef _WIN32
  if (handle_) ::CloseHandle(handle_);
#endif
}

void TThread::Start() {
  std::unique_lock lock(mutex_);
  if (started_) throw EThread("Cannot call Start on a running or finished thread");
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& error) {
    throw EThread(AnsiString("Thread creation error: ") + error.what());
  }
  // Set only after the thread was created, so a failed creation leaves the object startable again.
  started_ = true;
  // Run waits for this lock, so thread_ is assigned before the thread looks at it.
  stateChanged_.wait(lock, [this] { return running_; });
  launched_ = true;
  stateChanged_.notify_all();
}

void TThread::Resume() {
  if (!Started()) Start();
}

void TThread::Run() {
  {
    std::lock_guard lock(mutex_);
    threadId_ = CurrentThreadID();
#ifdef _WIN32
    HANDLE handle = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS))
      handle_ = handle;
#endif
    // A priority chosen before Start was only stored, as there was no handle yet; this applies it.
    ApplyPriority();
    running_ = true;
    stateChanged_.notify_all();
  }

  try {
    // Terminate before Start skips Execute, but OnTerminate and the finishing steps below still
    // run.
    if (!Terminated()) Execute();
  } catch (...) {
    auto error = CaptureException();
    std::lock_guard lock(mutex_);
    fatalException_ = std::move(error);
  }
  if (OnTerminate) {
    try {
      // Blocks until the main thread has run the handler, so the thread does not count as finished
      // while the main thread is not pumping.
      Synchronize(this, [this] { OnTerminate(this); });
    } catch (...) {
      auto error = CaptureException();
      std::lock_guard lock(mutex_);
      // An exception from Execute takes precedence over a later one from OnTerminate.
      if (!fatalException_) fatalException_ = std::move(error);
    }
  }

  bool deleteSelf;
  {
    std::unique_lock lock(mutex_);
    // Start() may not have woken yet; the object must outlive its last look at it.
    stateChanged_.wait(lock, [this] { return launched_; });
    finished_ = true;
    // Read under the same lock that sets finished_, so Detach either sees a finished thread and
    // deletes it, or sets the flag in time for this read.
    deleteSelf = freeOnTerminate_;
    stateChanged_.notify_all();
  }
  // Wakes a main thread in WaitUntilFinished, which sleeps on this event and not on stateChanged_.
  SyncQueue().Signal().SetEvent();
  if (deleteSelf) delete this;
}

void TThread::Terminate() {
  terminated_.store(true);
  TerminatedSet();
}

void TThread::CheckWaitable() const {
  std::lock_guard lock(mutex_);
  if (!started_) throw EThread("Cannot wait for a thread that was not started");
  if (freeOnTerminate_) throw EThread("Cannot call WaitFor on a FreeOnTerminate thread");
  if (thread_.get_id() == std::this_thread::get_id()) throw EThread("A thread cannot wait for itself");
}

bool TThread::WaitUntilFinished(LongWord timeout) {
  if (!IsMainThread()) {
    std::unique_lock lock(mutex_);
    auto isFinished = [this] { return finished_; };
    if (timeout == InfiniteTimeout) {
      stateChanged_.wait(lock, isFinished);
      return true;
    }
    return stateChanged_.wait_for(lock, std::chrono::milliseconds(timeout), isFinished);
  }
  // The main thread keeps running Synchronize calls: the thread may be blocked in one.
  const UInt64 start = GetTickCount64();
  for (;;) {
    if (Finished()) return true;
    CheckSynchronize(0);
    // The calls just run may have let the thread finish, so look again before sleeping.
    if (Finished()) return true;
    LongWord wait = InfiniteTimeout;
    if (timeout != InfiniteTimeout) {
      UInt64 elapsed = GetTickCount64() - start;
      if (elapsed >= timeout) return false;
      // Other threads' calls also end the sleep early, so the rest is worked out each round: with
      // a timeout of 500 and 120 elapsed, at most 380 remain.
      wait = static_cast<LongWord>(timeout - elapsed);
    }
    SyncQueue().Signal().WaitFor(wait);
  }
}

LongWord TThread::WaitFor() {
  CheckWaitable();
  WaitUntilFinished(InfiniteTimeout);
  return static_cast<LongWord>(ReturnValue());
}

TWaitResult TThread::WaitFor(LongWord timeout) {
  CheckWaitable();
  return WaitUntilFinished(timeout) ? wrSignaled : wrTimeout;
}

bool TThread::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool TThread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

TThread* TThread::Detach(std::unique_ptr<TThread> thread) {
  if (!thread) return nullptr;
  {
    std::lock_guard lock(thread->mutex_);
    if (thread->finished_) return nullptr;  // the unique_ptr deletes it
    thread->freeOnTerminate_ = true;
  }
  // With the lock released the thread may end and delete itself at once, so the caller cannot
  // count on the pointer staying valid.
  return thread.release();
}

bool TThread::FreeOnTerminate() const {
  std::lock_guard lock(mutex_);
  return freeOnTerminate_;
}

const Exception* TThread::FatalException() const {
  std::lock_guard lock(mutex_);
  // The exception stays owned by the thread object and goes with it.
  return fatalException_.get();
}

TThreadID TThread::ThreadID() const {
  std::lock_guard lock(mutex_);
  return threadId_;
}

TThreadPriority TThread::Priority() const {
  std::lock_guard lock(mutex_);
  return priority_;
}

void TThread::SetPriority(TThreadPriority priority) {
  std::lock_guard lock(mutex_);
  priority_ = priority;
  ApplyPriority();
}

void TThread::ApplyPriority() {
#ifdef _WIN32
  if (handle_) ::SetThreadPriority(handle_, WindowsPriority(priority_));
#endif
}

void TThread::Synchronize(TThread* thread, const std::function<void()>& method) {
  // Queueing here would make the main thread wait for itself, so it calls the method directly and
  // exceptions pass straight to the caller.
  if (IsMainThread()) {
    method();
    return;
  }
  SyncQueue().Run(thread, method);
}

void TThread::Sleep(LongWord milliseconds) { tervane::Sleep(milliseconds); }

bool CheckSynchronize(LongWord timeout) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called from a thread other than the main thread");
  TSyncQueue& queue = SyncQueue();
  // A finishing thread sets the same event, so the wait can end before the timeout with nothing to
  // run, and the answer is then false.
  if (timeout > 0 && !queue.HasPending()) queue.Signal().WaitFor(timeout);
  return queue.RunPending();
}

void SetWakeMainThread(TNotifyEvent handler) { SyncQueue().SetWake(handler); }

namespace {

// No lock guards the hook and it is read on the main thread, so set it from there.
TNotifyEvent& MainThreadWaitHook() {
  static TNotifyEvent hook;
  return hook;
}

}  // namespace

void SetMainThreadWaitHook(TNotifyEvent handler) { MainThreadWaitHook() = handler; }

void RunMainThreadWaitHook() {
  if (!IsMainThread()) return;
  // A copy: the hook may replace itself while it runs.
  const TNotifyEvent hook = MainThreadWaitHook();
  if (hook) hook(nullptr);
}

}  // namespace tervane
