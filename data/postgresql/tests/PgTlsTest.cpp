// TLS with the system OpenSSL against the test cluster (ssl = on) and against scripted servers
// that refuse or abuse the SSLRequest.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/protocol/PgTlsTransport.h"
#include "data/postgresql/tests/PgTestSupport.h"

namespace tervane {
namespace {

using namespace tervane::testing;

// The cluster folder of tools/services, where it keeps its certificates.
std::string ClusterFile(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tervane-pg-" + std::to_string(getuid()) + "-" + PgPortText() +
         "/data/" + name;
}

AnsiString FirstValue(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() > 0 ? result.GetValue(0, 0) : AnsiString("(no rows)");
}

const char* kSslInUse = "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()";

void ConnectTls(TPgSQLProtocol& protocol, TSSLMode mode, const AnsiString& user, const AnsiString& password,
                const AnsiString& caFile = "") {
  protocol.SetSSLOptions(mode, nullptr, caFile, "", "", "");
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
  ConnectTls(trusted, TSSLMode::smRequire, "rqvt", "wfxo3962", ClusterFile("server.crt"));
  EXPECT_EQ(FirstValue(trusted, kSslInUse), "t");

  TPgSQLProtocol30 refused;
  try {
    ConnectTls(refused, TSSLMode::smRequire, "rqvt", "wfxo3962", ClusterFile("unrelated.crt"));
    FAIL() << "connected with a certificate nobody vouches for";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("SSL_do_handshake = ", 0), 0u) << e.Message();
  }
}

TEST(PgTls, CancelRequestsTravelInsideTls) {
  TPgSQLProtocol30 protocol;
  ConnectTls(protocol, TSSLMode::smRequire, "rqvt", "wfxo3962");
  auto start = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    protocol.CancelRequest();
  });
  try {
    FirstValue(protocol, "SELECT pg_sleep(60)");
    ADD_FAILURE() << "not cancelled";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "57014");
  }
  canceller.join();
  // The cancel code alone shows the request arrived; the bound only rules out the sleep having run
  // out, so it is far from any figure a loaded machine could reach.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
}

TEST(PgTls, ALostTlsSessionIsFatal) {
  TPgSQLProtocol30 victim;
  ConnectTls(victim, TSSLMode::smRequire, "rqvt", "wfxo3962");
  AnsiString pid = FirstValue(victim, "SELECT pg_backend_pid()");
  TPgSQLProtocol30 admin;
  admin.Connect("127.0.0.1", PgPort(), 10, "postgres", "postgres", "postgres", "");
  EXPECT_EQ(FirstValue(admin, "SELECT pg_terminate_backend(" + pid + ")"), "t");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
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
