// Function calls of protocol 3.0: the exact messages against a scripted server, and the
// large-object functions against the test cluster (PostgreSQL 15).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/tests/PgTestSupport.h"

namespace tervane {
namespace pg_function_call_test {
namespace {

using namespace tervane::testing;

// Plays the server's side of Connect. Each step reads one client message before answering, so the
// version query is used up here and doesn't appear among the messages a test records.
void Handshake(TSocketHandle& connection) {
  ReceiveStartup(connection);
  SendAll(connection, StartupTail());
  ReceiveMessage(connection);  // SELECT VERSION()
  SendAll(connection, VersionAnswer());
}

// The length is taken from the value, so it matches the bytes that follow. NULL and mismatched
// lengths are therefore built by hand with Msg.
std::string Result(const std::string& value) { return Msg('V', Int32(static_cast<Integer>(value.size())) + value); }

TEST(PgFunctionCall, MessagesAndResultsOfProtocol30) {
  const std::string afterCall = Msg('H', "");
  std::vector<std::string> received;
  TTestPeer peer([&](TSocketHandle& connection) {
    Handshake(connection);
    const std::string answers[] = {
        Result(Int32(42)) + Ready(),
        Msg('V', Int32(2) + "\xFF\xFE") + Ready(),  // an int2 result is unsigned
        Msg('V', Int32(-1)) + Ready(),              // NULL
        Msg('V', Int32(8) + Int32(0) + Int32(1)) + Ready(),  // a width no integer result reads
        Result("0123456789") + Ready(),
        ServerError("ERROR", "42704", "large object descriptor 9 does not exist") + Ready(),
        Ready(),  // no result at all
    };
    // Every call sends two messages, the call itself and an 'H', and the answer goes out only
    // after both are read. Call i, counted from 0, thus lands in received[2 * i] and received[2 *
    // i + 1].
    for (const std::string& answer : answers) {
      received.push_back(ReceiveMessage(connection));
      received.push_back(ReceiveMessage(connection));
      SendAll(connection, answer);
    }
    ReceiveMessage(connection);
    SendAll(connection, RowDesc({"a"}) + DataRow({"in step"}) + Complete("SELECT 1") + Ready());
  });
  TPgSQLProtocol30 protocol;
  protocol.Connect("127.0.0.1", peer.Port(), 5, "shop", "alice", "", "");

  char bytes[] = "abc";
  TPgSQLFuncParam integer;
  protocol.CallFunction(955, {TPgSQLFuncParam::Int(7), TPgSQLFuncParam::Null(), TPgSQLFuncParam::Bytes(bytes, 3)},
                        integer);
  EXPECT_EQ(integer.Value, 42);
  EXPECT_EQ(integer.Size, 4);
  // The bytes FF FE read as 65534, not -2. NULL gives value 0 with size -1, and the unreadable
  // width gives value 0 but still reports its size of 8.
  const struct {
    Integer value;
    Integer size;
  } integers[] = {{65534, 2}, {0, -1}, {0, 8}};
  for (const auto& expected : integers) {
    TPgSQLFuncParam result;
    // A preset value other than 0 shows that the call itself clears Value for NULL and for a width
    // it can't read.
    result.Value = 99;
    protocol.CallFunction(955, {}, result);
    EXPECT_EQ(result.Value, expected.value);
    EXPECT_EQ(result.Size, expected.size);
  }
  // A result longer than its buffer fills the buffer; the rest is read and dropped.
  char buffer[5] = {'-', '-', '-', '-', '-'};
  // Only 4 of the 5 bytes are offered, so the last '-' reveals a write past the stated size. Size
  // then reports the 4 bytes stored, not the 10 sent.
  TPgSQLFuncParam bounded = TPgSQLFuncParam::Bytes(buffer, 4);
  protocol.CallFunction(954, {TPgSQLFuncParam::Int(0), TPgSQLFuncParam::Int(10)}, bounded);
  EXPECT_EQ(bounded.Size, 4);
  EXPECT_EQ(std::string(buffer, 5), "0123-");
  try {
    protocol.CallFunctionInt(952, {9});
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    EXPECT_EQ(e.SqlState(), "42704");
  }
  // The answer is a bare Ready message. The missing result raises an assertion instead of a server
  // error, and the state checked next shows that the connection is still usable.
  EXPECT_THROW(protocol.CallFunctionInt(952, {std::nullopt, 3}), EAssertionFailed);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  TPgSQLResultSet result(protocol);
  // Bytes left unread by any of the seven calls would be taken for the start of this answer, so a
  // correct row proves that client and server are still in step.
  result.Open("SELECT a FROM t");
  EXPECT_EQ(result.GetValue(0, 0), "in step");
  protocol.Terminate();
  // The peer's script fills the vector while the client runs, so it is read only after Join.
  peer.Join();

  // Seven calls of two messages each. ASSERT stops the test here, because the indexes below would
  // run past the end of a shorter vector.
  ASSERT_EQ(received.size(), 14u);
  // Function, formats 1 and 1 (all binary), three arguments (the NULL as -1), a binary result.
  EXPECT_EQ(received[0], Msg('F', Int32(955) + Int16(1) + Int16(1) + Int16(3) + Int32(4) + Int32(7) + Int32(-1) +
                                      Int32(3) + "abc" + Int16(1)));
  EXPECT_EQ(received[1], afterCall);
  EXPECT_EQ(received[2], Msg('F', Int32(955) + Int16(1) + Int16(1) + Int16(0) + Int16(1)));
  // Fifth call, index 4 * 2. Nothing in the message tells the server about the 4-byte buffer, so
  // cutting the result is the client's job.
  EXPECT_EQ(received[8], Msg('F', Int32(954) + Int16(1) + Int16(1) + Int16(2) + Int32(4) + Int32(0) + Int32(4) +
                                      Int32(10) + Int16(1)));
  EXPECT_EQ(received[12], Msg('F', Int32(952) + Int16(1) + Int16(1) + Int16(2) + Int32(-1) + Int32(4) + Int32(3) +
                                       Int16(1)));
}

TEST(PgFunctionCall, AResultLongerThanItsMessageIsFatal) {
  TTestPeer peer([](TSocketHandle& connection) {
    Handshake(connection);
    ReceiveMessage(connection);
    ReceiveMessage(connection);
    // The value claims 100 bytes but only 3 follow. The client's buffer of 200 could hold 100, so
    // the error comes from the message's end and not from the buffer.
    SendAll(connection, Msg('V', Int32(100) + "abc") + Ready());
  });
  TPgSQLProtocol30 protocol;
  protocol.Connect("127.0.0.1", peer.Port(), 5, "shop", "alice", "", "");
  char buffer[200];
  TPgSQLFuncParam result = TPgSQLFuncParam::Bytes(buffer, sizeof(buffer));
  try {
    protocol.CallFunction(954, {}, result);
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Server message is shorter than its content");
  }
  EXPECT_THROW(protocol.CallFunctionInt(954, {}), EPgError);  // unusable now
}

// Counts the Query messages the connection sends.
class TQueryCountingProtocol : public TPgSQLProtocol30 {
 public:
  int queries = 0;

 protected:
  // Function calls start with 'F' and so aren't counted; only SQL text sent as a simple query is.
  void StartMessage(char type) override {
    if (type == 'Q') ++queries;
    TPgSQLProtocol30::StartMessage(type);
  }
};

constexpr Integer InvRead = 0x40000;
constexpr Integer InvWrite = 0x20000;
constexpr Integer SeekSet = 0;

// Gives the first column of the first row, or an empty string for statements without rows such as
// BEGIN.
AnsiString RunText(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() > 0 ? result.GetValue(0, 0) : AnsiString();
}

TEST(PgFunctionCall, LargeObjectsOnTheTestCluster) {
  TQueryCountingProtocol protocol;
  protocol.Connect("127.0.0.1", PgPort(), 10, "postgres", "tervane_trust", "", "tervane-tests");
  // Two identifiers for calls of the test's own.
  const Integer loread = std::stoi(RunText(protocol, "SELECT 'pg_catalog.loread'::regproc::oid"));
  const Integer loClose = std::stoi(RunText(protocol, "SELECT 'pg_catalog.lo_close'::regproc::oid"));
  // Large-object descriptors last only until the transaction ends, so everything from LoOpen to
  // LoClose has to run inside this block.
  RunText(protocol, "BEGIN");
  protocol.queries = 0;
  Integer oid = protocol.LoCreat(InvRead | InvWrite);
  EXPECT_EQ(protocol.queries, 1);  // the function identifiers
  EXPECT_NE(oid, 0);
  Integer fd = protocol.LoOpen(oid, InvRead | InvWrite);
  EXPECT_GE(fd, 0);
  std::string content(200, '\0');
  // 7 is odd, so the 200 bytes all differ modulo 256 and a read at a wrong offset can't match.
  // They include a zero byte and values above 127.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  EXPECT_EQ(protocol.LoWrite(fd, content.data(), 200), 200);
  EXPECT_EQ(protocol.LoLseek(fd, 160, SeekSet), 160);
  char buffer[100];
  // Only 200 - 160 = 40 bytes remain, so the read comes back short of the 100 requested.
  EXPECT_EQ(protocol.LoRead(fd, buffer, 100), 40);
  EXPECT_EQ(std::memcmp(buffer, content.data() + 160, 40), 0);
  EXPECT_EQ(protocol.LoLseek(fd, 0, SeekSet), 0);
  std::string whole(200, '\0');
  EXPECT_EQ(protocol.LoRead(fd, whole.data(), 200), 200);
  EXPECT_EQ(whole, content);

  // A result longer than its buffer: loread asked for 50 bytes into a buffer of 10.
  EXPECT_EQ(protocol.LoLseek(fd, 20, SeekSet), 20);
  char small[11] = {};
  TPgSQLFuncParam bounded = TPgSQLFuncParam::Bytes(small, 10);
  protocol.CallFunction(loread, {TPgSQLFuncParam::Int(fd), TPgSQLFuncParam::Int(50)}, bounded);
  EXPECT_EQ(bounded.Size, 10);
  EXPECT_EQ(std::string(small, 10), content.substr(20, 10));
  EXPECT_EQ(small[10], '\0');
  // The position is 20 + 50 = 70, not 30: the 40 bytes that didn't fit were still consumed on the
  // server.
  EXPECT_EQ(protocol.LoLseek(fd, 0, 1), 70);  // the server read 50: SEEK_CUR
  // A NULL argument of a strict function gives a NULL result.
  TPgSQLFuncParam none;
  // The server doesn't run a strict function on NULL, so the descriptor stays open for the LoClose
  // below.
  protocol.CallFunction(loClose, {TPgSQLFuncParam::Null()}, none);
  EXPECT_EQ(none.Size, -1);
  EXPECT_EQ(protocol.LoClose(fd), 0);
  EXPECT_EQ(protocol.queries, 1);  // none since the first call
  RunText(protocol, "COMMIT");

  // The server's error leaves the connection usable.
  RunText(protocol, "BEGIN");
  try {
    protocol.LoOpen(oid + 1000000, InvRead);
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    EXPECT_EQ(e.SqlState(), "42704");
  }
  // The failed call aborted the transaction, and the server would refuse further commands until it
  // is rolled back.
  RunText(protocol, "ROLLBACK");
  EXPECT_EQ(protocol.LoUnlink(oid), 1);
  // Object identifiers are unsigned. Without the cast, 3000000000 held in an Integer would print
  // as -1294967296.
  EXPECT_EQ(RunText(protocol, "SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " +
                                  std::to_string(static_cast<LongWord>(oid))),
            "0");
  protocol.Terminate();

  // Each connection reads the identifiers once.
  protocol.Connect("127.0.0.1", PgPort(), 10, "postgres", "tervane_trust", "", "tervane-tests");
  protocol.queries = 0;
  RunText(protocol, "BEGIN");
  Integer second = protocol.LoCreat(InvWrite);
  // BEGIN is one query and the identifier lookup the other, so identifiers from the previous
  // connection aren't reused.
  EXPECT_EQ(protocol.queries, 2);
  // Rolling back also removes the object just created, so no unlink is needed.
  RunText(protocol, "ROLLBACK");
  EXPECT_NE(second, 0);
  protocol.Terminate();
}

}  // namespace
}  // namespace pg_function_call_test
}  // namespace tervane
