// Provider support of the server dataset: "?" marks numbered outside quoted text and comments, a
// statement run with the provider's parameters in a dataset of the connection, the default order
// and the key fields a provider asks for, a provider's change applied from its delta; the default
// values of new records; memo streams with ConvertEOL; filtering that keeps the record; 64-bit
// state values.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/memory/store/Blob.h"
#include "platform/classes/Streams.h"
#include "platform/dataset/Params.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane::testing {
namespace {

TEST(DADataSetProviderSupportTest, QuestionMarksOutsideQuotesAndCommentsAreNumbered) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  // The counter advances only on a replaced mark. In the fifth case the marks in both comments are
  // skipped, so the last one becomes :2 and not :4. A doubled quote stays inside its string, and a
  // string that is never closed runs to the end of the text, so its mark is kept.
  const Case cases[] = {
      {"select * from t where a = ? and b = ?", "select * from t where a = :1 and b = :2"},
      {"select 'what?' from t where a = ?", "select 'what?' from t where a = :1"},
      {"select \"a?\" from t where a = ?", "select \"a?\" from t where a = :1"},
      {"select 'it''s ?' , ? from t", "select 'it''s ?' , :1 from t"},
      {"select ? -- why?\nfrom t /* ? */ where a = ?", "select :1 -- why?\nfrom t /* ? */ where a = :2"},
      {"select 'open ?", "select 'open ?"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TCustomDADataSet::NumberQuestionMarks(c.sql), c.expected) << c.sql;
}

// Adds nothing to the base fixture; it only gives the test a suite name of its own.
class DADataSetProviderExecuteTest : public DADataSetTestBase {};

TEST_F(DADataSetProviderExecuteTest, TheStatementRunsWithTheParametersInOrder) {
  TParams params;
  TParam* first = params.CreateParam(ftInteger, "x", ptUnknown);
  first->SetValue(Variant(7));
  TParam* second = params.CreateParam(ftString, "y", ptInput);
  second->SetValue(Variant(AnsiString("b")));
  std::unique_ptr<TDataSet> made;
  // A non-null last argument asks for the dataset the statement ran in. It comes back through the
  // unique_ptr, so the caller owns it from here on.
  dataSet->PSExecuteStatement("update t set a = ? where b = ? and c <> 'x?'", &params, &made);
  auto* resultSet = dynamic_cast<TCustomDADataSet*>(made.get());
  ASSERT_NE(resultSet, nullptr);
  // The marks are numbered before the text reaches the new dataset, and the one inside 'x?' stays.
  // Text() ends the line with a line break, hence the trailing CRLF.
  EXPECT_EQ(resultSet->SQL().Text(), "update t set a = :1 where b = :2 and c <> 'x?'\r\n");
  ASSERT_EQ(resultSet->Params().Count(), 2);
  // The caller's names x and y are gone: values are matched by position, and the numbered text
  // calls its placeholders 1 and 2.
  EXPECT_EQ(resultSet->Params().Items(0)->Name(), "1");
  // The caller passed this parameter as ptUnknown, so the call has to turn it into an input
  // parameter itself; the second one was ptInput from the start.
  EXPECT_EQ(resultSet->Params().Items(0)->ParamType(), ptInput);
  EXPECT_EQ(resultSet->Params().Items(0)->Value().AsInteger(), 7);
  EXPECT_EQ(resultSet->Params().Items(1)->Value().AsString(), "b");
  // The statement has already run when the call returns, and handing the dataset over does not run
  // it again.
  EXPECT_EQ(Server().CallCount("Execute"), 1);
}


TEST(DADataSetDefaultValuesTest, ConstantsAreRecognisedAndNumbersTakeTheDecimalSeparator) {
  struct Case {
    const char* expression;
    // Whether the field that takes the default is numeric. It decides the separator for quoted
    // text only: '0.5' turns into 0,5 with it and stays 0.5 without it.
    bool numeric;
    char separator;
    bool constant;
    const char* text;
  };
  // Balanced outer parentheses are removed, two pairs as well as one, while a missing partner on
  // either side makes the expression no constant. A sign counts as an expression, so -1 is left to
  // the server. An empty expression is a constant with an empty text.
  const Case cases[] = {
      {"(10)", false, '.', true, "10"},
      {"((10))", true, ',', true, "10"},
      {"0.5", true, ',', true, "0,5"},
      {"0.5", false, ',', true, "0,5"},  // a number keeps its kind whatever the field
      {"'0.5'", true, ',', true, "0,5"},  // text for a numeric field too
      {"'0.5'", false, ',', true, "0.5"},
      // The lexer reads two strings: the server evaluates it.
      {"'it''s'", false, '.', false, ""},
      {"TRUE", false, '.', true, "TRUE"},
      {"(false)", false, '.', true, "false"},
      {"", false, '.', true, ""},
      {"now()", false, '.', false, ""},
      {"(10", false, '.', false, ""},
      {"10)", false, '.', false, ""},
      {"1 + 2", false, '.', false, ""},
      {"-1", true, '.', false, ""},
      {"current_user", false, '.', false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // A preset value shows that the empty expression really writes its result: a fresh string
    // would equal the expected empty text even if nothing had been assigned.
    AnsiString text = "untouched";
    EXPECT_EQ(TCustomDADataSet::DefaultValueConstant(c.expression, c.numeric, c.separator, text), c.constant);
    // For an expression that is no constant the output text is not checked, so callers must look
    // at the result before using it.
    if (c.constant) {
      EXPECT_EQ(text, c.text);
    }
  }
}

// A provider's delta: each field answers its old and new value from a table (Unassigned when
// absent), as a provider's change log does.
class TDeltaDataSet : public TArrayDataSet {
 public:
  // Both tables are keyed by field name and are read at the moment a value is asked for, so a test
  // may fill them after Open.
  std::map<AnsiString, Variant> oldValues;
  std::map<AnsiString, Variant> newValues;

  // Any state other than dsOldValue answers from the new values. A missing name gives an empty
  // Variant, not Null, and that is how a field without a new value is told apart.
  Variant GetStateFieldValue(TDataSetState state, TField* field) override {
    const std::map<AnsiString, Variant>& values = state == dsOldValue ? oldValues : newValues;
    const auto found = values.find(field->FieldName());
    return found == values.end() ? Variant() : found->second;
  }
};

// The same constant registers the canned rows and sets the dataset's text, so the two cannot drift
// apart.
constexpr const char* kSupportOrders = "SELECT ID, PRICE FROM orders";

class DADataSetProviderTest : public DADataSetServiceTestBase {
 protected:
  // Orders 1..count with price id * 10.
  void OpenOrders(Integer count, const char* text = kSupportOrders) {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    for (Integer id = 1; id <= count; ++id) rows.Rows.push_back({Variant(id), Variant(id * 10)});
    SetQuery(text, std::move(rows));
    dataSet->Open();
  }
  // The cast to a reference throws when the updater has another type, so a wrong service stops the
  // test here.
  TDADataSetUpdater& Updater() const { return dynamic_cast<TDADataSetUpdater&>(*Service().Updater()); }
  // Reads the log of the command behind the updater's dataset for one kind of statement. The log
  // is cumulative while that command lives, so a later check that still finds one entry shows that
  // nothing more was sent.
  std::vector<AnsiString> Executed(TStatementType kind) const {
    auto* query = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(kind));
    // The dataset of a kind is made on first use. Before that the answer is an empty list, so a
    // test can expect that nothing ran.
    if (!query || !query->ICommand()) return {};
    return dynamic_cast<TTestCommand&>(*query->ICommand()).Log().Texts("Execute");
  }
  Integer CurrentId() const { return dataSet->FieldByName("ID")->AsInteger(); }
};

TEST_F(DADataSetProviderTest, TheDefaultOrderIsTheOrderByListAsAnIndex) {
  struct Case {
    const char* orderBy;
    const char* fields;
    const char* descFields;
  };
  // A number is a position in the select list, so 2 means PRICE. A table prefix and quotes are
  // dropped, and a name that matches no field, such as nope, is left out. Descending fields appear
  // in both lists: "a desc, b" gives a;b and a.
  const Case cases[] = {
      {" order by a desc, b", "a;b", "a"},
      {" order by 2", "PRICE", ""},
      {" order by orders.b DESC, 1 desc", "b;ID", "b;ID"},
      {" order by \"a\", nope", "a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orderBy);
    dataSet->Close();
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders"), TableColumn("a", "orders"),
                    TableColumn("b", "orders")};
    SetQuery(AnsiString("SELECT ID, PRICE, a, b FROM orders") + c.orderBy, std::move(rows));
    dataSet->Open();
    std::unique_ptr<TIndexDef> order = dataSet->PSGetDefaultOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Fields(), c.fields);
    EXPECT_EQ(order->DescFields(), c.descFields);
  }
  dataSet->Close();
  dataSet->SQL().SetText(kSupportOrders);
  // Without an ORDER BY the answer is a null pointer and not an empty index definition, so callers
  // have to test for it.
  EXPECT_EQ(dataSet->PSGetDefaultOrder(), nullptr);
}

TEST_F(DADataSetProviderTest, KeyFieldsOfAClosedDataSetComeFromAOneRowOpen) {
  TTestCatalog catalog;
  TTestCatalogTable& table = catalog.AddTable("public", "orders");
  // The expected answer ID comes from this unique index in the server's catalog, since KeyFields
  // is not set on the dataset at this point.
  TTestCatalogIndex primaryKey;
  primaryKey.Name = "pk_orders";
  primaryKey.Unique = true;
  primaryKey.Columns = {"ID"};
  table.Indexes = {primaryKey};
  Server().SetCatalog(catalog);
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
  for (Integer id = 1; id <= 40; ++id) rows.Rows.push_back({Variant(id), Variant(id * 10)});
  SetQuery(kSupportOrders, std::move(rows));
  // With FetchAll on, an ordinary open would read all forty rows. The one-row open has to override
  // FetchAll and FetchRows while it runs and put both back, which the checks for 25 and true
  // confirm.
  dataSet->SetFetchAllProperty(true);
  const Integer executes = Server().CallCount("Execute");

  EXPECT_EQ(dataSet->PSGetKeyFields(), "ID");
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(dataSet->FetchRows(), 25);
  EXPECT_TRUE(dataSet->FetchAll());
  // One execute of the query, one block of one row fetched.
  EXPECT_EQ(Server().CallCount("Execute"), executes + 1);
  EXPECT_THAT(RecordSet().GetCommand() ? dynamic_cast<TTestCommand&>(*RecordSet().GetCommand()).Log().Texts("FetchRows")
                                       : std::vector<AnsiString>{},
              ::testing::ElementsAre("FetchRows(1, False)"));
  // The temporary open takes a use of the connection and must return it, after success here and
  // after the failure further down.
  EXPECT_EQ(connection->ConnectCount(), 0);
  // Kept: a second question asks nobody.
  EXPECT_EQ(dataSet->PSGetKeyFields(), "ID");
  EXPECT_EQ(Server().CallCount("Execute"), executes + 1);

  // A failing one-row open is swallowed: the answer is what the service knows (nothing here).
  dataSet->SQL().SetText("SELECT ID FROM items");
  // FailOn takes the absolute number of a call, so the current count plus one makes the very next
  // Execute fail.
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, Exception("no such table"));
  // Empty and not the ID kept from before: the kept answer belongs to the earlier SQL text and
  // must not outlive it.
  EXPECT_EQ(dataSet->PSGetKeyFields(), "");
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(dataSet->FetchRows(), 25);
  EXPECT_EQ(connection->ConnectCount(), 0);

  // KeyFields named answer without a server.
  dataSet->SetKeyFields("PRICE");
  dataSet->SQL().SetText(kSupportOrders);
  const Integer before = Server().CallCount("Execute");
  // The property wins over the catalog, whose primary key for this table is ID.
  EXPECT_EQ(dataSet->PSGetKeyFields(), "PRICE");
  EXPECT_EQ(Server().CallCount("Execute"), before);
}

TEST_F(DADataSetProviderTest, TableNameParamsAndTransactions) {
  dataSet->SQL().SetText("SELECT * FROM orders o WHERE o.ID = :ID");
  // The answer is the table's name without its alias o.
  EXPECT_EQ(dataSet->PSGetTableName(), "orders");
  dataSet->SetUpdatingTable("items");
  // UpdatingTable takes precedence over the table found in the text.
  EXPECT_EQ(dataSet->PSGetTableName(), "items");
  dataSet->SetUpdatingTable("");
  EXPECT_TRUE(dataSet->PSIsSQLBased());
  EXPECT_EQ(dataSet->PSGetQuoteChar(), '"');

  // Fewer parameters go by name, or by position when the name is unknown.
  dataSet->SQL().SetText("SELECT * FROM orders WHERE ID = :ID AND PRICE > :MINPRICE");
  TParams few;
  few.CreateParam(ftInteger, "MINPRICE", ptInput)->SetValue(Variant(5));
  dataSet->PSSetParams(&few);
  EXPECT_EQ(dataSet->ParamByName("MINPRICE")->Value().AsInteger(), 5);
  // The list held only MINPRICE, so ID must be left without a value. Matching by position would
  // have put the 5 here, because ID is the first parameter.
  const Variant untouched = dataSet->ParamByName("ID")->Value();
  EXPECT_TRUE(VarIsEmpty(untouched) || VarIsNull(untouched));
  TParams other;
  other.CreateParam(ftInteger, "X", ptInput)->SetValue(Variant(7));
  // X matches no name, so item 0 of the list goes to item 0 of the dataset's parameters. That is
  // ID, the first placeholder in the text.
  dataSet->PSSetParams(&other);
  EXPECT_EQ(dataSet->ParamByName("ID")->Value().AsInteger(), 7);
  EXPECT_EQ(dataSet->PSGetParams(), &dataSet->Params());
  // An empty command text means no change and must not clear the SQL.
  dataSet->PSSetCommandText("");
  EXPECT_EQ(dataSet->SQL().Text(), "SELECT * FROM orders WHERE ID = :ID AND PRICE > :MINPRICE\r\n");

  connection->Open();
  EXPECT_FALSE(dataSet->PSInTransaction());
  dataSet->PSStartTransaction();
  EXPECT_TRUE(dataSet->PSInTransaction());
  dataSet->PSEndTransaction(false);
  EXPECT_FALSE(dataSet->PSInTransaction());
  // Without auto-commit the provider leaves the transaction to the dataset's owner.
  dataSet->SetAutoCommit(false);
  dataSet->PSStartTransaction();
  EXPECT_FALSE(dataSet->PSInTransaction());
}

TEST_F(DADataSetProviderTest, AProvidersChangeIsAppliedFromItsDelta) {
  OpenOrders(2);
  // PRICE and ID take the delta's new values, OLD_ID the old one. ID has no new value, so its old
  // 5 stands in, and the statement gets 55, 5, 5 in the order of the placeholders.
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE, ID = :ID WHERE ID = :OLD_ID");
  TDeltaDataSet delta;
  delta.FieldDefs().Add("ID", ftInteger);
  delta.FieldDefs().Add("PRICE", ftInteger);
  delta.Open();
  // Record 5 is not among the opened rows 1 and 2, so the values sent can only come from the delta
  // and not from the dataset's current record.
  delta.oldValues = {{"ID", Variant(5)}, {"PRICE", Variant(50)}};
  delta.newValues = {{"PRICE", Variant(55)}};
  EXPECT_TRUE(dataSet->PSUpdateRecord(ukModify, &delta));
  // A new value left unassigned sends the old one.
  EXPECT_THAT(Executed(stUpdate), ::testing::ElementsAre("Execute(UPDATE orders SET PRICE = ?, ID = ? WHERE ID = ?, 1, 55, 5, 5)"));

  // No text of the kind and nothing generated: not applied.
  EXPECT_FALSE(dataSet->PSUpdateRecord(ukDelete, &delta));
  // OnUpdateRecord that applies it leaves the updater out.
  struct TApplier {
    TDataSet* seen = nullptr;
    void Apply(TDataSet* dataSet, TUpdateKind, TUpdateAction& action) {
      seen = dataSet;
      action = uaApplied;
    }
  } applier;
  dataSet->OnUpdateRecord = TUpdateRecordEvent(&applier, &TApplier::Apply);
  EXPECT_TRUE(dataSet->PSUpdateRecord(ukModify, &delta));
  // The handler gets the provider's delta, not the dataset that raises the event.
  EXPECT_EQ(applier.seen, &delta);
  // Still the single entry of the first change: uaApplied kept the second one from reaching the
  // server.
  EXPECT_EQ(Executed(stUpdate).size(), 1u);
}

TEST_F(DADataSetProviderTest, AProvidersChangeWithoutAConnectionIsRefused) {
  OpenOrders(2);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :OLD_ID");
  TDeltaDataSet delta;
  delta.FieldDefs().Add("ID", ftInteger);
  delta.FieldDefs().Add("PRICE", ftInteger);
  delta.Open();
  delta.oldValues = {{"ID", Variant(5)}, {"PRICE", Variant(50)}};
  delta.newValues = {{"PRICE", Variant(55)}};
  // The first change leaves the update statement's component behind, bound to the connection.
  EXPECT_TRUE(dataSet->PSUpdateRecord(ukModify, &delta));
  // Only the dataset loses its connection. The kept component still has one and could execute, so
  // the dataset must check its own connection before the updater gets to work.
  dataSet->SetConnection(nullptr);
  EXPECT_EQ(RaisedMessage([&] { dataSet->PSUpdateRecord(ukModify, &delta); }), "Orders: Connection is not defined");
  EXPECT_EQ(Executed(stUpdate).size(), 1u);
}

// Without a result set the statement runs in the updater's dataset for custom statements, which
// is left closed for the next one.
TEST_F(DADataSetProviderTest, AStatementWithoutResultSetRunsInTheCustomStatementDataSet) {
  OpenOrders(1);
  TParams params;
  params.CreateParam(ftInteger, "x", ptUnknown)->SetValue(Variant(7));
  EXPECT_EQ(Updater().UpdateQueryOfKind(stCustom), nullptr);
  dataSet->PSExecuteStatement("update orders set PRICE = ? where ID = 1", &params, nullptr);
  // The list is read at each call, so the changed value must show up as 8 in the second statement.
  params.Items(0)->SetValue(Variant(8));
  dataSet->PSExecuteStatement("update orders set PRICE = ? where ID = 2", &params, nullptr);
  // Both entries come from the log of one command, so the second call reused the dataset of the
  // first. The command sees ? again, because the numbered form is used only inside the dataset.
  EXPECT_THAT(Executed(stCustom), ::testing::ElementsAre("Execute(update orders set PRICE = ? where ID = 1, 1, 7)",
                                                         "Execute(update orders set PRICE = ? where ID = 2, 1, 8)"));
  auto* shared = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(stCustom));
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->Active());
}

TEST_F(DADataSetProviderTest, DefaultValuesConstantsLocallyTheRestInOneServerQuery) {
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders"), TableColumn("PAID", "orders", dtBoolean),
                  TableColumn("MADE", "orders", dtDateTime), TableColumn("BY_USER", "orders", dtString),
                  TableColumn("NOTE", "orders", dtString)};
  rows.Rows.push_back({Variant(1), Variant(10), Variant(false), Variant(), Variant(), Variant()});
  SetQuery("SELECT ID, PRICE, PAID, MADE, BY_USER, NOTE FROM orders", std::move(rows));
  dataSet->Open();
  dataSet->FieldByName("PRICE")->SetDefaultExpression("(10)");
  dataSet->FieldByName("PAID")->SetDefaultExpression("TRUE");
  dataSet->FieldByName("NOTE")->SetDefaultExpression("'none'");
  // Read-only fields take their defaults too.
  dataSet->FieldByName("NOTE")->SetReadOnly(true);
  // Taken after the open, so that every later difference is due to the defaults alone.
  const Integer executes = Server().CallCount("Execute");

  dataSet->Append();
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 10);
  EXPECT_TRUE(dataSet->FieldByName("PAID")->AsBoolean());
  EXPECT_EQ(dataSet->FieldByName("NOTE")->AsString(), "none");
  // Constants are worked out locally, so adding a record with only such defaults costs no
  // statement.
  EXPECT_EQ(Server().CallCount("Execute"), executes);
  dataSet->Cancel();

  TTestRows values;
  values.Columns = {TableColumn("now", ""), TableColumn("current_user", "", dtString)};
  values.Columns[0].DataType = dtDateTime;
  values.Rows.push_back({Variant(TDateTime(46000.5)), Variant(AnsiString("kim"))});
  // This text has to match the generated query exactly: the expressions joined in field order,
  // MADE before BY_USER, without a FROM. The constant defaults of PRICE, PAID and NOTE do not
  // appear in it.
  Server().SetResult("SELECT now(), current_user", std::move(values));
  dataSet->FieldByName("MADE")->SetDefaultExpression("now()");
  dataSet->FieldByName("BY_USER")->SetDefaultExpression("current_user");
  dataSet->Append();
  EXPECT_EQ(dataSet->FieldByName("MADE")->AsDateTime(), TDateTime(46000.5));
  EXPECT_EQ(dataSet->FieldByName("BY_USER")->AsString(), "kim");
  // Constants are still filled in locally when other fields of the same record need the server.
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 10);
  // One query for both expressions, run once.
  EXPECT_EQ(Server().CallCount("Execute"), executes + 1);
  EXPECT_THAT(Executed(stCustom), ::testing::ElementsAre("Execute(SELECT now(), current_user, 1)"));
  dataSet->Cancel();
  EXPECT_EQ(connection->ConnectCount(), 0);

  // A failing query passes its error on and gives the connection use back.
  Server().FailOn("Execute", Server().CallCount("Execute") + 1, Exception("no now"));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Append(); }), "no now");
  // The test does not fix which state a failed Append leaves behind; a record still being inserted
  // is cancelled so that the count below is taken in browse state.
  if (dataSet->State() != dsBrowse) dataSet->Cancel();
  EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(DADataSetProviderTest, AMemoReadThroughAStreamShowsCRLFWithConvertEOL) {
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("NOTE", "orders", dtMemo)};
  rows.Rows.push_back({Variant(1), Variant(AnsiString("a\nb\nc"))});
  SetQuery("SELECT ID, NOTE FROM orders", std::move(rows));
  dataSet->Open();
  TField* note = dataSet->FieldByName("NOTE");
  auto read = [&](TBlobStreamMode mode) {
    std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(note, mode);
    // The size must come from the stream and not from the stored value: with ConvertEOL the five
    // characters of the memo become seven.
    AnsiString text(static_cast<std::size_t>(stream->Size()), '\0');
    stream->ReadBuffer(text.data(), static_cast<Integer>(text.size()));
    return text;
  };
  EXPECT_EQ(read(bmRead), "a\nb\nc");
  // The field's own reading, which takes the value without a stream unless the ends change.
  EXPECT_EQ(note->AsString(), "a\nb\nc");
  connection->SetConvertEOL(true);
  EXPECT_EQ(read(bmRead), "a\r\nb\r\nc");
  EXPECT_EQ(note->AsString(), "a\r\nb\r\nc");
  // A change of form only: the record's blob has no rollback copy, the record is unchanged.
  EXPECT_FALSE(dataSet->GetFieldBlob(note)->GetModified());
  // Asking for the blob of a field that is not a blob is an error, not a null result.
  EXPECT_EQ(RaisedMessage([&] { dataSet->GetFieldBlob(dataSet->FieldByName("ID")); }), "Orders: Field is not BLOB");
  // Writing does not convert.
  dataSet->Edit();
  {
    // The inner block destroys the stream before the blob is read back, so the check sees the
    // finished write. ConvertEOL is still on, yet the line break stays a single LF.
    std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(note, bmWrite);
    const AnsiString text = "x\ny";
    stream->WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  }
  EXPECT_EQ(dataSet->GetFieldBlob(note)->GetAsString(), "x\ny");
  dataSet->Cancel();
  dataSet->Close();
  EXPECT_EQ(dataSet->GetFieldBlob(note), nullptr);
}

TEST_F(DADataSetProviderTest, SwitchingTheFilterKeepsTheCurrentRecordWhenVisible) {
  dataSet->SetKeyFields("ID");
  OpenOrders(4);
  // Setting the text alone filters nothing; it takes effect when Filtered is switched on below.
  dataSet->SetFilter("ID > 1");
  ASSERT_TRUE(dataSet->Locate("ID", Variant(3), {}));
  dataSet->SetFiltered(true);
  EXPECT_EQ(CurrentId(), 3);
  dataSet->SetFiltered(false);
  EXPECT_EQ(CurrentId(), 3);
  dataSet->First();
  dataSet->SetFiltered(true);
  // First went to record 1, which the filter hides. The position cannot be kept, so the cursor
  // lands on 2, the first visible record.
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(DADataSetProviderTest, ALargeIntegerStateValueKeepsAll64Bits) {
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("BIG", "orders", dtInt64)};
  rows.Rows.push_back({Variant(1), Variant(Int64{1})});
  SetQuery("SELECT ID, BIG FROM orders", std::move(rows));
  dataSet->Open();
  TField* big = dataSet->FieldByName("BIG");
  ASSERT_NE(dynamic_cast<TLargeintField*>(big), nullptr);
  // 2^53 + 1 is 9007199254740993, the first positive integer a double cannot hold. A detour
  // through a double would come back as 9007199254740992 and fail the check.
  constexpr Int64 kBeyondDouble = (Int64{1} << 53) + 1;
  dataSet->Edit();
  dataSet->SetStateFieldValue(dsEdit, big, Variant(kBeyondDouble));
  EXPECT_EQ(big->AsLargeInt(), kBeyondDouble);
  dataSet->SetStateFieldValue(dsEdit, big, Null());
  EXPECT_TRUE(big->IsNull());
  EXPECT_EQ(dataSet->State(), dsEdit);
  dataSet->Cancel();
}

// At design time a new field list takes the server's default expressions (with DefaultValues on).
TEST_F(DADataSetProviderTest, AtDesignTimeANewFieldListTakesTheServersDefaults) {
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
  // Only PRICE carries a default in its column description, so ID shows what happens to a field
  // without one.
  rows.Columns[1].DefaultExpr = "(10)";
  rows.Rows.push_back({Variant(1), Variant(10)});
  SetQuery(kSupportOrders, std::move(rows));
  dataSet->Open();
  dataSet->Close();
  // The field definitions outlast the close and serve to create the fields by hand. Such fields
  // are not dropped with the next close, so the pointer to PRICE can be used through the rest of
  // the test.
  for (Integer i = 0; i < dataSet->FieldDefs().Count(); ++i) dataSet->FieldDefs()[i]->CreateField(dataSet.get());
  TField* price = dataSet->FieldByName("PRICE");
  // A closed record set keeps its field descriptors only while prepared.
  dataSet->Prepare();
  dataSet->Options().SetDefaultValues(true);
  // Not designing: nothing.
  dataSet->DataEvent(deFieldListChange, 0);
  EXPECT_EQ(price->DefaultExpression(), "");
  // The reverse of the first attempt, which had DefaultValues on without design mode. Neither
  // condition is enough alone.
  dataSet->SetDesigning(true);
  dataSet->Options().SetDefaultValues(false);
  dataSet->DataEvent(deFieldListChange, 0);
  EXPECT_EQ(price->DefaultExpression(), "");
  dataSet->Options().SetDefaultValues(true);
  dataSet->DataEvent(deFieldListChange, 0);
  EXPECT_EQ(price->DefaultExpression(), "(10)");
  EXPECT_EQ(dataSet->FieldByName("ID")->DefaultExpression(), "");
  dataSet->UnPrepare();

  // Closed and not prepared, the descriptors are read again for it first.
  price->SetDefaultExpression("");
  // Makes sure the descriptors are really gone after UnPrepare; otherwise the next event could
  // take the default from what was left over.
  ASSERT_EQ(dataSet->IRecordSet()->Fields().Count(), 0);
  dataSet->DataEvent(deFieldListChange, 0);
  EXPECT_EQ(price->DefaultExpression(), "(10)");
  EXPECT_FALSE(dataSet->Active());
  // Whatever was prepared to read the descriptors is undone, so the event leaves the dataset
  // closed and unprepared as it found it.
  EXPECT_FALSE(dataSet->IsPrepared());
  dataSet->SetDesigning(false);
}

}  // namespace
}  // namespace tervane::testing
