#pragma once
// The connection pool of the server-access layer. With pooling on, a connection component borrows
// its server connection from the pool for its parameter set and gives it back when it
// disconnects. TCRConnectionParameters identify a pool; TCRLocalConnectionPool lends, takes back,
// validates and shrinks the connections of one parameter set; TCRConnectionPoolManager finds or
// creates the pool for a parameter set and runs the validation thread, which passes over every
// pool each 30 seconds. A provider supplies the parameters' own options, the pool's creation of
// a connected server connection and the manager's process-wide entry.
//
// Ticks and waits go through a TPoolClock, so that tests can drive the 30-second waits without
// sleeping.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "data/access/common/PropIds.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/server/PoolCounts.h"
#include "data/access/server/ServerConnection.h"
#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCRConnectionPoolManager;

// The tick counter and the event wait of the pool machinery.
class TPoolClock {
 public:
  virtual ~TPoolClock() = default;
  virtual LongWord GetTickCount();
  virtual TWaitResult WaitFor(TEvent& event, LongWord timeout);
  // The platform's counter and waits.
  static TPoolClock& System();
};

// The parameter set of a pool: two sets that are Equals share one pool.
class TCRConnectionParameters : public TPersistent {
  TERVANE_CLASS(TCRConnectionParameters, TPersistent)

 public:
  TCRConnectionParameters();
  TCRConnectionParameters(const TCRConnectionParameters&) = delete;
  TCRConnectionParameters& operator=(const TCRConnectionParameters&) = delete;
  ~TCRConnectionParameters() override;

  // A new parameter set of the same class with the same values (the pool's own copy). Every
  // descendant overrides it.
  virtual std::unique_ptr<TCRConnectionParameters> CreateCopy() const;

  // "Username=%s\rServer=%s\r".
  virtual void ConnectionInfo(AnsiString& text) const;
  // "MinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=True|False\r".
  virtual void PoolInfo(AnsiString& text) const;
  // Pool sizes, lifetime and Validate equal, user name and server equal ignoring case, the
  // password equal exactly, the same I/O handler and equal HTTP options.
  virtual bool Equals(const TCRConnectionParameters* other) const;
  // Providers add their options; the base fails an assertion naming the id.
  virtual bool SetProp(TPropId id, const Variant& value);
  // ConnectionInfo followed by PoolInfo.
  virtual void AsString(AnsiString& text) const;
  AnsiString AsString() const;

  THttpOptions& HttpOptions() const { return *httpOptions_; }
  Integer MinPoolSize = 0;
  Integer MaxPoolSize = 100;
  AnsiString Username;
  AnsiString Server;
  AnsiString Password;
  // Milliseconds; 0 is unlimited.
  Integer ConnectionLifeTime = 0;
  // Validate every connection taken from the pool.
  bool Validate = false;
  // Not owned.
  TCRIOHandler* IOHandler = nullptr;
  // The asker's error handler: a connection the pool creates for this asker reports the failures
  // of its connect to it. A pool's own copy keeps none, as the component that made the pool may be
  // gone when the pool next connects or checks.
  TConnectionErrorProc OnError;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  std::unique_ptr<THttpOptions> httpOptions_;
};

// A manager holds its pools by shared references, and so does every connection a pool has lent
// (taken on lending, dropped when it comes back): a manager destroyed while connections are out
// leaves their pools alive, without it, until the last of them has come back.
class TCRConnectionPool : public TObject, public IMonitoredPool {
  TERVANE_CLASS(TCRConnectionPool, TObject)

 public:
  // The manager is not owned and may be null; the parameters are copied.
  TCRConnectionPool(TCRConnectionPoolManager* manager, const TCRConnectionParameters& parameters);
  TCRConnectionPool(const TCRConnectionPool&) = delete;
  TCRConnectionPool& operator=(const TCRConnectionPool&) = delete;
  ~TCRConnectionPool() override;

  // Null once the manager has been destroyed.
  TCRConnectionPoolManager* Manager() const { return manager_.load(); }
  // A returning connection through its manager's InternalPutConnection, while there is one: a
  // manager going meanwhile waits until the call is over.
  std::unique_ptr<TCRConnection> PutThroughManager(std::unique_ptr<TCRConnection> connection);
  const TCRConnectionParameters& ConnectionParameters() const { return *parameters_; }

  // A validation pass (the validation thread runs it); empty in the base.
  virtual void Validate() {}
  // Destroys every waiting connection; empty in the base.
  virtual void Clear() {}
  // Makes every connection, waiting or lent, unusable; empty in the base.
  virtual void AsyncClear() {}
  // Lent plus waiting connections (a pool counts its lent ones with what guards its lending).
  virtual Integer GetTotalConnectionsCount() = 0;
  // Takes back a connection this pool lent: it is kept for the next taker or destroyed.
  virtual void PutConnection(std::unique_ptr<TCRConnection> connection) = 0;
  // Lends a connection; "Maximum connections reached in pool" when none can be had in time. A
  // connection made for the taker reports the failures of its connect to `onError` (the taker's).
  virtual std::unique_ptr<TCRConnection> GetConnection(const TConnectionErrorProc& onError) = 0;
  std::unique_ptr<TCRConnection> GetConnection() { return GetConnection(TConnectionErrorProc()); }
  // A connection of the pool was lost: the others must be validated before they are lent or
  // taken back again. The base does nothing.
  virtual void Invalidate() {}

  TObject* MonitorManager() const override;
  Integer MonitorConnectionCount() const override { return 0; }
  AnsiString MonitorConnectionParameters() const override { return parameters_->AsString(); }

 protected:
  // Reports a pool event to the SQL monitor of the manager.
  void PoolEvent(const char* message, bool withParams, bool withCount);
  // Whether a monitor takes the pool's events.
  bool Traced() const { return monitorClass_.HasMonitor(); }
  TPoolClock& Clock() const { return *clock_; }
  std::shared_ptr<TCRConnectionPool> SharedSelf() const { return self_.lock(); }

 private:
  friend class TCRConnectionPoolManager;

  std::unique_ptr<TCRConnectionParameters> parameters_;
  std::atomic<TCRConnectionPoolManager*> manager_;
  // Calls into the manager under way (PutThroughManager).
  std::atomic<Integer> managerUsers_{0};
  // Lends from this pool under way through the manager: a validation pass leaves the pool in place.
  std::atomic<Integer> lenders_{0};
  // The manager's shared reference, which the connections lent take (none for a pool of its own).
  std::weak_ptr<TCRConnectionPool> self_;
  TPoolClock* clock_;
  TDASQLMonitorClass monitorClass_;
};

// The pool of one process for one parameter set: a ring of MaxPoolSize waiting connections.
//
// Lending and taking back are the frequent road, run by every thread of the process at once, and
// take no lock. The counts (taken, pooled, a waiting taker) are one atomic word that a lend or a
// return changes in one step. A return puts its connection on the list of recent returns with one
// atomic step and then gives its slot back. A lend takes its slot, with a pooled connection when
// there is one, and then the head of the ring by moving the head on with one atomic step. Only
// one thread at a time adds to the ring, under the drain lock: a lend that finds the ring empty
// moves the recent returns to its tail, oldest first (every one of them is newer than what the
// ring held), and publishes the new tail after they are in place, so a lend never finds a place
// of the ring half filled; another lend that finds the ring empty meanwhile gives up its processor
// and looks again rather than sleep on the drain lock, a few times, and then sleeps on it. The head
// is always the connection that waited longest.
//
// Only a taker that finds MaxPoolSize connections lent queues on the get lock and waits for the
// not-busy event; the release that frees a slot wakes it. Creating, checking and destroying
// connections, and reports to the SQL monitor, happen outside every lock.
class TCRLocalConnectionPool : public TCRConnectionPool {
  TERVANE_CLASS(TCRLocalConnectionPool, TCRConnectionPool)

 public:
  // How long a taker waits for a connection when MaxPoolSize of them are lent.
  static constexpr LongWord BusyWaitTimeout = 30000;

  TCRLocalConnectionPool(TCRConnectionPoolManager* manager, const TCRConnectionParameters& parameters);
  ~TCRLocalConnectionPool() override;

  void Validate() override;
  void Clear() override;
  void AsyncClear() override;
  Integer GetTotalConnectionsCount() override;
  void PutConnection(std::unique_ptr<TCRConnection> connection) override;
  using TCRConnectionPool::GetConnection;
  std::unique_ptr<TCRConnection> GetConnection(const TConnectionErrorProc& onError) override;
  void Invalidate() override;

  Integer MonitorConnectionCount() const override;
  Integer PooledConnectionsCount() const;
  Integer TakenConnectionsCount() const;
  // Takers waiting for a connection because MaxPoolSize of them are lent.
  Integer WaitingTakersCount() const { return waitingTakers_.load(); }

 protected:
  // Creates, configures and connects a server connection from the parameters; the failures of its
  // connect go to `onError`.
  virtual std::unique_ptr<TCRConnection> CreateNewConnection(const TConnectionErrorProc& onError) = 0;
  // A seam for tests: `hook` is called with `context` after a slot is given back, with no lock
  // held. From then on another thread (the validation pass) may have freed the pool, so the return
  // reads the hook before it gives the slot back and touches the pool no more.
  using TSlotReleasedHook = void (*)(void* context);
  void SetSlotReleasedHook(TSlotReleasedHook hook, void* context) {
    slotReleased_ = {hook, context};
  }

 private:
  struct TPooled {
    std::unique_ptr<TCRConnection> connection;
    Cardinal version = 0;
  };
  struct TSlotReleasedCall {
    TSlotReleasedHook hook = nullptr;
    void* context = nullptr;
    void operator()() const {
      if (hook) hook(context);
    }
  };
  // Stop positions count places taken from the ring so far, like the head and the tail.
  static constexpr std::uint64_t NoStop = ~std::uint64_t{0};

  // A place of the ring. Lends read it before they move the head past it, and only the drain
  // lock's holder writes it, once every lend has moved past its previous use.
  struct TPlace {
    std::atomic<TCRConnection*> connection{nullptr};
    std::atomic<Cardinal> version{0};
  };
  enum class TPop { Taken, Empty, Stopped };

  // Queues on the get lock and waits until a slot can be taken; "Maximum connections reached in pool"
  // when it does not within the busy wait.
  TPoolCounts::TTake WaitForSlot();
  // Moves the head of the ring into `head`, counted as taken, unless the ring is empty, the head has
  // reached `stopAt` or MaxPoolSize connections are taken.
  bool TakeHead(TPooled& head, std::uint64_t stopAt = NoStop);
  // For a taker whose slot came with a pooled connection: that connection is in the ring or among
  // the recent returns; moves the head into `head`, draining the recent returns when needed, unless
  // the head has reached `stopAt`.
  bool TakeCountedHead(TPooled& head, std::uint64_t stopAt);
  // Moves the head of the ring into `head` unless the ring is empty or the head has reached `stopAt`.
  TPop PopHead(TPooled& head, std::uint64_t stopAt);
  // Under the drain lock: moves the recent returns to the tail of the ring, oldest first, each
  // stamped with the next count of returns.
  void DrainReturnedLocked();
  // Under the drain lock: stores at the tail of the ring and publishes it.
  void AppendLocked(TCRConnection* connection, Cardinal version);
  // Under the drain lock: stores at place `at` of the ring, not yet published.
  void StoreLocked(std::uint64_t at, TCRConnection* connection, Cardinal version);
  // Puts a returned connection on the list of recent returns.
  void PushReturned(std::unique_ptr<TCRConnection> connection);
  // Stores a connection a validation pass keeps at the tail with its own stamp and gives its slot
  // back.
  void PutKept(TPooled pooled);
  // Gives a taken slot back (with its connection, pooled just before, when `pooled`) and wakes a
  // waiting taker.
  void ReleaseSlot(bool pooled = false);
  // Asks the server; stamps the connection with the invalidate version whatever the answer.
  bool CheckConnection(TCRConnection& connection);
  bool IsLive(const TCRConnection& connection) const;
  void DestroyConnection(std::unique_ptr<TCRConnection> connection);

  // Read by every lend and return and written rarely or never: kept off the lines that move
  // between processors.
  const bool validateOnLend_;
  TSlotReleasedCall slotReleased_;
  const std::size_t ringSize_;
  const std::unique_ptr<TPlace[]> ring_;
  // Takers queued on the get lock.
  std::atomic<Integer> waitingTakers_{0};
  std::atomic<Integer> invalidateVersion_{0};
  std::atomic<Integer> clearVersion_{0};

  // What lends and returns change, together on one line: each lend and each return changes two of
  // them in a row (the counts and the head, or the list and the counts) and reads the tail, so on
  // one line a lend or a return moves one line between processors, where a line apiece moved two
  // or three.
  struct alignas(64) TLendLine {
    explicit TLendLine(Integer maxPoolSize) : counts(maxPoolSize) {}
    TPoolCounts counts;
    // The recent returns, newest first, linked through NextReturned (owned).
    std::atomic<TCRConnection*> returned{nullptr};
    // The count of places taken from the ring so far.
    std::atomic<std::uint64_t> head{0};
    // The count of places filled and published by the drain lock's holder.
    std::atomic<std::uint64_t> tail{0};
  };
  static_assert(sizeof(TLendLine) <= 64, "the words lends and returns change must share one cache line");
  TLendLine lend_;

  alignas(64) std::mutex drainLock_;
  // The count of returns that reached the ring.
  Cardinal version_ = 0;
  // The return count at the last 8 validation passes, newest first, and the excess of waiting
  // connections the last pass saw (both under the drain lock).
  std::array<Cardinal, 8> history_{};
  Integer doomedCount_ = 0;

  // Only for a taker that waits.
  alignas(64) TEvent notBusyEvent_{true, true};
  TCriticalSection getLock_;
};

class TCRConnectionPoolManager;

// A class reference to a provider's manager, with its process-wide entry.
class TCRConnectionPoolManagerClass : public TMetaClass<TCRConnectionPoolManager> {
 public:
  using GetConnectionProc = std::unique_ptr<TCRConnection> (*)(const TCRConnectionParameters&,
                                                               const TDASQLMonitorClass&);
  TCRConnectionPoolManagerClass() = default;

  template <class Derived>
  static TCRConnectionPoolManagerClass Of() {
    return TCRConnectionPoolManagerClass(TMetaClass<TCRConnectionPoolManager>::Of<Derived>(), &Derived::GetConnection);
  }

  std::unique_ptr<TCRConnection> GetConnection(const TCRConnectionParameters& parameters,
                                               const TDASQLMonitorClass& monitorClass) const {
    return getConnection_(parameters, monitorClass);
  }

 private:
  TCRConnectionPoolManagerClass(const TMetaClass<TCRConnectionPoolManager>& base, GetConnectionProc getConnection)
      : TMetaClass<TCRConnectionPoolManager>(base), getConnection_(getConnection) {}

  GetConnectionProc getConnection_ = nullptr;
};

// Finds or creates the pool of a parameter set, and owns the pools and the validation thread.
class TCRConnectionPoolManager : public TObject, public IMonitoredPoolManager {
  TERVANE_CLASS(TCRConnectionPoolManager, TObject)

 public:
  // Every 30 seconds the validation thread passes over the pools.
  static constexpr LongWord ValidatePeriod = 30000;

  // Starts the validation thread. `clock` (not owned) defaults to the platform's.
  explicit TCRConnectionPoolManager(TPoolClock* clock = nullptr);
  TCRConnectionPoolManager(const TCRConnectionPoolManager&) = delete;
  TCRConnectionPoolManager& operator=(const TCRConnectionPoolManager&) = delete;
  // Stops the validation thread (cooperatively: it only waits on an event), then lets the pools
  // go: a pool with connections still lent lives on until they are back.
  ~TCRConnectionPoolManager() override;

  // The process-wide entry of a provider's manager; the base fails "Must be overriden".
  static std::unique_ptr<TCRConnection> GetConnection(const TCRConnectionParameters& parameters,
                                                      const TDASQLMonitorClass& monitorClass);

  // Applied to a connection before it goes back to its pool; the base returns it unchanged.
  virtual std::unique_ptr<TCRConnection> InternalPutConnection(std::unique_ptr<TCRConnection> connection);
  // Lends from the first pool whose parameters are Equals, creating it when there is none. The
  // manager's lock covers only finding or making the pool: the lend itself (a wait for a free
  // connection, a connect to the server) holds up no lend from another pool.
  virtual std::unique_ptr<TCRConnection> InternalGetConnection(const TCRConnectionParameters& parameters);

  // The monitor class the pools created from now on report to.
  void SetSQLMonitorClass(const TDASQLMonitorClass& monitorClass);
  TDASQLMonitorClass SQLMonitorClass() const;
  TPoolClock& Clock() const { return *clock_; }
  Integer PoolCount() const;
  // One validation pass over the pools, as the validation thread runs it: each pool validates,
  // and a pool without connections is freed. False when it stopped for termination.
  bool ValidatePools(const std::atomic<bool>* terminated = nullptr);
  // Signalled when the validation thread has finished a pass (for tests).
  TEvent& PassDone() { return passDone_; }

 protected:
  // A provider creates its local pool.
  virtual std::unique_ptr<TCRConnectionPool> CreateConnectionPool(const TCRConnectionParameters& parameters) = 0;
  // Stops the validation thread and cuts the pools loose, waiting for the calls into this manager
  // that returning connections have under way. A provider's manager calls it first in its own
  // destructor, before any of it is gone; the base destructor calls it too. Idempotent.
  void DetachPools();

 private:
  class TValidateThread;

  TPoolClock* clock_;
  std::vector<std::shared_ptr<TCRConnectionPool>> pools_;
  mutable TCriticalSection getLock_;
  mutable TCriticalSection listLock_;
  TDASQLMonitorClass monitorClass_;
  TEvent passDone_{false, false};
  std::unique_ptr<TValidateThread> validateThread_;
};

}  // namespace tervane
