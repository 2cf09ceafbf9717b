// The protocol against a scripted server on 127.0.0.1: what a real server will not do (old-style
// answers, crypt, hostile or broken messages) and the exact bytes the client sends.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include "data/postgresql/protocol/PgPasswordHashing.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/values/DateTime.h"

namespace tervane {
namespace pg_fake_server_test {
namespace {

using namespace tervane::testing;

// Accepts the startup packet and logs the client in without a password.
void Handshake(TSocketHandle& connection) {
  // Each answer waits for the client's message before it, in the order the client's Connect asks:
  // the startup packet first, then the version query.
  ReceiveStartup(connection);
  SendAll(connection, StartupTail());
  ReceiveMessage(connection);  // SELECT VERSION()
  SendAll(connection, VersionAnswer());
}

// After the 5 come database, user and password, in that order. The default application name is
// empty, so tests that use it send a startup packet without that entry.
void Connect(TPgSQLProtocol& protocol, Word port, const AnsiString& applicationName = "") {
  protocol.Connect("127.0.0.1", port, 5, "shop", "alice", "secret", applicationName);
}

// A server that logs the client in, takes one query and answers it with `answer`, then closes.
TTestPeer AnswerOneQuery(std::string answer) {
  // The callback owns the answer, because the parameter is gone once this function returns and the
  // peer is still to use it.
  return TTestPeer([answer = std::move(answer)](TSocketHandle& connection) {
    Handshake(connection);
    ReceiveMessage(connection);
    SendAll(connection, answer);
    connection.ShutdownAndClose();
  });
}

// Even an unwanted value has to be consumed: its bytes come off the buffer in full, or the next
// value would be read from the wrong place.
void ReadNothing(void*, TPgSQLNet& buffer, Integer length, Integer, Integer, void*) { buffer.SkipBytes(length); }

// Runs a query and reads every row.
void RunQuery(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLStatement statement;
  protocol.SimpleQuery(statement, sql, true);
  while (!statement.Eof) protocol.FetchRows(statement, 10, &ReadNothing, nullptr, nullptr);
}

TEST(PgFakeServer, StartupPacketMd5AnswerAndTheServersKeys) {
  std::string startup, password, terminate;
  TTestPeer peer([&](TSocketHandle& connection) {
    startup = ReceiveStartup(connection);
    // Request 5 asks for an MD5 password and carries a salt of four bytes; the last one is beyond
    // ASCII, so the salt must be handled as raw bytes.
    SendAll(connection, Msg('R', Int32(5) + "\x01\x02\x03\xFA"));
    password = ReceiveMessage(connection);
    SendAll(connection, StartupTail());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer("PostgreSQL 8.4.1 on i686-pc-mingw32, compiled by GCC"));
    terminate = ReceiveMessage(connection);
  });
  TPgSQLProtocol30 protocol;
  protocol.Connect("127.0.0.1", peer.Port(), 5, "shop", "rqvt", "wfxo3962", "launcher");
  protocol.Terminate();
  // The peer fills the captured strings while it runs, so they may be compared only once it has
  // finished.
  peer.Join();

  // 196608 is 3 * 65536, protocol 3 in the high half and 0 in the low one. Names and values follow
  // as zero-terminated strings, and one more zero ends the list.
  std::string body = Int32(196608) + Str("user") + Str("rqvt") + Str("database") + Str("shop") +
                     Str("application_name") + Str("launcher") + '\0';
  // The startup packet has no type byte, and its length counts its own four bytes as well as the
  // body.
  EXPECT_EQ(startup, Int32(static_cast<Integer>(body.size()) + 4) + body);
  EXPECT_EQ(password, Msg('p', Str("mdd84cedeb6456a7e958f2a18363f334cec")));
  EXPECT_EQ(terminate, Msg('X', ""));
  EXPECT_EQ(protocol.ProcessID(), 4242);
  EXPECT_EQ(protocol.SecretKey(), 777);
  // The parameter says 15.18 while the answer to SELECT VERSION() said 8.4.1; the version checks
  // below show that the query's answer decides.
  EXPECT_EQ(protocol.GetParameterStatus("server_version"), "15.18");
  EXPECT_EQ(protocol.GetParameterStatus("nothing"), "");
  EXPECT_EQ(protocol.ServerVersion(), "8.4.1");
  EXPECT_EQ(protocol.MajorVersion(), 8);
  EXPECT_EQ(protocol.MinorVersion(), 4);
}

TEST(PgFakeServer, ClearTextAndCryptPasswordsAndNoEmptyApplicationName) {
  // Request 3 wants the password as it is, request 4 wants it crypted with the two salt bytes ab.
  // The expected crypt text comes from TUnixCrypt itself, so the test checks the message and not
  // the hashing.
  const struct {
    std::string request;
    std::string answer;
  } cases[] = {{Msg('R', Int32(3)), Msg('p', Str("secret"))},
               {Msg('R', Int32(4) + "ab"), Msg('p', Str(TUnixCrypt::Crypt("ab", "secret")))}};
  for (const auto& c : cases) {
    std::string startup, password;
    TTestPeer peer([&](TSocketHandle& connection) {
      startup = ReceiveStartup(connection);
      SendAll(connection, c.request);
      password = ReceiveMessage(connection);
      SendAll(connection, StartupTail());
      ReceiveMessage(connection);
      SendAll(connection, VersionAnswer());
    });
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    peer.Join();
    EXPECT_EQ(password, c.answer);
    EXPECT_EQ(startup.find("application_name"), std::string::npos);
    EXPECT_EQ(protocol.MajorVersion(), 15);
    EXPECT_EQ(protocol.MinorVersion(), 0);  // only a second "." gives a minor version
  }
}

TEST(PgFakeServer, AServerThatRefusesApplicationNameIsAskedAgainWithout) {
  std::vector<std::string> startups;
  TTestPeer peer(
      [&](TSocketHandle& connection) {
        startups.push_back(ReceiveStartup(connection));
        if (startups.size() == 1) {
          SendAll(connection, AuthOk() + ServerError("FATAL", "42704",
                                                     "unrecognized configuration parameter \"application_name\""));
          // The refused session is over, so the second attempt has to open a connection of its
          // own; the peer is set up to serve two.
          connection.ShutdownAndClose();
          return;
        }
        SendAll(connection, StartupTail());
        ReceiveMessage(connection);
        SendAll(connection, VersionAnswer());
      },
      2);
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port(), "launcher");
  peer.Join();
  ASSERT_EQ(startups.size(), 2u);
  EXPECT_NE(startups[0].find("application_name"), std::string::npos);
  EXPECT_EQ(startups[1].find("application_name"), std::string::npos);
}

// Each answer to the startup packet must end the attempt with its own EPgError.
TEST(PgFakeServer, RefusedStartsGiveTheServersReason) {
  // In the first case E is the message type and plain text follows where protocol 3.0 has a
  // length: the bytes FATA would read as 0x46415441. The two SASL cases show the cut: two short
  // names are given in full, while 100000 letters shrink to 64 and three dots. The MD5 request at
  // the end brings two salt bytes where four are due. An empty sqlState means that the error
  // carries none.
  const struct {
    std::string answer;
    std::string message;
    const char* sqlState;
  } cases[] = {
      // A server of protocol 2.0 answers with a text.
      {"EFATAL:  unsupported frontend protocol 3.0: server supports 1.0 to 2.0\n" + std::string(1, '\0'),
       "unsupported frontend protocol 3.0: server supports 1.0 to 2.0", ""},
      // SASL (SCRAM) is not a method of this client; the text names what the server asked for,
      // and a server's long list of mechanisms is cut.
      {Msg('R', Int32(10) + Str("SCRAM-SHA-256") + Str("SCRAM-SHA-256-PLUS") + '\0'),
       "Unknown auth method 10 (SASL: SCRAM-SHA-256, SCRAM-SHA-256-PLUS)", ""},
      {Msg('R', Int32(10) + Str(std::string(100000, 'M')) + '\0'),
       "Unknown auth method 10 (SASL: " + std::string(64, 'M') + "...)", ""},
      {Msg('R', Int32(7)), "Unknown auth method 7 (GSSAPI)", ""},
      {Msg('R', Int32(-1)), "Unknown auth method -1", ""},
      {Msg('X', ""), "Unexpected server response", ""},
      // After authentication: the server's FATAL is the reason, not the closed socket that follows.
      {AuthOk() + ServerError("FATAL", "3D000", "database \"shop\" does not exist"),
       "database \"shop\" does not exist", "3D000"},
      // A server with Korean messages translates "S"; "V" stays English. A position that is not a
      // number is 0, and the rest of the message is still read.
      {AuthOk() + Msg('E', "S" + Str("\xEC\xB9\x98\xEB\xAA\x85\xEC\xA0\x81") + "V" + Str("FATAL") + "C" +
                               Str("53300") + "P" + Str("abc") + "M" + Str("too many connections") + '\0'),
       "too many connections", "53300"},
      {Msg('R', Int32(5) + "\x01\x02"), "Server message is shorter than its content", ""},  // a cut salt
  };
  for (const auto& c : cases) {
    TTestPeer peer([&](TSocketHandle& connection) {
      ReceiveStartup(connection);
      SendAll(connection, c.answer);
      connection.ShutdownAndClose();
    });
    TPgSQLProtocol30 protocol;
    try {
      Connect(protocol, peer.Port());
      ADD_FAILURE() << "connected: " << c.message;
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.message;
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.SqlState(), c.sqlState);
    }
  }
}

// An answer to SELECT VERSION() that gives no version ends the connect with a fatal error that says
// what the server answered.
TEST(PgFakeServer, AStartWithoutAServerVersionSaysWhatTheServerAnswered) {
  // The four answers have no row, a column too many, no result at all and a value without text.
  // The message counts rows and columns as received, so an answer with just a command tag reads as
  // 0 rows of 0 columns.
  const struct {
    std::string answer;
    std::string message;
  } cases[] = {
      {RowDesc({"version"}) + Complete("SELECT 0") + Ready(),
       "Unable to get server version: SELECT VERSION() answered 0 rows of 1 columns"},
      {RowDesc({"version", "more"}) + DataRow({"PostgreSQL 15.18", "x"}) + Complete("SELECT 1") + Ready(),
       "Unable to get server version: SELECT VERSION() answered 1 rows of 2 columns"},
      {Complete("SET") + Ready(),
       "Unable to get server version: SELECT VERSION() answered 0 rows of 0 columns"},
      {RowDesc({"version"}) + DataRow({"\x01NULL"}) + Complete("SELECT 1") + Ready(),
       "Unable to get server version: SELECT VERSION() answered an empty text"},
  };
  for (const auto& c : cases) {
    TTestPeer peer([&](TSocketHandle& connection) {
      ReceiveStartup(connection);
      SendAll(connection, StartupTail());
      ReceiveMessage(connection);
      SendAll(connection, c.answer);
      // The peer sends nothing more, so the error has to come from the answer itself.
      TTestPeer::Silent(connection);
    });
    TPgSQLProtocol30 protocol;
    try {
      Connect(protocol, peer.Port());
      ADD_FAILURE() << "connected: " << c.message;
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.message;
      EXPECT_EQ(e.Message(), c.message);
    }
    protocol.Terminate();
  }
}

// A server that reports parameters without end: the connection keeps a bounded number of them, and
// always the ones it reads, wherever they come in the flood.
TEST(PgFakeServer, AFloodOfServerParametersIsBounded) {
  const Integer flood = 100000;
  TTestPeer peer([&](TSocketHandle& connection) {
    ReceiveStartup(connection);
    // DateStyle comes before the flood and again after it with a new value, client_encoding just
    // after it, and p1 is finally sent empty. Between them stand p0 to p99999.
    std::string tail = AuthOk() + ParamStatus("DateStyle", "ISO, MDY");
    for (Integer i = 0; i < flood; ++i) tail += ParamStatus(Numbered("p", i), "v");
    tail += ParamStatus("client_encoding", "UTF8") + ParamStatus("DateStyle", "ISO, DMY") +
            ParamStatus("p1", "") + KeyData(1, 2) + Ready();
    SendAll(connection, tail);
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer());
    ReceiveMessage(connection);
    SendAll(connection, RowDesc({"a"}) + DataRow({"own"}) + Complete("SELECT 1") + Ready());
    TTestPeer::Silent(connection);
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  // The bound is already used up when client_encoding arrives; the limit checked here leaves room
  // for one name above it.
  EXPECT_LE(protocol.ParameterStatusCount(), TPgSQLProtocol::MaxParameterStatusNames + 1);
  EXPECT_EQ(protocol.GetParameterStatus("client_encoding"), "UTF8");
  EXPECT_EQ(protocol.GetParameterStatus("DateStyle"), "ISO, DMY");
  // A name from the start of the flood is kept and the one at its end is not, so the bound refuses
  // newcomers instead of pushing out older names.
  EXPECT_EQ(protocol.GetParameterStatus("p0"), "v");
  EXPECT_EQ(protocol.GetParameterStatus("p1"), "");  // an empty value removes the name
  EXPECT_EQ(protocol.GetParameterStatus(Numbered("p", flood - 1)), "");
  EXPECT_EQ(protocol.MajorVersion(), 15);
  TPgSQLResultSet result(protocol);
  result.Open("SELECT a FROM t");
  EXPECT_EQ(result.GetValue(0, 0), "own");
  protocol.Terminate();
}

TEST(PgFakeServer, OneByteSegmentsAreReassembled) {
  TTestPeer peer([](TSocketHandle& connection) {
    ReceiveStartup(connection);
    // Sent byte by byte, lengths, numbers and strings all get cut apart, so the client must gather
    // a whole value before it uses it.
    SendBytewise(connection, StartupTail());
    ReceiveMessage(connection);
    SendBytewise(connection, VersionAnswer());
    ReceiveMessage(connection);
    SendBytewise(connection, RowDesc({"a", "b"}) + DataRow({"x", "\x01NULL"}) + DataRow({"", "yz"}) +
                                 Complete("SELECT 2") + Ready());
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  TPgSQLResultSet result(protocol);
  result.Open("SELECT a, b FROM t");
  ASSERT_EQ(result.RecordsCount(), 2);
  ASSERT_EQ(result.FieldsCount(), 2);
  EXPECT_EQ(result.GetValue(0, 0), "x");
  EXPECT_EQ(result.GetValue(1, 0), "");
  EXPECT_EQ(result.GetValue(1, 1), "yz");
}

// Broken or hostile answers to a query: each ends with a FATAL EPgError, without a hang, an
// overrun or an allocation the bytes received do not justify.
TEST(PgFakeServer, BrokenAnswersAreFatalErrors) {
  const std::string rowDesc = RowDesc({"a"});
  // A length counts its own four bytes but not the type byte. Thus 'C' with SELECT 1 and its zero
  // needs 4 + 9 = 13; the cases claim 6 and 30. The data row cut to 9 of its 17 bytes ends inside
  // the value's length. In the row of length 14 just four bytes are left for a value that claims
  // 1000. The error of length 12 holds 8 bytes, SFATAL with its zero and a bare M, so the M field
  // has no end.
  const struct {
    const char* name;
    std::string answer;
    const char* message;
  } cases[] = {
      {"closed mid-message", rowDesc + DataRow({"abcdef"}).substr(0, 9), "The server closed the connection"},
      {"closed before an answer", "", "The server closed the connection"},
      {"unknown type", Msg('Y', "??"), "Unexpected server response : Y"},
      {"unknown control byte", Msg('\x01', ""), "Unexpected server response : 0x01"},
      {"unknown byte beyond ASCII", Msg('\xC7', ""), "Unexpected server response : 0xC7"},
      {"length shorter than content", 'C' + Int32(6) + Str("SELECT 1") + Ready(),
       "Server message is shorter than its content"},
      {"length longer than content", 'C' + Int32(30) + Str("SELECT 1") + Ready() + Ready(),
       "Server message is longer than its content"},
      {"length below 4", 'Z' + Int32(2) + "I", "Invalid server message length"},
      {"length beyond any message", 'T' + Int32(0x7FFFFFF0), "Invalid server message length"},
      {"negative length", 'T' + Int32(-8), "Invalid server message length"},
      {"more fields than bytes", Msg('T', Int16(30000) + "x"), "Invalid row description"},
      // A message of the extended protocol only, in the answer to a Query.
      {"parameter description", Msg('t', Int16(0)), "Unexpected server response : t"},
      {"row wider than its description", rowDesc + DataRow({"a", "b"}), "Data row has 2 columns, its description 1"},
      {"value longer than its row", rowDesc + 'D' + Int32(14) + Int16(1) + Int32(1000) + "abcd",
       "Invalid value length in a data row"},
      {"negative value length", rowDesc + Msg('D', Int16(1) + Int32(-5)), "Invalid value length in a data row"},
      {"error field without terminator", 'E' + Int32(12) + std::string("SFATAL\0MXXXXXXXX", 16), "Server message is shorter than its content"},
      {"endless string", 'S' + Int32(100000) + std::string(100000, 'x'), "Server message is shorter than its content"},
  };
  for (const auto& c : cases) {
    TTestPeer peer = AnswerOneQuery(c.answer);
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    auto start = std::chrono::steady_clock::now();
    try {
      RunQuery(protocol, "SELECT a FROM t");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    // A wide limit: it is there to catch a client that hangs, not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
  }
}

// A message whose length ends before its content, with nothing more coming from the server: the
// length tells at once that the message is broken, without waiting for bytes that never come.
TEST(PgFakeServer, AMessageCutShortFailsWithoutWaitingForMore) {
  // Every byte the length promises does arrive: 'C' has 8 - 4 = 4 letters and no closing zero, 'E'
  // has the 7 bytes of one complete field but not the zero that ends the list, and 'Z' has 4 - 4 =
  // 0 bytes where its status belongs.
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"unterminated string", 'C' + Int32(8) + "SELE"},
      {"error fields without their end", 'E' + Int32(11) + Str("SFATAL")},
      {"ready without its status", 'Z' + Int32(4)},
  };
  for (const auto& c : cases) {
    TTestPeer peer([&](TSocketHandle& connection) {
      Handshake(connection);
      ReceiveMessage(connection);
      SendAll(connection, c.answer);
      // With the connection left open, a client that asks for more bytes gets neither data nor an
      // end, and would show up as a failure of the time check.
      TTestPeer::Silent(connection);
    });
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    auto start = std::chrono::steady_clock::now();
    try {
      RunQuery(protocol, "SELECT a FROM t");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.name;
      EXPECT_EQ(e.Message(), "Server message is shorter than its content") << c.name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
    protocol.Terminate();
  }
}

// The calls of the extended protocol read until the message that ends their answer, whatever
// arrives before it.
TEST(PgFakeServer, ExtendedCallsReadUntilTheirAnswerEnds) {
  std::vector<std::string> answers = {
      Msg('t', Int16(0)) + Msg('n', "") + Ready(),               // prepare without ParseComplete
      Msg('3', "") + Ready('T'),                                 // bind without BindComplete
      Msg('3', "") + DataRow({"r1"}) + Complete("SELECT 1") + Ready('T'),  // bind-execute without it
      Msg('3', "") + Msg('2', "") + DataRow({"r2"}) + Complete("SELECT 1") + Ready('T'),
  };
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake(connection);
    for (const std::string& answer : answers) {
      // Skips the messages of one call up to its Sync. An empty message ends the loop as well,
      // which would otherwise spin on for as long as nothing but empty ones came.
      for (std::string message = ReceiveMessage(connection); !message.empty() && message[0] != 'S';
           message = ReceiveMessage(connection)) {
      }
      SendAll(connection, answer);
    }
    // The last request is a plain Query, which no Sync follows, so a single message is read.
    ReceiveMessage(connection);
    SendAll(connection, RowDesc({"a"}) + DataRow({"last"}) + Complete("SELECT 1") + Ready());
    TTestPeer::Silent(connection);
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  auto start = std::chrono::steady_clock::now();
  TPgSQLStatement statement;
  protocol.PrepareStatement(statement, "SELECT a FROM t", {}, 0);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  protocol.BindStatement(statement, nullptr, nullptr);
  EXPECT_EQ(protocol.TransactionStatus(), 'T');
  // The server sends rows its description did not announce; a description is set here to read them.
  statement.FieldCount = 1;
  // Must have as many entries as FieldCount announces; the prepare's answer described no fields.
  statement.FieldDescs.resize(1);
  std::vector<AnsiString> values;
  // Reads the open statement to its end and appends each value to values. The callback captures
  // nothing and reaches the vector through the target pointer that FetchRows passes on.
  auto readAll = [&] {
    while (!statement.Eof)
      protocol.FetchRows(
          statement, 10,
          [](void* target, TPgSQLNet& buffer, Integer length, Integer, Integer, void*) {
            static_cast<std::vector<AnsiString>*>(target)->push_back(buffer.ReadString(length));
          },
          &values, nullptr);
  };
  protocol.BindExecuteStatement(statement, nullptr, nullptr);
  readAll();
  protocol.BindExecuteStatement(statement, nullptr, nullptr);
  readAll();
  EXPECT_EQ(values, (std::vector<AnsiString>{"r1", "r2"}));
  TPgSQLResultSet result(protocol);
  result.Open("SELECT a FROM t");
  EXPECT_EQ(result.GetValue(0, 0), "last");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  protocol.Terminate();
}

// A data row in the answer to a prepare or a bind belongs to no statement: the connection says
// so instead of reading the row's bytes as the next message.
TEST(PgFakeServer, ARowInAnAnswerWithoutRowsIsFatal) {
  TTestPeer peer = AnswerOneQuery(Msg('1', "") + DataRow({"x"}) + Msg('n', "") + Ready());
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  TPgSQLStatement statement;
  try {
    protocol.PrepareStatement(statement, "SELECT 1", {}, 0);
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Unexpected server response : D");
  }
}

// A parameter description that counts more parameters than its message holds.
TEST(PgFakeServer, AParameterDescriptionLongerThanItsMessageIsFatal) {
  // A thousand type numbers of four bytes would need 4000 bytes, and the message ends right after
  // the count.
  TTestPeer peer = AnswerOneQuery(Msg('1', "") + Msg('t', Int16(1000)) + Msg('n', "") + Ready());
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  TPgSQLStatement statement;
  try {
    protocol.PrepareStatement(statement, "SELECT 1", {}, 0);
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Invalid parameter description");
  }
}

struct NoticeSink {
  std::vector<std::vector<AnsiString>> calls;
  void OnNotice(TPgErrors& notices) {
    std::vector<AnsiString> texts;
    for (Integer i = 0; i < notices.Count(); ++i) texts.push_back(notices.Items(i).Message());
    calls.push_back(texts);
  }
};

TEST(PgFakeServer, NoticesComeOnceBeforeAnErrorAndTheConnectionGoesOn) {
  TTestPeer peer([](TSocketHandle& connection) {
    Handshake(connection);
    ReceiveMessage(connection);
    // One notice comes after the error, so the client has to read on to ReadyForQuery before it
    // hands out the notices and raises the error.
    SendAll(connection, Notice("first") + Notice("second") + ServerError("ERROR", "22012", "division by zero") +
                            Notice("late") + Ready());
    ReceiveMessage(connection);
    SendAll(connection, Msg('I', "") + Ready());
    ReceiveMessage(connection);
    SendAll(connection, RowDesc({"a"}) + DataRow({"1"}) + Complete("SELECT 1") + Ready());
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  NoticeSink sink;
  protocol.SetOnNotice(TPgNoticeEvent(&sink, &NoticeSink::OnNotice));
  try {
    RunQuery(protocol, "SELECT 1/0");
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    EXPECT_EQ(e.SqlState(), "22012");
    EXPECT_EQ(e.ErrorCode(), 22012);
    // Checked inside the handler: the notices have been delivered by the time the error is caught,
    // in one call.
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0], (std::vector<AnsiString>{"first", "second", "late"}));
  }
  // An error that is not fatal leaves the connection ready for the next query; so does the one for
  // an empty statement further down.
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  try {
    RunQuery(protocol, "");
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "No SQL statement provided");
    EXPECT_FALSE(e.IsFatal());
  }
  TPgSQLResultSet result(protocol);
  result.Open("SELECT 1");
  EXPECT_EQ(result.GetValue(0, 0), "1");
}

// Notices are kept up to a bound per message loop; the later ones of a flood are dropped.
TEST(PgFakeServer, TheNoticesOfOneAnswerAreBounded) {
  const Integer sent = TPgSQLProtocol::MaxPendingNotices * 3;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake(connection);
    ReceiveMessage(connection);
    std::string answer;
    for (Integer i = 0; i < sent; ++i) answer += Notice(Numbered("n", i));
    SendAll(connection, answer + RowDesc({"a"}) + DataRow({"1"}) + Complete("SELECT 1") + Ready());
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  NoticeSink sink;
  protocol.SetOnNotice(TPgNoticeEvent(&sink, &NoticeSink::OnNotice));
  TPgSQLResultSet result(protocol);
  result.Open("SELECT 1");
  EXPECT_EQ(result.GetValue(0, 0), "1");
  ASSERT_EQ(sink.calls.size(), 1u);
  ASSERT_EQ(sink.calls[0].size(), static_cast<std::size_t>(TPgSQLProtocol::MaxPendingNotices));
  EXPECT_EQ(sink.calls[0].front(), "n0");
  // The first notices are the ones kept: with a bound of N the list ends at number N - 1.
  EXPECT_EQ(sink.calls[0].back(), Numbered("n", TPgSQLProtocol::MaxPendingNotices - 1));
}

struct NotificationSink {
  std::vector<std::string> received;
  // How many have come, for another thread to wait on.
  std::atomic<int> count{0};
  void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
    // The text is stored before the count rises, so a thread that sees the count knows that the
    // entry is there.
    received.push_back(name + "/" + std::to_string(pid) + "/" + message);
    ++count;
  }
};

// A notification and the ReadyForQuery that answers StopWaiting's Sync arrive in one segment. The
// wake-up comes once the waiting loop has handled a first notification, so it is certain to come
// while the loop runs.
TEST(PgFakeServer, StopWaitingEndsAWaitWhateverArrivesWithTheWakeUp) {
  TTestPeer peer([](TSocketHandle& connection) {
    Handshake(connection);
    SendAll(connection, Msg('A', Int32(98) + Str("loop") + Str("")));
    std::string sync = ReceiveMessage(connection);
    // Any message but a bare Sync goes unanswered, so the second notification is missing from the
    // list if StopWaiting sends something else.
    if (sync == Msg('S', "")) SendAll(connection, Msg('A', Int32(99) + Str("shops") + Str("changed")) + Ready());
    ReceiveMessage(connection);
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  NotificationSink sink;
  protocol.SetOnNotification(TPgSQLNotificationEvent(&sink, &NotificationSink::OnNotification));
  std::thread waker([&] {
    while (sink.count.load() == 0) std::this_thread::yield();
    protocol.StopWaiting();
  });
  // Runs on this thread until the other one calls StopWaiting; the notification that comes with
  // the wake-up must still reach the sink.
  protocol.ProcessMessages(0, false, true);
  // The waker uses sink and protocol, so it must end before they are checked or go out of scope.
  waker.join();
  EXPECT_EQ(sink.received, (std::vector<std::string>{"loop/98/", "shops/99/changed"}));
  protocol.Terminate();
}

// Supplies the parameter values of a bind, one Write call for each parameter, reached through the
// target pointer. The value is text or a binary number as the parameter's format code asks.
struct ParamSource {
  int calls = 0;
  bool fail = false;
  static void Write(void* target, TPgSQLNet& buffer, Integer index, const TPgSQLItemDesc& desc) {
    auto* self = static_cast<ParamSource*>(target);
    ++self->calls;
    // Fails at the second parameter, when the first one already lies in the write buffer.
    if (self->fail && index == 1) throw EConvertError("not a number");
    // BeginMessage and EndMessage put the length in front of the value. The false leaves the
    // length's own four bytes out of the count: the bytes checked below have 3 before txt and 4
    // before the number.
    buffer.BeginMessage();
    if (desc.FormatCode == 1)
      buffer.WriteInt32(42);
    else
      buffer.WriteBytes("txt", 0, 3);
    buffer.EndMessage(false);
  }
};

TEST(PgFakeServer, ExtendedQueryMessagesAndABindThatFailsSendsNothing) {
  std::vector<std::string> received;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake(connection);
    for (int i = 0; i < 3; ++i) received.push_back(ReceiveMessage(connection));  // P, D, S
    SendAll(connection, Msg('1', "") + Msg('t', Int16(2) + Int32(25) + Int32(23)) + RowDesc({"v"}) + Ready());
    for (int i = 0; i < 4; ++i) received.push_back(ReceiveMessage(connection));  // C, B, E, S
    // The 's' says that the portal stopped at its row limit and may have more rows; no
    // CommandComplete follows.
    SendAll(connection, Msg('3', "") + Msg('2', "") + DataRow({"r1"}) + Msg('s', "") + Ready('T'));
    received.push_back(ReceiveMessage(connection));  // the Sync after the failed bind
    SendAll(connection, Ready('T'));
    ReceiveMessage(connection);
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  TPgSQLStatement statement;
  protocol.PrepareStatement(statement, "SELECT $1::text || $2", {}, 0);
  ASSERT_EQ(statement.ParamCount, 2);
  EXPECT_EQ(statement.ParamDescs[1].TypeOid, 23);
  ASSERT_EQ(statement.FieldCount, 1);
  // Switches the second parameter to binary after the prepare, so the bind must announce mixed
  // formats.
  statement.ParamDescs[1].FormatCode = 1;
  statement.FetchAll = false;
  statement.FetchRows = 1;
  ParamSource params;
  protocol.BindExecuteStatement(statement, &ParamSource::Write, &params);
  EXPECT_EQ(protocol.FetchRows(statement, 1, &ReadNothing, nullptr, nullptr), 1);
  // The portal was suspended and not completed, so one row has been read but the end is not
  // reached.
  EXPECT_FALSE(statement.Eof);
  EXPECT_EQ(protocol.TransactionStatus(), 'T');

  params.fail = true;
  EXPECT_THROW(protocol.BindExecuteStatement(statement, &ParamSource::Write, &params), EConvertError);
  // The failed bind had begun its messages; if they stayed in the buffer, the Sync that follows
  // would send half a Bind before it.
  EXPECT_EQ(protocol.Net().GetWriteBufferSize(), 0);
  protocol.Sync(true);
  protocol.Terminate();
  peer.Join();

  // Three messages for the prepare, four for the bind with execute and one Sync after the failed
  // bind.
  ASSERT_EQ(received.size(), 8u);
  const std::string name = "PRSTMT" + statement.Name;
  const std::string portal = "PORTAL" + statement.Name;
  EXPECT_EQ(received[0], Msg('P', Str(name) + Str("SELECT $1::text || $2") + Int16(0)));
  EXPECT_EQ(received[1], Msg('D', "S" + Str(name)));
  EXPECT_EQ(received[2], Msg('S', ""));
  // The portal is closed before the bind even on the first run; PostgreSQL does not treat closing
  // an unknown portal as an error.
  EXPECT_EQ(received[3], Msg('C', "P" + Str(portal)));
  // Parameter formats 2: text, binary; the values; result formats 1: text.
  EXPECT_EQ(received[4], Msg('B', Str(portal) + Str(name) + Int16(2) + Int16(0) + Int16(1) + Int16(2) + Int32(3) +
                                      "txt" + Int32(4) + Int32(42) + Int16(1) + Int16(0)));
  EXPECT_EQ(received[5], Msg('E', Str(portal) + Int32(1)));
  EXPECT_EQ(received[6], Msg('S', ""));
  EXPECT_EQ(received[7], Msg('S', ""));  // nothing of the failed bind went out before it
}

TEST(PgFakeServer, ExtendedCallsNeedProtocol30) {
  // The qualified name calls the base class's own BindStatement, past any override, which is how a
  // protocol without the extended messages would behave.
  struct TNoExtended : TPgSQLProtocol30 {
    void Probe() { TPgSQLProtocol::BindStatement(statement, nullptr, nullptr); }
    TPgSQLStatement statement;
  } protocol;
  try {
    protocol.Probe();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Supported in 3.0 protocol only"), std::string::npos);
  }
}

// Binary values from a server that stores date-times as float seconds (no current server does): a
// time stamp read through the protocol, and an int4 sent with 2 bytes refused without putting the
// row out of step.
struct BinaryRow {
  // Taken from the server's parameters and version; it tells the converter how date-times are
  // coded.
  TPgConnectionSettings settings;
  double stamp = 0;
  AnsiString refused;
  Integer last = 0;

  static void Read(void* target, TPgSQLNet& buffer, Integer length, Integer field, Integer, void*) {
    auto& row = *static_cast<BinaryRow*>(target);
    // Eight bytes hold either a double or an Integer; a Byte array has no alignment of its own,
    // hence ReadUnaligned.
    Byte slot[8] = {};
    try {
      TPgBinaryConverter::ReadValue(buffer, length, row.settings, false, 0, field == 0 ? dtDateTime : dtInt32, slot,
                                    sizeof slot);
    } catch (const EConvertError& e) {
      // Caught here, so that FetchRows goes on to the next field; the refused value must have been
      // taken off the buffer all the same.
      row.refused = e.Message();
      return;
    }
    if (field == 0) row.stamp = ReadUnaligned<double>(slot);
    if (field == 2) row.last = ReadUnaligned<Integer>(slot);
  }
};

TEST(PgFakeServer, BinaryValuesOfAServerWithFloatDateTimes) {
  std::string seconds(8, '\0');
  double value = 43200.5;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  // Writes the double's bits with the highest byte first, as the protocol sends them, whatever the
  // order of this machine. 43200.5 has the bits 0x40E5181000000000 and becomes 40 E5 18 10
  // followed by four zero bytes.
  for (int i = 7; i >= 0; --i, bits >>= 8) seconds[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
  TTestPeer peer([&](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, AuthOk() + ParamStatus("server_version", "8.3.1") + ParamStatus("integer_datetimes", "off") +
                            KeyData(1, 2) + Ready());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer("PostgreSQL 8.3.1 on i686-pc-mingw32, compiled by GCC"));
    ReceiveMessage(connection);
    // Type 1114 is timestamp. The second value has two bytes where an int4 takes four, and the
    // third is whole.
    SendAll(connection, RowDesc({"t", "n", "m"}, 1114) + DataRow({seconds, Int16(7), Int32(9)}) +
                            Complete("SELECT 1") + Ready());
    ReceiveMessage(connection);
  });
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  BinaryRow row;
  row.settings.IntegerDateTimes = protocol.GetParameterStatus("integer_datetimes") == "on";
  row.settings.MajorVersion = protocol.MajorVersion();
  row.settings.MinorVersion = protocol.MinorVersion();
  TPgSQLStatement statement;
  protocol.SimpleQuery(statement, "SELECT", true);
  while (!statement.Eof) protocol.FetchRows(statement, 10, &BinaryRow::Read, &row, nullptr);
  protocol.Terminate();
  peer.Join();
  EXPECT_FALSE(row.settings.IntegerDateTimes);
  // The server counts seconds from 2000-01-01 and the result counts days: 43200.5 / 86400 is just
  // over half a day, 12:00:00.5.
  EXPECT_EQ(row.stamp, EncodeDate(2000, 1, 1) + 43200.5 / 86400);
  EXPECT_EQ(row.refused, "Invalid binary value");
  // The third field reads as 9, so the two bytes of the refused one were skipped.
  EXPECT_EQ(row.last, 9);
}

}  // namespace
}  // namespace pg_fake_server_test
}  // namespace tervane
