#pragma once
// What a connection component and its transactions ask of the components that use them. The
// dataset, SQL statement and metadata components implement the interface of their kind: the
// connection finds datasets and metadata components among its registered datasets and SQL
// statements in its own list of them, and tells the kind of the component whose server call
// failed from the interface it offers.

#include "platform/core/Types.h"

namespace tervane {

class TCRConnection;
class TCustomDAConnection;
class TDATransaction;
class TObject;

class IDAConnectionClient {
 public:
  virtual ~IDAConnectionClient() = default;
  // The connection is going away: the component leaves it (its Connection setter with null).
  virtual void ClientDetachConnection() = 0;
  // The transaction the component's operations run in; may be null.
  virtual TDATransaction* ClientUsedTransaction() const = 0;
  // The transaction is going away: the component's Transaction, when it is that one, becomes null.
  virtual void ClientDetachTransaction(TDATransaction* transaction) = 0;
  // The handler the component registered with its connection, called directly by a transaction
  // that ends on a connection with multiple transactions.
  virtual void ClientConnectChange(TObject* sender, bool connecting) = 0;
};

class IDAConnectionDataSet : public IDAConnectionClient {
 public:
  // Prepared: its statement stays prepared on the server.
  virtual bool ClientPrepared() const = 0;
  virtual bool ClientFetchAll() const = 0;
  // Every row of the open cursor has been fetched.
  virtual bool ClientFetched() const = 0;
  virtual bool ClientHasRecordSet() const = 0;
  // Its record set's statement returns rows (a query, not a plain execute).
  virtual bool ClientReturnsRows() const = 0;
  // Its record set now talks to `connection` (null: to none).
  virtual void ClientSetServerConnection(TCRConnection* connection) = 0;
  // Unprepares the record set unconditionally (its server statement is gone).
  virtual void ClientForceUnprepare() = 0;
};

class IDAConnectionSQL : public IDAConnectionClient {
 public:
  // Its server command is prepared.
  virtual bool ClientCommandPrepared() const = 0;
  // Its server command is executing right now.
  virtual bool ClientCommandExecuting() const = 0;
  // Its server command now talks to `connection` (null: to none).
  virtual void ClientSetServerConnection(TCRConnection* connection) = 0;
  // Its reaction to a lost connection: it unprepares, or lets the dataset that owns it react.
  virtual void ClientDisconnect() = 0;
};

class IDAConnectionMetaData : public IDAConnectionClient {};

}  // namespace tervane
