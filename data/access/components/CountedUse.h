#pragma once
// The end of the counted use a dataset, SQL statement or metadata component took of its connection
// (CountedConnect) and, with multiple transactions, of the transaction it uses (CountedStart).

#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DATransaction.h"
#include "platform/core/ScopeExit.h"

namespace tervane {

// The transaction's use ends first: a connection in disconnected mode closes only outside one.
// The connection's use ends even when ending the transaction's raises.
inline void EndCountedUse(TCustomDAConnection& connection, const IDAConnectionClient& client) {
  TScopeExit disconnect([&connection] { connection.CountedDisconnect(); });
  if (connection.IsMultipleTransactionsSupported())
    if (TDATransaction* transaction = client.ClientUsedTransaction()) transaction->CountedEnd();
}

}  // namespace tervane
