#pragma once
// A statement component on a connection over the test provider, for the statement's tests.

#include <gtest/gtest.h>

#include <memory>

#include "data/access/components/DASQL.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

class DASQLTestBase : public ::testing::Test {
 protected:
  DASQLTestBase() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    sql = std::make_unique<TCustomDASQL>(nullptr);
    sql->SetConnection(connection.get());
  }

  TTestServer& Server() { return provider.Server(); }
  // The statement's command, which must exist and be the test provider's.
  TTestCommand& Command() const { return dynamic_cast<TTestCommand&>(*sql->Command()); }
  // The statement's text, as the command sends it.
  void SetSQL(const AnsiString& text) { sql->SQL().SetText(text); }

  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TCustomDASQL> sql;
};

}  // namespace tervane::testing
