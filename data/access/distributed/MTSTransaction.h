#pragma once
// TMTSTransaction: one transaction of the distributed transaction coordinator over every listed
// connection, each of which enlists in it. The coordinator's dispenser is obtained on the first
// start and kept.

#include "data/access/distributed/DtcInterfaces.h"
#include "data/access/server/ServerTransaction.h"

namespace tervane {

class TMTSTransaction : public TCRTransaction {
  TERVANE_CLASS(TMTSTransaction, TCRTransaction)

 public:
  TMTSTransaction();
  ~TMTSTransaction() override;

  // Also enlists (unenlists) the connection at once while a distributed transaction runs.
  bool AddConnection(TCRConnection* connection) override;
  bool RemoveConnection(TCRConnection* connection) override;

  // Every listed connection must be connected. A connection that fails to enlist ends the start
  // in Rollback, and its error is the one raised.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  // Passed to the internal transaction of each connection, in list order.
  void Savepoint(const AnsiString& name) override;
  void ReleaseSavepoint(const AnsiString& name) override;
  void RollbackToSavepoint(const AnsiString& name) override;

  // The distributed transaction the connections enlist in; null outside a transaction.
  ICRTransactionSC* MTSTransaction() const { return transaction_.Get(); }

 protected:
  // Loads the coordinator library when needed, obtains the dispenser on first use and begins a
  // distributed transaction with the isolation level's coordinator constant.
  virtual void StartMTSTransaction();
  // Commits or aborts the distributed transaction and releases it, then unenlists every
  // connection. All of that is done whatever fails; the first failure is raised afterwards.
  virtual void CompleteMTSTransaction(bool commit);
  virtual void EnlistConnection(TCRConnection* connection);
  virtual void UnEnlistConnection(TCRConnection* connection);

  // The coordinator's dispenser, from the coordinator library.
  virtual TComRef<ICRTransactionDispenserSC> CreateDispenser();

 private:
  TComRef<ICRTransactionDispenserSC> dispenser_;
  TComRef<ICRTransactionSC> transaction_;
};

}  // namespace tervane
