/*
 * Plugs the test provider into the connection scenarios. It hands out the test provider's
 * connection, transaction, record set and metadata classes, and Configure points a connection at
 * server_ by its registered name. RunStatement and LoseConnection work through the same call name,
 * "Execute", so the two must stay in step.
 */
#include "data/access/tests/TestProviderScenario.h"

#include "data/access/tests/provider/TestMetaData.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

TTestConnection& TTestScenarioProvider::ServerConnectionOf(TCustomDAConnection& connection) {
  // The cast gives null for an absent server connection as well as for one of another class, and
  // both fail the assertion.
  auto* server = dynamic_cast<TTestConnection*>(connection.ServerConnection());
  Assert(server != nullptr, "TestProvider", __LINE__, "No test server connection");
  return *server;
}

std::unique_ptr<TCRConnection> TTestScenarioProvider::CreateServerConnection() {
  return std::make_unique<TTestConnection>();
}

TCRTransactionClass TTestScenarioProvider::TransactionClass() const {
  return TCRTransactionClass::Of<TTestTransaction>();
}

TCRRecordSetClass TTestScenarioProvider::RecordSetClass() const { return TCRRecordSetClass::Of<TTestRecordSet>(); }

TCRMetaDataClass TTestScenarioProvider::MetaDataClass() const { return TCRMetaDataClass::Of<TTestMetaData>(); }

void TTestScenarioProvider::Configure(TCustomDAConnection& connection) {
  connection.SetServer(ServerName);
  connection.SetUsername("scott");
  connection.SetPassword("tiger");
}

void TTestScenarioProvider::ConfigureUnreachable(TCustomDAConnection& connection) {
  connection.SetServer("nowhere");
}

void TTestScenarioProvider::RunStatement(TCustomDAConnection& connection, TComponent* component) {
  ServerConnectionOf(connection).ServerCall("Execute", component);
}

void TTestScenarioProvider::LoseConnection(TCustomDAConnection& /*connection*/) {
  // Counts from the calls made so far: after three "Execute" calls the fourth loses the session.
  server_.LoseConnectionOn("Execute", server_.CallCount("Execute") + 1);
}

std::unique_ptr<TScenarioProvider> CreateTestScenarioProvider() { return std::make_unique<TTestScenarioProvider>(); }

}  // namespace tervane::testing
