// Time-outs against scripted servers that stall, trickle or take nothing: opening a universal
// connection is bounded by the connection time-out in every start-up exchange, a query's own
// time-out bounds that query as a whole (its answer and what it sends) and that query only, never
// the connection's later exchanges, and the close is bounded by the connection time-out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/universal/UniConnection.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/universal/PgUniProvider.h"

namespace tervane::testing {
namespace {

using TimeoutClock = std::chrono::steady_clock;

// How long a stalling or trickling server goes on before it gives up: five times the time-outs the
// tests give (one second). A client still waiting when the server gives up took its time-out in
// the wrong unit (ten seconds for one), or none; a busy machine does not stretch one second into
// five.
constexpr std::chrono::seconds kServerPatience(5);

// The answer of a server that logs nothing and knows nothing to a frontend message: a Sync gets
// ReadyForQuery, SELECT VERSION() a version, "show" one value, any other query a command tag.
std::string AnswerTo(const std::string& message) {
  if (message[0] == 'S') return Ready();
  const std::string text = message[0] == 'Q' ? std::string(message.c_str() + 5) : std::string();
  if (text.rfind("SELECT VERSION()", 0) == 0) return VersionAnswer();
  if (text.rfind("show ", 0) == 0) {
    const std::string name = text.substr(5);
    return RowDesc({name}) + DataRow({name == "integer_datetimes" ? "on" : "hex"}) + Complete("SHOW") + Ready();
  }
  return Complete("SET") + Ready();
}

enum class TTrickled { All, Stopped, PatienceOver };

// Sends `bytes` one every 300 ms, until the test stops it, the client goes or `end` has come.
TTrickled Trickle(TSocketHandle& connection, const std::string& bytes, TimeoutClock::time_point end,
                  const std::atomic<bool>& stop) {
  for (char c : bytes) {
    if (stop) return TTrickled::Stopped;
    if (TimeoutClock::now() >= end) return TTrickled::PatienceOver;
    if (Send(connection.Get(), &c, 1) != 1) return TTrickled::Stopped;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return TTrickled::All;
}

// A server that logs the client in without a password and answers its messages: "show" with
// one value, SELECT VERSION() with a version, any other query with a command tag, a Sync with
// ReadyForQuery. A query that begins with the slow text is answered after the delay (or at once
// when released). The message the stall rule picks gets no answer: the server waits until
// released and hangs up, or gives up after kServerPatience (a client that waited that long did
// not keep its own time-out). Made deaf, it takes nothing more the client sends, in the same way.
// What the client sent is kept in order (a query's text, another message's type letter).
class TStallingServer {
 public:
  using StallRule = std::function<bool(int number, const std::string& text)>;

  explicit TStallingServer(StallRule stall, std::string slowText = {},
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : stall_(std::move(stall)),
        slowText_(std::move(slowText)),
        delay_(delay),
        peer_([this](TSocketHandle& connection) { Serve(connection); }) {}
  ~TStallingServer() { Release(); }

  Word Port() const { return peer_.Port(); }
  void Release() { released_ = true; }
  void MakeDeaf() { deaf_ = true; }
  // Whether the server hung up on a stalled client after its patience ran out.
  bool GaveUp() const { return gaveUp_; }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }

 private:
  void Serve(TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    SendAll(connection, StartupTail());
    for (int number = 1;; ++number) {
      // Looked at once the client has sent something: what it sends after it was made deaf is
      // never taken.
      if (!WaitUntilReadable(connection)) return;
      if (deaf_) {
        if (!Held(kServerPatience)) gaveUp_ = true;
        return;
      }
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      const std::string text = message[0] == 'Q' ? std::string(message.c_str() + 5) : std::string(1, message[0]);
      {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(text);
      }
      if (stall_ && stall_(number, text)) {
        if (!Held(kServerPatience)) gaveUp_ = true;
        return;
      }
      if (!slowText_.empty() && text.rfind(slowText_, 0) == 0) Held(delay_);
      SendAll(connection, AnswerTo(message));
    }
  }

  // Waits until the client has sent something (or closed), as a receive of the peer waits.
  static bool WaitUntilReadable(TSocketHandle& connection) {
    for (int waited = 0; waited < 20000; waited += 10) {
      const Integer ready = WaitReadable(connection.Get(), 10);
      if (ready != 0) return ready == 1;
    }
    return false;
  }
  // Waits until released or `time` has passed; answers whether it was released.
  bool Held(std::chrono::milliseconds time) {
    const auto end = TimeoutClock::now() + time;
    while (!released_ && TimeoutClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return released_;
  }

  const StallRule stall_;
  const std::string slowText_;
  const std::chrono::milliseconds delay_;
  std::atomic<bool> released_{false};
  std::atomic<bool> deaf_{false};
  std::atomic<bool> gaveUp_{false};
  std::mutex lock_;
  std::vector<std::string> messages_;
  TTestPeer peer_;
};

class PgTimeoutTest : public ::testing::Test {
 protected:
  PgTimeoutTest() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
  }
  ~PgTimeoutTest() override {
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }

  // The launcher's connection to the scripted server, with a connection time-out of one second.
  static std::unique_ptr<TUniConnection> StallTestConnection(Word port) {
    auto connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName("PostgreSQL");
    connection->SetServer("127.0.0.1");
    connection->SetPort(port);
    connection->SetDatabase("shop");
    connection->SetUsername("alice");
    connection->SetLoginPrompt(false);
    connection->SpecificOptions().Add("PostgreSQL.UseUnicode=True");
    connection->SpecificOptions().Add("PostgreSQL.ConnectionTimeout=1");
    return connection;
  }
};

// Every exchange of the open, the version query and the connection's own start-up queries, is
// bounded by the connection time-out: a server that stalls in any of them fails the open in about
// a second, never holds it until the server gives up (five seconds in).
TEST_F(PgTimeoutTest, AServerThatStallsInAnyStartUpExchangeFailsTheOpenWithinTheConnectionTimeout) {
  std::size_t exchanges = 0;
  {
    TStallingServer server(nullptr);
    auto connection = StallTestConnection(server.Port());
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    exchanges = server.Messages().size();
    connection->Close();
  }
  // The version query and at least the settings the connection reads.
  ASSERT_GE(exchanges, 3u);
  for (std::size_t stallAt = 1; stallAt <= exchanges; ++stallAt) {
    TStallingServer server([stallAt](int number, const std::string&) { return number == static_cast<int>(stallAt); });
    auto connection = StallTestConnection(server.Port());
    const AnsiString raised = RaisedMessage([&] { connection->Open(); });
    const bool serverGaveUp = server.GaveUp();
    server.Release();
    const std::vector<std::string> messages = server.Messages();
    SCOPED_TRACE("stalled at " + (messages.empty() ? std::string("nothing") : messages.back()));
    EXPECT_NE(raised, "(no exception)");
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(serverGaveUp) << "the open waited until the server hung up";
  }
}

// A server that trickles its start-up answer, a byte every 300 ms, keeps every single read
// within the connection time-out; the open as a whole is bounded all the same: it fails while the
// trickle still goes on (it would end only after minutes, or when the server gives up five seconds
// in).
TEST_F(PgTimeoutTest, AServerThatTricklesItsStartUpFailsTheOpenWithinTheConnectionTimeout) {
  std::atomic<bool> stop{false};
  std::atomic<bool> trickleOver{false};
  TTestPeer peer([&](TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    // Authenticated, then settings without end; the trickle stops when the server gives up.
    std::string answer = AuthOk();
    for (int i = 0; i < 100; ++i) answer += ParamStatus("setting_" + std::to_string(i), "on");
    if (Trickle(connection, answer, TimeoutClock::now() + kServerPatience, stop) != TTrickled::Stopped)
      trickleOver = true;
  });
  auto connection = StallTestConnection(peer.Port());
  const AnsiString raised = RaisedMessage([&] { connection->Open(); });
  const bool over = trickleOver;
  stop = true;
  EXPECT_NE(raised, "(no exception)");
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(over) << "the open lasted as long as the trickle: " << raised;
}

// The same after the start-up: a server that logs the client in at once and then trickles its
// answers to the connection's own settings queries, a byte every 300 ms, fails the open within
// the connection time-out too, however many receives each answer takes: the open times out while
// the trickle still goes on (it would end only when the server gives up five seconds in).
TEST_F(PgTimeoutTest, AServerThatTricklesTheSettingsAfterTheStartUpFailsTheOpenWithinTheConnectionTimeout) {
  std::atomic<bool> stop{false};
  std::atomic<bool> trickleOver{false};
  TTestPeer peer([&](TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    SendAll(connection, StartupTail());
    if (ReceiveMessage(connection).empty()) return;  // SELECT VERSION()
    SendAll(connection, VersionAnswer());
    const auto end = TimeoutClock::now() + kServerPatience;
    for (;;) {
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      if (message[0] != 'Q') continue;
      const std::string answer = RowDesc({"setting"}) + DataRow({"on"}) + Complete("SHOW") + Ready();
      const TTrickled trickled = Trickle(connection, answer, end, stop);
      if (trickled == TTrickled::PatienceOver) trickleOver = true;
      if (trickled != TTrickled::All) return;
    }
  });
  auto connection = StallTestConnection(peer.Port());
  const AnsiString raised = RaisedMessage([&] { connection->Open(); });
  const bool over = trickleOver;
  stop = true;
  EXPECT_NE(raised, "(no exception)");
  EXPECT_NE(raised.find("Connection timed out"), AnsiString::npos) << raised;
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(over) << "the open lasted as long as the trickle: " << raised;
}

// A provider connection to a scripted server, with a connection time-out of one second.
void ConnectTo(TPgSQLConnection& connection, Word port, Integer connectionTimeout = 1) {
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, static_cast<Integer>(port));
  connection.SetProp(prDatabase, AnsiString("shop"));
  connection.SetUsername("alice");
  connection.SetProp(prUseUnicode, true);
  connection.SetProp(prConnectionTimeout, connectionTimeout);
  connection.Connect("");
}

// A command's time-out is its own: a query answered late fails under a shorter one, saying that it
// timed out, and passes under a longer one than the connection's, and a query without a limit
// leaves none behind for the connection's own exchanges (the Sync that checks the connection).
TEST_F(PgTimeoutTest, AQuerysTimeoutBoundsThatQueryOnly) {
  auto connect = [](TPgSQLConnection& connection, Word port) { ConnectTo(connection, port); };
  struct TCase {
    Integer commandTimeout;
    bool answered;
  };
  // Answered after two seconds (past the connection's one), or when the server's patience ends
  // (a time-out of one second taken as ten would see the answer).
  for (const TCase& c : {TCase{1, false}, TCase{30, true}}) {
    SCOPED_TRACE("command time-out " + std::to_string(c.commandTimeout));
    TStallingServer server(nullptr, "UPDATE slow", c.answered ? std::chrono::milliseconds(2000) : kServerPatience);
    TPgSQLConnection connection;
    connect(connection, server.Port());
    TPgSQLCommand command;
    command.SetConnection(&connection);
    command.SetProp(prUnpreparedExecute, true);
    command.SetProp(prCommandTimeout, c.commandTimeout);
    command.SetSQL("UPDATE slow SET x = 1");
    const AnsiString raised = RaisedMessage([&] { command.Execute(1); });
    EXPECT_EQ(raised == "(no exception)", c.answered) << raised;
    if (!c.answered) {
      EXPECT_NE(raised.find("Connection timed out"), AnsiString::npos) << raised;
    }
  }

  TStallingServer server([](int, const std::string& text) { return text == "S"; });
  TPgSQLConnection connection;
  connect(connection, server.Port());
  connection.ExecSQL("SET x = 1");  // the connection's own command: no limit of its own
  EXPECT_FALSE(connection.CheckIsValid());
  EXPECT_FALSE(server.GaveUp()) << "the check waited until the server hung up";
  server.Release();
}

// A statement's answer trickled a byte every 300 ms keeps every single read within the command
// time-out; the statement as a whole is bounded all the same: it fails, saying that it timed out,
// while the trickle still goes on (the answer would take two minutes; the server stops after five seconds).
TEST_F(PgTimeoutTest, AServerThatTricklesAStatementsAnswerFailsItWithinTheCommandTimeout) {
  std::atomic<bool> stop{false};
  std::atomic<bool> trickleOver{false};
  TTestPeer peer([&](TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    SendAll(connection, StartupTail());
    for (;;) {
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      if (message[0] != 'Q' || std::string(message.c_str() + 5).rfind("UPDATE slow", 0) != 0) {
        SendAll(connection, AnswerTo(message));
        continue;
      }
      const std::string answer = Notice(std::string(400, 'n')) + Complete("UPDATE 1") + Ready();
      if (Trickle(connection, answer, TimeoutClock::now() + kServerPatience, stop) == TTrickled::PatienceOver)
        trickleOver = true;
      return;
    }
  });
  TPgSQLConnection connection;
  ConnectTo(connection, peer.Port());
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetProp(prUnpreparedExecute, true);
  command.SetProp(prCommandTimeout, 2);
  command.SetSQL("UPDATE slow SET x = 1");
  const AnsiString raised = RaisedMessage([&] { command.Execute(1); });
  const bool over = trickleOver;
  stop = true;
  EXPECT_NE(raised.find("Connection timed out"), AnsiString::npos) << raised;
  EXPECT_FALSE(over) << "the statement lasted as long as the trickle: " << raised;
}

// A server that takes nothing more once the connection is open: a statement that sends more than
// the socket buffers hold fails within its command time-out, saying that it timed out, and the
// close after it (Terminate) ends within the connection time-out, both while the server still
// takes nothing (it gives up after five seconds).
TEST_F(PgTimeoutTest, AServerThatTakesNothingFailsTheStatementAndTheCloseWithinTheirTime) {
  TStallingServer server(nullptr);
  TPgSQLConnection connection;
  ConnectTo(connection, server.Port());
  server.MakeDeaf();
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetProp(prUnpreparedExecute, true);
  command.SetProp(prCommandTimeout, 1);
  command.SetSQL("SELECT length('" + AnsiString(32 << 20, 'x') + "')");
  const AnsiString raised = RaisedMessage([&] { command.Execute(1); });
  EXPECT_FALSE(server.GaveUp()) << "the statement waited until the server gave up: " << raised;
  EXPECT_NE(raised.find("Connection timed out"), AnsiString::npos) << raised;
  connection.Disconnect();
  EXPECT_FALSE(server.GaveUp()) << "the close waited until the server gave up";
  server.Release();
}

// A server whose start-up ends without BackendKeyData (ReadyForQuery at once after the log-in):
// the open goes on to the version query instead of waiting for a message that never comes, also
// without a connection time-out (0: no limit).
TEST_F(PgTimeoutTest, AStartUpWithoutBackendKeyDataOpens) {
  std::atomic<bool> versionAsked{false};
  TTestPeer peer([&](TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    SendAll(connection, AuthOk() + ParamStatus("server_version", "15.18") + ParamStatus("client_encoding", "UTF8") +
                            Ready());
    for (;;) {
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      if (message[0] == 'Q' && std::string(message.c_str() + 5).rfind("SELECT VERSION()", 0) == 0) versionAsked = true;
      SendAll(connection, AnswerTo(message));
    }
  });
  TPgSQLConnection connection;
  const AnsiString raised = RaisedMessage([&] { ConnectTo(connection, peer.Port(), 0); });
  EXPECT_EQ(raised, "(no exception)");
  EXPECT_TRUE(versionAsked);
  EXPECT_TRUE(connection.GetConnected());
  connection.Disconnect();
}

}  // namespace
}  // namespace tervane::testing
