// A TUniQuery through the PostgreSQL provider against the test cluster, on the roads of its dataset
// service: the next result of a function that returns cursors, values the server computes read
// back by the insert or update itself (DMLRefresh), keys of serial columns, and oid columns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/access/DAParams.h"
#include "data/access/UniConnection.h"
#include "data/access/UniDataSet.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/postgresql/PgDataSetService.h"
#include "data/postgresql/PgSQLCommand.h"
#include "data/postgresql/PgSQLConnection.h"
#include "data/postgresql/PgUniProvider.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "platform/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::HasSubstr;

class PgUniQueryServerTest : public ::testing::Test {
 protected:
  PgUniQueryServerTest() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName("PostgreSQL");
    connection->SetServer("127.0.0.1");
    connection->SetPort(PgPort());
    connection->SetDatabase("Tervane_Main");
    connection->SetUsername("rqvt");
    connection->SetPassword("wfxo3962");
    connection->SetLoginPrompt(false);
    connection->SpecificOptions().Add("PostgreSQL.UseUnicode=True");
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
  void Exec(const AnsiString& sql) {
    TPgSQLCommand command;
    command.SetConnection(&Server());
    command.SetProp(prUnpreparedExecute, true);
    command.SetSQL(sql);
    command.Execute(1);
  }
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

  connection->StartTransaction();
  query->Open();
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
  connection->Commit();
}

}  // namespace
}  // namespace tervane::testing
