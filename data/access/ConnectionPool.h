#pragma once
// The pool machinery as far as a server connection needs it to go back to the pool that lent it:
// the pool's manager, which may map a connection on its way back, the pool's return operation,
// and the invalidation a connection component asks for after a fatal error. The pools themselves, their parameters and the manager's lending come with the
// connection pool.

#include <memory>

#include "platform/ClassInfo.h"

namespace tervane {

class TCRConnection;

class TCRConnectionPoolManager : public TObject {
  TERVANE_CLASS(TCRConnectionPoolManager, TObject)

 public:
  TCRConnectionPoolManager() = default;
  TCRConnectionPoolManager(const TCRConnectionPoolManager&) = delete;
  TCRConnectionPoolManager& operator=(const TCRConnectionPoolManager&) = delete;
  ~TCRConnectionPoolManager() override = default;

  // Applied to a connection before it goes back to its pool; the base returns it unchanged.
  virtual std::unique_ptr<TCRConnection> InternalPutConnection(std::unique_ptr<TCRConnection> connection);
};

class TCRConnectionPool : public TObject {
  TERVANE_CLASS(TCRConnectionPool, TObject)

 public:
  // The manager is not owned.
  explicit TCRConnectionPool(TCRConnectionPoolManager* manager) : manager_(manager) {}
  TCRConnectionPool(const TCRConnectionPool&) = delete;
  TCRConnectionPool& operator=(const TCRConnectionPool&) = delete;
  ~TCRConnectionPool() override = default;

  TCRConnectionPoolManager* Manager() const { return manager_; }

  // Takes back a connection this pool lent: it is kept for the next taker or destroyed.
  virtual void PutConnection(std::unique_ptr<TCRConnection> connection) = 0;
  // A connection of the pool was lost: the others must be validated before they are lent or
  // taken back again. The base does nothing.
  virtual void Invalidate() {}

 private:
  TCRConnectionPoolManager* manager_;
};

// The pool of one process for one parameter set.
class TCRLocalConnectionPool : public TCRConnectionPool {
  TERVANE_CLASS(TCRLocalConnectionPool, TCRConnectionPool)

 public:
  using TCRConnectionPool::TCRConnectionPool;
};

}  // namespace tervane
