#include "data/access/server/ConnectionPool.h"

#include <algorithm>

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
      ring_(std::make_unique<TPooled[]>(ringSize_)),
      lend_(parameters.MaxPoolSize) {}

TCRLocalConnectionPool::~TCRLocalConnectionPool() {
  // A release that freed the last slot woke its taker under the lock: once the lock is had here,
  // no release touches the pool any more.
  const std::lock_guard guard(lend_.lock);
  for (std::size_t place = 0; place < ringSize_; ++place) ring_[place].connection.reset();
}

void TCRLocalConnectionPool::PopHeadLocked(TPooled& head) {
  head = std::move(ring_[lend_.headPlace]);
  if (++lend_.headPlace == ringSize_) lend_.headPlace = 0;
  ++lend_.head;
}

void TCRLocalConnectionPool::AppendLocked(TCRConnection* connection, const Cardinal* kept) {
  // The counts keep lent plus pooled within MaxPoolSize, so the place is free.
  std::size_t tail = lend_.headPlace + static_cast<std::size_t>(lend_.counts.Pooled());
  if (tail >= ringSize_) tail -= ringSize_;
  TPooled& place = ring_[tail];
  place.connection.reset(connection);
  place.version = kept ? *kept : FilledLocked() + 1;
}

bool TCRLocalConnectionPool::TakeHead(TPooled& head, const Cardinal* stopAt) {
  const std::lock_guard guard(lend_.lock);
  // Counts, not places: a full ring's tail is a whole turn ahead of its head, at the same place.
  const bool stop = stopAt && static_cast<Integer>(lend_.head - *stopAt) >= 0;
  if (stop || !lend_.counts.TakePooled()) return false;
  PopHeadLocked(head);
  return true;
}

// The not-busy event only matters to a waiting taker: it is reset by the taker before it looks at
// the counts, and the look that finds every slot taken marks it waiting; the release that then
// frees a slot sees the mark and signals the event. So lending and returning touch no event while
// nobody waits.
void TCRLocalConnectionPool::ReleaseLocked(bool pooled) {
  if (lend_.counts.Release(pooled)) notBusyEvent_.SetEvent();
}

void TCRLocalConnectionPool::PutPooled(std::unique_ptr<TCRConnection> connection, const Cardinal* kept) {
  const TSlotReleasedCall slotReleased = slotReleased_;
  {
    const std::lock_guard guard(lend_.lock);
    AppendLocked(connection.release(), kept);
    ReleaseLocked(true);
  }
  slotReleased();
}

void TCRLocalConnectionPool::ReleaseSlot() {
  const TSlotReleasedCall slotReleased = slotReleased_;
  {
    const std::lock_guard guard(lend_.lock);
    ReleaseLocked(false);
  }
  slotReleased();
}

TPoolCounts::TTake TCRLocalConnectionPool::WaitForSlot(TPooled& head) {
  // A taker that must wait queues on the get lock, and so does every newcomer while one waits, so
  // that a returned connection goes to the waiter.
  const LongWord start = Clock().GetTickCount();
  ++waitingTakers_;
  const TScopeExit leave([this] { --waitingTakers_; });
  TCriticalSectionGuard queue(getLock_);
  for (;;) {
    notBusyEvent_.ResetEvent();
    {
      const std::lock_guard guard(lend_.lock);
      const TPoolCounts::TTake take = lend_.counts.Take(true);
      if (take == TPoolCounts::TTake::SlotAndPooled) PopHeadLocked(head);
      if (take != TPoolCounts::TTake::None) return take;
    }
    // A newcomer that looked before this taker queued may still take the slot it was woken for:
    // it then waits again for the rest of its time.
    const LongWord spent = TicksBetween(start, Clock().GetTickCount());
    if (spent >= BusyWaitTimeout || Clock().WaitFor(notBusyEvent_, BusyWaitTimeout - spent) != wrSignaled) {
      const std::lock_guard guard(lend_.lock);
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
  TPooled head;
  TPoolCounts::TTake take = TPoolCounts::TTake::None;
  if (waitingTakers_.load(std::memory_order_relaxed) == 0) {
    const std::lock_guard guard(lend_.lock);
    take = lend_.counts.Take();
    if (take == TPoolCounts::TTake::SlotAndPooled) PopHeadLocked(head);
  }
  if (take == TPoolCounts::TTake::None) WaitForSlot(head);

  std::unique_ptr<TCRConnection> connection = std::move(head.connection);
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
    if (!Traced()) {
      PutPooled(std::move(connection));
      return;
    }
    {
      const std::lock_guard guard(lend_.lock);
      AppendLocked(connection.release(), nullptr);
      lend_.counts.AddPooled();
    }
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
  Cardinal notedTail;
  {
    const std::lock_guard guard(lend_.lock);
    // The returns so far count for this pass.
    oldest = history_.back();
    previous = history_.front();
    std::shift_right(history_.begin(), history_.end(), 1);
    history_.front() = FilledLocked();
    shrink = (doomedCount_ + 6) / 8;
    doomedCount_ = lend_.counts.Pooled() - ConnectionParameters().MinPoolSize - shrink;
    notedTail = FilledLocked();
  }

  Integer destroyed = 0;
  TPooled pooled;
  while (TakeHead(pooled, &notedTail)) {
    TCRConnection& connection = *pooled.connection;
    const bool keep = NewerPoolStamp(pooled.version, oldest) && IsLive(connection) &&
                      connection.PoolVersion() >= clearVersion_.load() &&
                      ((NewerPoolStamp(pooled.version, previous) &&
                        connection.PoolVersion() >= invalidateVersion_.load()) ||
                       CheckConnection(connection));
    if (keep) {
      // At the tail, after the returns that came meanwhile, with its own stamp.
      PutPooled(std::move(pooled.connection), &pooled.version);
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

Integer TCRLocalConnectionPool::GetTotalConnectionsCount() {
  const std::lock_guard guard(lend_.lock);
  return lend_.counts.Total();
}

Integer TCRLocalConnectionPool::TakenConnectionsCount() const {
  const std::lock_guard guard(lend_.lock);
  return lend_.counts.Taken();
}

Integer TCRLocalConnectionPool::PooledConnectionsCount() const {
  const std::lock_guard guard(lend_.lock);
  return lend_.counts.Pooled();
}

Integer TCRLocalConnectionPool::MonitorConnectionCount() const { return PooledConnectionsCount(); }

std::unique_ptr<TCRConnection> TCRConnectionPool::PutThroughManager(std::unique_ptr<TCRConnection> connection) {
  const TCallsUnderWay::TGuard counted(managerUsers_);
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
  for (const auto& pool : pools) pool->managerUsers_.WaitForNone();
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
