/*
 * Builds the connections, datasets and statements that the shared scenario tests run against a
 * PostgreSQL server, once through the provider's own classes and once through the universal
 * connection and query. The base provider hands out class references for transaction, command,
 * record set and metadata, and its statements go to the server connection found beneath the
 * component connection. The universal provider inherits this, replaces the connection and the
 * dataset, and keeps the PostgreSQL provider registered from its constructor to its destructor.
 */
#include "data/postgresql/tests/PgScenarioProvider.h"

#include "data/access/components/DBAccessUtils.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/dataset/PgSQLGenerator.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLMetaData.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

// Sets no server and no login: Configure gives those to the component connection, which in turn
// gets no port or database there.
std::unique_ptr<TCRConnection> TPgScenarioProvider::CreateServerConnection() {
  auto connection = std::make_unique<TPgSQLConnection>();
  connection->SetProp(prPort, PgPort());
  connection->SetProp(prDatabase, AnsiString("Tervane_Main"));
  connection->SetProp(prUseUnicode, true);
  connection->SetProp(prConnectionTimeout, 10);
  return connection;
}

TCRTransactionClass TPgScenarioProvider::TransactionClass() const {
  return TCRTransactionClass::Of<TPgSQLTransaction>();
}
TCRCommandClass TPgScenarioProvider::CommandClass() const { return TCRCommandClass::Of<TPgSQLCommand>(); }
TCRRecordSetClass TPgScenarioProvider::RecordSetClass() const { return TCRRecordSetClass::Of<TPgSQLRecordSet>(); }
TCRMetaDataClass TPgScenarioProvider::MetaDataClass() const { return TCRMetaDataClass::Of<TPgSQLMetaData>(); }

std::unique_ptr<TCustomDADataSet> TPgScenarioProvider::CreateDataSet(TComponent* owner) {
  return std::make_unique<TPgTestDataSet>(owner);
}

void TPgScenarioProvider::Configure(TCustomDAConnection& connection) {
  connection.SetServer("127.0.0.1");
  connection.SetUsername("rqvt");
  connection.SetPassword("wfxo3962");
}

// Only the server is set, so a login given earlier by Configure is left as it was.
void TPgScenarioProvider::ConfigureUnreachable(TCustomDAConnection& connection) {
  // Not an address: resolving it fails at once.
  connection.SetServer("256.0.0.1");
}

// The cast gives null both for an absent server connection and for one of another class, so the
// one assertion covers both before the pointer is dereferenced.
TPgSQLConnection& TPgScenarioProvider::ServerConnectionOf(TCustomDAConnection& connection) {
  auto* server = dynamic_cast<TPgSQLConnection*>(connection.ServerConnection());
  Assert(server != nullptr, "PgScenarioProvider", __LINE__, "No PostgreSQL server connection");
  return *server;
}

void TPgScenarioProvider::RunStatement(TCustomDAConnection& connection, TComponent* component) {
  TPgSQLCommand command;
  command.SetConnection(&ServerConnectionOf(connection));
  command.SetComponent(component);
  // Needs no table, so the statement does not depend on what the scenario has created.
  command.SetSQL("SELECT 1");
  command.Execute(1);
}

void TPgScenarioProvider::LoseConnection(TCustomDAConnection& connection) {
  // Asked on the connection itself, because pg_backend_pid answers for the session that runs it.
  // The second session would get its own number.
  const AnsiString pid = QueryText(ServerConnectionOf(connection), "SELECT pg_backend_pid()");
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
  other.Connect("");
  // PostgreSQL lets a role end backends of the same role without superuser rights, and this
  // session logs in with the user name Configure sets. The connection object is not told, so it
  // learns of the loss from its own traffic with the server.
  QueryText(other, "SELECT pg_terminate_backend(" + pid + ")");
  other.Disconnect();
}

std::unique_ptr<TScenarioProvider> CreatePgScenarioProvider() { return std::make_unique<TPgScenarioProvider>(); }

void ConfigureLauncherConnection(TUniConnection& connection) {
  connection.SetProviderName("PostgreSQL");
  connection.SetServer("127.0.0.1");
  connection.SetPort(PgPort());
  connection.SetDatabase("Tervane_Main");
  connection.SetUsername("rqvt");
  connection.SetPassword("wfxo3962");
  connection.SetLoginPrompt(false);
  // The setting that CreateServerConnection makes as prUseUnicode is given here as text, with the
  // provider's name in front.
  connection.SpecificOptions().Add("PostgreSQL.UseUnicode=True");
}

TPgUniScenarioProvider::TPgUniScenarioProvider() {
  InitializeUniProviders();
  RegisterPostgreSQLProvider();
}

// Undoes the constructor in reverse order, so the provider is withdrawn before the universal
// providers are finalized.
TPgUniScenarioProvider::~TPgUniScenarioProvider() {
  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
}

// The connection comes back with server, login and database already set. It has no component
// owner, so the returned pointer alone owns it.
std::unique_ptr<TCustomDAConnection> TPgUniScenarioProvider::CreateConnection() {
  auto connection = std::make_unique<TUniConnection>(nullptr);
  ConfigureLauncherConnection(*connection);
  return connection;
}

std::unique_ptr<TCustomDADataSet> TPgUniScenarioProvider::CreateDataSet(TComponent* owner) {
  return std::make_unique<TUniQuery>(owner);
}

std::unique_ptr<TScenarioProvider> CreatePgUniScenarioProvider() { return std::make_unique<TPgUniScenarioProvider>(); }

// PgService relies on this choice: its reference cast throws std::bad_cast for a service of a
// class not derived from TCustomPgDataSetService.
TDataSetServiceClass TPgTestDataSet::GetDataSetServiceClass() {
  return TDataSetServiceClass::Of<TCustomPgDataSetService>();
}

TFieldTypeMapClass TPgTestDataSet::GetFieldTypeMapClass() { return TFieldTypeMapClass::Of<TCustomPgFieldTypeMap>(); }

}  // namespace tervane::testing
