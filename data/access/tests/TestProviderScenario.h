#pragma once
// The test provider as a scenario provider: a scripted test server of its own, which the tests
// that run over the test provider only can script further.

#include <memory>

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

class TTestScenarioProvider : public TScenarioProvider {
 public:
  // The server is registered under this name while the provider lives.
  static constexpr const char* ServerName = "scenario";

  TTestScenarioProvider() : server_(ServerName) {}

  TTestServer& Server() { return server_; }
  // The connection's server connection, which must exist.
  static TTestConnection& ServerConnectionOf(TCustomDAConnection& connection);

  std::unique_ptr<TCRConnection> CreateServerConnection() override;
  TCRTransactionClass TransactionClass() const override;
  // TTestCommand unless a test names a descendant of it.
  TCRCommandClass CommandClass() const override { return commandClass; }

  TCRCommandClass commandClass = TCRCommandClass::Of<TTestCommand>();
  // TTestRecordSet.
  TCRRecordSetClass RecordSetClass() const override;
  // TTestMetaData.
  TCRMetaDataClass MetaDataClass() const override;
  void Configure(TCustomDAConnection& connection) override;
  void ConfigureUnreachable(TCustomDAConnection& connection) override;
  // "Execute" on the test server.
  void RunStatement(TCustomDAConnection& connection, TComponent* component) override;
  // The next "Execute" loses the session.
  void LoseConnection(TCustomDAConnection& connection) override;

 private:
  TTestServer server_;
};

std::unique_ptr<TScenarioProvider> CreateTestScenarioProvider();

}  // namespace tervane::testing
