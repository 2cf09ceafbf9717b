#pragma once
// TCRTransaction: the abstract server transaction, the state of one transaction over one or more
// server connections with its isolation level and read-only flag. A provider derives its
// transaction from it and sends what starts and ends it; every server connection owns one of its
// provider's class (its internal transaction), and a transaction component either uses that one
// or creates its own over the connections it spans.

#include <memory>

#include "data/access/common/PropIds.h"
#include "platform/classes/List.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class EDAError;
class TComponent;
class TCRConnection;

enum TCRIsolationLevel : Byte {
  ilReadCommitted = 0,
  ilReadUnCommitted = 1,
  ilRepeatableRead = 2,
  ilIsolated = 3,
  ilSnapshot = 4,
  ilCustom = 5,
};

// The connections of a transaction, in the order they were added; not owned.
class TCRConnections : public TList {
  TERVANE_CLASS(TCRConnections, TList)

 public:
  TCRConnection* GetItem(Integer index) const { return static_cast<TCRConnection*>(Items(index)); }
};

// The transaction component's handler of provider errors: it may clear `fail`.
using TTransactionErrorProc = TDelegate<void(EDAError& error, bool& fail)>;

class TCRTransaction : public TObject {
  TERVANE_CLASS(TCRTransaction, TObject)

 public:
  TCRTransaction();
  TCRTransaction(const TCRTransaction&) = delete;
  TCRTransaction& operator=(const TCRTransaction&) = delete;
  ~TCRTransaction() override;

  // Appends the connection unless it is listed; answers whether it was added.
  virtual bool AddConnection(TCRConnection* connection);
  // Removes the connection when it is listed; answers whether it was removed.
  virtual bool RemoveConnection(TCRConnection* connection);

  // 35 the isolation level (an integer ordinal), 37 read only. Any other id: EAssertionFailed.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);

  virtual bool GetInTransaction() const;
  // Whether the transaction is active; the base answers GetInTransaction.
  virtual bool GetActive() const;

  // Takes the source's state: in a transaction that the source started, this object does not own
  // the server transaction, so a provider's commit and rollback send nothing for it.
  virtual void AssignConnect(TCRTransaction* source);

  // Every provider overrides these three; the base raises EAssertionFailed.
  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  // Commit or roll back while the transaction stays open. The base raises "Operation is not
  // supported by the database".
  virtual void CommitRetaining();
  virtual void RollbackRetaining();
  // The base raises "Operation is not supported by the database".
  virtual void Savepoint(const AnsiString& name);
  virtual void ReleaseSavepoint(const AnsiString& name);
  virtual void RollbackToSavepoint(const AnsiString& name);

  // Forgets the transaction without a word to the server (after a lost connection).
  virtual void Reset();
  // Whether the transaction component keeps its use count when it abandons a transaction after a
  // lost connection; false in the base.
  virtual bool KeepsRefCountOnReset() const;

  // "Can't perform operation on active transaction" when in a transaction.
  void CheckInactive() const;
  // "Can't perform operation on inactive transaction" when not.
  void CheckActive() const;

  const TCRConnections& Connections() const { return *connections_; }

  TCRIsolationLevel IsolationLevel() const { return isolationLevel_; }
  bool ReadOnly() const { return readOnly_; }
  bool OwnsServerTransaction() const { return ownsServerTransaction_; }

  // The transaction component that uses this object; not owned.
  TComponent* Component() const { return component_; }
  void SetComponent(TComponent* component) { component_ = component; }

  // Installed by the transaction component for provider errors.
  TTransactionErrorProc OnError;

 protected:
  void SetInTransaction(bool value) { inTransaction_ = value; }
  void SetOwnsServerTransaction(bool value) { ownsServerTransaction_ = value; }

 private:
  bool inTransaction_ = false;
  TComponent* component_ = nullptr;
  std::unique_ptr<TCRConnections> connections_;
  TCRIsolationLevel isolationLevel_ = ilReadCommitted;
  bool readOnly_ = false;
  bool ownsServerTransaction_ = true;
};

// A reference to TCRTransaction or a provider's transaction, created without arguments.
using TCRTransactionClass = TMetaClass<TCRTransaction>;

}  // namespace tervane
