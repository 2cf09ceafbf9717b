// The PostgreSQL dump writer against the test cluster: a table of awkward values dumped and run
// back through the PostgreSQL script processor gives the same rows; the search path is written
// once per schema; a query dumps the one table it reads.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptTestSupport.h"
#include "data/postgresql/dataset/PgDumpProcessor.h"
#include "data/postgresql/sql/PgScriptProcessor.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "platform/classes/Strings.h"

namespace tervane::testing {
namespace {

std::vector<AnsiString> DumpLines(const TStrings& strings) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
  return lines;
}

class PgDumpProcessorTest : public ::testing::Test {
 protected:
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
  void TearDown() override {
    processor.reset();
    dump.reset();
    for (const AnsiString& name : tables) Exec("DROP TABLE IF EXISTS " + name);
    connection.reset();
  }

  TPgSQLConnection& Server() { return TPgScenarioProvider::ServerConnectionOf(*connection); }
  void Exec(const AnsiString& sql) { ExecText(Server(), sql); }
  AnsiString Scalar(const AnsiString& sql) { return QueryText(Server(), sql); }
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
    while (scriptProcessor.ExecuteNext()) {
    }
  }
  // Rows of `a` missing from `b` or the other way round, and the difference of their counts.
  AnsiString RowDifference(const AnsiString& a, const AnsiString& b) {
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
  Exec("INSERT INTO " + table + " VALUES "
       "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
       "(2, 'it''s', true, '2024-02-29 23:59:58.123', 1234567890123456789.0123456789, '\\x00ff5c27'::bytea, "
       "-9223372036854775808, 0.1), "
       "(3, E'back\\\\slash \\\\x41 \\\\n', false, '1999-12-31 00:00:00.001', -0.0000000001, ''::bytea, 0, "
       "-1.5e300), "
       "(4, chr(54620) || chr(44544) || ' shop', true, '2026-01-01 12:00:00', 0, '\\x27'::bytea, 1, 0), "
       "(5, '', false, '1970-01-01', 1, NULL, NULL, 'NaN')");
  const AnsiString saved = table + "_saved";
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
  EXPECT_EQ(std::vector<AnsiString>(lines.end() - 3, lines.end()),
            (std::vector<AnsiString>{"", "SET search_path = public, pg_catalog;", ""}));
}

TEST_F(PgDumpProcessorTest, AQueryDumpsTheRowsOfItsOneTableWithTheirFieldNames) {
  const AnsiString table = NewTable("dump_query", "id integer, name text, qty integer");
  Exec("INSERT INTO " + table + " VALUES (1, 'a', 10), (2, 'b', 20)");
  dump->tableNames.SetText("other\ntables");

  processor->Backup("SELECT id, qty FROM " + table + " WHERE id = 2");
  EXPECT_EQ(dump->tableNames.Text(), table + "\r\n");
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
  EXPECT_EQ(dump->progress, (std::vector<AnsiString>{table + " 1/1 25", table + " 1/1 50", table + " 1/1 75",
                                                     table + " 1/1 100"}));
}

}  // namespace
}  // namespace tervane::testing
