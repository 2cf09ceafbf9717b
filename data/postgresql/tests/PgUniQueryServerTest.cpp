// A TUniQuery through the PostgreSQL provider against the test cluster, on the roads of its dataset
// service: the next result of a function that returns cursors, values the server computes read
// back by the insert or update itself (DMLRefresh), keys of serial columns, oid columns, and
// encrypted fields.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/access/sql/DAParams.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/crypto/Encryptor.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Locale.h"

namespace tervane::testing {
namespace {

using ::testing::HasSubstr;

class PgUniQueryServerTest : public ::testing::Test {
 protected:
  PgUniQueryServerTest() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    ConfigureLauncherConnection(*connection);
    connection->Open();
    // Names of their own: host and Wine runs may share the cluster.
    suffix = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
    query = std::make_unique<TUniQuery>(nullptr);
    query->SetConnection(connection.get());
  }
  ~PgUniQueryServerTest() override {
    query.reset();
    if (connection->InTransaction()) connection->Rollback();
    for (const AnsiString& drop : drops) Exec(drop);
    connection.reset();
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }

  TPgSQLConnection& Server() { return dynamic_cast<TPgSQLConnection&>(*connection->ServerConnection()); }
  void Exec(const AnsiString& sql) { ExecText(Server(), sql); }
  AnsiString Scalar(const AnsiString& sql) { return QueryText(Server(), sql); }
  // A name with the test's suffix for an object of `kind` ("TABLE", "FUNCTION"), dropped at the end.
  AnsiString Own(const char* prefix, const char* kind) {
    AnsiString name = prefix;
    name += suffix;
    AnsiString drop = "DROP ";
    drop += kind;
    drop += " IF EXISTS " + name + " CASCADE";
    drops.push_back(drop);
    return name;
  }
  TCustomPgDataSetService& Service() { return dynamic_cast<TCustomPgDataSetService&>(*query->DADataSetService()); }

  std::unique_ptr<TUniConnection> connection;
  std::unique_ptr<TUniQuery> query;
  std::string suffix;
  std::vector<AnsiString> drops;
};

// A function that returns three cursors as output parameters: the dataset shows the first one's
// rows, and each next result the following cursor's.
TEST_F(PgUniQueryServerTest, OpenNextWalksTheCursorsAFunctionReturns) {
  const AnsiString function = Own("uni_cursors_", "FUNCTION");
  Exec("CREATE FUNCTION " + function +
       "(n integer, OUT a refcursor, OUT b refcursor, OUT c refcursor) LANGUAGE plpgsql AS $$ BEGIN "
       "OPEN a FOR SELECT g AS first FROM generate_series(1, n) g; "
       "OPEN b FOR SELECT 'b' || g AS second, g * 10 AS tens FROM generate_series(1, 2) g; "
       "c := 'Third \"one\"'; OPEN c FOR SELECT 'only'::text AS third; END $$");
  // The call as the function's description makes it: one input and three cursor outputs.
  query->UniSQL().InternalCreateProcCall(function, true, true);
  ASSERT_EQ(query->Params().Count(), 4);
  for (Integer i = 1; i < 4; ++i) {
    EXPECT_EQ(query->Params().Items(i)->ParamType(), ptOutput);
    EXPECT_EQ(query->Params().Items(i)->DataType(), ftCursor);
  }
  query->ParamByName("n")->SetAsInteger(3);

  // The cursors live until the transaction that opened them ends.
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Active transaction is required for operations with REFCURSOR");
  EXPECT_FALSE(query->Active());

  // Prepared on the server, and through simple queries (the cursor fetched and closed by name).
  for (bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared ? "unprepared" : "prepared");
    query->SpecificOptions().SetValue("PostgreSQL.UnpreparedExecute", unprepared ? "True" : "False");
    connection->StartTransaction();
    query->Open();
    EXPECT_EQ(dynamic_cast<TPgSQLCommand&>(*query->ICommand()).IsUnprepared(), unprepared);
    ASSERT_EQ(query->Fields().Count(), 1);
    EXPECT_EQ(query->Fields()[0]->FieldName(), "first");
    EXPECT_EQ(query->RecordCount(), 3);
    query->Last();
    EXPECT_EQ(query->Fields()[0]->AsInteger(), 3);

    ASSERT_TRUE(Service().OpenNext());
    ASSERT_TRUE(query->Active());
    ASSERT_EQ(query->Fields().Count(), 2);
    EXPECT_EQ(query->Fields()[0]->FieldName(), "second");
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(query->Fields()[0]->AsString(), "b1");
    query->Next();
    EXPECT_EQ(query->FieldByName("tens")->AsInteger(), 20);

    ASSERT_TRUE(Service().OpenNext());
    ASSERT_EQ(query->Fields().Count(), 1);
    EXPECT_EQ(query->Fields()[0]->FieldName(), "third");
    EXPECT_EQ(query->Fields()[0]->AsString(), "only");

    // No further cursor: the dataset stays on the last one.
    EXPECT_FALSE(Service().OpenNext());
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(query->Fields()[0]->AsString(), "only");
    query->Close();
    // A closed dataset is simply opened: the function runs again and the first cursor shows. (Its
    // named cursor lives on to the end of the transaction that opened it.)
    connection->Commit();
    connection->StartTransaction();
    EXPECT_TRUE(Service().OpenNext());
    EXPECT_EQ(query->Fields()[0]->FieldName(), "first");
    EXPECT_EQ(query->RecordCount(), 3);
    query->Close();
    connection->Commit();
  }
}

// DMLRefresh: the insert and the update return the record's values, so what the server put there
// (the serial key, a column default, a trigger's changes) reaches the record without a refresh,
// and the key is known for the next change.
TEST_F(PgUniQueryServerTest, DMLRefreshReadsServerValuesBackIntoTheRecord) {
  const AnsiString table = Own("uni_refresh_", "TABLE");
  const AnsiString trigger = Own("uni_refresh_edit_", "FUNCTION");
  Exec("CREATE TABLE " + table +
       " (id serial PRIMARY KEY, name varchar(20), status varchar(40) DEFAULT 'new', edits integer DEFAULT 0, "
       "doc bytea, note text DEFAULT 'memo')");
  Exec("CREATE FUNCTION " + trigger +
       "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.edits := OLD.edits + 1; "
       "NEW.status := 'edited ' || upper(NEW.name); RETURN NEW; END $$");
  Exec("CREATE TRIGGER edits BEFORE UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + trigger + "()");
  Exec("INSERT INTO " + table + " (name) VALUES ('first')");

  query->SQL().SetText("SELECT id, name, status, edits, doc, note FROM " + table + " ORDER BY id");
  query->SetKeyFields("id");
  // Not an option of the provider: the line changes nothing.
  query->SpecificOptions().Add("PostgreSQL.DMLRefresh=True");
  query->Open();
  EXPECT_FALSE(Service().DMLRefresh());
  query->Close();
  query->SetDMLRefresh(true);
  query->Open();
  EXPECT_TRUE(Service().DMLRefresh());

  query->Append();
  query->FieldByName("name")->SetAsString("second");
  TDAParams params(nullptr);
  // Every column but the blob and memo ones (bytea, text) is returned.
  EXPECT_THAT(AnsiString(Service().SQLGenerator().GenerateSQL(stInsert, true, -1, &params)),
              ::testing::EndsWith("\r\nRETURNING\r\n  id, name, status, edits"));
  query->Post();
  const AnsiString key = Scalar("SELECT id FROM " + table + " WHERE name = 'second'");
  EXPECT_EQ(query->FieldByName("id")->AsString(), key);
  EXPECT_EQ(query->FieldByName("status")->AsString(), "new");
  EXPECT_EQ(query->FieldByName("edits")->AsInteger(), 0);

  // The trigger's values come back; the key is known, so a second change finds the row.
  for (const char* name : {"renamed", "again"}) {
    query->Edit();
    query->FieldByName("name")->SetAsString(name);
    query->Post();
  }
  EXPECT_EQ(query->FieldByName("status")->AsString(), "edited AGAIN");
  EXPECT_EQ(query->FieldByName("edits")->AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT status || '/' || edits FROM " + table + " WHERE id = " + key), "edited AGAIN/2");

  // The row read first changes the same way.
  query->First();
  query->Edit();
  query->FieldByName("name")->SetAsString("one");
  query->Post();
  EXPECT_EQ(query->FieldByName("status")->AsString(), "edited ONE");
  EXPECT_EQ(query->FieldByName("edits")->AsInteger(), 1);
  query->Close();
}

// A serial key the insert leaves to the server: a plain insert does not learn it, so the record
// cannot be found again by its key; KeySequence with the column's own sequence (the value comes
// back through RETURNING) makes the key known.
TEST_F(PgUniQueryServerTest, ASerialKeyIsKnownAfterTheInsertOnlyWhenTakenFromItsSequence) {
  const AnsiString table = Own("uni_serial_", "TABLE");
  Exec("CREATE TABLE " + table + " (id serial PRIMARY KEY, name varchar(20))");
  query->SQL().SetText("SELECT id, name FROM " + table + " ORDER BY id");
  query->SetKeyFields("id");
  query->Open();
  query->Append();
  query->FieldByName("name")->SetAsString("plain");
  query->Post();
  EXPECT_TRUE(query->FieldByName("id")->IsNull());
  EXPECT_EQ(query->LastInsertId(), 0);  // servers since 12 report no row OID
  query->Edit();
  query->FieldByName("name")->SetAsString("changed");
  EXPECT_EQ(RaisedMessage([&] { query->Post(); }), "Update failed. Found 0 records");
  query->Cancel();
  EXPECT_EQ(Scalar("SELECT name FROM " + table), "plain");
  query->Close();

  query->SpecificOptions().Add("PostgreSQL.KeySequence=" + table + "_id_seq");
  query->Open();
  query->Append();
  query->FieldByName("name")->SetAsString("keyed");
  query->Post();
  EXPECT_EQ(query->FieldByName("id")->AsString(), Scalar("SELECT id FROM " + table + " WHERE name = 'keyed'"));
  query->Edit();
  query->FieldByName("name")->SetAsString("found");
  query->Post();
  EXPECT_EQ(Scalar("SELECT string_agg(name, ',' ORDER BY id) FROM " + table), "plain,found");
  query->Close();
}

// Tables have no row OIDs since server 12: no field is a system column named oid, so no dataset
// gets an identity field. The catalogs keep their identifiers in an ordinary oid column, which
// reads as a number and serves as a key through the catalog's unique index.
TEST_F(PgUniQueryServerTest, OidColumnsReadAsNumbersAndTheCatalogsRefreshByOid) {
  const AnsiString table = Own("uni_oid_", "TABLE");
  drops.push_back("DROP TABLE IF EXISTS " + table + "_renamed");
  Exec("CREATE TABLE " + table + " (id integer PRIMARY KEY, name varchar(20), oid oid)");
  Exec("INSERT INTO " + table + " VALUES (1, 'a', 77)");
  auto keys = [this] {
    std::vector<AnsiString> names;
    for (TCRFieldDesc* desc : Service().GetKeyFieldDescs(false)) names.push_back(desc->Name());
    return names;
  };

  query->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
  query->SQL().SetText("SELECT oid, relname FROM pg_catalog.pg_class WHERE relname = :name");
  query->ParamByName("name")->SetAsString(table);
  query->Open();
  EXPECT_EQ(query->FieldByName("oid")->DataType(), ftInteger);
  EXPECT_EQ(query->FieldByName("oid")->AsString(), Scalar("SELECT '" + table + "'::regclass::oid"));
  EXPECT_EQ(Service().IdentityField(), nullptr);
  EXPECT_EQ(keys(), std::vector<AnsiString>{"oid"});
  Exec("ALTER TABLE " + table + " RENAME TO " + table + "_renamed");
  query->Edit();  // refreshed by its oid first
  EXPECT_EQ(query->FieldByName("relname")->AsString(), table + "_renamed");
  query->Cancel();
  query->Close();
  Exec("ALTER TABLE " + table + "_renamed RENAME TO " + table);

  // A user column named oid (a large-object reference unless OIDAsInt), and a system column given
  // that name: neither is an identity field, the key stays the primary key.
  query->SetRefreshOptions(TRefreshOptions{});
  query->SpecificOptions().Add("PostgreSQL.OIDAsInt=True");
  struct Case {
    const char* columns;
    const char* name;
  } cases[] = {{"id, name, oid", "user column"}, {"tableoid AS oid, id, name", "system column"}};
  for (const Case& c : cases) {
    query->SQL().SetText("SELECT " + AnsiString(c.columns) + " FROM " + table);
    query->Open();
    EXPECT_EQ(query->FieldByName("oid")->DataType(), ftInteger) << c.name;
    EXPECT_EQ(Service().IdentityField(), nullptr) << c.name;
    EXPECT_EQ(keys(), std::vector<AnsiString>{"id"}) << c.name;
    query->Edit();
    query->FieldByName("name")->SetAsString(c.name);
    query->Post();
    EXPECT_EQ(Scalar("SELECT name FROM " + table), c.name);
    query->Close();
  }
}

// A field named in Encryption.Fields reaches the server as an envelope on every road a change
// takes (the generated insert and update, and a user-written update statement), and reads back as
// the plain value.
TEST_F(PgUniQueryServerTest, EncryptedFieldsReachTheServerAsEnvelopesAndReadBackPlain) {
  const AnsiString table = Own("uni_secret_", "TABLE");
  Exec("CREATE TABLE " + table + " (id integer PRIMARY KEY, secret varchar(300), note varchar(20))");
  Exec("INSERT INTO " + table + " VALUES (1, NULL, 'first')");
  TUniEncryptor encryptor(nullptr);
  encryptor.SetPassword("p4ss");
  query->Encryption().SetEncryptor(&encryptor);
  query->Encryption().SetFields("secret");
  query->SQL().SetText("SELECT id, secret, note FROM " + table + " ORDER BY id");
  query->SetKeyFields("id");
  query->Open();
  // The envelope's clear tag, as hex text.
  char tag[33] = {};
  BytesToHexText(EncryptedValueTag, 16, tag);
  auto stored = [&](int id) { return Scalar("SELECT secret FROM " + table + " WHERE id = " + std::to_string(id)); };

  query->Edit();
  query->FieldByName("secret")->SetAsString("edited");
  query->Post();
  EXPECT_THAT(stored(1), ::testing::StartsWith(tag)) << "generated update";

  query->Append();
  query->FieldByName("id")->SetAsInteger(2);
  query->FieldByName("secret")->SetAsString("inserted");
  query->Post();
  EXPECT_THAT(stored(2), ::testing::StartsWith(tag)) << "generated insert";

  query->SQLUpdate().SetText("UPDATE " + table + " SET secret = :secret, note = :note WHERE id = :old_id");
  query->Edit();
  query->FieldByName("secret")->SetAsString("written");
  query->FieldByName("note")->SetAsString("plain");
  query->Post();
  EXPECT_THAT(stored(2), ::testing::StartsWith(tag)) << "user-written update";
  EXPECT_EQ(Scalar("SELECT note FROM " + table + " WHERE id = 2"), "plain");

  query->Close();
  query->Open();
  EXPECT_EQ(query->FieldByName("secret")->AsString(), "edited");
  query->Next();
  EXPECT_EQ(query->FieldByName("secret")->AsString(), "written");
  query->Close();
}

// PostgreSQL's widest result, 1,664 columns, once with names of their own and once all named alike
// (the dataset then tells them apart by a suffix). Setting up the fields converts each name from
// the code page a few times; comparing name by name made such an open take seconds.
TEST_F(PgUniQueryServerTest, WideResultsSetUpTheirFieldsInLinearWork) {
  constexpr int kColumns = 1664;
  for (bool oneName : {false, true}) {
    AnsiString sql = "SELECT ";
    for (int i = 0; i < kColumns; ++i) sql += (i ? ", " : "") + std::to_string(i) + (oneName ? " AS n" : " AS c" + std::to_string(i));
    query->Close();
    query->SQL().SetText(sql);
    const UInt64 before = AnsiLocaleCallCount();
    query->Open();
    const UInt64 calls = AnsiLocaleCallCount() - before;
    EXPECT_LT(calls, 20u * kColumns) << "one name " << oneName;
    ASSERT_EQ(query->FieldCount(), kColumns);
    EXPECT_EQ(query->Fields()[kColumns - 1]->AsInteger(), kColumns - 1);
    if (!oneName) {
      EXPECT_EQ(query->FieldByName("C1663")->AsInteger(), 1663);
    }
  }
}

}  // namespace
}  // namespace tervane::testing
