// The TLS transport under time-outs: the handshake bounded by the connection time-out as a whole,
// and reads and writes that cannot set their time-out failing instead of waiting without one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/protocol/PgTlsTransport.h"
#include "data/postgresql/tests/PgTestSupport.h"

namespace tervane {
namespace pg_tls_deadline_test {
namespace {

using namespace tervane::testing;
using DeadlineClock = std::chrono::steady_clock;

// The server says yes to TLS, then trickles the start of its handshake a byte every 300 ms: every
// single receive of the handshake ends well within the time-out, so only a bound on the whole
// handshake ends the open in time.
TEST(PgTlsDeadline, AServerThatTricklesItsHandshakeFailsTheOpenWithinTheConnectionTimeout) {
  std::atomic<bool> stop{false};
  std::atomic<bool> trickleOver{false};
  TTestPeer peer([&](TSocketHandle& connection) {
    std::string request;
    if (!ReceiveExactly(connection, request, 8)) return;
    SendAll(connection, "S");
    // The client's hello first: bytes that came with the answer would be refused as unencrypted.
    std::string hello;
    if (!ReceiveExactly(connection, hello, 5)) return;
    // A handshake record's header, then its body without end; the trickle stops after a minute.
    const std::string record = std::string("\x16\x03\x03\x40\x00", 5) + std::string(0x4000, '\x02');
    const auto end = DeadlineClock::now() + std::chrono::minutes(1);
    for (char c : record) {
      if (stop) return;
      if (DeadlineClock::now() >= end) {
        trickleOver = true;
        return;
      }
      if (Send(connection.Get(), &c, 1) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  TPgSQLProtocol30 protocol;
  protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
  AnsiString raised = "(no exception)";
  try {
    protocol.Connect("127.0.0.1", peer.Port(), 1, "shop", "alice", "", "");
  } catch (const Exception& e) {
    raised = e.Message();
  }
  // Timed out while the trickle still went on: each byte within the time-out kept no read alive.
  const bool over = trickleOver;
  stop = true;
  EXPECT_EQ(raised, "SSL handshake timed out");
  EXPECT_FALSE(over) << "the handshake lasted as long as the trickle";
}

// A TLS session whose socket refuses the time-out a read or a write needs: the call fails as a
// socket error (0, the option call's error in LastError) instead of running without a time-out.
TEST(PgTlsDeadline, ATimeOutTheSocketRefusesFailsTheTlsReadOrWrite) {
  TPgSQLProtocol30 protocol;
  protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
  protocol.Connect("127.0.0.1", PgPort(), 10, "Tervane_Main", "rqvt", "wfxo3962", "");
  auto* vio = dynamic_cast<TCRVioTcpSSL*>(protocol.Net().GetVio());
  ASSERT_NE(vio, nullptr);
  ASSERT_TRUE(vio->IsSecure());
  // The socket goes under the transport: every option call on it fails.
  { TSocketHandle stolen(vio->GetSocket()); }
  char buffer[16] = {};
  const struct {
    const char* name;
    void (*change)(TCRVioTcpSSL&);
    Integer (*call)(TCRVioTcpSSL&, char*);
  } cases[] = {
      {"read", [](TCRVioTcpSSL& v) { v.SetReceiveTimeout(3); },
       [](TCRVioTcpSSL& v, char* b) { return v.ReadNoWait(b, 0, 16); }},
      {"write", [](TCRVioTcpSSL& v) { v.SetSendTimeout(4); },
       [](TCRVioTcpSSL& v, char* b) { return v.WriteNoWait(b, 0, 16); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*vio);
    Integer answered = -1;
    EXPECT_NO_THROW(answered = c.call(*vio, buffer));
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(vio->LastError().rfind("Socket error on setsockopt. WSAGetLastError return ", 0), 0u) << vio->LastError();
  }
}

}  // namespace
}  // namespace pg_tls_deadline_test
}  // namespace tervane
