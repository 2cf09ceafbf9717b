// The examples of docs/data-access.md, run against the test cluster (tools/services). The page
// quotes the regions between the `// [name]` markers; tools/check-docs.py fails the build's tests
// when a quoted block and its region differ, so the page shows code that compiles and passes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

// [includes]
#include "data/access/provider/UniProvider.h"      // InitializeUniProviders, FinalizeUniProviders
#include "data/access/universal/UniConnection.h"   // TUniConnection, TUniTransaction
#include "data/access/universal/UniDataSet.h"      // TUniQuery
#include "data/postgresql/universal/PgUniProvider.h"  // RegisterPostgreSQLProvider
#include "platform/dataset/Fields.h"               // TField: AsString, AsInteger...
// [includes]
#include "data/access/components/DAConnectionOptions.h"
#include "data/access/sql/DAParams.h"

namespace tervane::examples {
namespace {

// Where tools/services put the cluster (its port, and the folder holding its test authority).
Integer ClusterPort() {
  const char* port = std::getenv("TERVANE_PG_PORT");
  return port && *port ? std::atoi(port) : 5506;
}
AnsiString ClusterFolder() {
  if (const char* dir = std::getenv("TERVANE_PG_DIR"); dir && *dir) return dir;
#ifdef _WIN32
  return {};  // tools/wine-run names it for Windows programs
#else
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tervane-pg-" + std::to_string(getuid()) + "-" +
         std::to_string(ClusterPort());
#endif
}

// The provider is registered once per program, before the first connection names it.
class DataAccessExamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // [register]
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    // [register]
  }
  static void TearDownTestSuite() {
    // [unregister]
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
    // [unregister]
  }

  // The launcher's settings: the product's database and role, Unicode on the wire.
  static void Configure(TUniConnection& connection) {
    // [connect]
    connection.SetProviderName("PostgreSQL");
    connection.SetServer("127.0.0.1");
    connection.SetPort(ClusterPort());
    connection.SetDatabase("Tervane_Main");
    connection.SetUsername("rqvt");
    connection.SetPassword("wfxo3962");
    connection.SetLoginPrompt(false);
    connection.SpecificOptions().Add("PostgreSQL.UseUnicode=True");
    // [connect]
  }
};

TEST_F(DataAccessExamples, QueryWithAParameter) {
  auto connection = std::make_unique<TUniConnection>(nullptr);
  Configure(*connection);
  connection->Open();

  // [query]
  TUniQuery query(nullptr);
  query.SetConnection(connection.get());
  query.SQL().Add("select shop_code, shop_name from tb_user");
  query.SQL().Add("where shop_branch = :branch order by shop_code");
  query.ParamByName("branch")->SetAsString("001");
  query.Open();

  std::vector<AnsiString> codes;
  std::vector<WideString> names;
  for (; !query.Eof(); query.Next()) {
    codes.push_back(query.FieldByName("shop_code")->AsString());
    names.push_back(query.FieldByName("shop_name")->AsWideString());
  }
  query.Close();
  // [query]

  ASSERT_EQ(codes.size(), 5u);
  EXPECT_EQ(codes.front(), "A000001");
  EXPECT_EQ(names.front(), u"가나다 판매점");
}

TEST_F(DataAccessExamples, ForwardOnlyFetching) {
  auto connection = std::make_unique<TUniConnection>(nullptr);
  Configure(*connection);
  connection->Open();

  // [forward-only]
  TUniQuery rows(nullptr);
  rows.SetConnection(connection.get());
  rows.SetUniDirectional(true);  // keeps no rows behind the cursor
  rows.SetFetchRows(1000);       // rows per round trip
  rows.SQL().Add("select n from generate_series(1, 100000) n");
  rows.Open();
  long long sum = 0;
  for (; !rows.Eof(); rows.Next()) sum += rows.Fields().Fields(0)->AsInteger();
  rows.Close();
  // [forward-only]

  EXPECT_EQ(sum, 100000LL * 100001 / 2);
}

TEST_F(DataAccessExamples, ATransactionCommitsOrRollsBack) {
  auto connection = std::make_unique<TUniConnection>(nullptr);
  Configure(*connection);
  connection->Open();
  TUniQuery statement(nullptr);
  statement.SetConnection(connection.get());
  statement.SQL().SetText("create temporary table notes (line text)");
  statement.Execute();

  // [transaction]
  connection->StartTransaction();
  try {
    statement.SQL().SetText("insert into notes values (:line)");
    statement.ParamByName("line")->SetAsString("first");
    statement.Execute();
    connection->Commit();
  } catch (...) {
    connection->Rollback();
    throw;
  }

  connection->StartTransaction();
  statement.SQL().SetText("delete from notes");
  statement.Execute();
  connection->Rollback();  // the row is back
  // [transaction]

  TUniQuery count(nullptr);
  count.SetConnection(connection.get());
  count.SQL().SetText("select count(*) from notes");
  count.Open();
  EXPECT_EQ(count.Fields().Fields(0)->AsInteger(), 1);
}

TEST_F(DataAccessExamples, TlsCheckedAgainstTheNamedAuthority) {
  auto connection = std::make_unique<TUniConnection>(nullptr);
  Configure(*connection);
  const AnsiString authority = ClusterFolder() + "/data/ca.crt";
  // [tls]
  connection->SpecificOptions().Add("PostgreSQL.SSLMode=smRequire");
  connection->SpecificOptions().Add("PostgreSQL.SSLCACert=" + authority);
  connection->Open();
  // [tls]

  TUniQuery query(nullptr);
  query.SetConnection(connection.get());
  query.SQL().SetText("select ssl from pg_stat_ssl where pid = pg_backend_pid()");
  query.Open();
  EXPECT_TRUE(query.Fields().Fields(0)->AsBoolean());
}

TEST_F(DataAccessExamples, PooledConnections) {
  // [pool]
  auto connection = std::make_unique<TUniConnection>(nullptr);
  Configure(*connection);
  connection->SetPooling(true);
  connection->PoolingOptions().SetMaxPoolSize(8);
  connection->Open();   // lends a server connection from the pool of these settings
  connection->Close();  // gives it back, still connected, for the next Open
  connection->Open();
  // [pool]
  EXPECT_TRUE(connection->Connected());
  connection->Close();
}

}  // namespace
}  // namespace tervane::examples
