// The PostgreSQL connection and transaction against the test cluster (PostgreSQL 15), and against
// a scripted server for what only an old server does.

#include <gtest/gtest.h>

#include <algorithm>

#include "data/access/transport/IOHandler.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace pgsql_connection_test {
namespace {

using namespace tervane::testing;

// Looks for the whole statement text anywhere in the log, so an extra space or another spelling
// counts as not sent. It says nothing about when or how often the statement went out.
bool Sent(const TPgProtocolLog& log, const AnsiString& sql) {
  return std::find(log.Queries.begin(), log.Queries.end(), sql) != log.Queries.end();
}

// Matches by prefix, whatever encoding is named: rfind with position 0 can find a match only at
// the very start of the query.
bool SentEncoding(const TPgProtocolLog& log) {
  return std::any_of(log.Queries.begin(), log.Queries.end(),
                     [](const AnsiString& q) { return q.rfind("SET client_encoding", 0) == 0; });
}

TEST(PgSQLConnection, ClientEncodingIsSetOnlyWhereTheServerReportsAnother) {
  {
    // The role's default is UHC: UseUnicode switches it to UTF-8.
    TRecordingPgConnection connection;
    SetUpTestConnection(connection, "tervane_uhc", "uhc-pw");
    connection.Connect("");
    // The switch is checked from three sides: the statement that went out, the client's own
    // settings record, and what the server itself reports.
    EXPECT_TRUE(Sent(connection.Log, "SET client_encoding='UTF8'"));
    EXPECT_EQ(connection.Settings().ClientEncoding, "UTF8");
    EXPECT_EQ(QueryText(connection, "SHOW client_encoding"), "UTF8");
  }
  {
    // A UTF8 database and a role without a default: nothing to change.
    TRecordingPgConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.Connect("");
    // The prefix search is used here so that a SET with any value would fail the test, not just
    // one spelled 'UTF8'.
    EXPECT_FALSE(SentEncoding(connection.Log));
    EXPECT_EQ(connection.Settings().ClientEncoding, "UTF8");
  }
  {
    // Without UseUnicode the Charset option decides; letter case alone changes nothing.
    TRecordingPgConnection connection;
    SetUpTestConnection(connection, "tervane_uhc", "uhc-pw");
    connection.SetProp(prUseUnicode, false);
    // The blanks and the lower case are deliberate: "  uhc " has to be matched with the role's
    // UHC, so no SET goes out.
    connection.SetProp(prCharset, "  uhc ");
    connection.Connect("");
    EXPECT_FALSE(SentEncoding(connection.Log));
    // On an open connection a new Charset takes effect at once, without a reconnect; the log
    // already holds the SET when SetProp returns.
    connection.SetProp(prCharset, "EUC_KR");
    EXPECT_TRUE(Sent(connection.Log, "SET client_encoding='EUC_KR'"));
    EXPECT_EQ(connection.Settings().ClientEncoding, "EUC_KR");
    // A Charset that is no encoding name never reaches SQL.
    const std::size_t sent = connection.Log.Queries.size();
    // The quote in this value would close the literal and start a second statement. The refusal
    // must come before anything is sent, which the count taken beforehand shows, and the encoding
    // in force must stay EUC_KR.
    EXPECT_THROW(connection.SetProp(prCharset, "UTF8'; SELECT '1"), Exception);
    EXPECT_EQ(connection.Log.Queries.size(), sent);
    EXPECT_EQ(QueryText(connection, "SHOW client_encoding"), "EUC_KR");
  }
}

// A client encoding changed in the middle of a session: followed where the connection reads the new
// one, otherwise a fatal error at once, never text decoded in the wrong encoding.
TEST(PgSQLConnection, AClientEncodingChangedInTheSessionIsFollowedOrRefused) {
  const AnsiString korean = Ansi("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4");  // 가나다
  {
    // UseUnicode reads UTF-8 only.
    TPgSQLConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.Connect("");
    try {
      // The SET itself succeeds on the server; the error is raised on the client side when it
      // learns of the new encoding. ADD_FAILURE below is reached only if nothing was thrown.
      ExecText(connection, "SET client_encoding='EUC_KR'");
      ADD_FAILURE() << "no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal());
      EXPECT_EQ(e.Message(),
                "The server changed the client encoding to EUC_KR, which this connection does not read (UTF8)");
    }
    try {
      // Any Exception will do here, whether the connection was closed or merely marked unusable.
      // What must not happen is that the query returns a result.
      QueryText(connection, "SELECT '" + korean + "'");
      ADD_FAILURE() << "a query ran in the wrong encoding";
    } catch (const Exception&) {
      // The connection is unusable or closed.
    }
    // A new connection reads UTF-8 again.
    connection.Disconnect();
    // Connect leaves an already open connection as it is, so the Disconnect has to come first to
    // get a new session, which starts again from the role's own encoding.
    connection.Connect("");
    EXPECT_EQ(QueryText(connection, "SELECT '" + korean + "'"), korean);
  }
  {
    // Without UseUnicode and without a Charset the bytes come as the server sends them: the new
    // encoding is followed, so values are cut at its character boundaries.
    TPgSQLConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.SetProp(prUseUnicode, false);
    connection.Connect("");
    ExecText(connection, "SET client_encoding='UHC'");
    EXPECT_EQ(connection.Settings().ClientEncoding, "UHC");
    // The round trip covers both directions, the literal inside the query and the value in the
    // reply.
    EXPECT_EQ(QueryText(connection, "SELECT '" + korean + "'"), korean);
  }
  {
    // A Charset chose the encoding the bytes are read in: another one is refused.
    TPgSQLConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.SetProp(prUseUnicode, false);
    connection.SetProp(prCharset, "UHC");
    connection.Connect("");
    EXPECT_EQ(connection.Settings().ClientEncoding, "UHC");
    EXPECT_EQ(QueryText(connection, "SELECT '" + korean + "'"), korean);
    try {
      // The reverse of the first case: UTF8 is now the encoding refused. The message names the
      // server's new encoding first and the one the connection reads in brackets.
      ExecText(connection, "SET client_encoding='UTF8'");
      ADD_FAILURE() << "no error";
    } catch (const EPgError& e) {
      EXPECT_TRUE(e.IsFatal());
      EXPECT_EQ(e.Message(),
                "The server changed the client encoding to UTF8, which this connection does not read (UHC)");
    }
  }
}

TEST(PgSQLConnection, ServerSettingsFillTheSettingsRecord) {
  TRecordingPgConnection hex;
  SetUpTestConnection(hex, "rqvt", "wfxo3962");
  hex.Connect("");
  EXPECT_TRUE(hex.Settings().ByteaHex);
  EXPECT_TRUE(hex.Settings().IntegerDateTimes);
  EXPECT_EQ(hex.Settings().MajorVersion, 15);
  EXPECT_TRUE(hex.Settings().UseUnicode);
  EXPECT_TRUE(Sent(hex.Log, "show integer_datetimes"));
  EXPECT_TRUE(Sent(hex.Log, "show bytea_output"));
  // Just the major version is compared, so a minor update of the cluster does not break the test.
  // The full form starts with the product name, the short one directly with the number.
  EXPECT_EQ(hex.GetServerVersionFull().rfind("PostgreSQL 15.", 0), 0u);
  EXPECT_EQ(hex.GetServerVersion().rfind("15.", 0), 0u);
  EXPECT_EQ(hex.GetClientVersion(), "8.0 Direct");

  // A role whose bytea output differs shows that ByteaHex comes from the server's answer and is
  // not a fixed assumption for version 15.
  TPgSQLConnection escape;
  SetUpTestConnection(escape, "tervane_escape", "escape-pw");
  escape.Connect("");
  EXPECT_FALSE(escape.Settings().ByteaHex);
  EXPECT_TRUE(escape.Settings().IntegerDateTimes);
}

// An I/O handler that records where it is asked to connect and refuses.
class RefusingHandler : public TCRIOHandler {
 public:
  RefusingHandler() : TCRIOHandler(nullptr) {}
  // Throws before any handle exists, so the test needs no network; the host and port are stored
  // first and can be read after the failure.
  TCRIOHandle Connect(const AnsiString& host, Integer port, const AnsiString&, const AnsiString&,
                      const AnsiString&) override {
    Host = host;
    Port = port;
    throw Exception("refused by the test handler");
  }
  AnsiString Host;
  // Starts at -1 so that a handler that was never called cannot be confused with one that was
  // given port 0.
  Integer Port = -1;
};

TEST(PgSQLConnection, PortZeroMeans5432AndConnectFailuresSaySo) {
  // Declared before the connection and so destroyed after it, because the connection is given the
  // handler's address.
  RefusingHandler handler;
  TPgSQLConnection connection;
  connection.SetServer("db.example");
  connection.SetProp(prPort, 0);
  connection.SetIOHandler(&handler);
  try {
    connection.Connect("");
    ADD_FAILURE() << "connected";
  } catch (const Exception& e) {
    // The prefix ends in a carriage return and the cause follows it, as the complete message in
    // the second half of this test shows.
    EXPECT_EQ(e.Message().rfind("Cannot connect to database\r", 0), 0u) << e.Message();
  }
  EXPECT_EQ(handler.Host, "db.example");
  EXPECT_EQ(handler.Port, 5432);
  // A failed Connect must leave nothing half open: neither the connected flag nor a protocol
  // object remains.
  EXPECT_FALSE(connection.GetConnected());
  EXPECT_EQ(connection.GetProtocol(), nullptr);

  // A server's refusal is an EPgError with the prefix.
  TPgSQLConnection refused;
  SetUpTestConnection(refused, "rqvt", "wrong");
  try {
    refused.Connect("");
    ADD_FAILURE() << "connected";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "Cannot connect to database\rpassword authentication failed for user \"rqvt\"");
    // The SQLSTATE has to survive the added prefix, since callers can tell a failed password from
    // other errors by it.
    EXPECT_EQ(e.SqlState(), "28P01");
  }
}

TEST(PgSQLConnection, KoreanUserNameAndPassword) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, Ansi("한글사용자"), Ansi("비밀번호"));
  connection.Connect("");
  // The text comes back as wide text under UseUnicode.
  EXPECT_EQ(QueryValue(connection, "SELECT current_user").AsWideString(), Utf8ToWide("한글사용자"));
  EXPECT_EQ(QueryValue(connection, "SELECT current_user", false).AsWideString(), Utf8ToWide("한글사용자"));
}

TEST(PgSQLConnection, CheckIsValidAfterTheServerEndedTheSession) {
  TPgSQLConnection victim;
  SetUpTestConnection(victim, "rqvt", "wfxo3962");
  victim.Connect("");
  EXPECT_TRUE(victim.CheckIsValid());
  TPgSQLConnection killer;
  SetUpTestConnection(killer, "postgres", "postgres");
  killer.Connect("");
  // The process number has to be read while the session is alive; the other session needs it to
  // name the one to end.
  const Integer pid = victim.GetProtocol()->ProcessID();
  EXPECT_EQ(QueryText(killer, "SELECT pg_terminate_backend(" + std::to_string(pid) + ")"), "True");
  // Starts as true so that a false afterwards can only come from CheckIsValid. If the call threw,
  // both this check and the one for no exception would fail.
  bool valid = true;
  EXPECT_NO_THROW(valid = victim.CheckIsValid());
  EXPECT_FALSE(valid);
  // Asked again, on a connection already known to be dead, the answer must stay false; Disconnect
  // must also cope with the lost session.
  EXPECT_FALSE(victim.CheckIsValid());
  EXPECT_NO_THROW(victim.Disconnect());
}

TEST(PgSQLConnection, SchemaListAndCurrentSchema) {
  TRecordingPgConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  // The comment and the blanks in the list are dropped before it reaches SQL, and the names are
  // joined by a bare comma.
  connection.SetProp(prSchema, "tervane_cmd /* first */, public");
  connection.Connect("");
  EXPECT_TRUE(Sent(connection.Log, "SET search_path TO tervane_cmd,public"));
  // The current schema is the first name of the list, while the cached schema is the complete
  // cleaned list.
  EXPECT_EQ(connection.GetCurrentSchema(), "tervane_cmd");
  EXPECT_EQ(connection.GetCachedSchema(), "tervane_cmd,public");
  // An empty schema does not mean an empty search path: it falls back to public.
  connection.SetSchema("");
  EXPECT_TRUE(Sent(connection.Log, "SET search_path TO public"));
  EXPECT_EQ(connection.GetCurrentSchema(), "public");
  // A quoted name keeps its quotes, its capitals and the blank inside it; just the blank after the
  // comma goes.
  connection.SetSchema("\"Odd Schema\", tervane_cmd");
  EXPECT_TRUE(Sent(connection.Log, "SET search_path TO \"Odd Schema\",tervane_cmd"));
  connection.Disconnect();
  EXPECT_THROW(connection.GetCurrentSchema(), Exception);
  EXPECT_THROW(connection.SetSchema("public"), Exception);
}

TEST(PgSQLConnection, AssignConnectBorrowsTheProtocol) {
  TPgSQLConnection owner;
  SetUpTestConnection(owner, "rqvt", "wfxo3962");
  owner.Connect("");
  owner.Connect("");  // a second Connect changes nothing
  // Kept to prove that the borrower uses this very protocol object and has not opened a session of
  // its own.
  TPgSQLProtocol* protocol = owner.GetProtocol();
  {
    // The inner scope ends the borrower while the owner is still open, so its destructor, like its
    // Disconnect, must leave the shared session alone.
    TPgSQLConnection borrower;
    borrower.AssignConnect(&owner);
    EXPECT_TRUE(borrower.GetConnected());
    EXPECT_EQ(borrower.GetProtocol(), protocol);
    EXPECT_EQ(QueryText(borrower, "SELECT 40 + 2"), "42");
    borrower.Disconnect();  // no Terminate: the owner's session goes on
  }
  EXPECT_TRUE(owner.CheckIsValid());
  EXPECT_EQ(QueryText(owner, "SELECT 'still here'"), "still here");
}

TEST(PgSQLConnection, FetchAndTypeConnectionsTakeTheOptions) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  connection.SetProp(prSchema, "tervane_cmd");
  connection.SetProp(prApplicationName, "main");
  connection.Connect("");
  TPgSQLConnection& fetch = connection.AcquireFetchConnection();
  EXPECT_TRUE(fetch.GetConnected());
  EXPECT_TRUE(fetch.GetInTransaction());
  // Different server processes mean that the fetch connection is a session of its own, so its
  // transaction does not touch the main one.
  EXPECT_NE(fetch.GetProtocol()->ProcessID(), connection.GetProtocol()->ProcessID());
  EXPECT_EQ(fetch.GetCurrentSchema(), "tervane_cmd");
  EXPECT_EQ(QueryText(fetch, "SHOW application_name"), "");  // not copied
  // A second acquire gives the same connection and is counted. Two are now outstanding: the first
  // release leaves one and the transaction stays open, the second leaves none and ends it.
  EXPECT_EQ(&connection.AcquireFetchConnection(), &fetch);
  connection.ReleaseFetchConnection();
  EXPECT_TRUE(fetch.GetInTransaction());
  connection.ReleaseFetchConnection();
  EXPECT_FALSE(fetch.GetInTransaction());
  // now() is the start of the transaction and statement_timestamp() that of the statement. They
  // agree when the statement is its own transaction; one begun earlier would make now() older.
  EXPECT_EQ(QueryText(fetch, "SELECT now() = statement_timestamp()"), "True");  // no transaction open

  TPgSQLConnection& types = connection.GetTypeConnection();
  EXPECT_TRUE(types.GetConnected());
  EXPECT_EQ(&connection.GetTypeConnection(), &types);
  connection.Disconnect();
  // Both references are read after the Disconnect, so it has to close these connections without
  // destroying them.
  EXPECT_FALSE(fetch.GetConnected());
  EXPECT_FALSE(types.GetConnected());
}

struct NoticeSink {
  std::vector<AnsiString> messages;
  // Copies the texts out during the call, so the test does not depend on how long the notices list
  // lives.
  void OnNotice(TPgErrors& notices) {
    for (Integer i = 0; i < notices.Count(); ++i) messages.push_back(notices.Items(i).Message());
  }
};

TEST(PgSQLConnection, NoticesReachTheOwnerDecoded) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  connection.Connect("");
  NoticeSink sink;
  connection.OnNotice = TPgSQLNoticeEvent(&sink, &NoticeSink::OnNotice);
  // The SQL is 8-bit text of the code page, sent as UTF-8.
  connection.ExecSQL(Ansi("DO $$BEGIN RAISE NOTICE '알림 %', 1; END$$"));
  // Comparing with a one-element list also checks that no second notice arrived. The server has
  // already replaced the % by 1.
  EXPECT_EQ(sink.messages, std::vector<AnsiString>{Ansi("알림 1")});
  // A server error's texts are decoded the same way.
  try {
    connection.ExecSQL(Ansi("DO $$BEGIN RAISE EXCEPTION '오류'; END$$"));
    ADD_FAILURE();
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), Ansi("오류"));
  }
}

// Asks the server on the same connection, so inside an open transaction it shows that
// transaction's values. The name goes into the SQL as it is and must be a plain setting name.
AnsiString TransactionSetting(TPgSQLConnection& connection, const char* name) {
  return QueryText(connection, AnsiString("SHOW ") + name);
}

TEST(PgSQLTransaction, IsolationLevelsReadOnlyAndEnd) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  connection.Connect("");
  // Pairs each level with the server's own name for it; note that ilSnapshot is expected to run as
  // serializable.
  const struct {
    TCRIsolationLevel level;
    const char* shown;
  } cases[] = {{ilReadCommitted, "read committed"},
               {ilReadUnCommitted, "read uncommitted"},
               {ilRepeatableRead, "repeatable read"},
               {ilSnapshot, "serializable"}};
  for (const auto& c : cases) {
    TPgSQLTransaction transaction;
    transaction.AddConnection(&connection);
    transaction.SetProp(prIsolationLevel, static_cast<Integer>(c.level));
    // One level is read only and the other three are not, so both values of the option are
    // checked.
    transaction.SetProp(prTransactionReadOnly, c.level == ilSnapshot);
    transaction.StartTransaction();
    EXPECT_TRUE(connection.GetInTransaction());
    EXPECT_EQ(TransactionSetting(connection, "transaction_isolation"), c.shown);
    EXPECT_EQ(TransactionSetting(connection, "transaction_read_only"), c.level == ilSnapshot ? "on" : "off");
    // Both ways of ending are covered. The same connection serves every round, so a transaction
    // left open here would disturb the next one.
    if (c.level == ilReadCommitted)
      transaction.Commit();
    else
      transaction.Rollback();
    EXPECT_FALSE(connection.GetInTransaction());
    EXPECT_FALSE(transaction.GetInTransaction());
  }
  // These levels have no counterpart here and must be refused before the connection counts as
  // being in a transaction.
  for (TCRIsolationLevel level : {ilIsolated, ilCustom}) {
    TPgSQLTransaction transaction;
    transaction.AddConnection(&connection);
    transaction.SetProp(prIsolationLevel, static_cast<Integer>(level));
    try {
      transaction.StartTransaction();
      ADD_FAILURE() << "started";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unsupported transaction isolation level");
    }
    EXPECT_FALSE(connection.GetInTransaction());
  }
  // Two more ways in which a start must fail: a transaction without connections, and one whose
  // connection was never opened.
  TPgSQLTransaction empty;
  EXPECT_THROW(empty.StartTransaction(), Exception);
  TPgSQLConnection closed;
  TPgSQLTransaction onClosed;
  onClosed.AddConnection(&closed);
  try {
    onClosed.StartTransaction();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "One of the connections in the transaction is not active");
  }
}

TEST(PgSQLTransaction, SavepointNamesAreQuotedIdentifiers) {
  TPgSQLConnection connection;
  SetUpTestConnection(connection, "rqvt", "wfxo3962");
  connection.Connect("");
  connection.ExecSQL("CREATE TEMP TABLE sp (n integer)");
  TPgSQLTransaction transaction;
  transaction.AddConnection(&connection);
  EXPECT_THROW(transaction.Savepoint("s"), Exception);  // inactive
  transaction.StartTransaction();
  connection.ExecSQL("INSERT INTO sp VALUES (1)");
  // Put into the SQL unquoted, this name would end at its quote or semicolon and run a ROLLBACK of
  // its own.
  const AnsiString name = "odd \"name\"; ROLLBACK";
  transaction.Savepoint(name);
  connection.ExecSQL("INSERT INTO sp VALUES (2)");
  // Rolling back to a savepoint undoes row 2 but keeps the savepoint itself, which is why it can
  // still be released on the next line. Row 1 was inserted before it and is committed.
  transaction.RollbackToSavepoint(name);
  transaction.ReleaseSavepoint(name);
  transaction.Commit();
  EXPECT_EQ(QueryText(connection, "SELECT string_agg(n::text, ',') FROM sp"), "1");
  // A quote inside the name is doubled and the whole is put in quotes: a"b becomes "a""b".
  EXPECT_EQ(TPgSQLTransaction::QuoteSavepointName("a\"b"), "\"a\"\"b\"");
}

TEST(PgSQLTransaction, CommitOfATakenTransactionSendsNothing) {
  TRecordingPgConnection owner;
  SetUpTestConnection(owner, "rqvt", "wfxo3962");
  owner.Connect("");
  // The transaction comes back as its base type; the cast relies on this connection class creating
  // a TPgSQLTransaction.
  TPgSQLTransaction& started = static_cast<TPgSQLTransaction&>(owner.GetInternalTransaction());
  started.AddConnection(&owner);
  started.StartTransaction();
  TPgSQLTransaction taken;
  taken.AddConnection(&owner);
  // From here two objects stand for one server transaction: started began it, taken merely took it
  // over.
  taken.AssignConnect(&started);
  // Counted after the start, so the BEGIN is not mistaken for something the Commit sent.
  const std::size_t sent = owner.Log.Queries.size();
  taken.Commit();
  EXPECT_EQ(owner.Log.Queries.size(), sent);
  EXPECT_FALSE(taken.GetInTransaction());
  EXPECT_FALSE(owner.GetInTransaction());
  // The Commit above changed just the state on the client side, and the server's transaction is
  // still open. The object that began it must still be able to end it, with a ROLLBACK that really
  // goes out.
  started.Rollback();
  EXPECT_TRUE(Sent(owner.Log, "ROLLBACK"));
}

// A scripted server of the given version: answers SET with its tag and "show" with "on", and
// records every simple query.
TTestPeer OldServer(const std::string& version, std::vector<std::string>& queries) {
  // The version is captured by value because the parameter is gone once this function returns. The
  // queries are captured by reference, so the caller's vector must outlive the peer.
  return TTestPeer([version, &queries](TSocketHandle& connection) {
    ReceiveStartup(connection);
    // Reporting SQL_ASCII at login gives the client a reason to set its encoding, which is the
    // first statement the test expects.
    SendAll(connection, AuthOk() + ParamStatus("client_encoding", "SQL_ASCII") + KeyData(1, 2) + Ready());
    // The version query is answered outside the loop and not recorded, so it is missing from the
    // expected lists.
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer("PostgreSQL " + version + " on i686-pc-linux-gnu, compiled by GCC"));
    for (;;) {
      std::string message = ReceiveMessage(connection);
      // Anything but a simple query ends the script: an empty message or, for example, the
      // Terminate of a Disconnect.
      if (message.empty() || message[0] != 'Q') return;
      // A message has one type byte, four length bytes, the text and a closing zero byte. For
      // "show bytea_output" that is 23 bytes, of which the 17 from position 5 are the SQL.
      std::string sql = message.substr(5, message.size() - 6);
      queries.push_back(sql);
      if (sql.rfind("show ", 0) == 0)
        SendAll(connection, RowDesc({sql.substr(5)}) + DataRow({"on"}) + Complete("SHOW") + Ready());
      else
        SendAll(connection, Complete("SET") + Ready());
    }
  });
}

TEST(PgSQLConnection, OldServersGetTheirEncodingNameAndFewerQuestions) {
  // The versions lie on both sides of each change in behaviour: UNICODE or UTF8 as the name,
  // integer_datetimes asked or not, bytea_output asked or not. For 7.4.1 nothing is asked, so
  // integerDateTimes stays false; elsewhere the scripted "on" makes it true.
  const struct {
    const char* version;
    std::vector<std::string> queries;
    bool integerDateTimes;
  } cases[] = {
      {"7.4.1", {"SET client_encoding='UNICODE'"}, false},
      {"8.0.2", {"SET client_encoding='UNICODE'", "show integer_datetimes"}, true},
      {"8.4.1", {"SET client_encoding='UTF8'", "show integer_datetimes"}, true},
      {"9.0.3", {"SET client_encoding='UTF8'", "show integer_datetimes", "show bytea_output"}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> queries;
    TTestPeer peer = OldServer(c.version, queries);
    TPgSQLConnection connection;
    connection.SetServer("127.0.0.1");
    connection.SetProp(prPort, peer.Port());
    connection.SetProp(prUseUnicode, true);
    connection.Connect("");
    EXPECT_EQ(connection.Settings().IntegerDateTimes, c.integerDateTimes) << c.version;
    EXPECT_FALSE(connection.Settings().ByteaHex) << c.version;  // "on" is not "hex"
    // Disconnect makes the peer leave its loop, so it must precede Join. The queries are compared
    // after Join, when the peer no longer adds to them.
    connection.Disconnect();
    peer.Join();
    EXPECT_EQ(queries, c.queries) << c.version;
  }
}

TEST(PgSQLConnection, AFailureAfterTheLoginDisconnects) {
  std::vector<std::string> queries;
  TTestPeer peer([&queries](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, StartupTail());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer());
    std::string message = ReceiveMessage(connection);
    queries.push_back(message.substr(5, message.size() - 6));
    // The login has already succeeded, and Ready after the error keeps the protocol in step. The
    // failure is thus an ordinary server error, not a lost connection, and Connect must still
    // close the session.
    SendAll(connection, ServerError("ERROR", "42704", "unrecognized configuration parameter") + Ready());
    ReceiveMessage(connection);  // Terminate
  });
  TPgSQLConnection connection;
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, peer.Port());
  try {
    connection.Connect("");
    ADD_FAILURE() << "connected";
  } catch (const EPgError& e) {
    // Raised unchanged, without the connect prefix.
    EXPECT_EQ(e.Message(), "unrecognized configuration parameter");
  }
  EXPECT_FALSE(connection.GetConnected());
  peer.Join();
  // The version is known by now, so the question that fails is the first one about settings.
  EXPECT_EQ(queries, std::vector<std::string>{"show integer_datetimes"});
}

}  // namespace
}  // namespace pgsql_connection_test
}  // namespace tervane
