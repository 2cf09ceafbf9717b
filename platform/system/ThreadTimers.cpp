#include "platform/system/ThreadTimers.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tervane {

namespace {

// A number for the calling thread, never given to another one. The queues are found through it
// rather than kept in a thread_local object, whose destructor is not reliable (ThreadExitKey.h).
std::uint64_t CurrentThreadToken() {
  static std::atomic<std::uint64_t> lastToken{0};
  thread_local std::uint64_t token = 0;
  if (token == 0) token = ++lastToken;
  return token;
}

}  // namespace

class TThreadTimerQueue {
 public:
  explicit TThreadTimerQueue(std::uint64_t thread) : thread_(thread) {}
  TThreadTimerQueue(const TThreadTimerQueue&) = delete;
  TThreadTimerQueue& operator=(const TThreadTimerQueue&) = delete;
  ~TThreadTimerQueue() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto found = Registry().find(thread_);
    if (found != Registry().end() && found->second.expired()) Registry().erase(found);
  }

  // The calling thread's queue; made for the first timer (`make`), null otherwise.
  static std::shared_ptr<TThreadTimerQueue> Current(bool make) {
    const std::uint64_t thread = CurrentThreadToken();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto found = Registry().find(thread);
    if (found != Registry().end())
      if (auto queue = found->second.lock()) return queue;
    if (!make) return nullptr;
    auto queue = std::make_shared<TThreadTimerQueue>(thread);
    Registry()[thread] = queue;
    return queue;
  }

  std::uint64_t Join(TThreadTimer* timer) {
    timers_.push_back(timer);
    return ++lastId_;
  }

  void Leave(TThreadTimer* timer) { std::erase(timers_, timer); }

  std::optional<TThreadTimer::TClock::time_point> NextDue() const {
    std::optional<TThreadTimer::TClock::time_point> next;
    for (const TThreadTimer* timer : timers_)
      if (timer->running_ && (!next || timer->due_ < *next)) next = timer->due_;
    return next;
  }

  Integer TickDue(TThreadTimer::TClock::time_point now) {
    // Ticks may start, stop, create or destroy timers (their own too) and pump again, so the due
    // timers are noted by id and each is looked up afresh before it ticks.
    struct TDue {
      TThreadTimer::TClock::time_point Due;
      std::uint64_t Id;
    };
    std::vector<TDue> due;
    for (const TThreadTimer* timer : timers_)
      if (timer->running_ && timer->due_ <= now) due.push_back({timer->due_, timer->id_});
    std::stable_sort(due.begin(), due.end(), [](const TDue& a, const TDue& b) { return a.Due < b.Due; });

    Integer ticked = 0;
    for (const TDue& entry : due) {
      TThreadTimer* timer = Find(entry.Id);
      if (!timer || !timer->running_ || timer->due_ > now) continue;
      // Rescheduled before the tick: one tick however late, and a tick that raises or pumps
      // again leaves the timer consistent.
      timer->due_ = now + timer->interval_;
      ++ticked;
      // A copy: the tick may destroy the timer that holds the event.
      if (const TThreadTimer::TTickEvent tick = timer->onTick_) tick();
    }
    return ticked;
  }

 private:
  using TRegistry = std::map<std::uint64_t, std::weak_ptr<TThreadTimerQueue>>;
  static std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
  }
  // Never destroyed: any thread may be first to reach it (see the format settings).
  static TRegistry& Registry() {
    static TRegistry* const registry = new TRegistry;
    return *registry;
  }

  TThreadTimer* Find(std::uint64_t id) const {
    auto found = std::find_if(timers_.begin(), timers_.end(), [id](const TThreadTimer* t) { return t->id_ == id; });
    return found == timers_.end() ? nullptr : *found;
  }

  std::uint64_t thread_;
  std::vector<TThreadTimer*> timers_;
  std::uint64_t lastId_ = 0;
};

TThreadTimer::TThreadTimer(TTickEvent onTick)
    : onTick_(onTick), queue_(TThreadTimerQueue::Current(true)), id_(queue_->Join(this)) {}

TThreadTimer::~TThreadTimer() { queue_->Leave(this); }

void TThreadTimer::Start(Cardinal interval) {
  interval_ = std::chrono::milliseconds(std::max(interval, MinimumInterval));
  due_ = TClock::now() + interval_;
  running_ = true;
}

Integer PumpThreadTimers(Cardinal timeout) {
  const auto deadline = TThreadTimer::TClock::now() + std::chrono::milliseconds(timeout);
  // Held for the pump: the ticks may destroy every timer of the thread.
  const std::shared_ptr<TThreadTimerQueue> queue = TThreadTimerQueue::Current(false);
  for (;;) {
    const auto now = TThreadTimer::TClock::now();
    const auto next = queue ? queue->NextDue() : std::nullopt;
    if (next && *next <= now) return queue->TickDue(now);
    if (now >= deadline) return 0;
    std::this_thread::sleep_until(next ? std::min(*next, deadline) : deadline);
  }
}

}  // namespace tervane
