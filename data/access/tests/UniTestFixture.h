#pragma once
// A universal connection over the test provider, closed, with the test server behind it: the
// start of the universal statement's and dataset's tests.

#include <gtest/gtest.h>

#include <memory>

#include "data/access/universal/UniConnection.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

class UniComponentTestBase : public ::testing::Test {
 protected:
  UniComponentTestBase() {
    InitializeUniProviders();
    RegisterTestProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName(TTestUniProvider::Name);
    connection->SetServer(TTestServer::DefaultName);
    connection->SetUsername("scott");
    connection->SetLoginPrompt(false);
  }
  ~UniComponentTestBase() override {
    connection.reset();
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }

  TTestServer server;
  std::unique_ptr<TUniConnection> connection;
};

}  // namespace tervane::testing
