// The PostgreSQL dump writer against the test cluster: a table of awkward values dumped and run
// back through the PostgreSQL script processor gives the same rows; the search path is written
// once per schema; a query dumps the one table it reads.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptTestSupport.h"
#include "data/access/transport/IOHandler.h"
#include "data/access/transport/TcpTransport.h"
#include "data/access/universal/UniConnection.h"
#include "data/postgresql/dataset/PgDumpProcessor.h"
#include "data/postgresql/sql/PgScriptProcessor.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "platform/classes/Strings.h"

namespace tervane::testing {
namespace {

// Copies the list into a vector, so a whole dump can be compared with one EXPECT_EQ; an empty list
// gives an empty vector.
std::vector<AnsiString> DumpLines(const TStrings& strings) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
  return lines;
}

// Carries the connection over a TCP transport of its own and counts the statements written to the
// server that read the catalog's column information (the extended field information's query).
class TCatalogCountingIOHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;

  // The handle is the raw pointer of the new transport, while transports_ owns it until
  // Disconnect. The transport connects before it is stored, so a connect that throws leaves no
  // entry behind. The three unnamed strings are ignored.
  TCRIOHandle Connect(const AnsiString& host, Integer port, const AnsiString&, const AnsiString&,
                      const AnsiString&) override {
    auto transport = std::make_unique<TCRVioTcp>(host, port);
    transport->Connect();
    TCRIOHandle handle = transport.get();
    transports_.push_back(std::move(transport));
    return handle;
  }
  // Erasing the entry destroys the transport, after which the handle must not be used again. A
  // handle that is not in the list removes nothing.
  void Disconnect(TCRIOHandle handle) override {
    std::erase_if(transports_, [handle](const auto& transport) { return transport.get() == handle; });
  }
  Integer ReadNoWait(TCRIOHandle handle, void* buffer, Integer offset, Integer count) override {
    return Of(handle).ReadNoWait(buffer, offset, count);
  }
  Integer Write(TCRIOHandle handle, const void* buffer, Integer offset, Integer count) override {
    const std::string_view bytes(static_cast<const char*>(buffer) + offset, static_cast<std::size_t>(count));
    // Counts writes, not matches: a buffer that names pg_attrdef twice adds one, and a name split
    // over two writes adds none.
    if (bytes.find("pg_attrdef") != std::string_view::npos) ++CatalogQueries;
    return Of(handle).Write(buffer, offset, count);
  }
  bool WaitForData(TCRIOHandle handle, Integer timeout) override { return Of(handle).WaitForData(timeout); }
  Integer GetTimeout(TCRIOHandle handle) override { return Of(handle).GetTimeout(); }
  void SetTimeout(TCRIOHandle handle, Integer seconds) override { Of(handle).SetTimeout(seconds); }

  Integer CatalogQueries = 0;

 private:
  static TCRVioTcp& Of(TCRIOHandle handle) { return *static_cast<TCRVioTcp*>(handle); }

  std::vector<std::unique_ptr<TCRVioTcp>> transports_;
};

class PgDumpProcessorTest : public ::testing::Test {
 protected:
  // The order matters: the connection is configured before it opens, the dump takes the open
  // connection and the processor takes the dump.
  void SetUp() override {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    connection->SetConnected(true);
    // Tables of their own: host and Wine runs may share the cluster.
    suffix = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
    dump = std::make_unique<TTestDump>(*connection);
    dump->recordProgress = false;
    processor = std::make_unique<TCustomPgDumpProcessor>(*dump);
  }
  // Takes the objects down in the reverse order of SetUp, and drops the tables while the
  // connection still exists to run the statements.
  void TearDown() override {
    processor.reset();
    dump.reset();
    for (const AnsiString& name : tables) Exec("DROP TABLE IF EXISTS " + name);
    connection.reset();
  }

  TPgSQLConnection& Server() { return TPgScenarioProvider::ServerConnectionOf(*connection); }
  void Exec(const AnsiString& sql) { ExecText(Server(), sql); }
  AnsiString Scalar(const AnsiString& sql) { return QueryText(Server(), sql); }
  // Creates the table under the stem plus this run's suffix, such as dump_values_12345678, and
  // notes the name once the CREATE has succeeded, so that TearDown drops it.
  AnsiString NewTable(const char* stem, const AnsiString& columns) {
    AnsiString name = AnsiString(stem) + "_" + suffix;
    Exec("CREATE TABLE " + name + " (" + columns + ")");
    tables.push_back(name);
    return name;
  }
  // Runs the dump's lines as a script through the provider's script processor.
  void RunDumpAsScript() {
    TTestScript script(*connection);
    script.sql.Assign(&dump->sql);
    TPgScriptProcessor scriptProcessor(script);
    // ExecuteNext does the work in the condition, one step a call, until it returns false; the
    // loop needs no body.
    while (scriptProcessor.ExecuteNext()) {
    }
  }
  // Rows of `a` missing from `b` or the other way round, and the difference of their counts.
  AnsiString RowDifference(const AnsiString& a, const AnsiString& b) {
    // EXCEPT ALL keeps duplicates and treats two NULLs as equal, so rows of NULLs can be compared.
    // With a holding 1, 1, 2 and b holding 1, 2 the first count is 1, the second 0 and the sum 1;
    // the result is 0 just when both tables hold the same rows equally often.
    return Scalar("SELECT ((SELECT count(*) FROM (SELECT * FROM " + a + " EXCEPT ALL SELECT * FROM " + b +
                  ") x) + (SELECT count(*) FROM (SELECT * FROM " + b + " EXCEPT ALL SELECT * FROM " + a + ") y))::text");
  }

  TPgScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TTestDump> dump;
  std::unique_ptr<TCustomPgDumpProcessor> processor;
  std::string suffix;
  std::vector<AnsiString> tables;
};

TEST_F(PgDumpProcessorTest, ADumpOfAwkwardValuesRunsBackToTheSameRows) {
  const AnsiString columns =
      "id integer, note text, flag boolean, stamp timestamp(3), amount numeric(30,10), data bytea, "
      "whole bigint, ratio double precision";
  const AnsiString table = NewTable("dump_values", columns);
  // The rows carry values that a careless writer would change: NULL in every column but id, a
  // quote, the bytes 00 ff 5c 27, the lowest bigint, text with literal backslashes that must not
  // be read as escapes, characters beyond ASCII, and an empty string and an empty bytea that must
  // not come back as NULL.
  Exec("INSERT INTO " + table + " VALUES "
       "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
       "(2, 'it''s', true, '2024-02-29 23:59:58.123', 1234567890123456789.0123456789, '\\x00ff5c27'::bytea, "
       "-9223372036854775808, 0.1), "
       "(3, E'back\\\\slash \\\\x41 \\\\n', false, '1999-12-31 00:00:00.001', -0.0000000001, ''::bytea, 0, "
       "-1.5e300), "
       "(4, chr(54620) || chr(44544) || ' shop', true, '2026-01-01 12:00:00', 0, '\\x27'::bytea, 1, 0), "
       "(5, '', false, '1970-01-01', 1, NULL, NULL, 'NaN')");
  const AnsiString saved = table + "_saved";
  // The copy is made before the dump, since the table itself is changed below; it is registered by
  // hand because NewTable did not create it.
  Exec("CREATE TABLE " + saved + " AS SELECT * FROM " + table);
  tables.push_back(saved);

  dump->tableNames.Add(table);
  dump->options.AddDelete = true;
  processor->Backup("");
  ASSERT_GE(dump->sql.Count(), 4);
  EXPECT_EQ(dump->sql.Strings(1), "SET search_path = public, pg_catalog;");
  EXPECT_EQ(dump->sql.Strings(3), "DELETE FROM " + table + ";");

  // The script's DELETE must clear what is there now.
  Exec("DELETE FROM " + table + " WHERE id > 2");
  // The table now holds ids 1, 2 and 99. Without the DELETE the script would leave 3 + 5 = 8 rows,
  // so the count of 5 shows that it ran.
  Exec("INSERT INTO " + table + " (id, note) VALUES (99, 'stale')");
  RunDumpAsScript();
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + table), "5");
  EXPECT_EQ(RowDifference(table, saved), "0")
      << dump->sql.Text() << Scalar("SELECT string_agg(x::text, ' | ') FROM (SELECT * FROM " + table + " EXCEPT ALL SELECT * FROM " + saved + ") x");
}

TEST_F(PgDumpProcessorTest, TheSearchPathIsWrittenOncePerSchema) {
  const AnsiString first = NewTable("dump_first", "id integer");
  const AnsiString second = NewTable("dump_second", "id integer, name text");
  Exec("INSERT INTO " + second + " VALUES (7, 'x')");

  // One name comes bare and one with its schema; both belong to public, so the path is expected
  // once and the INSERT uses the bare name. The first table is empty and leaves just its blank
  // line.
  dump->tableNames.SetText(first + "\npublic." + second);
  dump->options.CompleteInsert = true;
  processor->Backup("");
  EXPECT_EQ(DumpLines(dump->sql),
            (std::vector<AnsiString>{"", "SET search_path = public, pg_catalog;", "", "",
                                     "INSERT INTO " + second + "(id, name) VALUES ('7', 'x');"}));

  dump->tableNames.SetText("pg_catalog.pg_am\n" + first);
  dump->sql.Clear();
  processor->Backup("");
  const std::vector<AnsiString> lines = DumpLines(dump->sql);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "SET search_path = pg_catalog, pg_catalog;");
  // The rows of pg_am depend on the server, so just the tail is compared: the empty table brings
  // its schema's path and a blank line.
  EXPECT_EQ(std::vector<AnsiString>(lines.end() - 3, lines.end()),
            (std::vector<AnsiString>{"", "SET search_path = public, pg_catalog;", ""}));
}

TEST_F(PgDumpProcessorTest, AQueryDumpsTheRowsOfItsOneTableWithTheirFieldNames) {
  const AnsiString table = NewTable("dump_query", "id integer, name text, qty integer");
  Exec("INSERT INTO " + table + " VALUES (1, 'a', 10), (2, 'b', 20)");
  // These names are no tables of the test; the query's own table must replace them in the list.
  dump->tableNames.SetText("other\ntables");

  processor->Backup("SELECT id, qty FROM " + table + " WHERE id = 2");
  EXPECT_EQ(dump->tableNames.Text(), table + "\r\n");
  // CompleteInsert is not set here, yet the field names are written, and just those the query
  // selects.
  EXPECT_EQ(DumpLines(dump->sql), (std::vector<AnsiString>{"", "SET search_path = public, pg_catalog;", "",
                                                          "INSERT INTO " + table + "(id, qty) VALUES ('2', '20');"}));

  EXPECT_EQ(RaisedMessage([&] { processor->Backup("SELECT * FROM " + table + " a, " + table + " b"); }),
            "Query must contain one table");
}

// The dump only reads: its dataset is read-only, so nothing can be edited through it and it asks
// the server nothing an editable dataset needs.
TEST_F(PgDumpProcessorTest, TheDumpsQueryOnlyReads) {
  const AnsiString table = NewTable("dump_read", "id integer PRIMARY KEY, name text");
  Exec("INSERT INTO " + table + " VALUES (1, 'a')");
  // The caller owns the query; as a local it is destroyed before TearDown releases the connection
  // it reads from.
  std::unique_ptr<TCustomDADataSet> query = processor->CreateQueryObject();
  EXPECT_TRUE(query->ReadOnly());
  EXPECT_TRUE(query->UniDirectional());
  query->SQL().SetText("SELECT * FROM " + table);
  query->Open();
  EXPECT_FALSE(query->CanModify());
  query->Close();
}

TEST_F(PgDumpProcessorTest, ProgressCountsTheRecordsOfEachTable) {
  const AnsiString table = NewTable("dump_progress", "id integer");
  Exec("INSERT INTO " + table + " VALUES (1), (2), (3), (4)");
  dump->recordProgress = true;
  dump->tableNames.Add(table);
  processor->Backup("");
  // Four rows give steps of 100 / 4 = 25, one entry for each row, ending at exactly 100.
  EXPECT_EQ(dump->progress, (std::vector<AnsiString>{table + " 1/1 25", table + " 1/1 50", table + " 1/1 75",
                                                     table + " 1/1 100"}));
}

// The dump reads each table through a query that asks for no extended field information; on the
// universal connection the provider's default for that option must not bring back the catalog
// query for every dumped table. A query of the program's own keeps the provider's default.
TEST(PgUniDumpTest, ADumpedTableCostsNoCatalogQuery) {
  TPgUniScenarioProvider uni;
  // Declared before the connection, so it outlives it even when an exception cuts the test short.
  TCatalogCountingIOHandler handler(nullptr);
  std::unique_ptr<TCustomDAConnection> connection = uni.CreateConnection();
  connection->SetIOHandler(&handler);
  connection->Open();
  const AnsiString table =
      "dump_catalog_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
  connection->ExecSQL("CREATE TABLE " + table + " (id integer PRIMARY KEY, name text DEFAULT 'x')", {});
  connection->ExecSQL("INSERT INTO " + table + " VALUES (1, 'a')", {});

  TTestDump dump(*connection);
  dump.recordProgress = false;
  dump.tableNames.Add(table);
  TCustomPgDumpProcessor processor(dump);
  processor.Backup("");
  // The count runs from Open on, so neither the setup statements nor the dump may have read
  // pg_attrdef.
  EXPECT_EQ(handler.CatalogQueries, 0);
  EXPECT_NE(dump.sql.Text().find("INSERT INTO " + table), AnsiString::npos) << dump.sql.Text();

  std::unique_ptr<TCustomDADataSet> query = connection->CreateDataSet();
  query->SQL().SetText("SELECT id, name FROM " + table);
  query->Open();
  // The ordinary query raises the count from 0 to 1, which also proves that the counter notices
  // the catalog query at all.
  EXPECT_EQ(handler.CatalogQueries, 1);
  query->Close();
  query.reset();

  connection->ExecSQL("DROP TABLE " + table, {});
  connection->Close();
  connection->SetIOHandler(nullptr);
}

}  // namespace
}  // namespace tervane::testing
