/*
 * The base mapping passes ownership of a returned connection in and straight out again.
 */
#include "data/access/ConnectionPool.h"

#include "data/access/ServerConnection.h"

namespace tervane {

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::InternalPutConnection(
    std::unique_ptr<TCRConnection> connection) {
  return connection;
}

}  // namespace tervane
