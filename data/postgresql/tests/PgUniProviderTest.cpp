// The PostgreSQL provider of the universal components: its registration, the classes it hands
// out, its option tables with their defaults and kinds, the fixed switches of its connections,
// its formatter tables and the universal connection against the test cluster.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/access/sql/DAParams.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/postgresql/server/PgConnectionPool.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgSQLAlerter.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/sql/PgScriptProcessor.h"
#include "data/postgresql/universal/PgServerEnumerator.h"
#include "data/postgresql/sql/PgSqlFormatter.h"
#include "data/postgresql/dataset/PgDumpProcessor.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the provider first without a server and then through a live connection. The base fixture
// registers the provider anew around each test, so class tables, option lists and formatter
// results can be compared with no connection open. Option tests pass their lines through a
// recorder that notes each property id and value instead of changing the object. The derived
// fixture adds a configured but unopened universal connection, and its tests open that themselves
// or let a query do it. The server must already hold the version row and the shop rows that are
// read, while the editing test creates and drops its own table and sequence.
class PgUniProviderTest : public ::testing::Test {
 protected:
  PgUniProviderTest() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
  }
  // Undoes the constructor's two steps in reverse order. A derived fixture's connection is already
  // gone by now, because C++ destroys the derived part before running this body.
  ~PgUniProviderTest() override {
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }

  TPostgreSQLUniProvider& Provider() {
    // Casting to a reference throws std::bad_cast if another class is registered under the name,
    // so a test stops there instead of working through the wrong type.
    return dynamic_cast<TPostgreSQLUniProvider&>(*UniProviders().GetProvider("PostgreSQL"));
  }
  // The (id, value) pairs a list applies to `object`, in order, as text.
  static std::vector<std::string> Applied(TOptionsList& list, const TObject& object, const TStrings& lines) {
    // Takes the place of the object's own SetProp. `object` only decides which options apply and
    // keeps its state, while the accepted values collect here as text such as "1004=15".
    struct Recorder {
      std::vector<std::string> calls;
      bool SetProp(TPropId id, const Variant& value) {
        calls.push_back(std::to_string(id) + "=" + value.AsString());
        return true;
      }
    } recorder;
    list.Apply(lines, object, TSetPropFunc(&recorder, &Recorder::SetProp), true);
    return recorder.calls;
  }
};

TEST_F(PgUniProviderTest, RegisteredUnderItsNameWithTheProvidersClasses) {
  // The lower-case spelling is deliberate: the lookup ignores case, while GetProviderName still
  // reports "PostgreSQL".
  TUniProvider* provider = UniProviders().GetProvider("postgresql");
  ASSERT_NE(provider, nullptr);
  EXPECT_STREQ(provider->ClassName(), "TPostgreSQLUniProvider");
  EXPECT_EQ(provider->GetProviderName(), "PostgreSQL");
  EXPECT_TRUE(provider->IsDatabaseSupported());
  EXPECT_TRUE(provider->IsPortSupported());
  EXPECT_FALSE(provider->IsMultipleTransactionsSupported());
  EXPECT_TRUE(provider->IsPoolingSupported());

  // Comparing descriptor addresses pins the exact class, so a provider that hands out a subclass
  // would fail here too.
  EXPECT_EQ(&provider->GetConnectionClass().Info(), &TPgSQLConnection::StaticClass());
  EXPECT_EQ(&provider->GetRecordSetClass().Info(), &TPgSQLRecordSet::StaticClass());
  EXPECT_EQ(&provider->GetConnectionParametersClass().Info(), &TPgConnectionParameters::StaticClass());
  EXPECT_EQ(&provider->GetAlerterClass().Info(), &TPgSQLAlerter::StaticClass());
  EXPECT_EQ(&provider->GetLoaderClass().Info(), &TPgSQLLoader::StaticClass());
  EXPECT_EQ(&provider->GetServerEnumeratorClass().Info(), &TPgServerEnumerator::StaticClass());
  EXPECT_EQ(&Provider().GetDataSetServiceClass().Info(), &TCustomPgDataSetService::StaticClass());
  EXPECT_EQ(&provider->GetScriptProcessorClass().Info(), &TPgScriptProcessor::StaticClass());
  EXPECT_EQ(&provider->GetDumpProcessorClass().Info(), &TCustomPgDumpProcessor::StaticClass());
  // The mapping is checked in both directions, so data type 108 survives the trip to a field type
  // and back.
  EXPECT_EQ(provider->GetFieldTypeMapClass().GetFieldType(108), ftOraBlob);
  EXPECT_EQ(provider->GetFieldTypeMapClass().GetDataType(ftOraBlob), 108);

  const std::unique_ptr<TConnectDialogService> dialog = provider->GetConnectDialogServiceClass().Create();
  EXPECT_EQ(dialog->GetDefaultDatabase(), "template1");
  EXPECT_EQ(dialog->GetConnectMode(), 1);
  const std::unique_ptr<TUniSqlFormatter> formatter = provider->GetSqlFormatterClass().Create();
  EXPECT_NE(dynamic_cast<TPgSqlFormatter*>(formatter.get()), nullptr);
}

// The parameter's field type alone selects the class in these cases: plain blobs and memos share
// the compressed blob, while cursors and ftOraBlob get PostgreSQL classes of their own. A type
// outside the table, such as ftString, raises an error instead of falling back to a default.
TEST_F(PgUniProviderTest, BlobParametersByFieldType) {
  struct Case {
    TFieldType type;
    const TClassInfo* blobClass;
  } cases[] = {{ftBlob, &TCompressedBlob::StaticClass()},
               {ftMemo, &TCompressedBlob::StaticClass()},
               {ftCursor, &TPgRefCursor::StaticClass()},
               {ftOraBlob, &TPgSQLLargeObject::StaticClass()}};
  TDAParams params(nullptr);
  for (const Case& c : cases) {
    TDAParam* param = params.CreateParam(c.type, "p", ptInput);
    EXPECT_EQ(Provider().GetBlobClass(*param), c.blobClass) << static_cast<int>(c.type);
    // Empties the collection so the next case can create its own "p"; `param` must not be used
    // after this.
    params.Clear();
  }
  TDAParam* lob = params.CreateParam(ftOraBlob, "lob", ptInput);
  EXPECT_STREQ(Provider().CreateBlob(*lob)->ClassName(), "TPgSQLLargeObject");
  TDAParam* cursor = params.CreateParam(ftCursor, "c", ptInput);
  EXPECT_STREQ(Provider().CreateCursor(*cursor)->ClassName(), "TPgRefCursor");
  TDAParam* text = params.CreateParam(ftString, "s", ptInput);
  EXPECT_EQ(RaisedMessage([&] { Provider().GetBlobClass(*text); }), "Unknown data type");
}

// The pairs follow the option names, not the ids, which is why 1029 comes first and 1002
// (UseUnicode) last. An option without a line is still applied with its default, and one whose
// default is blank arrives as an empty value, as in "1029=".
TEST_F(PgUniProviderTest, AConnectionWithoutLinesGetsTheDefaultsInNameOrder) {
  TPgSQLConnection connection;
  TStringList none;
  EXPECT_THAT(Applied(Provider().GetConnectionOptions(), connection, none),
              ElementsAre("1029=", "1003=", "1004=15", "1017=1", "1001=", "1019=", "1020=", "1022=", "1021=",
                          "1018=0", "1002=False"));
  // The same list serves the pool's parameter set; other objects get nothing of it.
  TPgConnectionParameters parameters;
  EXPECT_EQ(Applied(Provider().GetConnectionOptions(), parameters, none).size(), 11u);
  TPgServerEnumerator enumerator;
  EXPECT_TRUE(Applied(Provider().GetConnectionOptions(), enumerator, none).empty());
}

TEST_F(PgUniProviderTest, OptionLinesAreCheckedAndConvertedByKind) {
  TPgSQLConnection connection;
  TStringList lines;
  lines.Add("PostgreSQL.SSLMode=smRequire");
  lines.Add("PostgreSQL.ProtocolVersion=pv20");
  lines.Add("PostgreSQL.UseUnicode=True");
  // The timeout is recognised without the provider prefix, and the blanks around the number are
  // dropped before conversion, giving "1004=30" in place of the default 15. The enumeration names
  // become ordinals: pv20 turns 1017 from 1 into 0, and smRequire turns 1018 from 0 into 1.
  lines.Add("ConnectionTimeout= 30 ");
  EXPECT_THAT(Applied(Provider().GetConnectionOptions(), connection, lines),
              ElementsAre("1029=", "1003=", "1004=30", "1017=0", "1001=", "1019=", "1020=", "1022=", "1021=",
                          "1018=1", "1002=True"));
  // A name outside the enumeration raises an error rather than falling back to the default. The
  // message gives the option without its "PostgreSQL." prefix.
  TStringList bad;
  bad.Add("PostgreSQL.SSLMode=smSometimes");
  EXPECT_EQ(RaisedMessage([&] { Applied(Provider().GetConnectionOptions(), connection, bad); }),
            "Invalid value: smSometimes for option SSLMode");
}

TEST_F(PgUniProviderTest, EveryConnectionGetsTheFourFixedSwitchesWhateverTheLines) {
  TPgSQLConnection connection;
  // Each switch starts at the opposite of its fixed value, so the checks below can pass only if
  // SetObjectProps really writes all four.
  connection.SetProp(prUseDateTimeObjects, true);
  connection.SetProp(prUseGeometricObjects, true);
  connection.SetProp(prUseCompositeTypes, true);
  connection.SetProp(prIntervalsAsText, false);
  TStringList lines;
  lines.Add("PostgreSQL.UseUnicode=True");
  lines.Add("PostgreSQL.UseDateTimeObjects=True");  // not an option: ignored
  Provider().SetObjectProps(connection, lines, true);
  auto prop = [&](TPropId id) {
    Variant value;
    connection.GetProp(id, value);
    return value.AsString();
  };
  EXPECT_EQ(prop(prUseDateTimeObjects), "False");
  EXPECT_EQ(prop(prUseGeometricObjects), "False");
  EXPECT_EQ(prop(prUseCompositeTypes), "False");
  EXPECT_EQ(prop(prIntervalsAsText), "True");
  EXPECT_EQ(prop(prUseUnicode), "True");
  // No line sets the protocol version, so this shows that defaults are applied along with the
  // given lines and the fixed switches.
  EXPECT_EQ(prop(prProtocolVersion), "1");
}

// One option list serves two kinds of object. With the same lines, the record set receives ten
// properties and neither sequence option, while the service receives just its three, where
// smInsert arrives as ordinal 0.
TEST_F(PgUniProviderTest, DataSetOptionsReachTheRecordSetOrTheServiceOnly) {
  TPgSQLRecordSet recordSet;
  TStringList lines;
  lines.Add("PostgreSQL.FetchAll=False");
  lines.Add("PostgreSQL.KeySequence=items_seq");
  lines.Add("PostgreSQL.SequenceMode=smInsert");
  EXPECT_THAT(Applied(Provider().GetDataSetOptions(), recordSet, lines),
              ElementsAre("1011=True", "1013=0", "1028=False", "1012=False", "51=True", "22=False", "1010=False",
                          "1015=False", "1009=False", "1027=False"));
  // Declared before the service that points to it, so it is destroyed after the service.
  TPgTestDataSet dataSet(nullptr);
  TCustomPgDataSetService service(&dataSet);
  EXPECT_THAT(Applied(Provider().GetDataSetOptions(), service, lines), ElementsAre("101=True", "102=items_seq", "103=0"));
  Provider().SetObjectProps(service, lines, true);
  EXPECT_EQ(service.KeySequence(), "items_seq");
  EXPECT_EQ(service.SequenceMode(), _smInsert);
  EXPECT_TRUE(service.AutoDeleteBlob());

  TStringList loader;
  EXPECT_THAT(Applied(Provider().GetLoaderOptions(), TPgSQLLoader(), loader), ElementsAre("1025=8192", "1026=False"));
  EXPECT_EQ(Provider().GetScriptOptions().Count(), 0);
}

// Needs no registered provider, hence the plain TEST. The comparison is exact, including the
// blanks that the function templates leave around their arguments. LOCATE shows arguments changing
// places, since STRPOS takes the searched text first. A bare {POSTGRESQL} expands to nothing, so
// "a{POSTGRESQL}b" becomes "ab", yet the same name counts as true in an {if}.
TEST(PgSqlFormatterTables, EscapesOfThePostgreSQLDialect) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"{fn LOCATE('a', name)}", "STRPOS( name, 'a')"},
      {"{fn USER}", "USER"},
      {"{fn DATEADD(day, 3, d)}", "( d + INTERVAL'  3 day')"},
      {"{DATETIME}", "TIMESTAMP"},
      {"a{POSTGRESQL}b", "ab"},
      {"{if POSTGRESQL}pg{else}other{endif}", "pg"},
      {"{PROVIDER}", "PostgreSQL"},
      {"{date '2010-01-31'}", "DATE '2010-01-31'"},
      {"{timestamp '2010-01-31 10:00:00'}", "TIMESTAMP '2010-01-31 10:00:00'"},
  };
  TPgSqlFormatter formatter;
  for (const Case& c : cases) {
    // Expand rewrites its argument in place, so each case works on its own copy and c.input stays
    // intact for the failure message.
    AnsiString text = c.input;
    formatter.Expand(text);
    EXPECT_EQ(text, c.expected) << c.input;
  }
  // These counts must be changed together with the tables whenever a function or macro is added or
  // removed.
  EXPECT_EQ(TPgSqlFormatter::Functions().Count(), 21);
  EXPECT_EQ(TPgSqlFormatter::PredefinedMacros().Count(), 5);
}

// The universal connection through the provider against the test cluster.
class PgUniConnectionTest : public PgUniProviderTest {
 protected:
  // The base constructor has already registered the provider when the connection is configured.
  // Nothing is opened here, because some tests change settings first or rely on the connection
  // being closed.
  PgUniConnectionTest() {
    connection = std::make_unique<TUniConnection>(nullptr);
    ConfigureLauncherConnection(*connection);
  }
  ~PgUniConnectionTest() override { connection.reset(); }

  // Queries receive this as a raw pointer; they are locals of the test bodies, so they are gone
  // before the fixture releases the connection.
  std::unique_ptr<TUniConnection> connection;
};

TEST_F(PgUniConnectionTest, TheLaunchersConnectionReachesTheServer) {
  connection->Open();
  auto* server = dynamic_cast<TPgSQLConnection*>(connection->ServerConnection());
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->UseUnicode());
  EXPECT_EQ(QueryText(*server, "SELECT version_no FROM tb_version"), "1.0.6.1");
  EXPECT_EQ(QueryText(*server, "SELECT current_database()"), "Tervane_Main");
  connection->Close();
}

TEST_F(PgUniConnectionTest, AWrongPasswordReachesOnErrorAsEUniErrorWithTheServersText) {
  // Copies the texts out during the call, so nothing refers to the error object afterwards. The
  // handler sees the universal error with the PostgreSQL one inside it, the same pair the catch
  // block below finds.
  struct Handler {
    std::vector<std::string> seen;
    void OnError(TObject*, EDAError& error, bool&) {
      seen.push_back(error.ClassName());
      seen.push_back(error.Message());
      const Exception* inner = error.InnerException();
      seen.push_back(inner ? inner->ClassName() : "none");
    }
  } handler;
  connection->OnError = TDAConnectionErrorEvent(&handler, &Handler::OnError);
  connection->SetPassword("not-the-password");
  try {
    connection->Open();
    ADD_FAILURE() << "connected";
  } catch (const EUniError& error) {
    ASSERT_NE(error.InnerError(), nullptr);
    EXPECT_STREQ(error.InnerError()->ClassName(), "EPgError");
  }
  EXPECT_THAT(handler.seen, ElementsAre("EUniError", HasSubstr("password authentication failed for user \"rqvt\""), "EPgError"));
  EXPECT_FALSE(connection->Connected());
}

// The launcher's road: a query on a closed connection connects, and reads the version row.
TEST_F(PgUniConnectionTest, AQueryOnAClosedConnectionReadsTheVersionRow) {
  TUniQuery query(nullptr);
  query.SetConnection(connection.get());
  query.SQL().SetText("select * from tb_version");
  query.Open();
  EXPECT_TRUE(connection->Connected());
  ASSERT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.Fields()[0]->AsString(), "1.0.6.1");
  EXPECT_EQ(query.FieldByName("domain_name")->AsString(), "127.0.0.1");
  query.Close();
}

TEST_F(PgUniConnectionTest, KoreanShopNamesReadBackAsAnsiText) {
  TUniQuery query(nullptr);
  query.SetConnection(connection.get());
  // The ORDER BY fixes which of the two shops comes first; without it the server could return the
  // rows in either order and the checks by position would be unreliable.
  query.SQL().SetText("SELECT shop_name FROM tb_user WHERE shop_code = :code AND access_yn = 'Y' ORDER BY shop_branch");
  query.ParamByName("code")->SetAsString("A000001");
  query.Open();
  ASSERT_EQ(query.RecordCount(), 2);
  EXPECT_EQ(query.Fields()[0]->AsString(), Ansi("가나다 판매점"));
  query.Next();
  EXPECT_EQ(query.Fields()[0]->AsString(), Ansi("가나다 2호점"));
}

// Changes through the universal dataset reach the table: the provider's dataset service writes
// them, its options come from option lines, and a record another session holds is refused.
TEST_F(PgUniConnectionTest, EditsInsertsAndDeletesReachTheTableAndALockedRecordIsRefused) {
  connection->Open();
  TPgSQLConnection& server = dynamic_cast<TPgSQLConnection&>(*connection->ServerConnection());
  // The clock remainder adds at most eight digits, for example 1234567890123 gives 67890123, which
  // makes a clash with another run's table unlikely.
  const AnsiString table = "uni_items_" + AnsiString(std::to_string(
                                              std::chrono::steady_clock::now().time_since_epoch().count() % 100000000));
  QueryText(server, "SELECT 1");
  ExecText(server, "CREATE TABLE " + table + " (id integer PRIMARY KEY, name text); CREATE SEQUENCE " + table +
                       "_key START 10");
  // IF EXISTS lets this run wherever the test body stopped. Both ways out of the try block call
  // it, so use EXPECT inside that block: a failing ASSERT would return without dropping the
  // objects.
  auto drop = [&] {
    ExecText(server, "DROP TABLE IF EXISTS " + table + "; DROP SEQUENCE IF EXISTS " + table + "_key");
  };
  try {
    TUniQuery query(nullptr);
    query.SetConnection(connection.get());
    query.SQL().SetText("SELECT id, name FROM " + table + " ORDER BY id");
    query.SetKeyFields("id");
    // The id is never assigned below. It comes from this sequence, which starts at 10, so the
    // first posted record has key 10.
    query.SpecificOptions().Add("PostgreSQL.KeySequence=" + table + "_key");
    query.Open();
    query.Insert();
    query.FieldByName("name")->SetAsString("first");
    query.Post();
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 10);
    query.Append();
    query.FieldByName("name")->SetAsString("second");
    query.Post();
    query.First();
    query.Edit();
    query.FieldByName("name")->SetAsString("edited");
    query.Post();
    query.Last();
    query.Delete();
    // Of the two inserted rows, the first was renamed and the last deleted, which leaves the
    // single entry "10=edited".
    EXPECT_EQ(QueryText(server, "SELECT string_agg(id || '=' || name, ',') FROM " + table), "10=edited");

    TPgSQLConnection other;
    SetUpTestConnection(other, "rqvt", "wfxo3962", "Tervane_Main");
    other.Connect("");
    {
      TPgSQLCommand lock;
      lock.SetConnection(&other);
      // The text below holds two statements, which PostgreSQL refuses in a prepared statement, so
      // it has to go out as a simple query.
      lock.SetProp(prUnpreparedExecute, true);
      // The explicit BEGIN keeps the transaction open after Execute; otherwise the row locks would
      // end with the statement and the edit below would succeed.
      lock.SetSQL("BEGIN; SELECT * FROM " + table + " FOR UPDATE");
      lock.Execute(1);
    }
    // From here Edit itself tries to lock the row on the server. It fails at once instead of
    // waiting for the other session, so the test cannot hang at this point.
    query.SetLockMode(lmPessimistic);
    query.First();
    try {
      query.Edit();
      ADD_FAILURE() << "the record was locked";
    } catch (const EDAError& error) {
      EXPECT_THAT(AnsiString(error.Message()), HasSubstr("could not obtain lock on row"));
    }
    // Ending the session rolls back its open transaction. This has to happen before drop(),
    // because DROP TABLE would wait for as long as that transaction held its lock on the table.
    other.Disconnect();
    query.Close();
  } catch (...) {
    drop();
    throw;
  }
  drop();
}

}  // namespace
}  // namespace tervane::testing
