#pragma once
// A server dataset on a connection over the test provider, for the dataset's tests and the access
// utilities' tests.

#include <gtest/gtest.h>

#include <memory>

#include "data/access/components/DADataSet.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

class DADataSetTestBase : public ::testing::Test {
 protected:
  DADataSetTestBase() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    dataSet = std::make_unique<TCustomDADataSet>(nullptr);
    dataSet->SetConnection(connection.get());
  }
  ~DADataSetTestBase() override {
    dataSet.reset();
    connection.reset();
  }

  TTestServer& Server() { return provider.Server(); }
  // The dataset's record set, which must exist and be the test provider's.
  TTestRecordSet& RecordSet() const { return dynamic_cast<TTestRecordSet&>(*dataSet->IRecordSet()); }
  // The dataset's text, and the rows the server returns for it.
  void SetQuery(const AnsiString& text, TTestRows rows) {
    Server().SetResult(text, std::move(rows));
    dataSet->SQL().SetText(text);
  }
  void SetDisconnectedMode() { connection->Options().SetDisconnectedMode(true); }

  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TCustomDADataSet> dataSet;
};

}  // namespace tervane::testing
