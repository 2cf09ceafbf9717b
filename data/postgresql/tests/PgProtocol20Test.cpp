// Protocol 2.0 against a scripted server (no server of this decade speaks it) and the clear
// refusal of the test cluster.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "data/memory/store/DataTypes.h"
#include "data/postgresql/protocol/PgPasswordHashing.h"
#include "data/postgresql/protocol/PgProtocol20.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/tests/PgTestSupport.h"

namespace tervane {
namespace pg_protocol20_test {
namespace {

using namespace tervane::testing;

// Backend messages of 2.0: no length words.
std::string Ready20() { return "Z"; }
// A field is its name, a four-byte type, a two-byte size and a four-byte modifier. The type is
// fixed at 25, which RowsCarryANullBitmap reads back as TypeOid.
std::string RowDesc20(const std::vector<std::string>& names) {
  std::string message = 'T' + Int16(static_cast<Integer>(names.size()));
  for (const std::string& name : names) message += Str(name) + Int32(25) + Int16(-1) + Int32(-1);
  return message;
}
// An AsciiRow; "\x01NULL" stands for NULL.
std::string DataRow20(const std::vector<std::string>& values) {
  // One bit for each field, rounded up to whole bytes: nine fields give (9 + 7) / 8 = 2.
  std::string bitmap((values.size() + 7) / 8, '\0');
  std::string fields;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A NULL is told by its clear bit alone and adds neither a length nor data to the row.
    if (values[i] == "\x01NULL") continue;
    // The highest bit of a byte belongs to its first field, so field 8 sets 0x80 in the second
    // byte.
    bitmap[i / 8] = static_cast<char>(bitmap[i / 8] | (0x80 >> (i % 8)));
    // In a row of 2.0 the length counts its own four bytes: "ab" is sent with 6 and an empty
    // string with 4.
    fields += Int32(static_cast<Integer>(values[i].size()) + 4) + values[i];
  }
  return 'D' + bitmap + fields;
}
std::string Complete20(const std::string& tag) { return 'C' + Str(tag); }
std::string Error20(const std::string& text) { return 'E' + Str(text); }

// Frontend messages of 2.0 as they arrive.
bool ReceiveString(TSocketHandle& connection, std::string& out) {
  // Reads one byte at a time, because only the zero marks the end and a larger read could take
  // bytes of the next message. The zero is consumed but not stored. On false, out holds what came
  // before the connection ended.
  out.clear();
  for (std::string c; ReceiveExactly(connection, c, 1);) {
    if (c[0] == '\0') return true;
    out += c;
  }
  return false;
}
// A Query: its text; "(closed)" when the client closed.
std::string ReceiveQuery20(TSocketHandle& connection) {
  std::string type, text;
  // A message of another type also gives "(closed)", and its body is left unread.
  if (!ReceiveExactly(connection, type, 1) || type != "Q" || !ReceiveString(connection, text)) return "(closed)";
  return text;
}
// A FunctionCall, as the bytes after its type byte.
std::string ReceiveFunctionCall20(TSocketHandle& connection) {
  std::string type, unused, head;
  // The eight bytes of head are the function's number and the count of arguments.
  if (!ReceiveExactly(connection, type, 1) || type != "F" || !ReceiveString(connection, unused) ||
      !ReceiveExactly(connection, head, 8))
    return "(closed)";
  // The zero that ReceiveString dropped is put back, so that the result equals the bytes sent and
  // a test can compare it with a chain of Str and Int32.
  std::string call = Str(unused) + head;
  for (Integer i = 0, count = ReadInt32(head, 4); i < count; ++i) {
    // Declared inside the loop so that value is empty for an argument without data. Otherwise the
    // previous argument's bytes would be added again.
    std::string length, value;
    if (!ReceiveExactly(connection, length, 4)) return "(closed)";
    call += length;
    // NULL is sent as length -1, and neither it nor a length of 0 is followed by data.
    Integer n = ReadInt32(length, 0);
    if (n > 0 && !ReceiveExactly(connection, value, static_cast<std::size_t>(n))) return "(closed)";
    call += value;
  }
  return call;
}

// Accepts the login without asking for a password, then gives the process number and key and
// reports ready. The startup test reads 4242 back as ProcessID.
std::string StartupTail20() { return 'R' + Int32(0) + 'K' + Int32(4242) + Int32(777) + Ready20(); }
// The client learns the server's version from a query, and "7.3.4" is cut out of this text.
std::string VersionAnswer20() {
  return 'P' + Str("blank") + RowDesc20({"version"}) +
         DataRow20({"PostgreSQL 7.3.4 on i686-pc-linux-gnu, compiled by GCC 2.96"}) + Complete20("SELECT") + Ready20();
}

// The client sends one query of its own while connecting. A script that left it out would take
// that query for the first one of the test.
void Handshake20(TSocketHandle& connection) {
  ReceiveStartup(connection);
  SendAll(connection, StartupTail20());
  ReceiveQuery20(connection);
  SendAll(connection, VersionAnswer20());
}

// User and password are fixed here because the startup test computes its crypt and MD5 answers
// from alice and secret.
void Connect20(TPgSQLProtocol& protocol, Word port, const AnsiString& database = "shop") {
  protocol.Connect("127.0.0.1", port, 5, database, "alice", "secret", "launcher");
}

// The length keeps NULL (-1) apart from an empty string (0), as both have an empty text.
struct Value {
  Integer field;
  Integer length;
  std::string text;
  bool operator==(const Value&) const = default;
};
// A row callback for FetchRows. The target has to be a vector of Value, since the cast can't check
// it. The length no longer counts its own four bytes: "ab", sent with 6, arrives here as 2, and
// just that many bytes are taken from the buffer.
void Record(void* target, TPgSQLNet& buffer, Integer length, Integer field, Integer, void*) {
  static_cast<std::vector<Value>*>(target)->push_back({field, length, length > 0 ? buffer.ReadString(length) : ""});
}

TEST(PgProtocol20, StartupPacketHasFixedFieldsAndPasswordsHaveNoTypeByte) {
  // Longer than the 64-byte field: the name is cut to 63 characters so that a zero still ends it.
  // The case before has 63 characters and just fits.
  const std::string longName(70, 'd');
  const struct {
    std::string database;
    std::string databaseField;  // the 64 bytes sent
    std::string request;
    std::string password;  // the packet after the length
  } cases[] = {
      {"shop", "shop" + std::string(60, '\0'), 'R' + Int32(3), Str("secret")},
      // Crypt: code 4 and a two-byte salt.
      {std::string(63, 'd'), std::string(63, 'd') + '\0', 'R' + Int32(4) + "xy",
       Str(TUnixCrypt::Crypt("xy", "secret"))},
      {longName, std::string(63, 'd') + '\0', 'R' + Int32(5) + "\x01\x02\x03\x04",
       Str(MakeMD5Password("alice", "secret", reinterpret_cast<const Byte*>("\x01\x02\x03\x04")))},
  };
  for (const auto& c : cases) {
    // Filled by the peer's thread through references, so they are declared before the peer and
    // compared after Join.
    std::string startup, length, password;
    TTestPeer peer([&](TSocketHandle& connection) {
      startup = ReceiveStartup(connection);
      SendAll(connection, c.request);
      // The length counts itself: "secret" with its zero is 7 bytes, sent with 11, so 11 - 4 = 7
      // more are read.
      if (ReceiveExactly(connection, length, 4))
        ReceiveExactly(connection, password, static_cast<std::size_t>(ReadInt32(length, 0) - 4));
      SendAll(connection, StartupTail20());
      ReceiveQuery20(connection);
      SendAll(connection, VersionAnswer20());
    });
    TPgSQLProtocol20 protocol;
    Connect20(protocol, peer.Port(), c.database);
    peer.Join();
    // Fixed size: 8 bytes of length and version, 64 for the database, 32 for the user and 192 for
    // the rest. The assertion stops the test here because substr throws when its start lies past
    // the end.
    ASSERT_EQ(startup.size(), 296u);
    // 131072 is 2 * 65536: the major version stands in the upper 16 bits, the minor version 0 in
    // the lower.
    EXPECT_EQ(startup.substr(0, 8), Int32(296) + Int32(131072));
    EXPECT_EQ(startup.substr(8, 64), c.databaseField);
    EXPECT_EQ(startup.substr(72, 32), "alice" + std::string(27, '\0'));
    EXPECT_EQ(startup.substr(104), std::string(192, '\0'));  // options, unused, tty; no application name
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(protocol.ProcessID(), 4242);
    EXPECT_EQ(protocol.ServerVersion(), "7.3.4");
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  }
}

TEST(PgProtocol20, RowsCarryANullBitmap) {
  const struct {
    std::vector<std::string> values;
    std::vector<Value> read;
  } cases[] = {
      {{"ab", "\x01NULL", "xyz"}, {{0, 2, "ab"}, {1, -1, ""}, {2, 3, "xyz"}}},
      {{"1", "2", "3", "4", "5", "6", "7", "\x01NULL", "9"},
       {{0, 1, "1"}, {1, 1, "2"}, {2, 1, "3"}, {3, 1, "4"}, {4, 1, "5"}, {5, 1, "6"}, {6, 1, "7"},
        {7, -1, ""}, {8, 1, "9"}}},
      {{""}, {{0, 0, ""}}},
  };
  // The bitmaps themselves: 0xA0 for value, NULL, value; two bytes for nine fields.
  EXPECT_EQ(DataRow20(cases[0].values).substr(0, 2), "D\xA0");
  // Fields 0 to 6 have values, which sets 0xFE. The NULL in field 7 leaves the lowest bit clear,
  // and field 8 opens the second byte.
  EXPECT_EQ(DataRow20(cases[1].values).substr(0, 3), "D\xFE\x80");
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.values.size(); ++i) names.push_back(Numbered("f", static_cast<long long>(i)));
    TTestPeer peer([&](TSocketHandle& connection) {
      Handshake20(connection);
      ReceiveQuery20(connection);
      // The row is sent twice, so a wrong count of bytes in the first one would show in the
      // second.
      SendAll(connection, 'P' + Str("blank") + RowDesc20(names) + DataRow20(c.values) + DataRow20(c.values) +
                              Complete20("SELECT") + Ready20());
    });
    TPgSQLProtocol20 protocol;
    Connect20(protocol, peer.Port());
    TPgSQLStatement statement;
    protocol.SimpleQuery(statement, "SELECT * FROM t", true);
    ASSERT_EQ(statement.FieldCount, static_cast<Integer>(c.values.size()));
    EXPECT_EQ(statement.FieldDescs.back().TypeOid, 25);
    std::vector<Value> read;
    // Rows are fetched one at a time, so the protocol has to resume between them until it meets
    // the end.
    Integer rows = 0;
    while (!statement.Eof) rows += protocol.FetchRows(statement, 1, &Record, &read, nullptr);
    EXPECT_EQ(rows, 2);
    std::vector<Value> twice = c.read;
    twice.insert(twice.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(read, twice);
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  }
}

// A refused value skips the rest of its row; rows nobody reads are skipped by the next request.
TEST(PgProtocol20, RowsLeftUnreadKeepTheStreamInStep) {
  TTestPeer peer([](TSocketHandle& connection) {
    Handshake20(connection);
    // No 'P' message precedes these rows, unlike in the test above, and the client has to accept
    // that too.
    const std::string rows = RowDesc20({"a", "b", "c"}) + DataRow20({"x", "\x01NULL", "zz"}) +
                             DataRow20({"1", "2", "3"}) + Complete20("SELECT") + Ready20();
    ReceiveQuery20(connection);
    SendAll(connection, rows);
    ReceiveQuery20(connection);
    SendAll(connection, rows);
    ReceiveQuery20(connection);
    SendAll(connection, RowDesc20({"v"}) + DataRow20({"last"}) + Complete20("SELECT") + Ready20());
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  TPgSQLStatement refused;
  protocol.SimpleQuery(refused, "SELECT a, b, c FROM t", true);
  // The callback throws at the first value without reading its bytes, so the rest of both rows is
  // still ahead in the stream when the error leaves FetchRows.
  EXPECT_THROW(protocol.FetchRows(
                   refused, 10, [](void*, TPgSQLNet&, Integer, Integer, Integer, void*) { throw EConvertError("no"); },
                   nullptr, nullptr),
               EConvertError);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  TPgSQLStatement unread;
  protocol.SimpleQuery(unread, "SELECT a, b, c FROM t", true);
  // Nothing has been fetched yet, so both rows still wait when the next request is made.
  EXPECT_EQ(protocol.State(), PgProtocolState::psFetching);
  TPgSQLResultSet result(protocol);
  result.Open("SELECT v");
  // Had the old rows not been skipped, this would be x, the first value among them.
  EXPECT_EQ(result.GetValue(0, 0), "last");
}

// Just count may be read while another thread delivers notifications. The vector has no lock and
// is compared when no delivery is under way.
struct NotificationSink {
  std::vector<std::string> received;
  // How many have come, for another thread to wait on.
  std::atomic<int> count{0};
  void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
    received.push_back(name + "/" + std::to_string(pid) + "/" + message);
    // Raised after the entry is stored, so a thread that sees the new count can rely on the entry
    // being there.
    ++count;
  }
};

// Sync is an empty query: its answer raises nothing and ends at its ReadyForQuery, leaving what
// follows (here a notification, which carries no payload in 2.0) to the next request.
TEST(PgProtocol20, AnEmptyQueryAnswersWithoutAnErrorAndLeavesTheStreamAtTheNextMessage) {
  // Differs from the empty text expected below, so the check can't pass when no query came.
  std::string query = "(none)";
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake20(connection);
    query = ReceiveQuery20(connection);
    // In 2.0 the answer to an empty query carries an empty string. The notification follows the
    // ready message, so Sync has to stop short of it.
    SendAll(connection, 'I' + Str("") + Ready20() + 'A' + Int32(99) + Str("shops"));
    ReceiveQuery20(connection);
    SendAll(connection, Error20("ERROR:  relation \"t\" does not exist\n") + Ready20());
    ReceiveQuery20(connection);
    SendAll(connection, RowDesc20({"n"}) + DataRow20({"1"}) + Complete20("SELECT") + Ready20());
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  NotificationSink sink;
  protocol.SetOnNotification(TPgSQLNotificationEvent(&sink, &NotificationSink::OnNotification));
  protocol.Sync(true);
  EXPECT_EQ(query, "");
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  EXPECT_TRUE(sink.received.empty());
  // An error is one text; a non-fatal one leaves the connection usable.
  try {
    TPgSQLResultSet result(protocol);
    result.Open("SELECT * FROM t");
    // FAIL returns from the test instead of throwing, so the catch below can't swallow it.
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    // The severity in front and the line break at the end are cut off the server's text.
    EXPECT_EQ(e.Message(), "relation \"t\" does not exist");
  }
  // The notification left behind by Sync was delivered while the failing query read its answer.
  // The part after the last slash is empty, as there is no payload.
  EXPECT_EQ(sink.received, std::vector<std::string>{"shops/99/"});
  TPgSQLResultSet result(protocol);
  result.Open("SELECT 1");
  EXPECT_EQ(result.GetValue(0, 0), "1");
}

// StopWaiting's wake-up is the empty query; the waiting loop reads its answer. The wake-up comes
// once the loop has handled a first notification, so it is certain to come while the loop runs.
TEST(PgProtocol20, StopWaitingSendsAnEmptyQuery) {
  TTestPeer peer([](TSocketHandle& connection) {
    Handshake20(connection);
    SendAll(connection, 'A' + Int32(98) + Str("loop"));
    // The second notification goes out ahead of the empty query's answer, so the loop has to
    // deliver it before it may end.
    if (ReceiveQuery20(connection) == "")
      SendAll(connection, 'A' + Int32(99) + Str("shops") + 'I' + Str("") + Ready20());
    TTestPeer::Silent(connection);
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  NotificationSink sink;
  protocol.SetOnNotification(TPgSQLNotificationEvent(&sink, &NotificationSink::OnNotification));
  // Waits on the atomic count alone, since looking at the vector here would race with the loop
  // that fills it.
  std::thread waker([&] {
    while (sink.count.load() == 0) std::this_thread::yield();
    protocol.StopWaiting();
  });
  protocol.ProcessMessages(0, false, true);
  waker.join();
  // Both in order: shops was not lost although the wake-up was already on its way.
  EXPECT_EQ(sink.received, (std::vector<std::string>{"loop/98/", "shops/99/"}));
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  protocol.Terminate();
}

TEST(PgProtocol20, ExtendedCallsAreRefused) {
  TTestPeer peer(Handshake20);
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  TPgSQLStatement statement;
  // The statement is never prepared, as the refusal has to come whatever state it is in.
  const std::function<void()> calls[] = {
      [&] { protocol.PrepareStatement(statement, "SELECT 1", {}, 0); },
      [&] { protocol.UnprepareStatement(statement); },
      [&] { protocol.BindStatement(statement, nullptr, nullptr); },
      [&] { protocol.ExecuteStatement(statement); },
      [&] { protocol.BindExecuteStatement(statement, nullptr, nullptr); },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Unlike FAIL this does not leave the test, so the remaining calls are still tried.
      ADD_FAILURE() << "not refused";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("Supported in 3.0 protocol only"), std::string::npos);
    }
  }
  // Each refusal came before anything was written. Bytes left in the buffer would go out in front
  // of the next request.
  EXPECT_EQ(protocol.Net().GetWriteBufferSize(), 0);
}

TEST(PgProtocol20, FunctionCallsReadTheirResultLoop) {
  std::vector<std::string> calls;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake20(connection);
    calls.push_back(ReceiveFunctionCall20(connection));
    // The explicit std::string is needed, because 'V' + "G" would add a number to a pointer. A
    // function result's length does not count itself, unlike a row's: 4 for the four bytes of 42.
    SendAll(connection, 'V' + std::string("G") + Int32(4) + Int32(42) + "0" + Ready20());
    calls.push_back(ReceiveFunctionCall20(connection));
    SendAll(connection, 'V' + std::string("G") + Int32(10) + "0123456789" + "0" + Ready20());
    calls.push_back(ReceiveFunctionCall20(connection));
    SendAll(connection, 'V' + std::string("0") + Ready20());  // a result of none
    calls.push_back(ReceiveFunctionCall20(connection));
    SendAll(connection, Error20("ERROR:  large object descriptor 9 does not exist\n") + Ready20());
    calls.push_back(ReceiveFunctionCall20(connection));
    // Neither G nor 0 may be X, which is what the last call below has to report.
    SendAll(connection, 'V' + std::string("X") + Ready20());
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  char bytes[] = "abc";
  TPgSQLFuncParam integer;
  // Covers the three kinds of argument: a number of four bytes, a NULL with length -1 and no data,
  // and three raw bytes. The first check on calls shows them as sent.
  protocol.CallFunction(954, {TPgSQLFuncParam::Int(7), TPgSQLFuncParam::Null(), TPgSQLFuncParam::Bytes(bytes, 3)},
                        integer);
  EXPECT_EQ(integer.Value, 42);
  EXPECT_EQ(integer.Size, 4);
  // A result longer than its buffer fills the buffer; the rest is read and dropped.
  char buffer[4] = {};
  TPgSQLFuncParam bounded = TPgSQLFuncParam::Bytes(buffer, 4);
  // The server sends ten bytes for a buffer of four. If 456789 stayed in the stream, the next call
  // would take it for its own answer.
  protocol.CallFunction(954, {TPgSQLFuncParam::Int(0), TPgSQLFuncParam::Int(10)}, bounded);
  EXPECT_EQ(bounded.Size, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  TPgSQLFuncParam none;
  protocol.CallFunction(955, {}, none);
  EXPECT_EQ(none.Size, 0);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  try {
    protocol.CallFunctionInt(952, {9});
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    EXPECT_EQ(e.Message(), "large object descriptor 9 does not exist");
  }
  try {
    // An empty optional is sent as NULL, seen as length -1 in the last recorded call.
    protocol.CallFunctionInt(952, {std::nullopt});
    FAIL() << "no error";
  } catch (const EPgError& e) {
    // Fatal, unlike the server's own error above: messages of 2.0 carry no length, so after an
    // unknown byte there is no way to find where the next one starts.
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Unexpected server response");
  }
  // The peer's thread fills calls, so they are compared after it has ended.
  peer.Join();
  ASSERT_EQ(calls.size(), 5u);
  // The string in front is a single blank; the function is chosen by its number. Then come the
  // count of arguments and each argument behind its length.
  EXPECT_EQ(calls[0], Str(" ") + Int32(954) + Int32(3) + Int32(4) + Int32(7) + Int32(-1) + Int32(3) + "abc");
  EXPECT_EQ(calls[1], Str(" ") + Int32(954) + Int32(2) + Int32(4) + Int32(0) + Int32(4) + Int32(10));
  EXPECT_EQ(calls[2], Str(" ") + Int32(955) + Int32(0));
  EXPECT_EQ(calls[4], Str(" ") + Int32(952) + Int32(1) + Int32(-1));
}

// Version 2.0 has no message that ends a COPY: one the statement did not ask for ends the
// connection, with a clear error for the call that met it.
TEST(PgProtocol20, AnUnexpectedCopyEndsTheConnection) {
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake20(connection);
    ReceiveQuery20(connection);
    // The request for COPY data is this one byte, with no length and no column formats.
    SendAll(connection, "G");
    TTestPeer::Silent(connection);
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  TPgSQLStatement statement;
  try {
    protocol.SimpleQuery(statement, "SELECT 1", true);
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "The server started a COPY FROM STDIN where the statement expected none; the connection "
                           "was closed to end it");
  }
  // The statement is refused with an error now that the connection has ended, instead of waiting
  // for an answer.
  EXPECT_THROW(protocol.SimpleQuery(statement, "SELECT 1", true), EPgError);
  protocol.Terminate();
}

TEST(PgProtocol20, CopyDataEndsWithTheCallersLine) {
  std::string data;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake20(connection);
    ReceiveQuery20(connection);
    SendAll(connection, "G");
    // Lines until the one that ends the data.
    for (std::string line; line != "\\.\n";) {
      // Collects one line up to its line break. The script answers after the line \. and gives up
      // when the client closes before it.
      line.clear();
      for (std::string c; line.empty() || line.back() != '\n';) {
        if (!ReceiveExactly(connection, c, 1)) return;
        line += c;
      }
      data += line;
    }
    SendAll(connection, Complete20("COPY") + Ready20());
  });
  TPgSQLProtocol20 protocol;
  Connect20(protocol, peer.Port());
  TPgSQLStatement statement;
  // Has to be set before the query. Without it the server's G ends the connection, as in the test
  // above.
  statement.CopyExpected = true;
  protocol.SimpleQuery(statement, "COPY t FROM STDIN", true);
  ASSERT_EQ(protocol.State(), PgProtocolState::psCopyIn);
  protocol.GetCopyStream().WriteBytes("1\tone\n", 0, 6);
  protocol.SendCopyData();
  // Nine bytes: six for the row and three for the line that ends the data. The caller writes that
  // line itself, and the final check shows that no second one is added.
  protocol.GetCopyStream().WriteBytes("2\ttwo\n\\.\n", 0, 9);
  // The second piece was not sent with SendCopyData, so EndCopy has to send what is still in the
  // stream before it reads the server's answer.
  protocol.EndCopy();
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  EXPECT_EQ(statement.CommandTag, "COPY");
  peer.Join();
  EXPECT_EQ(data, "1\tone\n2\ttwo\n\\.\n");
}

// Protocol 2.0 has no binary COPY: the loader writes text even when binary was asked for.
TEST(PgProtocol20, TheLoaderWritesTextEvenWhenBinaryWasAsked) {
  std::string copy, data;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake20(connection);
    copy = ReceiveQuery20(connection);
    SendAll(connection, "G");
    // Same reading by lines as in the test above. The loader has to send the line \. itself, or
    // the script would never answer.
    for (std::string line; line != "\\.\n";) {
      line.clear();
      for (std::string c; line.empty() || line.back() != '\n';) {
        if (!ReceiveExactly(connection, c, 1)) return;
        line += c;
      }
      data += line;
    }
    SendAll(connection, Complete20("COPY") + Ready20());
    TTestPeer::Silent(connection);
  });
  TPgSQLConnection connection;
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, peer.Port());
  // Port and protocol version are set before Connect, which needs both to reach the scripted
  // server in the way it speaks.
  connection.SetProp(prProtocolVersion, static_cast<Integer>(pv20));
  connection.Connect("");
  TPgSQLLoader loader;
  loader.SetConnection(&connection);
  loader.SetTableName("ld");
  loader.SetProp(prTextMode, false);
  for (const auto& [name, dataType] : {std::pair<const char*, Word>{"a", dtInt32}, {"b", dtString}}) {
    auto column = std::make_unique<TPgSQLLoaderColumn>();
    column->SetName(name);
    column->SetDataType(dataType);
    // The collection takes ownership, and column is empty afterwards. The order of adding gives
    // the order in the COPY statement and the column numbers used below.
    loader.Columns().Add(std::move(column));
  }
  // Table name and columns are set before Prepare, the values are put after it, and DoLoad and
  // Finish follow the last row.
  loader.Prepare();
  // Columns are counted from 0 and rows from 1: this is the first column of the first row.
  loader.PutColumnData(0, 1, 1);
  loader.PutColumnData(1, 1, "one");
  loader.PutColumnData(0, 2, 2);
  loader.PutColumnData(1, 2, Null());
  loader.DoLoad();
  loader.Finish();
  connection.Disconnect();
  // The peer's thread writes copy and data, so both are compared after it has ended.
  peer.Join();
  EXPECT_EQ(copy, "COPY ld(a, b) FROM STDIN");
  // A tab parts the columns and NULL is written as \N, which keeps it apart from an empty string.
  // The closing line comes from the loader here, not from the caller.
  EXPECT_EQ(data, "1\tone\n2\t\\N\n\\.\n");
}

// The test cluster has no protocol 2.0: it says so at once, as a fatal error.
TEST(PgProtocol20, TheTestClusterRefusesIt) {
  TPgSQLProtocol20 protocol;
  auto start = std::chrono::steady_clock::now();
  try {
    // Needs the test cluster to be running at PgPort. The refusal arrives during Connect, so no
    // query is ever sent.
    protocol.Connect("127.0.0.1", PgPort(), 10, "postgres", "tervane_trust", "", "tervane-tests");
    FAIL() << "connected";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_NE(e.Message().find("unsupported frontend protocol 2.0"), std::string::npos) << e.Message();
  }
  // A wide bound for slow machines: it tells an answer from a wait that does not end. The steady
  // clock is not moved by changes to the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

}  // namespace
}  // namespace pg_protocol20_test
}  // namespace tervane
