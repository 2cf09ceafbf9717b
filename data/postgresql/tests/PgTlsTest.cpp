// TLS against the test cluster (ssl = on, its certificates issued by the tests' own authority) and
// against scripted servers that refuse or abuse the SSLRequest. On Linux the system's OpenSSL is
// loaded; under Wine the Windows build of it that the build puts beside this program.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/protocol/PgTlsTransport.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/universal/PgUniProvider.h"

namespace tervane {
namespace {

using namespace tervane::testing;

// A file of the cluster's data folder, where tools/services makes its certificates and keys. The
// folder is TERVANE_PG_DIR where the caller names it (the Wine runner does: a Windows program has
// no user id to find it by), else the one tools/services chooses on Linux.
AnsiString ClusterFile(const std::string& name) {
  std::string folder;
  if (const char* dir = std::getenv("TERVANE_PG_DIR"); dir && *dir) folder = dir;
#ifndef _WIN32
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tervane-pg-" + std::to_string(getuid()) + "-" + PgPortText();
  }
#endif
  if (folder.empty()) ADD_FAILURE() << "TERVANE_PG_DIR names no folder";
  std::string path = folder + "/data/" + name;
#ifdef _WIN32
  // Wine shows the Linux side as drive Z:.
  for (char& c : path)
    if (c == '/') c = '\\';
  path = "Z:" + path;
#endif
  return path;
}

AnsiString FirstValue(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() > 0 ? result.GetValue(0, 0) : AnsiString("(no rows)");
}

const char* kSslInUse = "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()";

void ConnectTls(TPgSQLProtocol& protocol, TSSLMode mode, const AnsiString& user, const AnsiString& password,
                const AnsiString& caFile = "", const AnsiString& certFile = "", const AnsiString& keyFile = "") {
  protocol.SetSSLOptions(mode, nullptr, caFile, certFile, keyFile, "");
  protocol.Connect("127.0.0.1", PgPort(), 10, "Tervane_Main", user, password, "");
}

TEST(PgTls, RequireRunsTheSessionOverTls) {
  TPgSQLProtocol30 protocol;
  ConnectTls(protocol, TSSLMode::smRequire, "rqvt", "wfxo3962");
  EXPECT_EQ(FirstValue(protocol, kSslInUse), "t");
  EXPECT_EQ(FirstValue(protocol, "SELECT count(*) FROM tb_user"), "6");
  // Large answers cross many TLS records.
  EXPECT_EQ(FirstValue(protocol, "SELECT length(string_agg(md5(g::text), '')) FROM generate_series(1, 20000) g"),
            "640000");
  EXPECT_EQ(FirstValue(protocol, "SELECT length(repeat('x', 300000))"), "300000");
  protocol.Terminate();
}

TEST(PgTls, SslModesAgainstARoleThatOnlyTlsMayUse) {
  const struct {
    TSSLMode mode;
    bool connects;
  } cases[] = {{TSSLMode::smDisable, false}, {TSSLMode::smAllow, true}, {TSSLMode::smPrefer, true},
               {TSSLMode::smRequire, true}};
  for (const auto& c : cases) {
    TPgSQLProtocol30 protocol;
    try {
      ConnectTls(protocol, c.mode, "tervane_ssl", "ssl-pw");
      EXPECT_TRUE(c.connects) << int(c.mode);
      EXPECT_EQ(FirstValue(protocol, kSslInUse), "t");
    } catch (const EPgError& e) {
      EXPECT_FALSE(c.connects) << int(c.mode) << ": " << e.Message();
      EXPECT_EQ(e.SqlState(), "28000");
    }
  }
  // Without a TLS need, allow stays plain.
  TPgSQLProtocol30 plain;
  ConnectTls(plain, TSSLMode::smAllow, "rqvt", "wfxo3962");
  EXPECT_EQ(FirstValue(plain, kSslInUse), "f");
}

TEST(PgTls, ACaFileChecksTheServersCertificate) {
  TPgSQLProtocol30 trusted;
  ConnectTls(trusted, TSSLMode::smRequire, "rqvt", "wfxo3962", ClusterFile("ca.crt"));
  EXPECT_EQ(FirstValue(trusted, kSslInUse), "t");

  // An authority that did not issue the server's certificate.
  TPgSQLProtocol30 refused;
  try {
    ConnectTls(refused, TSSLMode::smRequire, "rqvt", "wfxo3962", ClusterFile("unrelated.crt"));
    FAIL() << "connected with a certificate nobody vouches for";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("SSL_do_handshake = ", 0), 0u) << e.Message();
  }
}

// A CA file that does not load fails the connection and names the file: the system's authorities
// never stand in for the one the user named.
TEST(PgTls, ACaFileThatDoesNotLoadFailsTheConnection) {
  for (const char* name : {"no-such-ca.crt", "PG_VERSION"}) {
    const AnsiString file = ClusterFile(name);
    TPgSQLProtocol30 protocol;
    try {
      ConnectTls(protocol, TSSLMode::smRequire, "rqvt", "wfxo3962", file);
      ADD_FAILURE() << "connected with " << name;
    } catch (const Exception& e) {
      // The file as the transport names it (Windows paths may come back with either separator).
      const AnsiString& message = e.Message();
      EXPECT_EQ(message.rfind("SSL: the CA certificate file \"", 0), 0u) << message;
      EXPECT_NE(message.find(name), AnsiString::npos) << message;
      EXPECT_NE(message.find("\" could not be loaded"), AnsiString::npos) << message;
    }
  }
}

// A cipher list of blanks is no cipher list: OpenSSL's own choice stands. A list OpenSSL refuses
// fails the connection naming it (were the blanks handed on, they would fail so too), while one it
// takes is used.
TEST(PgTls, ACipherListOfBlanksKeepsTheDefaultCiphersAndARefusedListFails) {
  const struct {
    const char* list;
    const char* failure;  // empty: connects over TLS
  } cases[] = {{"  \t ", ""}, {"HIGH:!aNULL", ""}, {"NO-SUCH-CIPHER", "NO-SUCH-CIPHER"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    TPgSQLProtocol30 protocol;
    protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, ClusterFile("ca.crt"), "", "", c.list);
    try {
      protocol.Connect("127.0.0.1", PgPort(), 10, "Tervane_Main", "rqvt", "wfxo3962", "");
      EXPECT_EQ(*c.failure, '\0') << "connected";
      EXPECT_EQ(FirstValue(protocol, kSslInUse), "t");
      protocol.Terminate();
    } catch (const Exception& e) {
      EXPECT_NE(*c.failure, '\0') << e.Message();
      EXPECT_NE(e.Message().find(c.failure), AnsiString::npos) << e.Message();
    }
  }
}

// A certificate file without a key file: the key is read from the certificate file, so a file that
// holds both admits the role, and one that holds the certificate alone presents none. A key that
// is not the certificate's presents none either.
TEST(PgTls, AClientCertificateTakesItsKeyFromItsOwnFileWhenNoKeyFileIsNamed) {
  auto read = [](const AnsiString& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::filesystem::path combined =
      std::filesystem::temp_directory_path() /
      ("tervane-client-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".pem");
  {
    std::ofstream out(combined, std::ios::binary);
    out << read(ClusterFile("client.crt")) << read(ClusterFile("client.key"));
  }
  const AnsiString combinedFile = combined.string();
  const struct {
    AnsiString cert;
    AnsiString key;
    bool admitted;
  } cases[] = {{combinedFile, "", true},
               {ClusterFile("client.crt"), "", false},
               {ClusterFile("client.crt"), ClusterFile("unrelated.key"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cert + " | " + c.key);
    TPgSQLProtocol30 protocol;
    try {
      ConnectTls(protocol, TSSLMode::smRequire, "tervane_cert", "", ClusterFile("ca.crt"), c.cert, c.key);
      EXPECT_TRUE(c.admitted);
      EXPECT_EQ(FirstValue(protocol, "SELECT current_user"), "tervane_cert");
      protocol.Terminate();
    } catch (const EPgError& e) {
      EXPECT_FALSE(c.admitted) << e.Message();
      EXPECT_NE(e.Message().find("connection requires a valid client certificate"), AnsiString::npos) << e.Message();
    }
  }
  std::filesystem::remove(combined);
}

// The role tervane_cert has no password: the server admits it by a client certificate its
// authority issued, with the role's name as the subject.
TEST(PgTls, AClientCertificateAdmitsTheRoleItNames) {
  TPgSQLProtocol30 admitted;
  ConnectTls(admitted, TSSLMode::smRequire, "tervane_cert", "", ClusterFile("ca.crt"), ClusterFile("client.crt"),
             ClusterFile("client.key"));
  EXPECT_EQ(FirstValue(admitted, "SELECT client_dn FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "/CN=tervane_cert");
  EXPECT_EQ(FirstValue(admitted, "SELECT current_user"), "tervane_cert");
  admitted.Terminate();

  // Without a certificate the login is refused; one the server's authority did not issue ends the
  // handshake on the server's side. Under TLS 1.3 the client learns it after its own handshake is
  // done: from the server's alert at its first read, or, when the server has already closed the
  // connection, as the failure of its first write.
  const struct {
    const char* cert;
    const char* key;
    std::vector<const char*> refusals;
  } refusals[] = {{"", "", {"connection requires a valid client certificate"}},
                  {"unrelated.crt", "unrelated.key", {"alert unknown ca", "SSL write failed"}}};
  for (const auto& r : refusals) {
    TPgSQLProtocol30 refused;
    try {
      ConnectTls(refused, TSSLMode::smRequire, "tervane_cert", "", "", *r.cert ? ClusterFile(r.cert) : "",
                 *r.key ? ClusterFile(r.key) : "");
      ADD_FAILURE() << "admitted with \"" << r.cert << "\"";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << r.cert;
      EXPECT_TRUE(std::any_of(r.refusals.begin(), r.refusals.end(),
                              [&](const char* text) { return e.Message().find(text) != AnsiString::npos; }))
          << r.cert << ": " << e.Message();
    }
  }
}

// The launcher's road: the universal components, with the TLS settings as the provider's option
// lines.
class PgTlsUniConnection : public ::testing::Test {
 protected:
  PgTlsUniConnection() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName("PostgreSQL");
    connection->SetServer("127.0.0.1");
    connection->SetPort(PgPort());
    connection->SetDatabase("Tervane_Main");
    connection->SetLoginPrompt(false);
    connection->SpecificOptions().Add("PostgreSQL.SSLMode=smRequire");
    connection->SpecificOptions().Add("PostgreSQL.SSLCACert=" + ClusterFile("ca.crt"));
  }
  ~PgTlsUniConnection() override {
    connection.reset();
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }

  AnsiString Value(const AnsiString& sql) {
    TUniQuery query(nullptr);
    query.SetConnection(connection.get());
    query.SQL().SetText(sql);
    query.Open();
    return query.RecordCount() > 0 ? query.Fields()[0]->AsString() : AnsiString("(no rows)");
  }

  std::unique_ptr<TUniConnection> connection;
};

TEST_F(PgTlsUniConnection, QueriesRunOverTlsWithTheServerChecked) {
  connection->SetUsername("rqvt");
  connection->SetPassword("wfxo3962");
  TUniQuery query(nullptr);
  query.SetConnection(connection.get());
  query.SQL().SetText("SELECT shop_code, shop_branch FROM tb_user WHERE shop_code = :code ORDER BY shop_branch");
  query.ParamByName("code")->SetAsString("A000001");
  query.Open();
  EXPECT_TRUE(connection->Connected());
  ASSERT_EQ(query.RecordCount(), 2);
  EXPECT_EQ(query.FieldByName("shop_branch")->AsString(), "001");
  query.Next();
  EXPECT_EQ(query.FieldByName("shop_branch")->AsString(), "002");
  query.Close();
  EXPECT_EQ(Value("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "true");
  EXPECT_EQ(Value("SELECT count(*) FROM tb_user"), "6");
}

TEST_F(PgTlsUniConnection, TheOptionsClientCertificateAdmitsTheCertificateRole) {
  connection->SetUsername("tervane_cert");
  connection->SpecificOptions().Add("PostgreSQL.SSLCert=" + ClusterFile("client.crt"));
  connection->SpecificOptions().Add("PostgreSQL.SSLKey=" + ClusterFile("client.key"));
  connection->Open();
  EXPECT_EQ(Value("SELECT current_user"), "tervane_cert");
  EXPECT_EQ(Value("SELECT client_dn FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "/CN=tervane_cert");
}

TEST(PgTls, CancelRequestsTravelInsideTls) {
  TPgSQLProtocol30 protocol;
  ConnectTls(protocol, TSSLMode::smRequire, "rqvt", "wfxo3962");
  // A request that comes before the query runs cancels nothing: it is asked again until the
  // query has ended. The cancel code shows a request arrived (the query runs a minute otherwise).
  std::atomic<bool> ended{false};
  std::thread canceller([&] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!ended) protocol.CancelRequest();
    }
  });
  try {
    FirstValue(protocol, "SELECT pg_sleep(60)");
    ADD_FAILURE() << "not cancelled";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "57014");
  }
  ended = true;
  canceller.join();
}

TEST(PgTls, ALostTlsSessionIsFatal) {
  TPgSQLProtocol30 victim;
  ConnectTls(victim, TSSLMode::smRequire, "rqvt", "wfxo3962");
  AnsiString pid = FirstValue(victim, "SELECT pg_backend_pid()");
  TPgSQLProtocol30 admin;
  admin.Connect("127.0.0.1", PgPort(), 10, "postgres", "postgres", "postgres", "");
  EXPECT_EQ(FirstValue(admin, "SELECT pg_terminate_backend(" + pid + ")"), "t");
  // The signal is sent; the backend is gone once the server lists it no more.
  for (int i = 0; i < 6000 && FirstValue(admin, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  try {
    FirstValue(victim, "SELECT 1");
    FAIL() << "still connected";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal()) << e.Message();
  }
}

// Scripted servers: one that refuses TLS, and one that slips plain bytes in after accepting it.
TEST(PgTls, AnswersToTheSslRequest) {
  auto refuser = [](TSocketHandle& connection) {
    std::string request;
    ReceiveExactly(connection, request, 8);
    SendAll(connection, "N");
    ReceiveStartup(connection);
    SendAll(connection, StartupTail());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer());
  };
  {
    TTestPeer peer(refuser);
    TPgSQLProtocol30 protocol;
    protocol.SetSSLOptions(TSSLMode::smPrefer, nullptr, "", "", "", "");
    protocol.Connect("127.0.0.1", peer.Port(), 5, "db", "alice", "", "");
    EXPECT_EQ(protocol.MajorVersion(), 15);  // plain all the way
  }
  {
    TTestPeer peer(refuser, 1, 2000);
    TPgSQLProtocol30 protocol;
    protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
    try {
      protocol.Connect("127.0.0.1", peer.Port(), 5, "db", "alice", "", "");
      FAIL();
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal());
      EXPECT_EQ(e.Message(), "SSL connection is not allowed");
    }
  }
  {
    TTestPeer peer([](TSocketHandle& connection) {
      std::string request;
      ReceiveExactly(connection, request, 8);
      SendAll(connection, "S" + AuthOk());
      std::string rest;
      ReceiveExactly(connection, rest, 1);
    });
    TPgSQLProtocol30 protocol;
    protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
    try {
      protocol.Connect("127.0.0.1", peer.Port(), 5, "db", "alice", "", "");
      FAIL();
    } catch (const EPgError& e) {
      EXPECT_EQ(e.Message(), "Received unencrypted data after SSL response");
    }
  }
}

}  // namespace
}  // namespace tervane
