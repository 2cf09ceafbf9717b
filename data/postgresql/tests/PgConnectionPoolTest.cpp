// The PostgreSQL pool classes: which parameter sets share a pool, and pooled connections against
// the test cluster.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/access/provider/UniProvider.h"
#include "data/postgresql/server/PgConnectionPool.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace pg_connection_pool_test {
namespace {

using namespace tervane::testing;

// The common starting set of the tests below, which then change single properties. The port comes
// from PgPort(), so the same set serves both the pure comparisons and the real connects.
void FillPgParameters(TPgConnectionParameters& parameters, const AnsiString& user, const AnsiString& password) {
  parameters.Server = "127.0.0.1";
  parameters.Username = user;
  parameters.Password = password;
  parameters.SetProp(prPort, PgPort());
  parameters.SetProp(prDatabase, "postgres");
  parameters.SetProp(prUseUnicode, true);
  parameters.SetProp(prConnectionTimeout, 10);
}

// Each row applies one change to the second of two otherwise equal sets and states whether Equals
// must still hold. Database, charset, schema, application name and user compare without regard to
// case; the password compares exactly.
TEST(PgConnectionParameters, WhichSetsSharePool) {
  using Change = void (*)(TPgConnectionParameters&);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    Change change;
    bool equal;
  };
  const Case cases[] = {
      {"nothing", [](TPgConnectionParameters&) {}, true},
      {"database case", [](TPgConnectionParameters& p) { p.SetProp(prDatabase, "PostGres"); }, true},
      {"database", [](TPgConnectionParameters& p) { p.SetProp(prDatabase, "template1"); }, false},
      {"port", [](TPgConnectionParameters& p) { p.SetProp(prPort, 5433); }, false},
      {"charset case", [](TPgConnectionParameters& p) { p.SetProp(prCharset, "utf8"); }, true},
      {"schema case", [](TPgConnectionParameters& p) { p.SetProp(prSchema, "PUBLIC"); }, true},
      {"application name case", [](TPgConnectionParameters& p) { p.SetProp(prApplicationName, "LAUNCHER"); }, true},
      {"application name", [](TPgConnectionParameters& p) { p.SetProp(prApplicationName, "other"); }, false},
      {"protocol", [](TPgConnectionParameters& p) { p.SetProp(prProtocolVersion, Integer(pv20)); }, false},
      {"unicode", [](TPgConnectionParameters& p) { p.SetProp(prUseUnicode, false); }, false},
      {"timeout", [](TPgConnectionParameters& p) { p.SetProp(prConnectionTimeout, 11); }, false},
      {"ssl mode", [](TPgConnectionParameters& p) { p.SetProp(prSSLMode, Integer(TSSLMode::smRequire)); }, false},
      {"certificates without TLS",
       [](TPgConnectionParameters& p) {
         // The SSL mode stays as constructed here, so all four texts may differ at once and the
         // sets still match. The loop further down sets a mode and shows each text counting by
         // itself.
         p.SetProp(prSSLCACert, "other-ca.pem");
         p.SetProp(prSSLCert, "other.pem");
         p.SetProp(prSSLKey, "other.key");
         p.SetProp(prSSLCipherList, "HIGH");
       },
       true},
      {"user case", [](TPgConnectionParameters& p) { p.Username = "RQVT"; }, true},
      {"password case", [](TPgConnectionParameters& p) { p.Password = "WFXO3962"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh sets for every row, or one row's change would carry over into the next.
    TPgConnectionParameters a;
    TPgConnectionParameters b;
    FillPgParameters(a, "rqvt", "wfxo3962");
    FillPgParameters(b, "rqvt", "wfxo3962");
    // These three are set on both sides because the case rows need a value to differ from: "UTF8"
    // against "utf8", "public" against "PUBLIC". Left unset, those rows would compare a text with
    // no text.
    a.SetProp(prCharset, "UTF8");
    b.SetProp(prCharset, "UTF8");
    a.SetProp(prSchema, "public");
    b.SetProp(prSchema, "public");
    a.SetProp(prApplicationName, "launcher");
    b.SetProp(prApplicationName, "launcher");
    c.change(b);
    // Asked from both sides, since Equals runs on one object with the other as argument and could
    // give different answers.
    EXPECT_EQ(a.Equals(&b), c.equal);
    EXPECT_EQ(b.Equals(&a), c.equal);
  }

  // With TLS on, every certificate text counts, exactly.
  for (TPropId id : {prSSLCACert, prSSLCert, prSSLKey, prSSLCipherList}) {
    TPgConnectionParameters a;
    TPgConnectionParameters b;
    for (TPgConnectionParameters* p : {&a, &b}) {
      p->SetProp(prSSLMode, Integer(TSSLMode::smPrefer));
      p->SetProp(id, "value");
    }
    EXPECT_TRUE(a.Equals(&b));
    // Only the first letter's case differs from the value both sets held a moment ago, so this one
    // edit must turn equality into inequality.
    b.SetProp(id, "Value");
    EXPECT_FALSE(a.Equals(&b)) << id;
  }

  // Against a base set only the base comparison counts.
  TPgConnectionParameters pg;
  TCRConnectionParameters base;
  EXPECT_TRUE(pg.Equals(&base));
  // Server is a member of the base class, so this difference is seen even though the argument has
  // no PostgreSQL properties.
  base.Server = "elsewhere";
  EXPECT_FALSE(pg.Equals(&base));
}

TEST(PgConnectionParameters, CopyInfoAndUnknownIds) {
  TPgConnectionParameters parameters;
  FillPgParameters(parameters, "rqvt", "wfxo3962");
  // Overrides the port filled in above. No connection is opened in this test, so nothing has to
  // listen there.
  parameters.SetProp(prPort, 5999);
  parameters.SetProp(prSSLMode, Integer(TSSLMode::smRequire));
  parameters.SetProp(prSSLKey, "client.key");
  parameters.SetProp(prApplicationName, "launcher");
  auto copy = parameters.CreateCopy();
  // A copy that kept only the base part would give null here, and the assertion stops the test
  // before the pointer is used.
  auto* pg = dynamic_cast<TPgConnectionParameters*>(copy.get());
  ASSERT_NE(pg, nullptr);
  EXPECT_TRUE(pg->Equals(&parameters));
  EXPECT_EQ(pg->SSLKey, "client.key");
  // Equals ignores the case of the application name, so the exact text needs a check of its own.
  EXPECT_EQ(pg->ApplicationName, "launcher");
  EXPECT_EQ(pg->Port, 5999);

  AnsiString info;
  parameters.ConnectionInfo(info);
  // Every entry, the last one included, ends in a carriage return. The password, the SSL settings
  // and the application name do not appear in the text.
  EXPECT_EQ(info, "Username=rqvt\rServer=127.0.0.1\rPort=5999\rDatabase=postgres\r");
  EXPECT_THROW(parameters.SetProp(prAutoCommit, true), EAssertionFailed);
}

// Counts the connections it makes that are still alive.
std::atomic<int> livePgPoolConnections{0};

// The count rises in the constructor, before any connect, so a connection whose connect fails
// stays counted until it is destroyed.
class TCountedPgConnection : public TPgSQLConnection {
 public:
  TCountedPgConnection() { ++livePgPoolConnections; }
  ~TCountedPgConnection() override { --livePgPoolConnections; }
};

// Replaces the pool's factory method, so that the connections the pool makes through it are
// counted ones.
class TCountingPgPool : public TPgLocalConnectionPool {
 public:
  using TPgLocalConnectionPool::TPgLocalConnectionPool;

 protected:
  std::unique_ptr<TPgSQLConnection> CreatePgConnection() override {
    return std::make_unique<TCountedPgConnection>();
  }
};

TEST(PgLocalConnectionPool, AFailingConnectLeavesNothingAndRaisesTheServersError) {
  TPgConnectionParameters parameters;
  // The test needs a cluster that asks this user for a password; one that let the user in without
  // it would reach the "connected" failure below.
  FillPgParameters(parameters, "rqvt", "wrong");
  TCountingPgPool pool(nullptr, parameters);
  try {
    pool.GetConnection();
    ADD_FAILURE() << "connected";
  } catch (const EPgError& e) {
    // The client's own line comes first, then the server's text after a carriage return. The
    // SQLSTATE is kept apart from the message; 28P01 is PostgreSQL's invalid_password.
    EXPECT_EQ(e.Message(), "Cannot connect to database\rpassword authentication failed for user \"rqvt\"");
    EXPECT_EQ(e.SqlState(), "28P01");
  }
  // The pool is still alive here, so a zero means the failed connection was destroyed on the error
  // path and not by the pool's destructor.
  EXPECT_EQ(livePgPoolConnections.load(), 0);
  EXPECT_EQ(pool.GetTotalConnectionsCount(), 0);
  EXPECT_EQ(pool.PooledConnectionsCount(), 0);
}

TEST(PgLocalConnectionPool, TheConnectionCarriesTheOptions) {
  TPgConnectionParameters parameters;
  FillPgParameters(parameters, "rqvt", "wfxo3962");
  parameters.SetProp(prApplicationName, "pooled launcher");
  TCountingPgPool pool(nullptr, parameters);
  auto connection = pool.GetConnection();
  auto* pg = dynamic_cast<TPgSQLConnection*>(connection.get());
  ASSERT_NE(pg, nullptr);
  EXPECT_TRUE(pg->GetConnected());
  EXPECT_EQ(pg->Database(), "postgres");
  EXPECT_EQ(pg->Port(), PgPort());
  EXPECT_TRUE(pg->UseUnicode());
  // Asking the server shows that the option reached the session, which the client object's own
  // properties could not prove.
  EXPECT_EQ(QueryText(*pg, "SHOW application_name"), "pooled launcher");
  // Ownership moves to the pool here, so neither the moved-from pointer nor pg may be used
  // afterwards.
  TCRConnection::ReturnToPool(std::move(connection));
  EXPECT_EQ(pool.PooledConnectionsCount(), 1);
}

TEST(PgConnectionPoolManager, PooledConnectionsAreReused) {
  // The manager is shared by the whole process: pools left by an earlier test would spoil the
  // exact pool counts below.
  TPgConnectionPoolManager::FreeInstance();
  TPgConnectionParameters parameters;
  FillPgParameters(parameters, "rqvt", "wfxo3962");
  auto first = TPgConnectionPoolManager::GetConnection(parameters, TDASQLMonitorClass());
  ASSERT_NE(TPgConnectionPoolManager::Instance(), nullptr);
  // Kept only to compare addresses after the connection has been handed back.
  TCRConnection* raw = first.get();
  const AnsiString pid = QueryText(static_cast<TPgSQLConnection&>(*first), "SELECT pg_backend_pid()");
  TCRConnection::ReturnToPool(std::move(first));

  // The database name in another case finds the same pool and the same session.
  parameters.SetProp(prDatabase, "POSTGRES");
  auto again = TPgConnectionPoolManager::GetConnection(parameters, TDASQLMonitorClass());
  EXPECT_EQ(again.get(), raw);
  // The same object could have reconnected in between; the same backend process id shows that the
  // server session survived too.
  EXPECT_EQ(QueryText(static_cast<TPgSQLConnection&>(*again), "SELECT pg_backend_pid()"), pid);
  EXPECT_EQ(TPgConnectionPoolManager::Instance()->PoolCount(), 1);

  // Another user is another pool, with a session of its own.
  TPgConnectionParameters other;
  FillPgParameters(other, "tervane_uhc", "uhc-pw");
  auto second = TPgConnectionPoolManager::GetConnection(other, TDASQLMonitorClass());
  EXPECT_NE(second.get(), again.get());
  EXPECT_EQ(TPgConnectionPoolManager::Instance()->PoolCount(), 2);
  // Both connections go back before the manager is freed, so none is still in use when its pools
  // go away.
  TCRConnection::ReturnToPool(std::move(second));
  TCRConnection::ReturnToPool(std::move(again));
  TPgConnectionPoolManager::FreeInstance();
  EXPECT_EQ(TPgConnectionPoolManager::Instance(), nullptr);
}

// The provider's shutdown frees the process-wide manager: its pooled sessions end then, not at
// static destruction.
TEST(PgConnectionPoolManager, TheProvidersShutdownFreesTheManager) {
  InitializeUniProviders();
  RegisterPostgreSQLProvider();
  TPgConnectionParameters parameters;
  FillPgParameters(parameters, "rqvt", "wfxo3962");
  auto pooled = TPgConnectionPoolManager::GetConnection(parameters, TDASQLMonitorClass());
  const AnsiString pid = QueryText(static_cast<TPgSQLConnection&>(*pooled), "SELECT pg_backend_pid()");
  TCRConnection::ReturnToPool(std::move(pooled));
  // Without a living manager at this point, the null check after the shutdown would prove nothing.
  ASSERT_NE(TPgConnectionPoolManager::Instance(), nullptr);

  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
  EXPECT_EQ(TPgConnectionPoolManager::Instance(), nullptr);
  // A connection made directly, outside the manager, so the shutdown cannot close it. It watches
  // from the server's side.
  TPgSQLConnection observer;
  SetUpTestConnection(observer, "rqvt", "wfxo3962");
  observer.Connect("");
  AnsiString left = "1";
  for (int i = 0; i < 1200 && left != "0"; ++i) {  // a minute at most: the ceiling catches a hang
    // The server drops a session shortly after the client closes it, so the count is polled: 1200
    // rounds of 50 ms make the 60 seconds. The process id is pasted in as the digits the server
    // returned.
    left = QueryText(observer, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid);
    if (left != "0") std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(left, "0");
}

}  // namespace
}  // namespace pg_connection_pool_test
}  // namespace tervane
