// Every request reads its own answer: after a value the field reader refuses, after a statement
// is freed while its answer is still being read, and after an error that leaves the stream out of
// step. Scripted servers number their answers, so an answer handed to the wrong query shows.

#include <gtest/gtest.h>

#include <memory>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "platform/text/NumberText.h"

namespace tervane {
namespace pg_answer_step_test {
namespace {

using namespace tervane::testing;

std::string NumberedAnswer(int number) {
  return RowDesc({"n"}) + DataRow({Numbered("answer ", number)}) + Complete("SELECT 1") + Ready();
}

// Logs the client in, then answers the requests in turn: each Query, each Sync and each CopyFail
// gets the next of `answers`; a request past the list gets the numbered answer of its position.
// The types of the messages the client sent after the login go to `received` when given.
TTestPeer ServeAnswers(std::vector<std::string> answers, std::string* received = nullptr) {
  return TTestPeer([answers = std::move(answers), received](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, StartupTail());
    ReceiveMessage(connection);  // SELECT VERSION()
    SendAll(connection, VersionAnswer());
    for (std::size_t request = 0;; ) {
      std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      if (received) *received += message[0];
      if (message[0] != 'Q' && message[0] != 'S' && message[0] != 'f') continue;
      SendAll(connection, request < answers.size() ? answers[request] : NumberedAnswer(static_cast<int>(request)));
      ++request;
    }
  });
}

void Connect(TPgSQLProtocol& protocol, Word port) {
  protocol.Connect("127.0.0.1", port, 5, "shop", "alice", "secret", "");
}

AnsiString FirstValue(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() > 0 ? result.GetValue(0, 0) : AnsiString("(no rows)");
}

// Reads integers the way a record set converts text: a value that is no number is refused.
struct IntReader {
  std::vector<Integer> values;
  static void Read(void* target, TPgSQLNet& buffer, Integer length, Integer, Integer, void*) {
    AnsiString text = length > 0 ? buffer.ReadString(length) : AnsiString();
    static_cast<IntReader*>(target)->values.push_back(StrToInt(text));
  }
};

void ExpectOwnAnswers(TPgSQLProtocol& protocol, int first, const std::string& label) {
  for (int number = first; number < first + 3; ++number)
    EXPECT_EQ(FirstValue(protocol, Numbered("SELECT ", number)), Numbered("answer ", number)) << label;
}

TEST(PgAnswerStep, ARefusedValueLeavesEveryLaterQueryItsOwnAnswer) {
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"rows after the refused one", RowDesc({"n"}) + DataRow({"1"}) + DataRow({"x"}) + DataRow({"3"}) +
                                         Complete("SELECT 3") + Ready()},
      {"the refused row is the last", RowDesc({"n"}) + DataRow({"x"}) + Complete("SELECT 1") + Ready()},
      {"a second result follows", RowDesc({"n"}) + DataRow({"x"}) + Complete("SELECT 1") + RowDesc({"m"}) +
                                      DataRow({"7"}) + Complete("SELECT 1") + Ready()},
      {"an error ends the answer", RowDesc({"n"}) + DataRow({"x"}) + DataRow({"2"}) +
                                       ServerError("ERROR", "22012", "division by zero") + Ready()},
      {"the refused value is not the row's last",
       RowDesc({"n", "m"}) + DataRow({"y", "1"}) + DataRow({"2", "3"}) + Complete("SELECT 2") + Ready()},
  };
  for (const auto& c : cases) {
    TTestPeer peer = ServeAnswers({c.answer});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    TPgSQLStatement statement;
    IntReader reader;
    protocol.SimpleQuery(statement, "SELECT 0", true);
    EXPECT_THROW(protocol.FetchRows(statement, 25, &IntReader::Read, &reader, nullptr), EConvertError) << c.name;
    EXPECT_TRUE(statement.Eof) << c.name;
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady) << c.name;
    // Fetching again finds no rows, and no broken stream.
    EXPECT_EQ(protocol.FetchRows(statement, 25, &IntReader::Read, &reader, nullptr), 0) << c.name;
    ExpectOwnAnswers(protocol, 1, c.name);
  }
}

TEST(PgAnswerStep, ARefusedValueOfAPreparedStatementOrACursor) {
  // A prepared statement with a row limit: the refused row is followed by more rows and
  // PortalSuspended.
  {
    TTestPeer peer = ServeAnswers({Msg('1', "") + Msg('t', Int16(0)) + RowDesc({"n"}) + Ready(),
                                   Msg('3', "") + Msg('2', "") + DataRow({"1"}) + DataRow({"x"}) + DataRow({"3"}) +
                                       Msg('s', "") + Ready('T')});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    TPgSQLStatement statement;
    protocol.PrepareStatement(statement, "SELECT n FROM t", {}, 0);
    statement.FetchAll = false;
    statement.FetchRows = 3;
    protocol.BindExecuteStatement(statement, nullptr, nullptr);
    IntReader reader;
    EXPECT_THROW(protocol.FetchRows(statement, 3, &IntReader::Read, &reader, nullptr), EConvertError);
    EXPECT_EQ(reader.values, std::vector<Integer>{1});
    EXPECT_EQ(protocol.TransactionStatus(), 'T');
    ExpectOwnAnswers(protocol, 2, "prepared");
  }
  // A cursor of the simple protocol: DECLARE and the first FETCH in one answer.
  {
    TTestPeer peer = ServeAnswers({Complete("DECLARE CURSOR") + RowDesc({"n"}) + DataRow({"x"}) + DataRow({"2"}) +
                                   Complete("FETCH 2") + Ready('T')});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    TPgSQLStatement cursor;
    cursor.FetchAll = false;
    cursor.FetchRows = 2;
    protocol.ExecuteQuery(cursor, "SELECT n FROM t", 1);
    IntReader reader;
    EXPECT_THROW(protocol.FetchRows(cursor, 2, &IntReader::Read, &reader, nullptr), EConvertError);
    EXPECT_TRUE(cursor.Eof);
    ExpectOwnAnswers(protocol, 1, "cursor");
  }
}

// The protocol must not keep writing into a statement its owner has freed.
TEST(PgAnswerStep, AFreedStatementIsNeverTouched) {
  // Freed after a refused value, then a Sync.
  {
    TTestPeer peer = ServeAnswers({RowDesc({"n"}) + DataRow({"x"}) + DataRow({"2"}) + Complete("SELECT 2") + Ready(),
                                   Ready()});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    {
      auto statement = std::make_unique<TPgSQLStatement>();
      IntReader reader;
      protocol.SimpleQuery(*statement, "SELECT 0", true);
      EXPECT_THROW(protocol.FetchRows(*statement, 25, &IntReader::Read, &reader, nullptr), EConvertError);
    }
    protocol.Sync(true);
    ExpectOwnAnswers(protocol, 2, "after a refused value");
  }
  // Freed before its answer was read at all: the next request reads past that answer first.
  {
    TTestPeer peer = ServeAnswers({RowDesc({"n"}) + DataRow({"1"}) + DataRow({"2"}) + Complete("INSERT 0 2") + Ready(),
                                   Ready()});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    {
      auto statement = std::make_unique<TPgSQLStatement>();
      protocol.SimpleQuery(*statement, "SELECT 0", false);
    }
    protocol.Sync(true);
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
    ExpectOwnAnswers(protocol, 2, "unread answer");
  }
  // Freed with rows waiting, then an unprepare of another statement and a wait for notifications.
  {
    TTestPeer peer = ServeAnswers({RowDesc({"n"}) + DataRow({"1"}) + DataRow({"2"}) + Complete("SELECT 2") + Ready(),
                                   Msg('3', "") + Msg('3', "") + Ready(),
                                   Msg('A', Int32(7) + Str("shops") + Str("changed")) + Ready()});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    {
      auto statement = std::make_unique<TPgSQLStatement>();
      protocol.SimpleQuery(*statement, "SELECT 0", true);
      ASSERT_EQ(protocol.State(), PgProtocolState::psFetching);
    }
    TPgSQLStatement other;
    other.Name = "ST1";
    protocol.UnprepareStatement(other);
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
    protocol.StopWaiting();
    protocol.ProcessMessages(0, false, true);
    ExpectOwnAnswers(protocol, 3, "rows waiting");
  }
  // The statement outlives its protocol.
  {
    TTestPeer peer = ServeAnswers({NumberedAnswer(0)});
    auto statement = std::make_unique<TPgSQLStatement>();
    {
      TPgSQLProtocol30 protocol;
      Connect(protocol, peer.Port());
      protocol.SimpleQuery(*statement, "SELECT 0", true);
    }
    statement.reset();
  }
}

struct ThrowingHook {
  void OnNotification(const AnsiString&, Integer, const AnsiString&) { throw EConvertError("hook failed"); }
};

// A hook that raises in the middle of an answer interrupts the request; the next one drops what
// is left of that answer.
TEST(PgAnswerStep, AnAnswerInterruptedByAHookIsDroppedByTheNextRequest) {
  const std::string notification = Msg('A', Int32(7) + Str("shops") + Str("changed"));
  TTestPeer peer = ServeAnswers({notification + Msg('3', "") + Msg('3', "") + Ready(),
                                 notification + Ready()});
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  ThrowingHook hook;
  protocol.SetOnNotification(TPgSQLNotificationEvent(&hook, &ThrowingHook::OnNotification));
  TPgSQLStatement prepared;
  prepared.Name = "ST1";
  protocol.UnprepareStatement(prepared);  // swallows the hook's exception
  EXPECT_TRUE(prepared.Name.empty());
  EXPECT_THROW(protocol.Sync(true), EConvertError);
  protocol.SetOnNotification({});
  ExpectOwnAnswers(protocol, 2, "after the hook");
}

// A fetch-all statement whose answer another request has read past has no rows left.
TEST(PgAnswerStep, AStatementWhoseRowsWereSkippedIsAtItsEnd) {
  TTestPeer peer = ServeAnswers({RowDesc({"n"}) + DataRow({"1"}) + DataRow({"2"}) + Complete("SELECT 2") + Ready()});
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  TPgSQLStatement abandoned;
  protocol.SimpleQuery(abandoned, "SELECT 0", true);
  EXPECT_FALSE(abandoned.Eof);
  EXPECT_EQ(FirstValue(protocol, "SELECT 1"), "answer 1");
  EXPECT_TRUE(abandoned.Eof);
  IntReader reader;
  EXPECT_EQ(protocol.FetchRows(abandoned, 25, &IntReader::Read, &reader, nullptr), 0);
  EXPECT_TRUE(reader.values.empty());
}

// An error that leaves the stream out of step makes the connection refuse every later request
// with a clear fatal error, and never read the next answer as if it were the request's own.
TEST(PgAnswerStep, AfterAFatalErrorTheConnectionRefusesEveryRequest) {
  const struct {
    const char* name;
    std::string answer;
    const char* message;
  } cases[] = {
      {"value longer than its row", RowDesc({"n"}) + 'D' + Int32(14) + Int16(1) + Int32(1000) + "abcd" +
                                        NumberedAnswer(90),
       "Invalid value length in a data row"},
      {"length longer than content", 'C' + Int32(30) + Str("SELECT 1") + std::string(17, 'x') + Ready() +
                                         NumberedAnswer(91),
       "Server message is longer than its content"},
      {"server's fatal error", ServerError("FATAL", "57P01", "terminating connection due to administrator command") +
                                   NumberedAnswer(92),
       "terminating connection due to administrator command"},
  };
  for (const auto& c : cases) {
    TTestPeer peer = ServeAnswers({c.answer});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    try {
      FirstValue(protocol, "SELECT 0");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        FirstValue(protocol, "SELECT 1");
        ADD_FAILURE() << c.name << ": a later query ran";
      } catch (const EPgError& e) {
        EXPECT_TRUE(e.IsFatal()) << c.name;
        EXPECT_EQ(e.Message(), "Connection is unusable after a fatal error") << c.name;
      }
    }
    TPgSQLStatement statement;
    EXPECT_THROW(protocol.PrepareStatement(statement, "SELECT 1", {}, 0), EPgError) << c.name;
    EXPECT_THROW(protocol.Sync(true), EPgError) << c.name;
    protocol.Terminate();
  }
}

// A COPY the statement did not ask for: the client ends it with CopyFail (and, on the extended
// road, a Sync of its own: the server ignored the one sent before), the call that met it fails
// with a clear error, and the connection goes on answering every later query with its own rows.
TEST(PgAnswerStep, AnUnexpectedCopyIsCancelledAndFailsItsOwnCall) {
  const std::string copyIn = Msg('G', std::string(1, '\0') + Int16(1) + Int16(0));
  const std::string copyFailed = ServerError("ERROR", "57014", "COPY from stdin failed");
  const std::string expected =
      "The server started a COPY FROM STDIN where the statement expected none (only the loader sends COPY data); "
      "the COPY was cancelled";
  // The simple road: the server answers CopyFail with its error and ReadyForQuery.
  {
    std::string received;
    TTestPeer peer = ServeAnswers({copyIn, copyFailed + Ready()}, &received);
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    try {
      FirstValue(protocol, "SELECT 0");
      ADD_FAILURE() << "no error";
    } catch (const EPgError& e) {
      EXPECT_FALSE(e.IsFatal());
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
    ExpectOwnAnswers(protocol, 2, "simple");
    protocol.Terminate();
    peer.Join();
    EXPECT_EQ(received.substr(0, 2), "Qf");
  }
  // The extended road: prepared, then bound and executed into a COPY.
  {
    std::string received;
    TTestPeer peer = ServeAnswers({Msg('1', "") + Msg('t', Int16(0)) + RowDesc({"n"}) + Ready(),
                                   Msg('3', "") + Msg('2', "") + copyIn, copyFailed, Ready()},
                                  &received);
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    TPgSQLStatement statement;
    protocol.PrepareStatement(statement, "SELECT n FROM t", {}, 0);
    try {
      protocol.BindExecuteStatement(statement, nullptr, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EPgError& e) {
      EXPECT_FALSE(e.IsFatal());
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
    ExpectOwnAnswers(protocol, 4, "extended");
    protocol.Terminate();
    peer.Join();
    EXPECT_EQ(received.substr(0, 9), "PDSCBESfS");
  }
}

// Messages out of place in an answer fail the call that read them, as a fatal error; no later
// query is answered with what is left of that answer.
TEST(PgAnswerStep, MessagesOutOfPlaceFailTheirOwnCall) {
  const struct {
    const char* name;
    std::string answer;
    const char* message;
  } simpleCases[] = {
      {"row without a description", DataRow({"1"}) + Complete("SELECT 1") + Ready() + NumberedAnswer(90),
       "Server sent a data row without a row description"},
      {"row after its result ended", RowDesc({"n"}) + DataRow({"1"}) + Complete("SELECT 1") + DataRow({"2"}) +
                                         Ready() + NumberedAnswer(91),
       "Server sent a data row without a row description"},
      {"no data in a simple answer", Msg('n', "") + Ready() + NumberedAnswer(92), "Unexpected server response : n"},
      {"parse complete in a simple answer", Msg('1', "") + NumberedAnswer(93), "Unexpected server response : 1"},
      {"portal suspended in a simple answer", RowDesc({"n"}) + DataRow({"1"}) + Msg('s', "") + Ready() +
                                                  NumberedAnswer(94),
       "Unexpected server response : s"},
  };
  for (const auto& c : simpleCases) {
    TTestPeer peer = ServeAnswers({c.answer});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    try {
      FirstValue(protocol, "SELECT 0");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    try {
      FirstValue(protocol, "SELECT 1");
      ADD_FAILURE() << c.name << ": a later query ran";
    } catch (const EPgError& e) {
      EXPECT_EQ(e.Message(), "Connection is unusable after a fatal error") << c.name;
    }
    protocol.Terminate();
  }
  // Two results in the answer of one extended statement: the fetch that reads the second fails.
  const std::string second = "Server sent a second result to one statement";
  const struct {
    const char* name;
    std::string answer;
  } extendedCases[] = {
      {"description after rows", Msg('3', "") + Msg('2', "") + DataRow({"1"}) + RowDesc({"m"}) + DataRow({"2"}) +
                                     Complete("SELECT 1") + Ready() + NumberedAnswer(95)},
      {"second result", Msg('3', "") + Msg('2', "") + DataRow({"1"}) + Complete("SELECT 1") + RowDesc({"m"}) +
                            DataRow({"2"}) + Complete("SELECT 1") + Ready() + NumberedAnswer(96)},
      {"rows after the result", Msg('3', "") + Msg('2', "") + DataRow({"1"}) + Complete("SELECT 1") +
                                    DataRow({"2"}) + Ready() + NumberedAnswer(97)},
  };
  for (const auto& c : extendedCases) {
    TTestPeer peer = ServeAnswers({Msg('1', "") + Msg('t', Int16(0)) + RowDesc({"n"}) + Ready(), c.answer});
    TPgSQLProtocol30 protocol;
    Connect(protocol, peer.Port());
    TPgSQLStatement statement;
    protocol.PrepareStatement(statement, "SELECT n FROM t", {}, 0);
    protocol.BindExecuteStatement(statement, nullptr, nullptr);
    IntReader reader;
    try {
      while (!statement.Eof) protocol.FetchRows(statement, 25, &IntReader::Read, &reader, nullptr);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal()) << c.name;
      EXPECT_EQ(e.Message(), second) << c.name;
    }
    EXPECT_EQ(reader.values, std::vector<Integer>{1}) << c.name;
    try {
      FirstValue(protocol, "SELECT 1");
      ADD_FAILURE() << c.name << ": a later query ran";
    } catch (const EPgError& e) {
      EXPECT_EQ(e.Message(), "Connection is unusable after a fatal error") << c.name;
    }
    protocol.Terminate();
  }
}

// The command tag gives the inserted row's OID (servers with OIDs) and the rows affected.
TEST(PgAnswerStep, TheCommandTagGivesTheInsertOidAndTheCount) {
  const struct {
    const char* tag;
    Int64 oid;
    Integer rows;
  } cases[] = {{"INSERT 16390 1", 16390, 1},
               {"INSERT 0 3", 0, 3},
               {"INSERT 4294967295 1", 4294967295LL, 1},
               {"UPDATE 2", 0, 2},
               {"DELETE 0", 0, 0},
               {"SELECT 5", 0, 0}};
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(Complete(c.tag) + Ready());
  TTestPeer peer = ServeAnswers(answers);
  TPgSQLProtocol30 protocol;
  Connect(protocol, peer.Port());
  for (const auto& c : cases) {
    TPgSQLStatement statement;
    protocol.SimpleQuery(statement, "INSERT INTO t VALUES (1)", true);
    EXPECT_EQ(protocol.GetInsertOID(statement), c.oid) << c.tag;
    EXPECT_EQ(protocol.GetRowsAffected(statement), c.rows) << c.tag;
  }
}

}  // namespace
}  // namespace pg_answer_step_test
}  // namespace tervane
