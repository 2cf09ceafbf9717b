#pragma once
// The PostgreSQL provider as a scenario provider of the component tests: connections to the test
// cluster's "Tervane_Main" database as its owner, with the launcher's UseUnicode, and a server
// dataset with the provider's dataset service and field type map.

#include <memory>

#include "data/access/components/DADataSet.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/server/PgSQLConnection.h"

namespace tervane {
class TUniConnection;
}

namespace tervane::testing {

class TPgScenarioProvider : public TScenarioProvider {
 public:
  std::unique_ptr<TCRConnection> CreateServerConnection() override;
  TCRTransactionClass TransactionClass() const override;
  TCRCommandClass CommandClass() const override;
  TCRRecordSetClass RecordSetClass() const override;
  TCRMetaDataClass MetaDataClass() const override;
  // TPgTestDataSet.
  std::unique_ptr<TCustomDADataSet> CreateDataSet(TComponent* owner) override;
  void Configure(TCustomDAConnection& connection) override;
  void ConfigureUnreachable(TCustomDAConnection& connection) override;
  void RunStatement(TCustomDAConnection& connection, TComponent* component) override;
  // Another session ends the connection's backend.
  void LoseConnection(TCustomDAConnection& connection) override;

  // The connection's server connection, which must exist.
  static TPgSQLConnection& ServerConnectionOf(TCustomDAConnection& connection);
};

std::unique_ptr<TScenarioProvider> CreatePgScenarioProvider();

// Points a universal connection at the test cluster as the launcher's is set up: provider
// "PostgreSQL", "PostgreSQL.UseUnicode=True", the fixture's login, no login prompt.
void ConfigureLauncherConnection(TUniConnection& connection);

// The universal road to the same server: a universal connection with provider "PostgreSQL" and
// the launcher's "PostgreSQL.UseUnicode=True", and universal queries on it. The provider is
// registered while this lives.
class TPgUniScenarioProvider : public TPgScenarioProvider {
 public:
  TPgUniScenarioProvider();
  ~TPgUniScenarioProvider() override;

  std::unique_ptr<TCustomDAConnection> CreateConnection() override;
  // TUniQuery.
  std::unique_ptr<TCustomDADataSet> CreateDataSet(TComponent* owner) override;
};

std::unique_ptr<TScenarioProvider> CreatePgUniScenarioProvider();

// A server dataset as the provider's components make it.
class TPgTestDataSet : public TCustomDADataSet {
  TERVANE_CLASS(TPgTestDataSet, TCustomDADataSet)

 public:
  explicit TPgTestDataSet(TComponent* owner) : TCustomDADataSet(owner) {}

  TCustomPgDataSetService& PgService() const { return dynamic_cast<TCustomPgDataSetService&>(*DADataSetService()); }
  // The record set before the first open, to set its options.
  using TCustomDADataSet::CheckIRecordSet;
  using TCustomDADataSet::SetRefreshOptions;

 protected:
  TDataSetServiceClass GetDataSetServiceClass() override;
  TFieldTypeMapClass GetFieldTypeMapClass() override;
};

}  // namespace tervane::testing
