// The server dataset against a real server: values read back, fetching in blocks, the record
// count, parameters and macros, locating over fetched rows, executing statements, and the
// provider-support operations that reach the server.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/DataScenarios.h"
#include "data/access/transport/IOHandler.h"
#include "data/access/transport/TcpTransport.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/IndexDefs.h"
#include "platform/dataset/Params.h"
#include "platform/text/CodePage.h"
#include "platform/text/StrUtils.h"
#include "platform/values/DateTime.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A handler that carries each of its connections over a TCP transport of its own, and ends them
// all when it is destroyed.
class TTcpIOHandler : public TCRIOHandler {
 public:
  using TCRIOHandler::TCRIOHandler;

  TCRIOHandle Connect(const AnsiString& host, Integer port, const AnsiString&, const AnsiString&,
                      const AnsiString&) override {
    auto transport = std::make_unique<TCRVioTcp>(host, port);
    transport->Connect();
    TCRIOHandle handle = transport.get();
    transports_.push_back(std::move(transport));
    ++Connects;
    return handle;
  }
  void Disconnect(TCRIOHandle handle) override {
    std::erase_if(transports_, [handle](const auto& transport) { return transport.get() == handle; });
  }
  Integer ReadNoWait(TCRIOHandle handle, void* buffer, Integer offset, Integer count) override {
    return Of(handle).ReadNoWait(buffer, offset, count);
  }
  Integer Write(TCRIOHandle handle, const void* buffer, Integer offset, Integer count) override {
    return Of(handle).Write(buffer, offset, count);
  }
  bool WaitForData(TCRIOHandle handle, Integer timeout) override { return Of(handle).WaitForData(timeout); }
  Integer GetTimeout(TCRIOHandle handle) override { return Of(handle).GetTimeout(); }
  void SetTimeout(TCRIOHandle handle, Integer seconds) override { Of(handle).SetTimeout(seconds); }

  Integer Connects = 0;

 private:
  static TCRVioTcp& Of(TCRIOHandle handle) { return *static_cast<TCRVioTcp*>(handle); }

  std::vector<std::unique_ptr<TCRVioTcp>> transports_;
};

// 8-bit text of the ANSI code page from UTF-8 source text.
AnsiString AnsiOf(const char* utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

}  // namespace

TEST_P(DataSetScenarioTest, OpenReadsTheRowsTheServerHoldsInBlocks) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), qty integer");
  for (int id = 1; id <= 7; ++id)
    Exec("INSERT INTO " + items + " VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) + "', " +
         (id == 4 ? std::string("NULL") : std::to_string(id * 10)) + ")");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, qty FROM " + items + " ORDER BY id");
  dataSet.SetFetchRows(3);

  dataSet.Open();

  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|n1|10", "2|n2|20", "3|n3|30", "4|n4|<null>", "5|n5|50",
                                            "6|n6|60", "7|n7|70"));
}

// Each common column type reads back as the value the server holds, through the accessor of its
// kind; a row of NULLs reads back as nulls whatever the type.
TEST_P(DataSetScenarioTest, ValuesOfTheCommonTypesReadBackAsTheServerHoldsThem) {
  const AnsiString values =
      CreateTable("vals", "id integer PRIMARY KEY, i integer, big bigint, t varchar(30), n numeric(12,3), d date, "
                          "ts timestamp, b boolean, f double precision");
  Exec(AnsiOf("INSERT INTO ") + values +
       AnsiOf(" VALUES (1, -42, -9000000000, '한글 text', 12345.678, '2024-02-29', '2024-02-29 13:45:10', true, "
              "1.5)"));
  Exec("INSERT INTO " + values + " VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  Exec("INSERT INTO " + values + " VALUES (3, 0, 0, '', 0, '1999-12-31', '2000-01-01 00:00:00', false, 0)");
  TCustomDADataSet& dataSet = NewDataSet("SELECT i, big, t, n, d, ts, b, f FROM " + values + " ORDER BY id");
  dataSet.Open();

  EXPECT_EQ(dataSet.FieldByName("i")->AsInteger(), -42);
  EXPECT_EQ(dataSet.FieldByName("big")->AsLargeInt(), -9000000000LL);
  EXPECT_EQ(dataSet.FieldByName("t")->AsString(), AnsiOf("한글 text"));
  EXPECT_DOUBLE_EQ(dataSet.FieldByName("n")->AsFloat(), 12345.678);
  EXPECT_EQ(dataSet.FieldByName("d")->AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(dataSet.FieldByName("ts")->AsDateTime(), EncodeDateTime(2024, 2, 29, 13, 45, 10, 0));
  EXPECT_TRUE(dataSet.FieldByName("b")->AsBoolean());
  EXPECT_DOUBLE_EQ(dataSet.FieldByName("f")->AsFloat(), 1.5);

  dataSet.Next();
  for (Integer i = 0; i < dataSet.FieldCount(); ++i)
    EXPECT_TRUE(dataSet.Fields()[i]->IsNull()) << dataSet.Fields()[i]->FieldName();

  // Zero, the empty text and false are values, not nulls.
  dataSet.Next();
  for (Integer i = 0; i < dataSet.FieldCount(); ++i)
    EXPECT_FALSE(dataSet.Fields()[i]->IsNull()) << dataSet.Fields()[i]->FieldName();
  EXPECT_EQ(dataSet.FieldByName("t")->AsString(), "");
  EXPECT_FALSE(dataSet.FieldByName("b")->AsBoolean());
  EXPECT_EQ(dataSet.FieldByName("d")->AsDateTime(), EncodeDate(1999, 12, 31));
  EXPECT_EQ(dataSet.FieldByName("ts")->AsDateTime(), EncodeDate(2000, 1, 1));
}

// A column sized in characters holds as many non-ASCII characters as it says, whatever their size
// in the client's code page; fractions of a second survive.
TEST_P(DataSetScenarioTest, TextSizedInCharactersAndFractionalSecondsReadBackWhole) {
  const AnsiString values = CreateTable("vals", "id integer PRIMARY KEY, k varchar(4), c char(3), ms timestamp(3)");
  Exec(AnsiOf("INSERT INTO ") + values + AnsiOf(" VALUES (1, '가나다라', '한글', '2024-02-29 13:45:10.123')"));
  TCustomDADataSet& dataSet = NewDataSet("SELECT k, c, ms FROM " + values);
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldByName("k")->AsString(), AnsiOf("가나다라"));
  EXPECT_EQ(TrimRight(dataSet.FieldByName("c")->AsString()), AnsiOf("한글"));
  EXPECT_EQ(dataSet.FieldByName("ms")->AsDateTime(), EncodeDateTime(2024, 2, 29, 13, 45, 10, 123));
}

// With FetchAll off only the blocks asked for are in memory; the last fetch ends the open's use of
// the connection. With FetchAll on every row arrives at open.
TEST_P(DataSetScenarioTest, RowsArriveInBlocksOnDemandOrAllAtOpen) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY");
  Exec("INSERT INTO " + items + " SELECT g FROM generate_series(1, 10) g");
  const Integer usesBefore = connection->ConnectCount();
  TCustomDADataSet& blocks = NewDataSet("SELECT id FROM " + items + " ORDER BY id");
  blocks.SetFetchRows(4);
  blocks.SetFetchAllProperty(false);
  blocks.Open();
  EXPECT_FALSE(blocks.Fetched());
  EXPECT_EQ(blocks.RecordCount(), 4);
  EXPECT_EQ(connection->ConnectCount(), usesBefore + 1);
  for (int i = 0; i < 4; ++i) blocks.Next();
  EXPECT_EQ(blocks.FieldByName("id")->AsInteger(), 5);
  EXPECT_EQ(blocks.RecordCount(), 8);
  blocks.Last();
  EXPECT_TRUE(blocks.Fetched());
  EXPECT_EQ(blocks.RecordCount(), 10);
  EXPECT_EQ(blocks.FieldByName("id")->AsInteger(), 10);
  EXPECT_EQ(connection->ConnectCount(), usesBefore);

  TCustomDADataSet& all = NewDataSet("SELECT id FROM " + items + " ORDER BY id");
  all.SetFetchRows(4);
  all.SetFetchAllProperty(true);
  all.Open();
  EXPECT_TRUE(all.Fetched());
  EXPECT_EQ(all.RecordCount(), 10);
  EXPECT_EQ(connection->ConnectCount(), usesBefore);

  // A statement that does not begin with SELECT is fetched in blocks as well, outside and inside a
  // transaction; another statement on the connection meanwhile cuts none of its rows.
  const AnsiString others[] = {"WITH s AS (SELECT id FROM " + items + ") SELECT id FROM s ORDER BY id",
                               "(SELECT id FROM " + items + " ORDER BY id)", "VALUES (1), (2), (3), (4), (5)"};
  for (const bool inTransaction : {false, true}) {
    if (inTransaction) connection->StartTransaction();
    for (const AnsiString& sql : others) {
      SCOPED_TRACE(sql + (inTransaction ? " in a transaction" : ""));
      TCustomDADataSet& other = NewDataSet(sql);
      other.SetFetchRows(2);
      other.SetFetchAllProperty(false);
      other.Open();
      Exec("UPDATE " + items + " SET id = id WHERE id = 1");
      other.Last();
      EXPECT_EQ(other.RecordCount(), sql[0] == 'V' ? 5 : 10);
      EXPECT_EQ(connection->ConnectCount(), usesBefore);
    }
  }
  connection->Commit();

  // Closing with rows left gives the use back too.
  blocks.Close();
  blocks.Open();
  EXPECT_EQ(connection->ConnectCount(), usesBefore + 1);
  blocks.Close();
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
}

// With QueryRecCount the server counts the rows of the statement before they are fetched, also
// for statements whose text holds FOR in a function call, a sub-query or a top-level lock clause.
TEST_P(DataSetScenarioTest, TheRecordCountComesFromTheServerBeforeTheRowsAreFetched) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), qty integer");
  Exec("INSERT INTO " + items + " SELECT g, 'name' || g, g FROM generate_series(1, 12) g");
  struct Case {
    std::string sql;
    Integer expected;
  };
  const Case cases[] = {
      {"SELECT id FROM " + items + " ORDER BY id", 12},
      {"SELECT id FROM " + items + " WHERE qty > :minimum ORDER BY id", 9},
      {"SELECT substring(name from 1 for 3) AS s FROM " + items + " WHERE qty > :minimum", 9},
      {"SELECT id FROM (SELECT id, qty FROM " + items + " FOR UPDATE) s WHERE qty > :minimum", 9},
      {"SELECT id FROM " + items + " WHERE qty > :minimum ORDER BY id FOR UPDATE", 9},
  };
  connection->StartTransaction();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TCustomDADataSet& dataSet = NewDataSet(c.sql);
    dataSet.SetFetchRows(2);
    dataSet.SetFetchAllProperty(false);
    dataSet.Options().SetQueryRecCount(true);
    if (TDAParam* minimum = dataSet.FindParam("minimum")) minimum->SetAsInteger(3);
    dataSet.Open();
    EXPECT_FALSE(dataSet.Fetched());
    EXPECT_EQ(dataSet.RecordCount(), c.expected);
    dataSet.Next();
    dataSet.Next();
    EXPECT_EQ(dataSet.RecordCount(), c.expected);
    dataSet.Close();
  }
  // Without the option the count is what has been fetched.
  TCustomDADataSet& plain = NewDataSet("SELECT id FROM " + items);
  plain.SetFetchRows(2);
  plain.SetFetchAllProperty(false);
  plain.Open();
  EXPECT_EQ(plain.RecordCount(), 2);
  plain.Close();
  connection->Commit();
}

// A parameter named twice is one parameter bound to both places; typed values reach the server as
// their types; a null matches nothing; a macro changes the text before it is sent.
TEST_P(DataSetScenarioTest, ParametersAndMacrosReachTheServer) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), made date, paid boolean");
  Exec(AnsiOf("INSERT INTO ") + items +
       AnsiOf(" VALUES (1, 'apple', '2024-01-02', true), (2, '사과', '2024-01-03', false), "
              "(3, 'pear', '2024-01-02', false), (4, NULL, NULL, NULL)"));

  TCustomDADataSet& reused = NewDataSet("SELECT id FROM " + items + " WHERE id >= :low AND id <= :low + 1 ORDER BY id");
  ASSERT_EQ(reused.Params().Count(), 1);
  reused.ParamByName("low")->SetAsInteger(2);
  reused.Open();
  EXPECT_THAT(AllRows(reused), ElementsAre("2", "3"));
  reused.Close();
  reused.ParamByName("low")->SetAsInteger(3);
  reused.Open();
  EXPECT_THAT(AllRows(reused), ElementsAre("3", "4"));

  TCustomDADataSet& typed =
      NewDataSet("SELECT id FROM " + items + " WHERE made = :made AND paid = :paid ORDER BY id");
  typed.ParamByName("made")->SetAsDate(EncodeDate(2024, 1, 2));
  typed.ParamByName("paid")->SetAsBoolean(false);
  typed.Open();
  EXPECT_THAT(AllRows(typed), ElementsAre("3"));

  TCustomDADataSet& text = NewDataSet("SELECT id FROM " + items + " WHERE name = :name");
  text.ParamByName("name")->SetAsString(AnsiOf("사과"));
  text.Open();
  EXPECT_THAT(AllRows(text), ElementsAre("2"));
  text.Close();
  text.ParamByName("name")->SetValue(Variant(Null()));
  text.Open();
  EXPECT_TRUE(text.IsEmpty());

  TCustomDADataSet& macros = NewDataSet("SELECT count(*) FROM &tab WHERE &cond");
  macros.Macros().MacroByName("tab")->SetValue(items);
  macros.Macros().MacroByName("cond")->SetValue("paid");
  macros.Open();
  EXPECT_EQ(CurrentRow(macros), "1");
  macros.Close();
  macros.Macros().MacroByName("cond")->SetValue("name IS NULL OR id = 2");
  macros.Open();
  EXPECT_EQ(CurrentRow(macros), "2");
}

// With Pooling on, connecting borrows a session from the provider's pool and disconnecting gives it
// back: it stays open on the server and the next connect with the same settings gets it again.
TEST_P(DataSetScenarioTest, APooledConnectionBorrowsAtConnectAndGivesBackAtDisconnect) {
  // The scenarios' own connection component makes its server connection itself; the provider's
  // component is the one that borrows from the pool and hands the handler on.
  if (GetParam().name != "UniversalPostgreSQL") GTEST_SKIP() << "needs the provider's connection component";
  std::unique_ptr<TCustomDAConnection> pooled = provider->CreateConnection();
  provider->Configure(*pooled);
  pooled->SetLoginPrompt(false);
  pooled->SetPooling(true);
  pooled->Open();
  ASSERT_NE(pooled->ServerConnection(), nullptr);
  EXPECT_NE(pooled->ServerConnection()->Pool(), nullptr);
  const std::string session = Scalar("SELECT pg_backend_pid()", pooled.get());
  pooled->Close();
  EXPECT_EQ(pooled->ServerConnection(), nullptr);
  EXPECT_EQ(Scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + AnsiString(session)), "1");

  pooled->Open();
  EXPECT_EQ(Scalar("SELECT pg_backend_pid()", pooled.get()), session);
  pooled->Close();
}

// A connection whose I/O handler is destroyed while it is connected closes without calling into
// the handler (which ended its own connections), and connects over its own socket afterwards.
TEST_P(DataSetScenarioTest, AConnectionClosesWhenItsIOHandlerIsDestroyed) {
  // The scenarios' own connection component makes its server connection itself; the provider's
  // component is the one that borrows from the pool and hands the handler on.
  if (GetParam().name != "UniversalPostgreSQL") GTEST_SKIP() << "needs the provider's connection component";
  auto handler = std::make_unique<TTcpIOHandler>(nullptr);
  std::unique_ptr<TCustomDAConnection> viaHandler = provider->CreateConnection();
  provider->Configure(*viaHandler);
  viaHandler->SetLoginPrompt(false);
  viaHandler->SetIOHandler(handler.get());
  viaHandler->Open();
  EXPECT_EQ(handler->Connects, 1);
  EXPECT_EQ(Scalar("SELECT 1 + 1", viaHandler.get()), "2");

  handler.reset();
  EXPECT_FALSE(viaHandler->Connected());
  EXPECT_EQ(viaHandler->IOHandler(), nullptr);
  viaHandler->Open();
  EXPECT_EQ(Scalar("SELECT 2 + 2", viaHandler.get()), "4");
  viaHandler->Close();
}

// Locate and filters work over the fetched rows; a Locate fetches the rows not yet fetched.
TEST_P(DataSetScenarioTest, LocateAndFiltersWorkOverTheFetchedRows) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), qty integer");
  Exec("INSERT INTO " + items + " SELECT g, 'Name' || g, g % 3 FROM generate_series(1, 20) g");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, qty FROM " + items + " ORDER BY id");
  dataSet.SetFetchRows(5);
  dataSet.Open();

  ASSERT_TRUE(dataSet.Locate("id", Variant(17), {}));
  EXPECT_EQ(CurrentRow(dataSet), "17|Name17|2");
  ASSERT_TRUE(dataSet.Locate("name", Variant(AnsiString("name9")), TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), 9);
  ASSERT_TRUE(dataSet.Locate("name;qty", VarArrayOf({Variant(AnsiString("Name2")), Variant(2)}),
                             TLocateOptions{loPartialKey}));
  EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), 2);
  EXPECT_FALSE(dataSet.Locate("id", Variant(21), {}));

  dataSet.SetFilter("qty = 0");
  dataSet.SetFiltered(true);
  EXPECT_THAT(AllRows(dataSet), ElementsAre("3|Name3|0", "6|Name6|0", "9|Name9|0", "12|Name12|0",
                                            "15|Name15|0", "18|Name18|0"));
  dataSet.SetFiltered(false);
  EXPECT_EQ(dataSet.RecordCount(), 20);
}

// Execute runs a statement without rows and reports the rows it touched; a statement that returns
// rows opens the dataset over them.
TEST_P(DataSetScenarioTest, ExecuteReportsRowsAffectedOrOpensOverTheRows) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, qty integer");
  Exec("INSERT INTO " + items + " SELECT g, g FROM generate_series(1, 6) g");

  TCustomDADataSet& update = NewDataSet("UPDATE " + items + " SET qty = qty * 10 WHERE id > :id");
  update.ParamByName("id")->SetAsInteger(2);
  update.Execute();
  EXPECT_EQ(update.RowsAffected(), 4);
  EXPECT_FALSE(update.Active());
  EXPECT_EQ(Scalar("SELECT sum(qty) FROM " + items), "183");

  TCustomDADataSet& none = NewDataSet("DELETE FROM " + items + " WHERE id > 100");
  none.Execute();
  EXPECT_EQ(none.RowsAffected(), 0);

  TCustomDADataSet& query = NewDataSet("SELECT id, qty FROM " + items + " WHERE id <= :id ORDER BY id");
  query.ParamByName("id")->SetAsInteger(2);
  query.Execute();
  EXPECT_TRUE(query.Active());
  EXPECT_THAT(AllRows(query), ElementsAre("1|1", "2|2"));
  // Executed once: an execute that returns rows is not run a second time to open.
  EXPECT_EQ(Scalar("SELECT count(*) FROM " + items), "6");

  // Rows of a statement that does not begin with SELECT, fetched in blocks.
  TCustomDADataSet& with = NewDataSet("WITH s AS (SELECT id FROM " + items + ") SELECT id FROM s ORDER BY id");
  with.SetFetchRows(2);
  with.Execute();
  Exec("UPDATE " + items + " SET qty = 0 WHERE id = 1");
  EXPECT_THAT(AllRows(with), ElementsAre("1", "2", "3", "4", "5", "6"));
}

// A statement the server refuses raises its text, leaves the dataset closed and gives the
// connection use back; the dataset opens with a corrected text.
TEST_P(DataSetScenarioTest, AStatementTheServerRefusesLeavesTheDataSetClosed) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY");
  Exec("INSERT INTO " + items + " VALUES (1)");
  const Integer usesBefore = connection->ConnectCount();
  TCustomDADataSet& dataSet = NewDataSet("SELECT nope FROM " + items);
  EXPECT_THAT(RaisedMessage([&] { dataSet.Open(); }), HasSubstr("nope"));
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
  dataSet.SQL().SetText("UPDATE " + items + " SET id = id / 0");
  EXPECT_THAT(RaisedMessage([&] { dataSet.Execute(); }), HasSubstr("division by zero"));
  EXPECT_EQ(connection->ConnectCount(), usesBefore);
  dataSet.SQL().SetText("SELECT id FROM " + items);
  dataSet.Open();
  EXPECT_EQ(CurrentRow(dataSet), "1");
}

// The provider-support execute numbers its "?" parameters (not the one inside a literal), runs
// them on the server and hands back the rows of a query.
TEST_P(DataSetScenarioTest, TheProviderExecuteRunsQuestionMarkStatementsOnTheServer) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, note varchar(20)");
  Exec("INSERT INTO " + items + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id FROM " + items);

  TParams params;
  params.CreateParam(ftString, "", ptInput)->SetAsString("what?");
  params.CreateParam(ftInteger, "", ptInput)->SetAsInteger(2);
  EXPECT_EQ(dataSet.PSExecuteStatement("UPDATE " + items + " SET note = ? || '?' WHERE id >= ?", &params, nullptr),
            2);
  EXPECT_THAT(Rows("SELECT note FROM " + items + " ORDER BY id"), ElementsAre("a", "what??", "what??"));

  TParams key;
  key.CreateParam(ftInteger, "", ptInput)->SetAsInteger(1);
  std::unique_ptr<TDataSet> result;
  dataSet.PSExecuteStatement("SELECT note, '?' AS q FROM " + items + " WHERE id = ?", &key, &result);
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->Active());
  EXPECT_EQ(result->FieldByName("note")->AsString(), "a");
  EXPECT_EQ(result->FieldByName("q")->AsString(), "?");
}

// The provider's table and default order are read from the statement the server runs: the ORDER
// BY list as an index over the fields the server described (a position names its column); the key
// fields named on the dataset answer without asking the server.
TEST_P(DataSetScenarioTest, TheTableAndTheDefaultOrderComeFromTheOpenStatement) {
  const AnsiString single = CreateTable("single", "id integer PRIMARY KEY, name varchar(20)");
  Exec("INSERT INTO " + single + " SELECT g, 'n' || g FROM generate_series(1, 30) g");

  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name FROM " + single + " ORDER BY name DESC, 1");
  dataSet.SetFetchRows(7);
  EXPECT_EQ(dataSet.PSGetTableName(), single);
  dataSet.SetKeyFields("id");
  EXPECT_EQ(dataSet.PSGetKeyFields(), "id");
  EXPECT_FALSE(dataSet.Active());
  dataSet.Open();
  std::unique_ptr<TIndexDef> order = dataSet.PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Fields(), "name;id");
  EXPECT_EQ(order->DescFields(), "name");
  EXPECT_EQ(CurrentRow(dataSet), "9|n9");
}

// With DefaultValues the fields take the column defaults the server declares: constants locally,
// expressions evaluated by the server, when a record is made.
TEST_P(DataSetScenarioTest, ANewRecordTakesTheServersColumnDefaults) {
  const AnsiString items =
      CreateTable("items", "id integer PRIMARY KEY, qty integer DEFAULT 10, paid boolean DEFAULT true, "
                           "note varchar(20) DEFAULT 'none', made date DEFAULT current_date, "
                           "who varchar(40) DEFAULT current_user, plain integer");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, qty, paid, note, made, who, plain FROM " + items);
  dataSet.Options().SetDefaultValues(true);
  dataSet.Open();
  const std::string today = Scalar("SELECT current_date");
  const std::string user = Scalar("SELECT current_user");

  dataSet.Append();
  EXPECT_EQ(dataSet.FieldByName("qty")->AsInteger(), 10);
  EXPECT_TRUE(dataSet.FieldByName("paid")->AsBoolean());
  EXPECT_EQ(dataSet.FieldByName("note")->AsString(), "none");
  EXPECT_EQ(dataSet.FieldByName("who")->AsString(), user);
  EXPECT_EQ(dataSet.FieldByName("made")->AsString(), today);
  EXPECT_TRUE(dataSet.FieldByName("plain")->IsNull());
  EXPECT_TRUE(dataSet.FieldByName("id")->IsNull());
  dataSet.Cancel();
  EXPECT_TRUE(dataSet.IsEmpty());
}

}  // namespace tervane::testing
