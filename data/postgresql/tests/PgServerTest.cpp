// The protocol against the test cluster (PostgreSQL 15): logins of every kind the cluster offers,
// the server's own refusals, the extended query protocol, errors that leave the connection usable
// and cancel requests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "platform/text/NumberText.h"

namespace tervane {
namespace pg_server_test {
namespace {

using testing::PgPort;

// The database comes last here so that it can default to "postgres", while Connect takes it before
// the user. The application name given at login is the one the first test reads back from the
// server.
void ConnectAs(TPgSQLProtocol& protocol, const AnsiString& user, const AnsiString& password,
               const AnsiString& database = "postgres") {
  protocol.Connect("127.0.0.1", PgPort(), 10, database, user, password, "tervane-tests");
}

// Runs any statement and returns the first column of its first row. A command without rows gives
// "(no rows)", so BEGIN, COMMIT and INSERT go through here too with the result ignored. A server
// error leaves as EPgError.
AnsiString FirstValue(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() > 0 ? result.GetValue(0, 0) : AnsiString("(no rows)");
}

TEST(PgServer, TrustClearTextAndMd5RolesLogIn) {
  const struct {
    const char* user;
    const char* password;
  } roles[] = {{"tervane_trust", ""}, {"tervane_clear", "clear-pw"}, {"rqvt", "wfxo3962"}};
  for (const auto& role : roles) {
    TPgSQLProtocol30 protocol;
    ConnectAs(protocol, role.user, role.password);
    EXPECT_EQ(protocol.MajorVersion(), 15) << role.user;
    // Searching back from position 0 can match only at the start, so this is a prefix test that
    // leaves the minor version open.
    EXPECT_EQ(protocol.ServerVersionFull().rfind("PostgreSQL 15.", 0), 0u);
    EXPECT_EQ(FirstValue(protocol, "SELECT current_user"), role.user);
    // pg_stat_activity lists every session, so the row is narrowed to the backend that serves this
    // connection.
    EXPECT_EQ(FirstValue(protocol, "SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()"),
              "tervane-tests");
    EXPECT_EQ(protocol.GetParameterStatus("server_encoding"), "UTF8");
    protocol.Terminate();
  }
}

TEST(PgServer, RefusalsCarryTheServersText) {
  // The SCRAM case expects no SQLSTATE: the server answers that login with a request for SASL
  // authentication, not with an error report that would carry a code.
  const struct {
    const char* user;
    const char* password;
    const char* database;
    const char* sqlState;
    const char* message;
  } cases[] = {
      {"rqvt", "wrong", "postgres", "28P01", "password authentication failed for user \"rqvt\""},
      {"rqvt", "wfxo3962", "no_such_database", "3D000", "database \"no_such_database\" does not exist"},
      {"tervane_scram", "scram-pw", "postgres", "", "Unknown auth method 10 (SASL: SCRAM-SHA-256)"},
  };
  for (const auto& c : cases) {
    TPgSQLProtocol30 protocol;
    try {
      ConnectAs(protocol, c.user, c.password, c.database);
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
      ADD_FAILURE() << c.message << ": connected";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal());
      EXPECT_EQ(e.SqlState(), c.sqlState);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// Copies text values into a caller's rows.
struct RowSink {
  std::vector<std::vector<AnsiString>> rows;
  static void Read(void* target, TPgSQLNet& buffer, Integer length, Integer field, Integer row, void*) {
    auto* self = static_cast<RowSink*>(target);
    // Field 0 opens a new row and later fields are appended to the last one, so the fields of a
    // row must arrive in order, starting at 0.
    if (field == 0) self->rows.emplace_back();
    // A negative length marks NULL and has no bytes to read. An empty string has length 0 and
    // stays distinct from it.
    self->rows.back().push_back(length < 0 ? AnsiString("NULL") : buffer.ReadString(length));
    (void)row;
  }
};

struct Params {
  std::vector<AnsiString> text;  // "NULL" for NULL
  // Called for one parameter at a time; the zero-based index picks the text, so $1 takes text[0].
  static void Write(void* target, TPgSQLNet& buffer, Integer index, const TPgSQLItemDesc& desc) {
    const AnsiString& value = static_cast<Params*>(target)->text[static_cast<std::size_t>(index)];
    if (value == "NULL") {
      // In a Bind message a length of -1 stands for NULL and no value bytes may follow, hence the
      // early return.
      buffer.WriteInt32(-1);
      return;
    }
    // Each value in a Bind message is preceded by its byte count. Nothing here writes that count,
    // so the BeginMessage and EndMessage pair has to supply it around the value.
    buffer.BeginMessage();
    // The bytes must agree with the format announced for the parameter: "41" goes out as a
    // four-byte integer in binary and as two characters in text.
    if (desc.FormatCode == 1)
      buffer.WriteInt32(std::stoi(value));  // binary int4
    else
      buffer.WriteBytes(value.data(), 0, static_cast<Integer>(value.size()));
    buffer.EndMessage(false);
  }
};

TEST(PgServer, PrepareDescribeBindExecute) {
  TPgSQLProtocol30 protocol;
  ConnectAs(protocol, "rqvt", "wfxo3962", "Tervane_Main");
  TPgSQLStatement statement;
  // No parameter types are passed, so the server infers them: $1 and $3 from the columns they are
  // compared with, $2 from its cast. The checks below read back what it decided.
  protocol.PrepareStatement(statement,
                            "SELECT shop_name, $2::int4 + 1 FROM tb_user WHERE shop_code = $1 AND shop_branch = $3 "
                            "ORDER BY shop_branch",
                            {}, 0);
  // An assertion that stops the test, because the descriptions are indexed right after it.
  ASSERT_EQ(statement.ParamCount, 3);
  EXPECT_EQ(statement.ParamDescs[0].TypeOid, 25);
  EXPECT_EQ(statement.ParamDescs[1].TypeOid, 23);
  ASSERT_EQ(statement.FieldCount, 2);
  EXPECT_EQ(statement.FieldDescs[0].FieldName, "shop_name");
  EXPECT_EQ(statement.FieldDescs[1].TypeOid, 23);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);

  // Set after the prepare, which fills the descriptions, and before the bind, which passes them to
  // Params::Write.
  statement.ParamDescs[1].FormatCode = 1;  // one binary parameter among text ones
  Params params{{"A000001", "41", "002"}};
  RowSink sink;
  for (int run = 0; run < 2; ++run) {  // the prepared statement is used again
    sink.rows.clear();
    protocol.BindExecuteStatement(statement, &Params::Write, &params);
    while (!statement.Eof) protocol.FetchRows(statement, 25, &RowSink::Read, &sink, nullptr);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0][0], "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 2\xED\x98\xB8\xEC\xA0\x90");
    // The binary 41 plus 1, sent back as text.
    EXPECT_EQ(sink.rows[0][1], "42");
    EXPECT_EQ(statement.CommandTag, "SELECT");
  }
  protocol.UnprepareStatement(statement);
  EXPECT_TRUE(statement.Name.empty());

  // A statement without result columns is prepared with NoData. A separate bind and execute are
  // two requests, each ended by a Sync: the portal lives from one to the other only inside a
  // transaction block.
  FirstValue(protocol, "BEGIN");
  TPgSQLStatement update;
  // Here the parameter type is given by its OID, 23 for int4. With $1 bound to 1 the condition
  // holds for every row, so the single affected row below relies on tb_version holding exactly
  // one; assigning the column to itself leaves its value unchanged.
  protocol.PrepareStatement(update, "UPDATE tb_version SET domain_name = domain_name WHERE $1::int = 1", {23}, 0);
  EXPECT_EQ(update.FieldCount, 0);
  Params one{{"1"}};
  protocol.BindStatement(update, &Params::Write, &one);
  protocol.ExecuteStatement(update);
  EXPECT_EQ(update.CommandTag, "UPDATE");
  EXPECT_EQ(update.RowsAffected, 1);
  protocol.UnprepareStatement(update);
  FirstValue(protocol, "COMMIT");
}

// Also when reading ahead: the blocks come the same, and the requests still in flight at the end
// of the rows are dropped there (the next request reads past them to its own answer).
TEST(PgServer, ARowLimitSuspendsThePortalInsideATransaction) {
  for (const bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "reading ahead" : "a block at a time");
    TPgSQLProtocol30 protocol;
    ConnectAs(protocol, "tervane_trust", "");
    FirstValue(protocol, "BEGIN");
    TPgSQLStatement statement;
    protocol.PrepareStatement(statement, "SELECT g, 'row ' || g FROM generate_series(1, 60) g", {}, 0);
    // The limits are set before execution, since the first block is already requested there. Sixty
    // rows in blocks of 25 come as 25, 25 and 10.
    statement.FetchAll = false;
    statement.FetchRows = 25;
    statement.ReadAhead = readAhead;
    protocol.BindExecuteStatement(statement, nullptr, nullptr);
    RowSink sink;
    std::vector<Integer> batches;
    while (!statement.Eof) batches.push_back(protocol.FetchRows(statement, 25, &RowSink::Read, &sink, nullptr));
    EXPECT_EQ(batches, (std::vector<Integer>{25, 25, 10}));
    ASSERT_EQ(sink.rows.size(), 60u);
    EXPECT_EQ(sink.rows[59][1], "row 60");
    EXPECT_EQ(protocol.ReadAheadRequests(), 0);
    // 'T' means inside a transaction block, 'I' idle outside one.
    EXPECT_EQ(protocol.TransactionStatus(), 'T');
    FirstValue(protocol, "COMMIT");
    EXPECT_EQ(protocol.TransactionStatus(), 'I');

    // The same through a cursor of the simple protocol.
    FirstValue(protocol, "BEGIN");
    TPgSQLStatement cursor;
    cursor.FetchAll = false;
    cursor.FetchRows = 25;
    cursor.ReadAhead = readAhead;
    protocol.ExecuteQuery(cursor, "SELECT g FROM generate_series(1, 60) g", 1);
    batches.clear();
    sink.rows.clear();
    while (!cursor.Eof) batches.push_back(protocol.FetchRows(cursor, 25, &RowSink::Read, &sink, nullptr));
    EXPECT_EQ(batches, (std::vector<Integer>{25, 25, 10}));
    EXPECT_EQ(sink.rows.back()[0], "60");
    EXPECT_EQ(protocol.ReadAheadRequests(), 0);
    // Closed while the transaction is still open, because an ordinary cursor does not outlive its
    // COMMIT.
    protocol.CloseCursor(cursor);
    FirstValue(protocol, "COMMIT");
    EXPECT_EQ(protocol.TransactionStatus(), 'I');
  }
}

TEST(PgServer, NonFatalErrorsLeaveTheConnectionUsable) {
  TPgSQLProtocol30 protocol;
  ConnectAs(protocol, "tervane_trust", "");
  try {
    FirstValue(protocol, "SELECT 1/0");
    FAIL();
  } catch (const EPgError& e) {
    EXPECT_FALSE(e.IsFatal());
    EXPECT_EQ(e.SqlState(), "22012");
    EXPECT_EQ(e.Message(), "division by zero");
  }
  TPgSQLStatement bad;
  try {
    protocol.PrepareStatement(bad, "SELEC 1", {}, 0);
    FAIL();
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "42601");
    // The server counts positions in the query text from 1, so 0 would mean that none was
    // reported.
    EXPECT_GT(e.Position(), 0);
  }
  // After an error in the extended protocol the server skips messages until a Sync; being ready
  // again shows that the failed prepare was carried through to that point.
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);

  FirstValue(protocol, "CREATE TEMP TABLE keys (k int PRIMARY KEY)");
  FirstValue(protocol, "INSERT INTO keys VALUES (1)");
  try {
    // Outside a transaction block each statement commits by itself, so this failure leaves the
    // first row in place. With the two rows inserted below, the count ends at 3.
    FirstValue(protocol, "INSERT INTO keys VALUES (1)");
    FAIL();
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsKeyViolation());
    EXPECT_EQ(e.Detail(), "Key (k)=(1) already exists.");
  }
  TPgSQLStatement insert;
  protocol.SimpleQuery(insert, "INSERT INTO keys VALUES (2), (3)", true);
  EXPECT_EQ(insert.CommandTag, "INSERT");
  EXPECT_EQ(insert.RowsAffected, 2);
  EXPECT_EQ(FirstValue(protocol, "SELECT count(*) FROM keys"), "3");
}

// A record set refuses a value it cannot convert; the rest of that answer must not reach the
// queries that follow.
struct IntReader {
  Integer count = 0;
  static void Read(void* target, TPgSQLNet& buffer, Integer length, Integer, Integer, void*) {
    // The bytes are taken from the buffer before the conversion can throw, and the count rises
    // only after it succeeds, so a refused value is read but not counted.
    AnsiString text = length > 0 ? buffer.ReadString(length) : AnsiString();
    StrToInt(text);
    ++static_cast<IntReader*>(target)->count;
  }
};

TEST(PgServer, ARefusedValueLeavesTheConnectionInStep) {
  TPgSQLProtocol30 protocol;
  ConnectAs(protocol, "tervane_trust", "");
  // Enough rows after the refused one to fill several receives.
  const AnsiString sql = "SELECT CASE WHEN g = 10 THEN 'x' ELSE g::text END FROM generate_series(1, 20000) g";
  IntReader reader;
  TPgSQLStatement simple;
  protocol.SimpleQuery(simple, sql, true);
  // Row 10 holds 'x', so the exception leaves the loop after nine counted values, with Eof unset
  // and thousands of rows still to come.
  EXPECT_THROW(while (!simple.Eof) protocol.FetchRows(simple, 25, &IntReader::Read, &reader, nullptr), EConvertError);
  EXPECT_EQ(reader.count, 9);
  // Several queries in a row, each with its own word: a leftover piece of the old answer would
  // show up as a wrong or shifted reply.
  for (const char* word : {"one", "two", "three"})
    EXPECT_EQ(FirstValue(protocol, AnsiString("SELECT '") + word + "'"), word);

  // The same refusal through the extended protocol, where the statement must also still be
  // released afterwards.
  TPgSQLStatement prepared;
  protocol.PrepareStatement(prepared, sql, {}, 0);
  protocol.BindExecuteStatement(prepared, nullptr, nullptr);
  reader.count = 0;
  EXPECT_THROW(while (!prepared.Eof) protocol.FetchRows(prepared, 25, &IntReader::Read, &reader, nullptr),
               EConvertError);
  EXPECT_EQ(reader.count, 9);
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  protocol.UnprepareStatement(prepared);
  for (const char* word : {"four", "five", "six"})
    EXPECT_EQ(FirstValue(protocol, AnsiString("SELECT '") + word + "'"), word);
}

TEST(PgServer, CopyFromStdinSendsOneMessagePerCall) {
  TPgSQLProtocol30 protocol;
  ConnectAs(protocol, "tervane_trust", "");
  FirstValue(protocol, "CREATE TEMP TABLE copied (n int, t text)");
  TPgSQLStatement copy;
  copy.CopyExpected = true;
  protocol.SimpleQuery(copy, "COPY copied FROM STDIN", true);
  ASSERT_EQ(protocol.State(), PgProtocolState::psCopyIn);
  // COPY text format: a tab between columns, a newline after each row, and \N for NULL. The second
  // row therefore counts in count(*) but not in count(t), which gives "2/1".
  for (const char* line : {"1\tone\n", "2\t\\N\n"}) {
    TPgSQLNet& stream = protocol.GetCopyStream();
    stream.WriteBytes(line, 0, static_cast<Integer>(std::strlen(line)));
    protocol.SendCopyData();
  }
  protocol.EndCopy();
  EXPECT_EQ(protocol.State(), PgProtocolState::psReady);
  EXPECT_EQ(FirstValue(protocol, "SELECT count(*) || '/' || count(t) FROM copied"), "2/1");
}

TEST(PgServer, ACancelRequestEndsALongQuery) {
  TPgSQLProtocol30 protocol;
  ConnectAs(protocol, "tervane_trust", "");
  // A request that comes before the query runs cancels nothing: it is asked again until the
  // query has ended. The query would run a minute uncancelled.
  std::atomic<bool> ended{false};
  // The main thread is blocked in the query meanwhile. PostgreSQL takes cancel requests on a
  // connection of their own, so they need not wait for this one.
  std::thread canceller([&] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Looked at again after the sleep, as the query may have ended in the meantime.
      if (!ended) protocol.CancelRequest();
    }
  });
  try {
    FirstValue(protocol, "SELECT pg_sleep(60)");
    // FAIL would return here with the thread still joinable, and destroying such a thread
    // terminates the process.
    ADD_FAILURE() << "not cancelled";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "57014");
  }
  // Set before the join, or the loop in the thread would never finish. The join in turn comes
  // before the last query, so that no further request is started against it.
  ended = true;
  canceller.join();
  EXPECT_EQ(FirstValue(protocol, "SELECT 'still here'"), "still here");
}

}  // namespace
}  // namespace pg_server_test
}  // namespace tervane
