#include "data/access/server/ConnectionPool.h"

#include <algorithm>
#include <thread>

#include "data/access/common/DataAccessText.h"
#include "data/access/server/ServerConnection.h"
#include "data/access/transport/HttpOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRConnectionPool";

// Whether stamp `a` is newer than stamp `b` (return stamps count up and may wrap).
bool NewerPoolStamp(Cardinal a, Cardinal b) { return static_cast<Integer>(a - b) > 0; }

// How often a taker that finds the ring empty and the drain lock held gives up its processor before
// it sleeps on the lock.
constexpr int kYieldsBeforeBlocking = 16;
}  // namespace

// TPoolClock

LongWord TPoolClock::GetTickCount() { return tervane::GetTickCount(); }

TWaitResult TPoolClock::WaitFor(TEvent& event, LongWord timeout) { return event.WaitFor(timeout); }

TPoolClock& TPoolClock::System() {
  static TPoolClock clock;
  return clock;
}

// TCRConnectionParameters

TCRConnectionParameters::TCRConnectionParameters() : httpOptions_(std::make_unique<THttpOptions>()) {}

TCRConnectionParameters::~TCRConnectionParameters() = default;

std::unique_ptr<TCRConnectionParameters> TCRConnectionParameters::CreateCopy() const {
  auto copy = std::make_unique<TCRConnectionParameters>();
  copy->Assign(this);
  return copy;
}

void TCRConnectionParameters::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TCRConnectionParameters*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  target->MinPoolSize = MinPoolSize;
  target->MaxPoolSize = MaxPoolSize;
  target->Username = Username;
  target->Server = Server;
  target->Password = Password;
  target->ConnectionLifeTime = ConnectionLifeTime;
  target->Validate = Validate;
  target->IOHandler = IOHandler;
  target->OnError = OnError;
  target->httpOptions_->Assign(httpOptions_.get());
}

void TCRConnectionParameters::ConnectionInfo(AnsiString& text) const {
  text = Format("Username=%s\rServer=%s\r", {Username, Server});
}

void TCRConnectionParameters::PoolInfo(AnsiString& text) const {
  text = Format("MinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=",
                {MinPoolSize, MaxPoolSize, ConnectionLifeTime}) +
         (Validate ? "True" : "False") + "\r";
}

bool TCRConnectionParameters::Equals(const TCRConnectionParameters* other) const {
  return other && MinPoolSize == other->MinPoolSize && MaxPoolSize == other->MaxPoolSize &&
         ConnectionLifeTime == other->ConnectionLifeTime && Validate == other->Validate &&
         AnsiSameText(Username, other->Username) && AnsiSameText(Server, other->Server) &&
         Password == other->Password && IOHandler == other->IOHandler &&
         httpOptions_->Equals(other->httpOptions_.get());
}

bool TCRConnectionParameters::SetProp(TPropId id, const Variant&) { UnknownPropId(id, kModule, __LINE__); }

void TCRConnectionParameters::AsString(AnsiString& text) const {
  AnsiString pool;
  ConnectionInfo(text);
  PoolInfo(pool);
  text += pool;
}

AnsiString TCRConnectionParameters::AsString() const {
  AnsiString text;
  AsString(text);
  return text;
}

// TCRConnectionPool

TCRConnectionPool::TCRConnectionPool(TCRConnectionPoolManager* manager, const TCRConnectionParameters& parameters)
    : parameters_(parameters.CreateCopy()),
      manager_(manager),
      clock_(manager ? &manager->Clock() : &TPoolClock::System()),
      monitorClass_(manager ? manager->SQLMonitorClass() : TDASQLMonitorClass()) {
  // The handler belongs to the component that asked first: the pool outlives it.
  parameters_->OnError.Clear();
  PoolEvent("Connection pool created", true, false);
}

TCRConnectionPool::~TCRConnectionPool() { PoolEvent("Connection pool destroyed", false, false); }

TObject* TCRConnectionPool::MonitorManager() const { return manager_; }

void TCRConnectionPool::PoolEvent(const char* message, bool withParams, bool withCount) {
  // Lending is frequent: no text is made when nobody traces.
  if (monitorClass_.HasMonitor()) monitorClass_.PoolEvent(this, message, withParams, withCount);
}

// TCRLocalConnectionPool

TCRLocalConnectionPool::TCRLocalConnectionPool(TCRConnectionPoolManager* manager,
                                               const TCRConnectionParameters& parameters)
    : TCRConnectionPool(manager, parameters),
      validateOnLend_(parameters.Validate),
      ringSize_(static_cast<std::size_t>(std::max(parameters.MaxPoolSize, 1))),
      ring_(std::make_unique<TPlace[]>(ringSize_)),
      lend_(parameters.MaxPoolSize) {}

TCRLocalConnectionPool::~TCRLocalConnectionPool() {
  // A release that freed the last slot may still be waking a taker that has gone since.
  lend_.counts.WaitForWaking();
  {
    const std::lock_guard guard(drainLock_);
    DrainReturnedLocked();
  }
  TPooled pooled;
  while (PopHead(pooled, NoStop) == TPop::Taken) pooled.connection.reset();
}

void TCRLocalConnectionPool::PushReturned(std::unique_ptr<TCRConnection> connection) {
  TCRConnection* pushed = connection.release();
  TCRConnection* newest = lend_.returned.load(std::memory_order_relaxed);
  do {
    pushed->SetNextReturned(newest);
  } while (!lend_.returned.compare_exchange_weak(newest, pushed, std::memory_order_release, std::memory_order_relaxed));
}

void TCRLocalConnectionPool::StoreLocked(std::uint64_t at, TCRConnection* connection, Cardinal version) {
  // The counts keep lent plus pooled within MaxPoolSize, so every lend has moved past this
  // place's previous use already; reading the head says so to the memory model too.
  while (at - lend_.head.load(std::memory_order_acquire) >= ringSize_) std::this_thread::yield();
  TPlace& place = ring_[at % ringSize_];
  place.connection.store(connection, std::memory_order_relaxed);
  place.version.store(version, std::memory_order_relaxed);
}

void TCRLocalConnectionPool::AppendLocked(TCRConnection* connection, Cardinal version) {
  const std::uint64_t tail = lend_.tail.load(std::memory_order_relaxed);
  StoreLocked(tail, connection, version);
  lend_.tail.store(tail + 1, std::memory_order_release);
}

void TCRLocalConnectionPool::DrainReturnedLocked() {
  TCRConnection* newest = lend_.returned.exchange(nullptr, std::memory_order_acquire);
  // Newest first: turned round, oldest first.
  TCRConnection* oldest = nullptr;
  while (newest) {
    TCRConnection* older = newest->NextReturned();
    newest->SetNextReturned(oldest);
    oldest = newest;
    newest = older;
  }
  // The tail is published once, after the last: takers spin on its line, so each store to it would
  // take the line from them and back.
  const std::uint64_t first = lend_.tail.load(std::memory_order_relaxed);
  std::uint64_t tail = first;
  while (oldest) {
    TCRConnection* next = oldest->NextReturned();
    oldest->SetNextReturned(nullptr);
    StoreLocked(tail++, oldest, ++version_);
    oldest = next;
  }
  if (tail != first) lend_.tail.store(tail, std::memory_order_release);
}

TCRLocalConnectionPool::TPop TCRLocalConnectionPool::PopHead(TPooled& head, std::uint64_t stopAt) {
  std::uint64_t position = lend_.head.load(std::memory_order_relaxed);
  for (;;) {
    if (position == lend_.tail.load(std::memory_order_acquire)) return TPop::Empty;
    // Counts, not places: a full ring's tail is a whole turn ahead of its head, at the same place.
    // Reached rather than met, as other lends may move the head past the stop.
    if (position >= stopAt) return TPop::Stopped;
    // Read before the head moves past it: a place is written again only after that.
    const TPlace& place = ring_[position % ringSize_];
    TCRConnection* connection = place.connection.load(std::memory_order_relaxed);
    const Cardinal version = place.version.load(std::memory_order_relaxed);
    if (lend_.head.compare_exchange_weak(position, position + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
      head = TPooled{std::unique_ptr<TCRConnection>(connection), version};
      return TPop::Taken;
    }
  }
}

bool TCRLocalConnectionPool::TakeCountedHead(TPooled& head, std::uint64_t stopAt) {
  int yields = 0;
  for (;;) {
    switch (PopHead(head, stopAt)) {
      case TPop::Taken:
        return true;
      case TPop::Stopped:
        return false;
      case TPop::Empty: {
        // The connection counted is among the recent returns, or another taker is moving it. While
        // one moves them the others wait for the tail to move rather than queue on the drain lock:
        // a move takes a moment, where sleeping on the lock and being woken cost a system call each.
        // Looking again at once would only take the line of the head and the tail from the
        // drainer, so the processor goes to another thread meanwhile. A holder that keeps the lock
        // longer (it lost its processor, or runs at a lower priority, as the validation thread may)
        // would have the takers spin at full speed: after a few yields they sleep on the lock.
        std::unique_lock guard(drainLock_, std::try_to_lock);
        if (!guard.owns_lock()) {
          if (++yields <= kYieldsBeforeBlocking) {
            std::this_thread::yield();
            break;
          }
          guard.lock();
        }
        DrainReturnedLocked();
        break;
      }
    }
  }
}

bool TCRLocalConnectionPool::TakeHead(TPooled& head, std::uint64_t stopAt) {
  if (!lend_.counts.TakePooled()) return false;
  if (TakeCountedHead(head, stopAt)) return true;
  // Stopped at the noted tail: the connection counted above stays where it is.
  ReleaseSlot(true);
  return false;
}

void TCRLocalConnectionPool::PutKept(TPooled pooled) {
  {
    const std::lock_guard guard(drainLock_);
    // After the returns that came meanwhile, as they are older than this putting back.
    DrainReturnedLocked();
    AppendLocked(pooled.connection.release(), pooled.version);
  }
  ReleaseSlot(true);
}

// The not-busy event only matters to a waiting taker: it is reset by the taker before it looks at
// the counts, and the look that finds every slot taken marks it waiting; the release that then
// frees a slot sees the mark and signals the event. So lending and returning touch no event while
// nobody waits.
void TCRLocalConnectionPool::ReleaseSlot(bool pooled) {
  const TSlotReleasedCall slotReleased = slotReleased_;
  if (lend_.counts.Release(pooled)) {
    notBusyEvent_.SetEvent();
    lend_.counts.WakeDone();
  }
  slotReleased();
}

TPoolCounts::TTake TCRLocalConnectionPool::WaitForSlot() {
  // A taker that must wait queues on the get lock, and so does every newcomer while one waits, so
  // that a returned connection goes to the waiter.
  const LongWord start = Clock().GetTickCount();
  ++waitingTakers_;
  const TScopeExit leave([this] { --waitingTakers_; });
  TCriticalSectionGuard queue(getLock_);
  for (;;) {
    notBusyEvent_.ResetEvent();
    const TPoolCounts::TTake take = lend_.counts.Take(true);
    if (take != TPoolCounts::TTake::None) return take;
    // A newcomer that looked before this taker queued may still take the slot it was woken for:
    // it then waits again for the rest of its time.
    const LongWord spent = TicksBetween(start, Clock().GetTickCount());
    if (spent >= BusyWaitTimeout || Clock().WaitFor(notBusyEvent_, BusyWaitTimeout - spent) != wrSignaled) {
      lend_.counts.StopWaiting();
      throw Exception(AnsiString(da_text::SMaxConnectionsReached));
    }
  }
}

bool TCRLocalConnectionPool::CheckConnection(TCRConnection& connection) {
  bool valid = false;
  try {
    valid = connection.CheckIsValid();
  } catch (const Exception&) {
    // A check that cannot reach the server is a failed check.
  }
  connection.SetPoolVersion(invalidateVersion_.load());
  return valid;
}

bool TCRLocalConnectionPool::IsLive(const TCRConnection& connection) const {
  const Integer lifeTime = ConnectionParameters().ConnectionLifeTime;
  if (lifeTime == 0) return true;
  const LongWord age = TicksBetween(connection.ConnectionTime(), Clock().GetTickCount());
  return age <= static_cast<LongWord>(lifeTime);
}

void TCRLocalConnectionPool::DestroyConnection(std::unique_ptr<TCRConnection> connection) {
  // A connection's destructor disconnects and raises nothing; what it might is of no interest here.
  connection.reset();
  PoolEvent("Connection destroyed in pool", false, true);
}

std::unique_ptr<TCRConnection> TCRLocalConnectionPool::GetConnection(const TConnectionErrorProc& onError) {
  // A free slot is taken at once, with the head of the ring, unless takers are waiting.
  TPoolCounts::TTake take = TPoolCounts::TTake::None;
  if (waitingTakers_.load() == 0) take = lend_.counts.Take();
  if (take == TPoolCounts::TTake::None) take = WaitForSlot();

  std::unique_ptr<TCRConnection> connection;
  if (take == TPoolCounts::TTake::SlotAndPooled) {
    TPooled head;
    TakeCountedHead(head, NoStop);
    connection = std::move(head.connection);
  }
  try {
    if (connection) {
      const bool cleared = connection->PoolVersion() < clearVersion_.load();
      const bool mustCheck = validateOnLend_ || connection->PoolVersion() < invalidateVersion_.load();
      if (cleared || (mustCheck && !CheckConnection(*connection))) DestroyConnection(std::move(connection));
    }
    if (!connection) {
      connection = CreateNewConnection(onError);
      PoolEvent("Connection created in pool", false, false);
    }
  } catch (...) {
    // The slot counted above was never filled: give it back, or the pool would lose it for ever.
    ReleaseSlot();
    throw;
  }
  connection->SetPool(this);
  connection->HoldPool(SharedSelf());
  connection->SetPoolVersion(invalidateVersion_.load());
  PoolEvent("Connection taken from pool", false, true);
  return connection;
}

void TCRLocalConnectionPool::PutConnection(std::unique_ptr<TCRConnection> connection) {
  Assert(connection && connection->Pool() == this, kModule, __LINE__);
  const bool keep = IsLive(*connection) && connection->IsValid() &&
                    connection->PoolVersion() >= clearVersion_.load() &&
                    (connection->PoolVersion() >= invalidateVersion_.load() || CheckConnection(*connection));
  if (keep) {
    connection->SetPool(nullptr);
    PushReturned(std::move(connection));
    if (!Traced()) {
      ReleaseSlot(true);
      return;
    }
    lend_.counts.AddPooled();
    // Reported before the slot is given back: once no connection is counted, the validation
    // thread may free the pool.
    PoolEvent("Connection returned to pool", false, true);
    ReleaseSlot();
    return;
  }
  connection.reset();
  PoolEvent("Connection destroyed in pool", false, true);
  ReleaseSlot();
}

void TCRLocalConnectionPool::Validate() {
  Cardinal oldest;
  Cardinal previous;
  Integer shrink;
  std::uint64_t notedTail;
  {
    const std::lock_guard guard(drainLock_);
    // The returns so far count for this pass.
    DrainReturnedLocked();
    oldest = history_.back();
    previous = history_.front();
    std::shift_right(history_.begin(), history_.end(), 1);
    history_.front() = version_;
    shrink = (doomedCount_ + 6) / 8;
    doomedCount_ = lend_.counts.Pooled() - ConnectionParameters().MinPoolSize - shrink;
    notedTail = lend_.tail.load(std::memory_order_relaxed);
  }

  Integer destroyed = 0;
  TPooled pooled;
  while (TakeHead(pooled, notedTail)) {
    TCRConnection& connection = *pooled.connection;
    const bool keep = NewerPoolStamp(pooled.version, oldest) && IsLive(connection) &&
                      connection.PoolVersion() >= clearVersion_.load() &&
                      ((NewerPoolStamp(pooled.version, previous) &&
                        connection.PoolVersion() >= invalidateVersion_.load()) ||
                       CheckConnection(connection));
    if (keep) {
      PutKept(std::move(pooled));
      continue;
    }
    DestroyConnection(std::move(pooled.connection));
    ReleaseSlot();
    ++destroyed;
  }

  for (; destroyed < shrink && TakeHead(pooled); ++destroyed) {
    DestroyConnection(std::move(pooled.connection));
    ReleaseSlot();
  }
}

void TCRLocalConnectionPool::Clear() {
  TPooled pooled;
  while (TakeHead(pooled)) {
    DestroyConnection(std::move(pooled.connection));
    ReleaseSlot();
  }
}

void TCRLocalConnectionPool::AsyncClear() {
  ++invalidateVersion_;
  ++clearVersion_;
}

void TCRLocalConnectionPool::Invalidate() { ++invalidateVersion_; }

Integer TCRLocalConnectionPool::GetTotalConnectionsCount() { return lend_.counts.Total(); }

Integer TCRLocalConnectionPool::TakenConnectionsCount() const { return lend_.counts.Taken(); }

Integer TCRLocalConnectionPool::PooledConnectionsCount() const { return lend_.counts.Pooled(); }

Integer TCRLocalConnectionPool::MonitorConnectionCount() const { return PooledConnectionsCount(); }

std::unique_ptr<TCRConnection> TCRConnectionPool::PutThroughManager(std::unique_ptr<TCRConnection> connection) {
  ++managerUsers_;
  const TScopeExit done([this] { --managerUsers_; });
  if (TCRConnectionPoolManager* manager = manager_.load()) connection = manager->InternalPutConnection(std::move(connection));
  return connection;
}

// TCRConnectionPoolManager

class TCRConnectionPoolManager::TValidateThread final : public TThread {
 public:
  explicit TValidateThread(TCRConnectionPoolManager& manager) : manager_(manager) {}
  ~TValidateThread() override {
    Terminate();
    if (Started()) WaitFor();
  }

 protected:
  void Execute() override {
    LongWord elapsed = 0;
    TPoolClock& clock = manager_.Clock();
    while (!Terminated()) {
      if (elapsed < ValidatePeriod && clock.WaitFor(wakeUp_, ValidatePeriod - elapsed) == wrSignaled) return;
      if (Terminated()) return;
      const LongWord start = clock.GetTickCount();
      manager_.ValidatePools(&terminatedFlag_);
      elapsed = TicksBetween(start, clock.GetTickCount());
      manager_.PassDone().SetEvent();
    }
  }
  void TerminatedSet() override {
    terminatedFlag_.store(true);
    wakeUp_.SetEvent();
  }

 private:
  TCRConnectionPoolManager& manager_;
  TEvent wakeUp_{false, false};
  std::atomic<bool> terminatedFlag_{false};
};

TCRConnectionPoolManager::TCRConnectionPoolManager(TPoolClock* clock)
    : clock_(clock ? clock : &TPoolClock::System()), validateThread_(std::make_unique<TValidateThread>(*this)) {
  validateThread_->Start();
}

TCRConnectionPoolManager::~TCRConnectionPoolManager() {
  DetachPools();
  TCriticalSectionGuard guard(listLock_);
  while (!pools_.empty()) pools_.pop_back();
}

void TCRConnectionPoolManager::DetachPools() {
  // The thread only waits on its event between passes, so it can always be stopped and waited for.
  validateThread_.reset();
  TCriticalSectionGuard list(listLock_);
  std::vector<std::shared_ptr<TCRConnectionPool>> pools;
  {
    TCriticalSectionGuard get(getLock_);
    pools = pools_;
  }
  for (const auto& pool : pools) pool->manager_.store(nullptr);
  // A return that saw this manager before it was cut loose is still in it: a connection being
  // returned counts as lent, so its pool is among these.
  for (const auto& pool : pools)
    while (pool->managerUsers_.load() != 0) std::this_thread::yield();
}

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::GetConnection(const TCRConnectionParameters&,
                                                                       const TDASQLMonitorClass&) {
  throw EAssertionFailed("Must be overriden", kModule, __LINE__);
}

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::InternalPutConnection(
    std::unique_ptr<TCRConnection> connection) {
  return connection;
}

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::InternalGetConnection(
    const TCRConnectionParameters& parameters) {
  std::shared_ptr<TCRConnectionPool> found;
  {
    TCriticalSectionGuard guard(getLock_);
    for (const auto& pool : pools_) {
      if (pool->ConnectionParameters().Equals(&parameters)) {
        found = pool;
        break;
      }
    }
    if (!found) {
      pools_.push_back(CreateConnectionPool(parameters));
      pools_.back()->self_ = pools_.back();
      found = pools_.back();
    }
    // Counted under the lock a validation pass frees empty pools under.
    ++found->lenders_;
  }
  const TScopeExit lent([&found] { --found->lenders_; });
  return found->GetConnection(parameters.OnError);
}

void TCRConnectionPoolManager::SetSQLMonitorClass(const TDASQLMonitorClass& monitorClass) {
  TCriticalSectionGuard guard(getLock_);
  monitorClass_ = monitorClass;
}

TDASQLMonitorClass TCRConnectionPoolManager::SQLMonitorClass() const {
  TCriticalSectionGuard guard(getLock_);
  return monitorClass_;
}

Integer TCRConnectionPoolManager::PoolCount() const {
  TCriticalSectionGuard guard(getLock_);
  return static_cast<Integer>(pools_.size());
}

bool TCRConnectionPoolManager::ValidatePools(const std::atomic<bool>* terminated) {
  TCriticalSectionGuard list(listLock_);
  // Lending appends pools under the get lock alone; only a pass (holding the list lock) removes
  // them, so the places below the count read here stay valid while the pass runs.
  std::size_t index;
  {
    TCriticalSectionGuard get(getLock_);
    index = pools_.size();
  }
  while (index-- > 0) {
    if (terminated && terminated->load()) return false;
    TCRConnectionPool* pool;
    {
      TCriticalSectionGuard get(getLock_);
      pool = pools_[index].get();
    }
    pool->Validate();
    std::shared_ptr<TCRConnectionPool> removed;
    {
      TCriticalSectionGuard get(getLock_);
      if (pool->GetTotalConnectionsCount() == 0 && pool->lenders_.load() == 0) {
        removed = std::move(pools_[index]);
        pools_.erase(pools_.begin() + static_cast<std::ptrdiff_t>(index));
      }
    }
  }
  return true;
}

}  // namespace tervane
