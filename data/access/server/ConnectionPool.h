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
#include "data/access/server/CallsUnderWay.h"
#include "data/access/server/PoolCounts.h"
#include "data/access/server/ServerConnection.h"
#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/system/SpinningMutex.h"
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
  // The manager's shared reference, which the connections lent take (none for a pool of its own).
  std::weak_ptr<TCRConnectionPool> self_;
  TPoolClock* clock_;
  TDASQLMonitorClass monitorClass_;
  // Returns calling into the manager (PutThroughManager).
  TCallsUnderWay managerUsers_;
  // Lends from this pool under way through the manager: a validation pass leaves the pool in place.
  // Kept off the line of what lends and returns only read above.
  alignas(64) std::atomic<Integer> lenders_{0};
};

// The pool of one process for one parameter set: a ring of MaxPoolSize waiting connections.
//
// Lending and taking back are the frequent road, run by every thread of the process at once. Each
// holds the pool's lock for a few instructions only: a lend takes its slot with the connection at
// the head of the ring, a return puts its connection at the tail and gives its slot back. Under
// contention a lock whose waiters sleep costs less than atomic steps that every thread retries
// (a retry runs on a processor another thread wanted), and one lock keeps the counts and the ring
// together, so neither can be seen half changed. A taker that finds the lock held tries again
// briefly before it sleeps: the holder lets go within a few instructions, and a sleep costs a call
// into the system on both sides. The head is always the connection that waited longest.
//
// Only a taker that finds MaxPoolSize connections lent queues on the get lock and waits for the
// not-busy event; the release that frees a slot wakes it, under the pool's lock, so that nothing
// of the pool is touched once the lock is let go. Creating, checking and destroying connections,
// and reports to the SQL monitor, happen outside every lock.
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
  // Queues on the get lock and waits until a slot can be taken, with the head of the ring when it
  // comes with a pooled connection; "Maximum connections reached in pool" when it does not within
  // the busy wait.
  TPoolCounts::TTake WaitForSlot(TPooled& head);
  // Takes a slot and the head of the ring into `head`, unless the ring is empty, the head has
  // reached `stopAt` (a count of places filled) or MaxPoolSize connections are taken.
  bool TakeHead(TPooled& head, const Cardinal* stopAt = nullptr);
  // Under the lock: moves the head of the ring into `head` (the counts say there is one).
  void PopHeadLocked(TPooled& head);
  // Under the lock: the count of places of the ring filled so far (it wraps).
  Cardinal FilledLocked() const { return lend_.head + static_cast<Cardinal>(lend_.counts.Pooled()); }
  // Under the lock: stores at the tail of the ring, stamped with the count of places filled with
  // it or with its own stamp (`kept`, by a validation pass). The caller counts it pooled.
  void AppendLocked(TCRConnection* connection, const Cardinal* kept);
  // Stores a connection at the tail, stamped as AppendLocked stamps it, and gives its slot back.
  void PutPooled(std::unique_ptr<TCRConnection> connection, const Cardinal* kept = nullptr);
  // Gives a taken slot back, its connection gone, and wakes a waiting taker.
  void ReleaseSlot();
  // Under the lock: gives a slot back and wakes a waiting taker.
  void ReleaseLocked(bool pooled);
  // Asks the server; stamps the connection with the invalidate version whatever the answer.
  bool CheckConnection(TCRConnection& connection);
  bool IsLive(const TCRConnection& connection) const;
  void DestroyConnection(std::unique_ptr<TCRConnection> connection);

  // Read by every lend and return and written rarely or never: kept off the line of the lock, and
  // off the line of the lenders' count above, which every lend through the manager changes.
  alignas(64) const bool validateOnLend_;
  TSlotReleasedCall slotReleased_;
  const std::size_t ringSize_;
  const std::unique_ptr<TPooled[]> ring_;
  // Takers queued on the get lock.
  std::atomic<Integer> waitingTakers_{0};
  std::atomic<Integer> invalidateVersion_{0};
  std::atomic<Integer> clearVersion_{0};

  // What lends and returns change, beside the lock that guards it, apart from what others change.
  struct alignas(64) TLendLine {
    explicit TLendLine(Integer maxPoolSize) : counts(maxPoolSize) {}
    mutable TSpinningMutex lock;
    TPoolCounts counts;
    // The count of places taken from the ring so far (it wraps), and the place it stands at, kept
    // apart so that no division runs under the lock. The tail is as many places further as there
    // are connections waiting, so that a lend and a return touch only this line. The count of
    // places filled stamps each connection coming back: it grows with every return, and a pass
    // notes it to know which connections came back since.
    Cardinal head = 0;
    Cardinal headPlace = 0;
  };
  TLendLine lend_;

  // Under the lend lock, for validation passes only: the count of places filled at the last 8
  // passes, newest first, and the excess of waiting connections the last pass saw.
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
