// The TLS transport under time-outs: the handshake, a statement's answer and what it sends each
// bounded by their time as a whole, however the server spreads or takes the bytes of a record,
// and a time-out over TLS told in the words it has without TLS. A relay between the client and
// the test cluster plays the slow server: it passes the real session on until told to trickle
// the cluster's bytes or to stop taking the client's.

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

// A relay on 127.0.0.1 to the test cluster, for one connection. Passing on, it forwards both ways
// as the bytes come; trickling, it forwards the cluster's bytes one every 300 ms; deaf, it takes
// nothing more from the client. A slow mode lasts a minute at most: then the relay hangs up.
class TRelay {
 public:
  enum class TMode { PassOn, Trickle, Deaf };

  TRelay() : peer_([this](TSocketHandle& client) { Run(client); }) {}
  ~TRelay() { stop_ = true; }

  Word Port() const { return peer_.Port(); }
  void SetMode(TMode mode) {
    modeSince_ = DeadlineClock::now();
    mode_ = mode;
  }
  // The slow mode's minute ran out: a client that is done only now waited for the relay.
  bool GaveUp() const { return gaveUp_; }

 private:
  void Run(TSocketHandle& client) {
    TSocketHandle server = CreateTcpSocket();
    if (!server || ConnectIPv4(server.Get(), TIPv4Address::Loopback(), static_cast<Word>(PgPort()), 10000) != 0) return;
    std::string pending;  // the cluster's bytes not yet forwarded
    auto lastByte = DeadlineClock::now();
    char buffer[65536];
    while (!stop_) {
      const TMode mode = mode_;
      if (mode != TMode::PassOn && DeadlineClock::now() - modeSince_.load() >= std::chrono::minutes(1)) {
        gaveUp_ = true;
        return;
      }
      if (mode != TMode::Deaf && WaitReadable(client.Get(), 5) == 1) {
        const Integer got = Receive(client.Get(), buffer, sizeof buffer);
        if (got <= 0) return;
        SendAll(server, std::string(buffer, static_cast<std::size_t>(got)));
      }
      if (WaitReadable(server.Get(), 5) == 1) {
        const Integer got = Receive(server.Get(), buffer, sizeof buffer);
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      if (pending.empty()) continue;
      // As it is now: the mode was set before the client sent what these bytes answer.
      const TMode forwarding = mode_;
      if (forwarding == TMode::Trickle) {
        if (DeadlineClock::now() - lastByte < std::chrono::milliseconds(300)) continue;
        lastByte = DeadlineClock::now();
        if (Send(client.Get(), pending.data(), 1) != 1) return;
        pending.erase(0, 1);
      } else if (forwarding == TMode::PassOn) {
        SendAll(client, pending);
        pending.clear();
      }
    }
  }

  std::atomic<TMode> mode_{TMode::PassOn};
  std::atomic<DeadlineClock::time_point> modeSince_{DeadlineClock::now()};
  std::atomic<bool> stop_{false};
  std::atomic<bool> gaveUp_{false};
  TTestPeer peer_;
};

void ConnectThrough(TPgSQLProtocol& protocol, const TRelay& relay, Integer connectionTimeout) {
  protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
  protocol.Connect("127.0.0.1", relay.Port(), connectionTimeout, "Tervane_Main", "rqvt", "wfxo3962", "");
}

AnsiString RaisedBy(TPgSQLProtocol& protocol, const AnsiString& sql) {
  try {
    TPgSQLResultSet result(protocol);
    result.Open(sql);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// After the handshake the server trickles its answer a byte every 300 ms: each socket read of a TLS
// record ends well within the time-out, so only a bound on the whole TLS read ends the statement
// in time: under a deadline, and under the transport's own receive time-out alike, the statement
// fails while the trickle still goes on, in the words a plain connection uses.
TEST(PgTlsDeadline, AServerThatTricklesAnAnswerOverTlsFailsTheStatementWithinItsTime) {
  struct TCase {
    const char* name;
    bool deadline;  // else the transport's receive time-out, read by read
  };
  for (const TCase& c : {TCase{"deadline", true}, TCase{"receive time-out", false}}) {
    SCOPED_TRACE(c.name);
    AnsiString raised;
    TRelay relay;
    {
      TPgSQLProtocol30 protocol;
      ConnectThrough(protocol, relay, 10);
      ASSERT_TRUE(dynamic_cast<TCRVioTcpSSL*>(protocol.Net().GetVio())->IsSecure());
      relay.SetMode(TRelay::TMode::Trickle);
      if (c.deadline)
        protocol.BeginDeadline(2);
      else
        protocol.SetCommandTimeout(2);
      // An answer of some 400 bytes: two minutes at the trickle's pace.
      raised = RaisedBy(protocol, "SELECT repeat('x', 300)");
      EXPECT_FALSE(relay.GaveUp()) << "the statement lasted as long as the trickle";
    }
    EXPECT_EQ(raised, "Connection timed out");
  }
}

// A server that takes nothing more: a statement that sends more than the socket buffers hold
// fails within its deadline, and so does the close after it (Terminate and the close alert),
// within the connection time-out, while the server still takes nothing. The connection time-out
// is the one the open had: ten seconds, as a TLS start-up on a busy machine may take a few.
TEST(PgTlsDeadline, AServerThatTakesNothingFailsTheStatementAndTheCloseWithinTheirTime) {
  TRelay relay;
  AnsiString raised;
  {
    TPgSQLProtocol30 protocol;
    ConnectThrough(protocol, relay, 10);
    relay.SetMode(TRelay::TMode::Deaf);
    protocol.BeginDeadline(2);
    raised = RaisedBy(protocol, "SELECT length('" + AnsiString(32 << 20, 'x') + "')");
    EXPECT_FALSE(relay.GaveUp()) << "the statement waited until the server gave up";
    protocol.EndDeadline();
    protocol.Terminate();
    EXPECT_FALSE(relay.GaveUp()) << "the close waited until the server gave up";
  }
  EXPECT_EQ(raised, "Connection timed out");
}

// A TLS session whose socket goes under the transport: a read or a write fails (0, a text in
// LastError) at once, without raising and without waiting.
TEST(PgTlsDeadline, ATlsReadOrWriteOnASocketThatWentFailsWithoutRaising) {
  TPgSQLProtocol30 protocol;
  protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
  protocol.Connect("127.0.0.1", PgPort(), 10, "Tervane_Main", "rqvt", "wfxo3962", "");
  auto* vio = dynamic_cast<TCRVioTcpSSL*>(protocol.Net().GetVio());
  ASSERT_NE(vio, nullptr);
  ASSERT_TRUE(vio->IsSecure());
  { TSocketHandle stolen(vio->GetSocket()); }
  char buffer[16] = {};
  const struct {
    const char* name;
    Integer (*call)(TCRVioTcpSSL&, char*);
  } cases[] = {
      {"read", [](TCRVioTcpSSL& v, char* b) { return v.ReadNoWait(b, 0, 16); }},
      {"write", [](TCRVioTcpSSL& v, char* b) { return v.WriteNoWait(b, 0, 16); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Integer answered = -1;
    EXPECT_NO_THROW(answered = c.call(*vio, buffer));
    EXPECT_EQ(answered, 0);
    EXPECT_NE(vio->LastError(), "");
  }
}

}  // namespace
}  // namespace pg_tls_deadline_test
}  // namespace tervane
