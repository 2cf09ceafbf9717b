// The PostgreSQL dataset service, updater and statement writer: a server dataset over the test
// cluster writes its record changes with "$n" parameters (prepared, and unprepared with the values
// written into the text), reads sequence keys back, counts records and deletes large objects.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/access/common/DataAccessError.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/sql/DAParams.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/dataset/PgSQLGenerator.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/universal/PgServerEnumerator.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/Fields.h"
#include "platform/text/StrUtils.h"

namespace tervane::testing {
namespace {

class PgDataSetServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    connection->SetConnected(true);
    // Tables of their own: host and Wine runs may share the cluster.
    suffix = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
    table = "svc_items_" + suffix;
    Exec("CREATE TABLE " + table + " (id serial PRIMARY KEY, name text, qty integer)");
    dataSet = std::make_unique<TPgTestDataSet>(nullptr);
    dataSet->SetConnection(connection.get());
    dataSet->SetName("Items");
  }
  void TearDown() override {
    dataSet.reset();
    if (Server().GetInTransaction()) connection->Rollback();
    for (const AnsiString& name : dropped) Exec("DROP TABLE IF EXISTS " + name);
    Exec("DROP TABLE IF EXISTS " + table);
    Exec("DROP SEQUENCE IF EXISTS " + table + "_key");
    connection.reset();
  }

  TPgSQLConnection& Server() { return TPgScenarioProvider::ServerConnectionOf(*connection); }
  void Exec(const AnsiString& sql) { ExecText(Server(), sql); }
  AnsiString Scalar(const AnsiString& sql) { return QueryText(Server(), sql); }
  TCustomPgDataSetService& Service() const { return dataSet->PgService(); }
  // Opens `sql` for editing with "id" as key.
  void OpenItems(const AnsiString& sql) {
    dataSet->SQL().SetText(sql);
    dataSet->SetKeyFields("id");
    dataSet->Open();
  }
  void Insert(const char* name, Integer qty) {
    dataSet->Insert();
    dataSet->FieldByName("name")->SetAsString(name);
    dataSet->FieldByName("qty")->SetAsInteger(qty);
    dataSet->Post();
  }

  TPgScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
  std::unique_ptr<TPgTestDataSet> dataSet;
  std::string suffix;
  AnsiString table;
  std::vector<AnsiString> dropped;
};

TEST_F(PgDataSetServiceTest, GeneratedStatementsUsePositionalParametersAndLockWithNowait) {
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('a', 1)");
  OpenItems("SELECT id, name, qty FROM " + table);
  dataSet->Edit();
  dataSet->FieldByName("name")->SetAsString("b");
  TDAParams params(nullptr);
  TDASQLGenerator& generator = Service().SQLGenerator();

  const AnsiString text = generator.GenerateSQL(stUpdate, true, -1, &params);
  EXPECT_EQ(text, "UPDATE " + table + "\r\nSET\r\n  name = $1\r\nWHERE\r\n  id = $2");
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params[1]->Name(), "Old_id");
  // Each reference is recorded where it stands in its part of the statement.
  auto* first = dynamic_cast<TPgParamInfo*>(generator.ParamsInfo().GetItem(0));
  auto* second = dynamic_cast<TPgParamInfo*>(generator.ParamsInfo().GetItem(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto& pg = static_cast<TCustomPgSQLGenerator&>(generator);
  for (TPgParamInfo* info : {first, second}) {
    const Integer start = info->StartPosition + pg.BuilderOffset(info->SB);
    const Integer end = info->EndPosition + pg.BuilderOffset(info->SB);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start)),
              info == first ? "$1" : "$2");
  }

  EXPECT_EQ(generator.GenerateSQL(stLock, false, -1, &params),
            "SELECT * FROM " + table + "\r\nWHERE\r\n  id = $1\r\nFOR UPDATE NOWAIT");
  EXPECT_EQ(generator.GenerateSQL(stDelete, false, -1, &params), "DELETE FROM " + table + "\r\nWHERE\r\n  id = $1");
  dataSet->Cancel();
}

TEST_F(PgDataSetServiceTest, ARefreshOfADataSetWithParametersKeepsNamedReferences) {
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('a', 1)");
  dataSet->SQL().SetText("SELECT id, name, qty FROM " + table + " WHERE qty > :minimum");
  dataSet->ParamByName("minimum")->SetAsInteger(0);
  dataSet->SetKeyFields("id");
  dataSet->Open();
  TDAParams params(nullptr);
  const AnsiString refresh = Service().SQLGenerator().GenerateSQL(stRefresh, false, -1, &params);
  EXPECT_NE(refresh.find(":id"), AnsiString::npos) << refresh;
  EXPECT_EQ(refresh.find('$'), AnsiString::npos) << refresh;
}

// Inserts, edits and deletes reach the table, prepared on the server and unprepared (values
// written into the statement at the recorded places).
class PgDataSetChangesTest : public PgDataSetServiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PgDataSetChangesTest, InsertEditAndDeleteReachTheTable) {
  OpenItems("SELECT id, name, qty FROM " + table + " ORDER BY id");
  dataSet->IRecordSet()->SetProp(prUnpreparedExecute, GetParam());
  EXPECT_TRUE(Service().CanModify());

  Insert("it's", 3);
  Insert("second", 4);
  EXPECT_EQ(Scalar("SELECT string_agg(name || '=' || qty, ',' ORDER BY id) FROM " + table), "it's=3,second=4");

  dataSet->Refresh();
  dataSet->First();
  dataSet->Edit();
  dataSet->FieldByName("qty")->SetAsInteger(30);
  dataSet->Post();
  EXPECT_EQ(Scalar("SELECT qty FROM " + table + " WHERE name = 'it''s'"), "30");

  dataSet->Delete();
  EXPECT_EQ(Scalar("SELECT string_agg(name, ',') FROM " + table), "second");
}

// The update query that inserted with values inserts a record of default values next (and the
// other way round): the new statement's own parameters are found, not the last one's.
TEST_P(PgDataSetChangesTest, InsertsWithAndWithoutValuesFollowOneAnother) {
  OpenItems("SELECT id, name, qty FROM " + table + " ORDER BY id");
  dataSet->IRecordSet()->SetProp(prUnpreparedExecute, GetParam());
  Insert("a", 1);
  dataSet->Insert();
  dataSet->Post();
  Insert("b", 2);
  EXPECT_EQ(Scalar("SELECT string_agg(coalesce(name, '-') || '=' || coalesce(qty::text, '-'), ',' ORDER BY id) FROM " +
                   table),
            "a=1,-=-,b=2");
}

// DMLRefresh: the serial key and the default come back from the insert, a trigger's change from the
// update, through the statement's RETURNING row on both execution roads.
TEST_P(PgDataSetChangesTest, DMLRefreshReadsTheReturnedRowIntoTheRecord) {
  const AnsiString stamp = "svc_stamp_" + suffix;
  dropped.push_back(stamp);
  Exec("CREATE TABLE " + stamp + " (id serial PRIMARY KEY, name varchar(20), qty integer DEFAULT 5)");
  Exec("CREATE FUNCTION pg_temp.double_qty() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
       "NEW.qty := NEW.qty * 2; RETURN NEW; END $$");
  Exec("CREATE TRIGGER double_qty BEFORE UPDATE ON " + stamp + " FOR EACH ROW EXECUTE FUNCTION pg_temp.double_qty()");
  dataSet->SetDMLRefresh(true);
  OpenItems("SELECT id, name, qty FROM " + stamp);
  dataSet->IRecordSet()->SetProp(prUnpreparedExecute, GetParam());

  dataSet->Insert();
  dataSet->FieldByName("name")->SetAsString("a");
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName("id")->AsString(), Scalar("SELECT id FROM " + stamp));
  EXPECT_EQ(dataSet->FieldByName("qty")->AsInteger(), 5);

  dataSet->Edit();
  dataSet->FieldByName("qty")->SetAsInteger(7);
  TDAParams params(nullptr);
  EXPECT_EQ(Service().SQLGenerator().GenerateSQL(stUpdate, true, -1, &params),
            "UPDATE " + stamp + "\r\nSET\r\n  qty = $1\r\nWHERE\r\n  id = $2\r\nRETURNING\r\n  id, name, qty");
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName("qty")->AsInteger(), 14);
  EXPECT_EQ(Scalar("SELECT qty FROM " + stamp), "14");
}

INSTANTIATE_TEST_SUITE_P(Execution, PgDataSetChangesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Unprepared" : "Prepared");
                         });

// The launcher's shop list: Korean names arrive as UTF-8 and read back as 8-bit text of the ANSI
// code page (949), and a name written through the dataset reaches the server unchanged.
TEST_F(PgDataSetServiceTest, KoreanTextReadsBackInTheAnsiCodePage) {
  dataSet->SQL().SetText("SELECT shop_code, shop_name FROM tb_user WHERE shop_code = :code ORDER BY shop_branch");
  dataSet->ParamByName("code")->SetAsString("A000001");
  dataSet->Open();
  ASSERT_EQ(dataSet->RecordCount(), 2);
  EXPECT_EQ(dataSet->FieldByName("shop_name")->AsString(), Ansi("가나다 판매점"));
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName("shop_name")->AsString(), Ansi("가나다 2호점"));
  dataSet->Close();

  OpenItems("SELECT id, name, qty FROM " + table);
  Insert(Ansi("한글 이름").c_str(), 1);
  EXPECT_EQ(Scalar(Ansi("SELECT name = '한글 이름' FROM ") + table), "True");
}

// Without KeyFields the key comes from the table's primary key, read through the catalog in the
// connection's schema; a serial column is generated by the server.
TEST_F(PgDataSetServiceTest, KeysFromThePrimaryKeyAndServerGeneratedColumns) {
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('n', 1)");
  dataSet->Options().SetExtendedFieldsInfo(true);
  dataSet->SQL().SetText("SELECT id, name, qty FROM " + table);
  dataSet->Open();
  std::vector<AnsiString> keys;
  for (TCRFieldDesc* desc : Service().GetKeyFieldDescs(false)) keys.push_back(desc->Name());
  EXPECT_EQ(keys, std::vector<AnsiString>{"id"});
  EXPECT_EQ(dataSet->FieldByName("id")->AutoGenerateValue(), arAutoInc);
  EXPECT_EQ(dataSet->FieldByName("qty")->AutoGenerateValue(), arNone);
  dataSet->Edit();
  dataSet->FieldByName("qty")->SetAsInteger(9);
  dataSet->Post();
  EXPECT_EQ(Scalar("SELECT qty FROM " + table), "9");
}

TEST_F(PgDataSetServiceTest, AnInsertWithoutValuesWritesDefaultValues) {
  OpenItems("SELECT id FROM " + table);
  dataSet->Insert();
  TDAParams params(nullptr);
  EXPECT_EQ(Service().SQLGenerator().GenerateSQL(stInsert, true, -1, &params),
            "INSERT INTO " + table + " DEFAULT VALUES");
  dataSet->Post();
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + table), "1");
}

TEST_F(PgDataSetServiceTest, ASequenceKeyComesBackThroughReturningWhenPosted) {
  Exec("CREATE SEQUENCE " + table + "_key START 500");
  OpenItems("SELECT id, name, qty FROM " + table);
  ASSERT_TRUE(Service().SetProp(102, Variant(table + "_key")));
  ASSERT_TRUE(Service().SetProp(103, Variant(1)));
  dataSet->Close();
  dataSet->Open();
  ASSERT_TRUE(Service().UseReturningForSequence());

  dataSet->Insert();
  dataSet->FieldByName("name")->SetAsString("keyed");
  TDAParams params(nullptr);
  const AnsiString insert = Service().SQLGenerator().GenerateSQL(stInsert, true, -1, &params);
  EXPECT_NE(insert.find("NEXTVAL('" + table + "_key')"), AnsiString::npos) << insert;
  EXPECT_NE(insert.find("\r\nRETURNING\r\n  id"), AnsiString::npos) << insert;
  EXPECT_TRUE(dataSet->FieldByName("id")->IsNull());
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName("id")->AsInteger(), 500);
  EXPECT_EQ(Scalar("SELECT id FROM " + table + " WHERE name = 'keyed'"), "500");
  // ReturnParams is back as it was.
  EXPECT_FALSE(dataSet->Options().ReturnParams());
}

TEST_F(PgDataSetServiceTest, InInsertModeTheSequenceValueIsTakenWhenTheRecordIsMade) {
  Exec("CREATE SEQUENCE " + table + "_key START 700");
  OpenItems("SELECT id, name, qty FROM " + table);
  Service().SetProp(102, Variant(table + "_key"));
  Service().SetProp(103, Variant(0));
  dataSet->Close();
  dataSet->Open();
  dataSet->Insert();
  EXPECT_EQ(dataSet->FieldByName("id")->AsInteger(), 700);
  dataSet->FieldByName("name")->SetAsString("early");
  dataSet->Post();
  EXPECT_EQ(Scalar("SELECT id FROM " + table + " WHERE name = 'early'"), "700");
}

// A server of 8.1 knows no INSERT ... RETURNING: the key is fetched from the sequence first, and
// the insert writes it like any value. The scripted server answers simple queries by their start.
TEST(PgDataSetServiceFakeServer, BeforeVersion82TheSequenceValueIsFetchedBeforeTheInsert) {
  std::mutex lock;
  std::vector<std::string> queries;
  TTestPeer peer([&](TSocketHandle& connection) {
    ReceiveStartup(connection);
    SendAll(connection, AuthOk() + ParamStatus("server_version", "8.1.23") + ParamStatus("client_encoding", "UTF8") +
                            KeyData(4242, 777) + Ready());
    ReceiveMessage(connection);
    SendAll(connection, VersionAnswer("PostgreSQL 8.1.23 on i686-pc-linux-gnu, compiled by GCC"));
    auto column = [](const std::string& name, Integer typeOid, Integer size) {
      return Str(name) + Int32(0) + Int16(0) + Int32(typeOid) + Int16(size) + Int32(-1) + Int16(0);
    };
    for (;;) {
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      if (message[0] != 'Q') {
        std::lock_guard guard(lock);
        queries.push_back(std::string("extended ") + message[0]);
        if (message[0] == 'S') SendAll(connection, ServerError("ERROR", "0A000", "only simple queries here") + Ready());
        continue;
      }
      const std::string sql = message.substr(5, message.size() - 6);
      {
        std::lock_guard guard(lock);
        queries.push_back(sql);
      }
      auto startsWith = [&sql](const char* prefix) { return sql.rfind(prefix, 0) == 0; };
      if (startsWith("SELECT id, name FROM items")) {
        SendAll(connection, Msg('T', Int16(2) + column("id", 23, 4) + column("name", 25, -1)) + DataRow({"1", "a"}) +
                                Complete("SELECT 1") + Ready());
      } else if (startsWith("DECLARE") && sql.find("FETCH") != std::string::npos) {
        // The sequence value, through the update component's cursor: declared and fetched at once.
        SendAll(connection, Complete("DECLARE CURSOR") + Msg('T', Int16(1) + column("nextval", 20, 8)) +
                                DataRow({"41"}) + Complete("FETCH 1") + Ready('T'));
      } else if (startsWith("INSERT")) {
        SendAll(connection, Complete("INSERT 0 1") + Ready('T'));
      } else if (startsWith("BEGIN") || startsWith("CLOSE")) {
        SendAll(connection, Complete(sql.substr(0, sql.find(' '))) + Ready('T'));
      } else if (startsWith("COMMIT") || startsWith("ROLLBACK")) {
        SendAll(connection, Complete(sql) + Ready('I'));
      } else {
        SendAll(connection, RowDesc({"setting"}) + DataRow({"on"}) + Complete("SHOW") + Ready());
      }
    }
  });
  {
    TPgScenarioProvider provider;
    TScenarioConnection connection(nullptr, provider);
    connection.SetLoginPrompt(false);
    connection.ServerConnectionFactory = [&peer] {
      auto server = std::make_unique<TPgSQLConnection>();
      server->SetProp(prPort, static_cast<Integer>(peer.Port()));
      return server;
    };
    connection.SetServer("127.0.0.1");
    connection.SetConnected(true);
    TPgTestDataSet dataSet(nullptr);
    dataSet.SetConnection(&connection);
    dataSet.SQL().SetText("SELECT id, name FROM items");
    dataSet.SetKeyFields("id");
    // One connection: rows fetched in portions would need a second one outside a transaction.
    dataSet.SetFetchAllProperty(true);
    dataSet.CheckIRecordSet();
    dataSet.IRecordSet()->SetProp(prUnpreparedExecute, true);
    dataSet.Open();
    dataSet.PgService().SetProp(102, Variant("items_seq"));
    dataSet.Close();
    dataSet.Open();
    EXPECT_FALSE(dataSet.PgService().UseReturningForSequence());
    // In a transaction the update component's rows come on the same connection.
    connection.StartTransaction();
    dataSet.Insert();
    EXPECT_TRUE(dataSet.FieldByName("id")->IsNull());
    dataSet.FieldByName("name")->SetAsString("b");
    dataSet.Post();
    EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), 41);
    connection.Commit();
    dataSet.Close();
    connection.SetConnected(false);
  }
  peer.Join();
  std::vector<std::string> changes;
  for (const std::string& sql : queries)
    if (sql.find("NEXTVAL") != std::string::npos || sql.rfind("INSERT", 0) == 0) changes.push_back(sql);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_NE(changes[0].find("SELECT NEXTVAL('items_seq')"), std::string::npos) << changes[0];
  EXPECT_EQ(changes[1], "INSERT INTO items\r\n  (id, name)\r\nVALUES\r\n  (41, 'b')");
}

// A composite column reaches its parameter as the record's row: the generated update of an edited
// attribute and a written update that names the column carry the row, prepared and unprepared.
TEST_F(PgDataSetServiceTest, ACompositeColumnIsCarriedToItsParameterAsItsRow) {
  const AnsiString type = "svc_pair_" + AnsiString(suffix);
  const AnsiString pairs = "svc_pairs_" + AnsiString(suffix);
  Exec("CREATE TYPE " + type + " AS (a integer, b varchar(20))");
  Exec("CREATE TABLE " + pairs + " (id integer PRIMARY KEY, c " + type + ", note text)");
  dropped.push_back(pairs);
  Exec("INSERT INTO " + pairs + " VALUES (1, ROW(5, 'five'), 'x')");
  Server().SetProp(prUseCompositeTypes, true);
  int value = 10;
  for (const bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared ? "unprepared" : "prepared");
    for (const bool written : {false, true}) {
      SCOPED_TRACE(written ? "written update" : "generated update");
      dataSet->Close();
      dataSet->SQLUpdate().SetText(written ? "UPDATE " + pairs + " SET c = :c WHERE id = :old_id" : AnsiString());
      OpenItems("SELECT id, c, note FROM " + pairs);
      dataSet->IRecordSet()->SetProp(prUnpreparedExecute, unprepared);
      ++value;
      dataSet->Edit();
      dataSet->FieldByName("c.a")->SetAsInteger(value);
      dataSet->FieldByName("c.b")->SetAsString("it's here");
      dataSet->Post();
      EXPECT_EQ(Scalar("SELECT c::text FROM " + pairs), "(" + std::to_string(value) + ",\"it's here\")");
    }
  }
  Server().SetProp(prUseCompositeTypes, false);
  Exec("DROP TABLE " + pairs);
  Exec("DROP TYPE " + type);
}

// A text attribute is a memo field of its own: its value lives with the composite's other
// attributes, not in a blob slot of the record.
TEST_F(PgDataSetServiceTest, ATextAttributeOfACompositeColumnIsReadSetAndPosted) {
  const AnsiString type = "svc_note_" + AnsiString(suffix);
  const AnsiString notes = "svc_notes_" + AnsiString(suffix);
  Exec("CREATE TYPE " + type + " AS (a integer, b text, c varchar(10))");
  Exec("CREATE TABLE " + notes + " (id integer PRIMARY KEY, c " + type + ")");
  dropped.push_back(notes);
  Exec("INSERT INTO " + notes + " VALUES (1, ROW(5, 'five', 'v'))");
  Server().SetProp(prUseCompositeTypes, true);
  const AnsiString longText(5000, 'L');
  struct Case {
    AnsiString written;
    const char* stored;
  } cases[] = {
      {"it's here", "(7,\"it's here\",w)"},
      {longText, nullptr},
      {"", "(7,,w)"},  // an empty text is a NULL, as in a text column
  };
  AnsiString before = "five";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.substr(0, 12));
    OpenItems("SELECT id, c FROM " + notes);
    EXPECT_EQ(dataSet->FieldByName("c.b")->AsString(), before);
    dataSet->Edit();
    dataSet->FieldByName("c.a")->SetAsInteger(7);
    dataSet->FieldByName("c.b")->SetAsString(c.written);
    dataSet->FieldByName("c.c")->SetAsString("w");
    EXPECT_EQ(dataSet->FieldByName("c.b")->AsString(), c.written);
    dataSet->Post();
    EXPECT_EQ(dataSet->FieldByName("c.b")->AsString(), c.written);
    EXPECT_EQ(Scalar("SELECT coalesce((c).b, '-') FROM " + notes), c.written.empty() ? "-" : c.written);
    if (c.stored) {
      EXPECT_EQ(Scalar("SELECT c::text FROM " + notes), c.stored);
    }
    dataSet->Close();
    before = c.written;
  }
  OpenItems("SELECT id, c FROM " + notes);
  EXPECT_TRUE(dataSet->FieldByName("c.b")->IsNull());
  EXPECT_EQ(dataSet->FieldByName("c.c")->AsString(), "w");
  // A cancelled edit gives the attribute its value back.
  dataSet->Edit();
  dataSet->FieldByName("c.b")->SetAsString("set");
  dataSet->Cancel();
  dataSet->Edit();
  dataSet->FieldByName("c.b")->SetAsString("kept");
  dataSet->Cancel();
  EXPECT_TRUE(dataSet->FieldByName("c.b")->IsNull());
  dataSet->Edit();
  dataSet->FieldByName("c.b")->SetAsString("posted");
  dataSet->Post();
  dataSet->Edit();
  dataSet->FieldByName("c.b")->SetAsString("dropped");
  dataSet->Cancel();
  EXPECT_EQ(dataSet->FieldByName("c.b")->AsString(), "posted");
  EXPECT_EQ(Scalar("SELECT (c).b FROM " + notes), "posted");
  dataSet->Close();
  Server().SetProp(prUseCompositeTypes, false);
  Exec("DROP TABLE " + notes);
  Exec("DROP TYPE " + type);
}

// The connect dialog's server list: machines whose services match "postgresql" (none on this
// machine, and none at all off Windows).
TEST(PgServerEnumerator, ListsNoServerWhereNoneRuns) {
  InitializeDataAccess();
  TPgServerEnumerator enumerator;
  TStringList list;
  list.Add("stale");
  enumerator.GetServerList(list);
  EXPECT_EQ(list.Count(), 0);
  FinalizeDataAccess();
}

TEST(PgRecordCountSQL, CutsOnlyATopLevelForClauseAndDropsTheOrder) {
  struct Case {
    const char* sql;
    const char* inner;
  } cases[] = {
      {"SELECT * FROM t ORDER BY a FOR UPDATE", "SELECT * FROM t"},
      {"SELECT * FROM t FOR SHARE NOWAIT", "SELECT * FROM t"},
      {"SELECT substring(name from 1 for 3) FROM t", "SELECT substring(name from 1 for 3) FROM t"},
      {"SELECT * FROM (SELECT a FROM t FOR UPDATE) s", "SELECT * FROM (SELECT a FROM t FOR UPDATE) s"},
      {"SELECT 'for' AS f FROM t -- for\n", "SELECT 'for' AS f FROM t -- for\n"},
  };
  for (const Case& c : cases) {
    const AnsiString count = TCustomPgDataSetService::RecordCountSQL(c.sql);
    const AnsiString inner = count.substr(23, count.size() - 23 - 4);
    EXPECT_EQ(count.substr(0, 23), "SELECT count(*) FROM (\r") << c.sql;
    EXPECT_EQ(count.substr(count.size() - 4), "\r) t") << c.sql;
    EXPECT_EQ(TrimRight(inner), TrimRight(c.inner)) << c.sql;
  }
}

TEST_F(PgDataSetServiceTest, TheRecordCountRunsOnTheServerWithTheDataSetsParameters) {
  for (int i = 1; i <= 7; ++i) Exec("INSERT INTO " + table + " (name, qty) VALUES ('n" + std::to_string(i) + "', " + std::to_string(i) + ")");
  connection->StartTransaction();
  dataSet->SQL().SetText("SELECT id, substring(name from 1 for 1) AS s FROM " + table +
                         " WHERE qty > :minimum ORDER BY id FOR UPDATE");
  dataSet->ParamByName("minimum")->SetAsInteger(2);
  dataSet->Open();
  EXPECT_EQ(Service().GetRecCount(), 5);
  dataSet->Close();
  connection->Commit();
}

TEST_F(PgDataSetServiceTest, DeletingARecordDeletesItsLargeObjectUnlessSwitchedOff) {
  const AnsiString docs = "svc_docs_" + suffix;
  dropped.push_back(docs);
  Exec("CREATE TABLE " + docs + " (id integer PRIMARY KEY, doc oid)");
  const AnsiString kept = Scalar("SELECT lo_from_bytea(0, 'kept')");
  const AnsiString gone = Scalar("SELECT lo_from_bytea(0, 'gone')");
  Exec("INSERT INTO " + docs + " VALUES (1, " + gone + "), (2, " + kept + ")");

  connection->StartTransaction();
  dataSet->SQL().SetText("SELECT id, doc FROM " + docs + " ORDER BY id");
  dataSet->SetKeyFields("id");
  dataSet->Open();
  EXPECT_EQ(dataSet->FieldByName("doc")->DataType(), ftOraBlob);
  EXPECT_TRUE(Service().AutoDeleteBlob());
  dataSet->Delete();
  Service().SetProp(101, Variant(false));
  dataSet->Delete();
  connection->Commit();

  EXPECT_EQ(Scalar("SELECT count(*) FROM " + docs), "0");
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " + gone), "0");
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " + kept), "1");
  Exec("SELECT lo_unlink(" + kept + ")");
}

// Rows fetched in portions outside a transaction come through the fetch connection's transaction; a
// prepare that fails there gives the connection back, or that transaction and the table locks the
// server took for the statement would stay open.
TEST_F(PgDataSetServiceTest, AFailedPrepareOnTheFetchConnectionLeavesNoTransactionOpen) {
  dataSet->SetFetchAllProperty(false);
  // "$1" is no parameter of the component: the server's statement has one parameter more.
  dataSet->SQL().SetText("SELECT id FROM " + table + " WHERE id = $1");
  try {
    dataSet->Open();
    ADD_FAILURE() << "the dataset opened";
  } catch (const Exception& error) {
    EXPECT_EQ(AnsiString(error.Message()), "Invalid parameters specified");
  }
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
  other.Connect("");
  ExecText(other, "BEGIN");
  EXPECT_NO_THROW(ExecText(other, "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE NOWAIT"));
  ExecText(other, "ROLLBACK");
  other.Disconnect();
}

TEST_F(PgDataSetServiceTest, ARecordLockedByAnotherSessionGivesTheServersError) {
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('a', 1)");
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
  other.Connect("");
  ExecText(other, "BEGIN");
  ExecText(other, "SELECT * FROM " + table + " FOR UPDATE");

  OpenItems("SELECT id, name, qty FROM " + table);
  dataSet->SetLockMode(lmPessimistic);
  try {
    dataSet->Edit();
    ADD_FAILURE() << "the lock was taken";
  } catch (const EDAError& error) {
    EXPECT_NE(AnsiString(error.Message()).find("could not obtain lock"), AnsiString::npos) << error.Message();
  }
  ExecText(other, "ROLLBACK");
  other.Disconnect();

  // Free again: the lock is taken and the change reaches the table.
  dataSet->Edit();
  dataSet->FieldByName("qty")->SetAsInteger(2);
  dataSet->Post();
  EXPECT_EQ(Scalar("SELECT qty FROM " + table), "2");
}

// A lock text that is only a locking clause locks through the record's refresh statement, the
// generated one when the dataset has none: while the edit lasts another session cannot lock the
// row, and the change posts. With refresh before edit the refresh runs on its own first.
TEST_F(PgDataSetServiceTest, ALockClauseAloneLocksTheRowThroughTheRefreshStatement) {
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('a', 1)");
  OpenItems("SELECT id, name, qty FROM " + table);
  dataSet->SetLockMode(lmPessimistic);
  dataSet->SQLLock().SetText("FOR UPDATE");
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
  other.Connect("");
  Integer qty = 1;
  for (const bool refreshBeforeEdit : {false, true}) {
    SCOPED_TRACE(refreshBeforeEdit ? "refresh before edit" : "lock only");
    dataSet->SetRefreshOptions(refreshBeforeEdit ? TRefreshOptions{roBeforeEdit} : TRefreshOptions{});
    // Changed behind the dataset's back: the refresh before edit reads it.
    if (refreshBeforeEdit) Exec("UPDATE " + table + " SET name = 'b" + std::to_string(qty) + "'");
    ASSERT_EQ(RaisedMessage([&] { dataSet->Edit(); }), "(no exception)");
    EXPECT_NE(RaisedMessage([&] { ExecText(other, "SELECT id FROM " + table + " FOR UPDATE NOWAIT"); })
                  .find("could not obtain lock"),
              AnsiString::npos);
    if (refreshBeforeEdit) {
      EXPECT_EQ(dataSet->FieldByName("name")->AsString(), "b" + std::to_string(qty));
    }
    dataSet->FieldByName("qty")->SetAsInteger(++qty);
    dataSet->Post();
    EXPECT_EQ(Scalar("SELECT qty FROM " + table), std::to_string(qty));
    EXPECT_EQ(RaisedMessage([&] { ExecText(other, "SELECT id FROM " + table + " FOR UPDATE NOWAIT"); }),
              "(no exception)");
  }
  other.Disconnect();
}

// A SELECT fetched in portions outside a transaction runs on the fetch connection in a transaction
// of its own; a prepare that fails on the client side (here the server describes a parameter the
// text does not name) gives that use back, so no open transaction keeps the table locked.
TEST_F(PgDataSetServiceTest, AFailedPrepareLeavesNoTransactionHoldingTheTable) {
  // Should a lock stay, the tear-down's DROP fails instead of waiting for ever.
  Exec("SET lock_timeout = '10s'");
  Exec("INSERT INTO " + table + " (name, qty) VALUES ('a', 1)");
  dataSet->SQL().SetText("SELECT id FROM " + table + " WHERE id = $1");
  try {
    dataSet->Open();
    ADD_FAILURE() << "opened";
  } catch (const Exception& error) {
    EXPECT_EQ(AnsiString(error.Message()), "Invalid parameters specified");
  }
  EXPECT_FALSE(dataSet->Active());
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
  other.Connect("");
  ExecText(other, "SET lock_timeout = '5s'");
  ExecText(other, "ALTER TABLE " + table + " ADD COLUMN extra integer");
  other.Disconnect();
  // The dataset still opens over the fetch connection.
  dataSet->SQL().SetText("SELECT id, extra FROM " + table);
  dataSet->Open();
  EXPECT_EQ(dataSet->RecordCount(), 1);
}

}  // namespace
}  // namespace tervane::testing
