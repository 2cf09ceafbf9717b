// The dataset updater over the test provider: the StrictUpdate check after the statement ran, the
// dataset's own refresh and lock texts, batches of cached inserts, parameters that name old values
// or no field at all, and output values taken back into the record.

#include "data/access/components/DADataSetUpdater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/memory/store/tests/ObjectTypeTestSupport.h"
#include "platform/dataset/Fields.h"
#include "platform/text/StrUtils.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the updater through edits, appends and direct calls on small datasets, then judges it by
// the record's values and by what reached the test server. Each internal query logs what its
// command executed, and Executed reads that log back with the parameter values. A result has to be
// registered under the native text, with "?" for each named parameter, before the statement runs.
// The later fixtures use the same base for memos and objects, where a refreshed value must reach
// the record's stored state and not just the edit buffer.
constexpr const char* kUpdaterOrders = "SELECT ID, NAME, PRICE FROM orders";

// Records what BeforeUpdateExecute sees and can fill in a parameter no field matches.
struct TUpdateExecuteProbe {
  std::vector<Integer> kinds;
  // One list per event, pushed together with kinds, so equal indexes describe the same statement.
  std::vector<std::vector<AnsiString>> names;
  // While false, NOPE stays untouched, which lets a test see what happens when a handler is
  // present but sets nothing.
  bool fillUnknown = false;
  AnsiString outputName;
  void Before(TDataSet*, TStatementTypes statementKinds, TParams* params) {
    // The whole set is kept as its raw mask, so a test compares it with the mask of a set it
    // builds itself, not with a single kind's value.
    kinds.push_back(static_cast<Integer>(statementKinds.Raw()));
    std::vector<AnsiString> seen;
    for (Integer i = 0; i < params->Count(); ++i) {
      TParam* param = params->Items(i);
      seen.push_back(param->Name());
      if (fillUnknown && param->Name() == "NOPE") param->SetValue(Variant(AnsiString("filled")));
      // The event comes before the statement executes, so a direction set here is in place when
      // the output values are read back.
      if (param->Name() == outputName) param->SetParamType(ptOutput);
    }
    names.push_back(seen);
  }
};

// A provider's updater that reads its output parameters back, as a RETURNING clause needs.
class TReturningUpdater : public TDADataSetUpdater {
 public:
  explicit TReturningUpdater(TDataSetService* service) : TDADataSetUpdater(service) {}

 protected:
  bool KeepOutputParams() override { return true; }
};

// The hook works in a chain: the dataset names this service class, the service creates the
// updater, and the updater keeps its output parameters.
class TReturningService : public TWritableService {
  TERVANE_CLASS(TReturningService, TWritableService)

 public:
  explicit TReturningService(TMemDataSet* dataSet) : TWritableService(dataSet) {
    // While the base constructor runs, a virtual call cannot reach this class's override, so the
    // creation is done again here. The qualified name makes it plain that exactly this version
    // runs.
    TReturningService::CreateDataSetUpdater();
  }
  // The service takes ownership of the updater, while the updater holds only a plain pointer back
  // to the service.
  void CreateDataSetUpdater() override { SetDataSetUpdater(std::make_unique<TReturningUpdater>(this)); }
};

class TReturningDataSet : public TCustomDADataSet {
 public:
  explicit TReturningDataSet(TComponent* owner) : TCustomDADataSet(owner) {}

 protected:
  TDataSetServiceClass GetDataSetServiceClass() override { return TDataSetServiceClass::Of<TReturningService>(); }
};

// Every test starts on an open dataset in browse state, at record 1 of two: (1, one, 10) and (2,
// two, 20).
class DADataSetUpdaterTest : public DADataSetServiceTestBase {
 protected:
  DADataSetUpdaterTest() {
    dataSet->SetKeyFields("ID");
    OpenOrders();
  }

  // Needs a closed dataset. It sets the text and the rows but no key fields or options, so a test
  // that swaps in another dataset sets those itself.
  void OpenOrders() {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("NAME", "orders", dtString),
                    TableColumn("PRICE", "orders")};
    rows.Rows.push_back({Variant(1), Variant(AnsiString("one")), Variant(10)});
    rows.Rows.push_back({Variant(2), Variant(AnsiString("two")), Variant(20)});
    SetQuery(kUpdaterOrders, std::move(rows));
    dataSet->Open();
  }

  // The cast throws std::bad_cast if the service holds another kind of updater. The reference
  // belongs to the current dataset's service, so fetch it again after dataSet is replaced.
  TDADataSetUpdater& Updater() const { return dynamic_cast<TDADataSetUpdater&>(*Service().Updater()); }
  // The statements the internal component of a kind executed, with their parameter values.
  std::vector<AnsiString> Executed(TStatementType kind) const {
    // A kind that has no query yet gives null, and the cast of a null pointer is null too. Both
    // that and a query without a command answer an empty list, so a test can assert that nothing
    // ran.
    auto* query = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(kind));
    if (!query || !query->ICommand()) return {};
    // The log accumulates over the life of the command, which is why tests compare with a running
    // count or look at back().
    return dynamic_cast<TTestCommand&>(*query->ICommand()).Log().Texts("Execute");
  }
  // Works on the current record, and Post is what runs the update. When Post raises, the caller
  // cancels before the next edit.
  void EditPrice(Integer price) {
    dataSet->Edit();
    dataSet->FieldByName("PRICE")->SetValue(Variant(price));
    dataSet->Post();
  }
};

TEST_F(DADataSetUpdaterTest, StrictUpdateChecksTheRowsAfterTheStatementRan) {
  // The server looks a statement up by this exact text, the form SQLUpdate takes once its named
  // parameters have become "?".
  constexpr const char* kNative = "UPDATE orders SET PRICE = ? WHERE ID = ?";
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :OLD_ID");
  struct Case {
    Integer rows;
    bool strict;
    const char* message;
  };
  // With StrictUpdate a count of 1 passes and so does -1; 0 and 2 raise with the count in the
  // message. Without it the same 0 and 2 pass.
  const Case cases[] = {
      {0, true, "Update failed. Found 0 records"},
      {1, true, "(no exception)"},
      {2, true, "Update failed. Found 2 records"},
      {-1, true, "(no exception)"},  // the server reported no count
      {0, false, "(no exception)"},
      {2, false, "(no exception)"},
  };
  // Runs on through the cases because the log is not cleared: after the third case it must hold
  // three statements, even though two of those posts raised. Setting 30 on a record that already
  // holds 30 still counts as a change to send.
  std::size_t ran = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rows " << c.rows << " strict " << c.strict);
    Server().SetStatement(kNative, TTestStatement{{}, {}, c.rows});
    dataSet->Options().SetStrictUpdate(c.strict);
    EXPECT_EQ(RaisedMessage([&] { EditPrice(30); }), c.message);
    // A refused Post leaves the edit open. Cancelling it gives the next case a fresh edit that
    // starts from the stored record.
    if (dataSet->State() != dsBrowse) dataSet->Cancel();
    // The statement ran in every case: the check comes after it.
    EXPECT_EQ(Executed(stUpdate).size(), ++ran);
    // The server's count is kept even when the check raises, and -1 is passed on unchanged.
    EXPECT_EQ(dataSet->RowsAffected(), c.rows);
  }
  // The last two values follow the order of the markers: 30 for PRICE, then 1 for OLD_ID.
  EXPECT_EQ(Executed(stUpdate).back(), "Execute(UPDATE orders SET PRICE = ? WHERE ID = ?, 1, 30, 1)");
}

TEST_F(DADataSetUpdaterTest, NothingToRunRaisesWithStrictUpdateOnly) {
  // A query without a table gives the generator nothing to write.
  dataSet->Close();
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "")};
  rows.Rows.push_back({Variant(1)});
  SetQuery("SELECT 1 AS ID", std::move(rows));
  dataSet->SetKeyFields("");
  dataSet->Open();
  dataSet->Options().SetStrictUpdate(true);
  // PerformAppend is called directly so that its result can be seen. Having no statement counts as
  // zero affected rows, which the strict check refuses with the same message as a statement that
  // matched nothing.
  EXPECT_EQ(RaisedMessage([&] { Updater().PerformAppend(); }), "Update failed. Found 0 records");
  dataSet->Options().SetStrictUpdate(false);
  // Without the check, the return value is the one sign that nothing was run.
  EXPECT_FALSE(Updater().PerformAppend());
}

TEST_F(DADataSetUpdaterTest, RefreshConditionAndLockClauseComposeWithTheFinalSQL) {
  // The leading spaces and the lower-case keyword show that neither stops the text from being
  // recognised as a bare condition.
  dataSet->SQLRefresh().SetText("  where ID = :ID");
  const AnsiString refresh = Updater().GetStatementText(stRefresh);
  // The keyword is dropped and the rest goes through SQLAddWhere, so the condition joins the final
  // SQL by the dataset's own rules and comes out with an upper-case WHERE.
  EXPECT_EQ(refresh, dataSet->SQLAddWhere(dataSet->GetFinalSQL(), "ID = :ID"));
  EXPECT_THAT(refresh, HasSubstr("WHERE ID = :ID"));
  EXPECT_THAT(refresh, HasSubstr(kUpdaterOrders));

  dataSet->SQLLock().SetText("FOR UPDATE");
  // The clause is appended to the refresh text after a lone CR, not CR LF, so the comparison has
  // to match that exactly.
  EXPECT_EQ(Updater().GetStatementText(stLock), refresh + "\rFOR UPDATE");
  // Full texts stay as written.
  dataSet->SQLRefresh().SetText("SELECT * FROM orders WHERE ID = :ID");
  dataSet->SQLLock().SetText("SELECT 1 FROM orders FOR UPDATE");
  // Texts taken whole from the dataset's lines end with CR LF after the last line; the composed
  // ones above have no such ending.
  EXPECT_EQ(Updater().GetStatementText(stRefresh), "SELECT * FROM orders WHERE ID = :ID\r\n");
  EXPECT_EQ(Updater().GetStatementText(stLock), "SELECT 1 FROM orders FOR UPDATE\r\n");
  EXPECT_EQ(Updater().GetStatementText(stCustom), "");
}

TEST_F(DADataSetUpdaterTest, RefreshCopiesTheReturnedRowAndChecksItsCount) {
  dataSet->SQLRefresh().SetText("WHERE ID = :ID");
  ASSERT_THAT(Updater().GetStatementText(stRefresh), HasSubstr("WHERE ID = :ID"));
  TTestRows fresh;
  fresh.Columns = {TableColumn("ID", "orders"), TableColumn("NAME", "orders", dtString),
                   TableColumn("PRICE", "orders")};
  fresh.Rows.push_back({Variant(1), Variant(AnsiString("renamed")), Variant(11)});
  // The text the command gets: the component's lines, placeholders as "?".
  const AnsiString nativeText = "SELECT ID, NAME, PRICE FROM orders\r\nWHERE ID = ?";
  Server().SetResult(nativeText, fresh);
  dataSet->Options().SetStrictUpdate(true);
  // Running the refresh directly leaves the dataset in browse state, so the values checked next
  // come from the copied row and not from an edit.
  EXPECT_TRUE(Updater().PerformSQL("", TStatementTypes{stRefresh}));
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "renamed");
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 11);
  EXPECT_EQ(dataSet->RowsAffected(), 1);

  // The same key now returns two rows. The server was given its own copy of the rows before, so
  // the changed set has to be registered again. Two rows for one record make the refresh
  // ambiguous, and the strict check raises.
  fresh.Rows.push_back({Variant(1), Variant(AnsiString("twice")), Variant(12)});
  Server().SetResult(nativeText, fresh);
  EXPECT_EQ(RaisedMessage([&] { Updater().PerformSQL("", TStatementTypes{stRefresh}); }),
            "Refresh failed. Found 2 records");
}

// A generated refresh finds the record by its current key, except while the record's changes
// are cached and not yet applied: the server still holds the old key then.
TEST_F(DADataSetUpdaterTest, InCachedUpdatesARefreshLooksForTheOldKeyUntilTheChangeIsApplied) {
  // The generated statements have no results set up here. With the count check off, only their key
  // parameter matters.
  dataSet->Options().SetStrictUpdate(false);
  // Makes ApplyUpdates refresh the record after its UPDATE, which gives the second refresh to
  // compare.
  serviceDataSet->SetRefreshOptions(TRefreshOptions{roAfterUpdate});
  dataSet->Close();
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  dataSet->Edit();
  // The key goes from 1 to 7 in memory only. The refresh before applying must still ask for 1, the
  // one inside ApplyUpdates for 7.
  dataSet->FieldByName("ID")->SetValue(Variant(7));
  dataSet->Post();
  EXPECT_TRUE(Updater().PerformSQL("", TStatementTypes{stRefresh}));
  dataSet->ApplyUpdates();
  const std::vector<AnsiString> refreshes = Executed(stRefresh);
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_THAT(refreshes[0], ::testing::EndsWith("WHERE\r\n  ID = ?, 1, 1)")) << "before applying";
  EXPECT_THAT(refreshes[1], ::testing::EndsWith("WHERE\r\n  ID = ?, 1, 7)")) << "applying";
}

// The internal statements end with the dataset's cursor: a prepared statement may hold a server
// cursor or a transaction.
TEST_F(DADataSetUpdaterTest, ClosingTheDataSetUnpreparesTheInternalStatements) {
  dataSet->Options().SetStrictUpdate(false);
  dataSet->SQLRefresh().SetText("WHERE ID = :ID");
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  dataSet->Options().SetPrepareUpdateSQL(true);
  EditPrice(30);
  Updater().PerformSQL("", TStatementTypes{stRefresh});
  // Both pointers are read again after Close: the internal components outlive the dataset's cursor
  // and lose only their prepared state.
  auto* refresh = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(stRefresh));
  auto* update = dynamic_cast<TCustomDADataSet*>(Updater().UpdateQueryOfKind(stUpdate));
  ASSERT_NE(refresh, nullptr);
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(refresh->IsPrepared());
  EXPECT_TRUE(update->IsPrepared());
  dataSet->Close();
  EXPECT_FALSE(refresh->IsPrepared());
  EXPECT_FALSE(update->IsPrepared());
}

TEST_F(DADataSetUpdaterTest, CachedInsertsRunInBatchesOfTheBatchSize) {
  TUpdateExecuteProbe probe;
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&probe, &TUpdateExecuteProbe::Before);
  dataSet->Options().SetStrictUpdate(false);
  dataSet->Options().SetUpdateBatchSize(3);
  // The mode is switched while the dataset is closed. From then on, posts wait in memory until
  // ApplyUpdates.
  dataSet->Close();
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  // Five inserts, 10 to 14, with a batch size of 3 make one full batch of three and a last one of
  // two, which must be sent although it is not full. NAME is never set, so the generated inserts
  // list two columns.
  for (Integer id = 10; id < 15; ++id) {
    dataSet->Append();
    dataSet->FieldByName("ID")->SetValue(Variant(id));
    dataSet->FieldByName("PRICE")->SetValue(Variant(id * 100));
    dataSet->Post();
  }
  dataSet->ApplyUpdates();

  // Only the two batches ran; the inserts were collected.
  EXPECT_TRUE(Executed(stInsert).empty());
  const std::vector<AnsiString> batches = Executed(stBatchUpdate);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_THAT(batches[0], HasSubstr("(?, ?);, 1, 10, 1000, 11, 1100, 12, 1200)"));
  EXPECT_THAT(batches[1], HasSubstr("(?, ?);, 1, 13, 1300, 14, 1400)"));
  // The event fires once per batch and names only the batch kind; the inserts collected inside it
  // raise no event of their own.
  const Integer batchMask = static_cast<Integer>(TStatementTypes{stBatchUpdate}.Raw());
  EXPECT_THAT(probe.kinds, ElementsAre(batchMask, batchMask));
  ASSERT_EQ(probe.names.size(), 2u);
  // Each parameter gets its statement's position in the batch as a prefix, so equal field names do
  // not collide. The position starts again at 0 in the second batch.
  EXPECT_THAT(probe.names[0], ElementsAre("P_0_ID", "P_0_PRICE", "P_1_ID", "P_1_PRICE", "P_2_ID", "P_2_PRICE"));
  EXPECT_THAT(probe.names[1], ElementsAre("P_0_ID", "P_0_PRICE", "P_1_ID", "P_1_PRICE"));
  // Three statements joined by ";" and CR LF.
  const AnsiString first = batches[0];
  // Three statements have two joins. The ";" that closes the batch has no CR LF after it, so the
  // search does not count it.
  std::size_t joins = 0;
  for (std::size_t at = first.find(";\r\n"); at != AnsiString::npos; at = first.find(";\r\n", at + 1)) ++joins;
  EXPECT_EQ(joins, 2u);
  // The collected batch is emptied once it has run; otherwise the last two inserts would go out
  // again with the next apply.
  EXPECT_EQ(Updater().BatchCount(), 0);
}

TEST_F(DADataSetUpdaterTest, UserStatementsRenameTheirParametersInABatch) {
  dataSet->Options().SetStrictUpdate(false);
  dataSet->Options().SetUpdateBatchSize(2);
  dataSet->SQLInsert().SetText("INSERT INTO orders (ID) VALUES (:ID)");
  dataSet->Close();
  dataSet->SetCachedUpdates(true);
  dataSet->Open();
  for (Integer id = 10; id < 12; ++id) {
    dataSet->Append();
    dataSet->FieldByName("ID")->SetValue(Variant(id));
    dataSet->Post();
  }
  dataSet->ApplyUpdates();
  // The user's text ends with its own line break, so here the ";" stands on a line by itself,
  // unlike in the generated inserts. Both statements name :ID, and the values 10 and 11 show that
  // each kept its own parameter.
  EXPECT_THAT(Executed(stBatchUpdate),
              ElementsAre("Execute(INSERT INTO orders (ID) VALUES (?)\r\n;\r\nINSERT INTO orders (ID) VALUES "
                          "(?)\r\n;, 1, 10, 11)"));
}

TEST_F(DADataSetUpdaterTest, OldPrefixTakesTheOldValueUnlessAFieldHasTheWholeName) {
  dataSet->Options().SetStrictUpdate(false);
  // The prefix is in lower case here and in upper case in the direct call below; both are
  // recognised.
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE PRICE = :old_PRICE");
  EditPrice(12);
  // PRICE appears twice with different values: 12 as just edited, then 10 as it was before the
  // edit.
  EXPECT_THAT(Executed(stUpdate), ElementsAre("Execute(UPDATE orders SET PRICE = ? WHERE PRICE = ?, 1, 12, 10)"));

  // The name goes in and out: the call strips the prefix from it when it settles on the old value
  // of a field.
  AnsiString name = "OLD_PRICE";
  bool isOld = false;
  Integer recordIndex = 0;
  EXPECT_EQ(Updater().FieldForParamName(name, isOld, recordIndex), dataSet->FieldByName("PRICE"));
  EXPECT_TRUE(isOld);
  EXPECT_EQ(name, "PRICE");
  EXPECT_EQ(recordIndex, -1);

  // A dataset with a field OLD_PRICE binds that field's new value.
  dataSet->Close();
  TTestRows rows;
  rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders"), TableColumn("OLD_PRICE", "orders")};
  rows.Rows.push_back({Variant(1), Variant(10), Variant(7)});
  SetQuery("SELECT ID, PRICE, OLD_PRICE FROM orders", std::move(rows));
  dataSet->Open();
  // The first call cut the name down to PRICE, so it is set again. isOld is still true from that
  // call, which makes the check for false below meaningful.
  name = "OLD_PRICE";
  EXPECT_EQ(Updater().FieldForParamName(name, isOld, recordIndex), dataSet->FieldByName("OLD_PRICE"));
  EXPECT_FALSE(isOld);
  EditPrice(13);
  // The update text is unchanged, yet its last value is now 7, the content of the field OLD_PRICE,
  // and not 10, the old value of PRICE.
  EXPECT_EQ(Executed(stUpdate).back(), "Execute(UPDATE orders SET PRICE = ? WHERE PRICE = ?, 1, 13, 7)");
}

TEST_F(DADataSetUpdaterTest, OnlyAWholeNumberNamesAFieldByItsNumber) {
  struct Case {
    const char* name;
    const char* field;  // nullptr: no field
    bool isOld;
    Integer recordIndex;
  };
  // Fields are counted from one: "3" is PRICE, the third of ID, NAME and PRICE, and the number is
  // also handed back as the record index. "OLD_2x" finds no field but still reports the prefix.
  const Case cases[] = {
      {"3", "PRICE", false, 3},
      {"OLD_1", "ID", true, 1},
      {"1abc", nullptr, false, -1},  // a name that begins with digits is no number
      {"2 ", nullptr, false, -1},
      {"OLD_2x", nullptr, true, -1},
      {"99999999999", nullptr, false, -1},  // beyond any record index
      {"NAME", "NAME", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnsiString name = c.name;
    // Both results start with values the case does not expect, so a call that fails to write one
    // of them is caught.
    bool isOld = !c.isOld;
    Integer recordIndex = 0;
    TField* field = Updater().FieldForParamName(name, isOld, recordIndex);
    EXPECT_EQ(field, c.field ? dataSet->FieldByName(c.field) : nullptr);
    EXPECT_EQ(isOld, c.isOld);
    EXPECT_EQ(recordIndex, c.recordIndex);
  }
}

TEST_F(DADataSetUpdaterTest, AParameterWithoutAFieldNeedsABeforeUpdateExecuteHandler) {
  dataSet->Options().SetStrictUpdate(false);
  dataSet->SQLUpdate().SetText("UPDATE orders SET NAME = :NOPE WHERE ID = :ID");
  // Without a handler nobody could supply the value, so the update stops before anything is sent;
  // the empty log below confirms it.
  EXPECT_EQ(RaisedMessage([&] { EditPrice(12); }), "Not found field corresponding parameter NOPE");
  dataSet->Cancel();
  EXPECT_TRUE(Executed(stUpdate).empty());

  TUpdateExecuteProbe probe;  // leaves the parameter as it is
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&probe, &TUpdateExecuteProbe::Before);
  // With a handler assigned, the missing field is tolerated until the event has run. A parameter
  // still without a value then has no data type to bind, and that raises instead.
  EXPECT_EQ(RaisedMessage([&] { EditPrice(12); }), "Unknown data type of parameter NOPE");
  dataSet->Cancel();

  probe.fillUnknown = true;
  EXPECT_EQ(RaisedMessage([&] { EditPrice(12); }), "(no exception)");
  EXPECT_EQ(Executed(stUpdate).back(), "Execute(UPDATE orders SET NAME = ? WHERE ID = ?, 1, filled, 1)");
}

TEST_F(DADataSetUpdaterTest, ReturnedValuesAreWrittenIntoTheRecord) {
  // With ReturnParams the statement's output parameters carry values back into the record.
  dataSet->Close();
  auto returning = std::make_unique<TReturningDataSet>(nullptr);
  returning->SetConnection(connection.get());
  returning->SetName("Returning");
  dataSet = std::move(returning);
  OpenOrders();
  TUpdateExecuteProbe probe;
  probe.outputName = "NAME";
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&probe, &TUpdateExecuteProbe::Before);
  dataSet->Options().SetStrictUpdate(false);
  dataSet->Options().SetReturnParams(true);
  constexpr const char* kNative = "UPDATE orders SET PRICE = ? WHERE ID = ? RETURNING NAME INTO ?";
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID RETURNING NAME INTO :NAME");
  TTestStatement statement;
  // The parameters are declared in the order of the markers in the text: two inputs, then the
  // output that RETURNING fills.
  statement.Params = {{"PRICE", dtInt32, ptInput}, {"ID", dtInt32, ptInput}, {"NAME", dtString, ptOutput, 20}};
  statement.OutValues = {{"NAME", Variant(AnsiString("from server"))}};
  statement.RowsAffected = 1;
  Server().SetStatement(kNative, statement);
  EditPrice(40);
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "from server");
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 40);
  // Kept in the record store, not only in the buffer.
  dataSet->Next();
  dataSet->First();
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "from server");
}

TEST_F(DADataSetUpdaterTest, ExecuteSQLAnswersTheFirstFieldOfTheFirstRow) {
  TTestRows rows;
  rows.Columns = {TableColumn("N", "")};
  rows.Rows.push_back({Variant(42)});
  // A second row that must be ignored: the answer is 42, not 43.
  rows.Rows.push_back({Variant(43)});
  Server().SetResult("SELECT N FROM keys", std::move(rows));
  dataSet->SetDebug(true);  // the traced road
  Variant value;
  Updater().ExecuteSQL("Custom", "SELECT N FROM keys", value);
  EXPECT_EQ(value.AsInteger(), 42);
  // The value is copied out and the query closed at once, so no cursor stays open behind a single
  // answer.
  EXPECT_FALSE(dynamic_cast<TCustomDADataSet&>(*Updater().UpdateQueryOfKind(stCustom)).Active());
  // No row at all leaves the value empty, which is not the same as null, and clears the 42 left
  // from the call before.
  Server().SetResult("SELECT N FROM none", TTestRows{{TableColumn("N", "")}, {}});
  Updater().ExecuteSQL("Custom", "SELECT N FROM none", value);
  EXPECT_TRUE(VarIsEmpty(value));
}

// A monitor that records the execute traces it is given: who, what, the pair's identifier and the
// label.
class TUpdaterTraceMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TUpdaterTraceMonitor, TCustomDASQLMonitor)

 public:
  // The one registered monitor, found through the class and not through an instance. A second one
  // would take its place.
  static inline TUpdaterTraceMonitor* Current = nullptr;

  struct TTrace {
    TObject* object;
    AnsiString sql;
    bool before;
    Integer messageID;
    AnsiString label;
  };

  explicit TUpdaterTraceMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) {
    SetOptions({});
    // Called from this constructor's body, where virtual calls already reach this class's
    // MonitorClass; from the base constructor they would not.
    AfterConstruction();
  }
  ~TUpdaterTraceMonitor() override {
    // Clears the slot only if it still holds this monitor, so that destroying an older one does
    // not unregister its successor.
    if (Current == this) Current = nullptr;
  }

  static TCustomDASQLMonitor* GetMonitor() { return Current; }
  // The cast is unchecked, so only monitors of this class may be registered here.
  static void RegisterMonitor(TCustomDASQLMonitor* monitor) { Current = static_cast<TUpdaterTraceMonitor*>(monitor); }
  static AnsiString GetCaption() { return "Updater traces"; }

  std::vector<TTrace> traces;

 protected:
  TDASQLMonitorClass MonitorClass() const override { return TDASQLMonitorClass::Of<TUpdaterTraceMonitor>(); }
  void TraceExecute(TMonitorEventKind, TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                    const AnsiString& operationName, const TDAParams*) override {
    // The identifier is given out before the statement and travels back through the reference, so
    // the trace after it carries the same number. With no traces recorded yet, the first pair gets
    // 0 + 100 = 100.
    if (beforeEvent) messageID = static_cast<Integer>(traces.size()) + 100;
    traces.push_back({object, Trim(sql), beforeEvent, messageID, operationName});
  }
};

TEST_F(DADataSetUpdaterTest, TheUpdaterTracesItsStatementsInTheDataSetsName) {
  // Goes out of scope before the fixture's dataset and connection are destroyed. Its destructor
  // empties Current, so their teardown finds no monitor instead of a dangling one.
  TUpdaterTraceMonitor monitor(nullptr);
  connection->MonitorClass = TDASQLMonitorClass::Of<TUpdaterTraceMonitor>();
  dataSet->Options().SetStrictUpdate(false);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  EditPrice(30);
  // Before and after the statement, as one pair, labelled with its kind; the internal component
  // traces nothing of its own.
  ASSERT_EQ(monitor.traces.size(), 2u);
  for (const TUpdaterTraceMonitor::TTrace& trace : monitor.traces) {
    EXPECT_EQ(trace.object, dataSet.get());
    // The trace shows the statement as written, with named parameters, and not the "?" form the
    // server receives.
    EXPECT_EQ(trace.sql, "UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
    EXPECT_EQ(trace.label, "Update");
    EXPECT_EQ(trace.messageID, 100);
  }
  EXPECT_TRUE(monitor.traces[0].before);
  EXPECT_FALSE(monitor.traces[1].before);

  // The default values' query carries its own label.
  TTestRows rows;
  rows.Columns = {TableColumn("N", "")};
  rows.Rows.push_back({Variant(5)});
  Server().SetResult("SELECT nextval('s')", std::move(rows));
  // The expression is evaluated by a query of its own when the record is appended, and the 5 it
  // returns becomes the field's value.
  dataSet->FieldByName("PRICE")->SetDefaultExpression("nextval('s')");
  monitor.traces.clear();
  dataSet->Append();
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 5);
  dataSet->Cancel();
  ASSERT_EQ(monitor.traces.size(), 2u);
  EXPECT_EQ(monitor.traces[0].label, "Select default values");
  EXPECT_EQ(monitor.traces[0].sql, "SELECT nextval('s')");

  // A trace lock on the dataset silences the updater too.
  monitor.traces.clear();
  dataSet->SetTraceLocked(true);
  EditPrice(31);
  EXPECT_TRUE(monitor.traces.empty());
}

// Values that reach the record as whole objects: memos read by a refresh or returned by a statement,
// and calculated fields kept in the record, computed again after the copy.
class DADataSetUpdaterBlobTest : public DADataSetServiceTestBase {
 protected:
  static constexpr const char* kNotes = "SELECT ID, PRICE, NOTE FROM orders";

  // Does not open the dataset: the tests still have to set options, persistent fields or another
  // dataset class, which must be in place first.
  DADataSetUpdaterBlobTest() {
    dataSet->SetKeyFields("ID");
    dataSet->Options().SetStrictUpdate(false);
    Server().SetResult(kNotes, Rows(10, Variant(AnsiString("old"))));
    dataSet->SQL().SetText(kNotes);
  }
  static TTestRows Rows(Integer price, const Variant& note) {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders"), TableColumn("NOTE", "orders", dtMemo)};
    rows.Rows.push_back({Variant(1), Variant(price), note});
    return rows;
  }
  AnsiString Note() const { return dataSet->FieldByName("NOTE")->AsString(); }
};

TEST_F(DADataSetUpdaterBlobTest, ARefreshTakesTheServersMemoAndRecalculatesCachedFields) {
  // The calculated value is stored with the record, so it would stay at its old result if the
  // refresh did not compute it again.
  dataSet->Options().SetCacheCalcFields(true);
  // The definitions of an open, then persistent fields for them and a calculated one.
  dataSet->Open();
  dataSet->Close();
  for (Integer i = 0; i < dataSet->FieldDefs().Count(); ++i) dataSet->FieldDefs()[i]->CreateField(dataSet.get());
  auto* twice = new TIntegerField(dataSet.get());  // owned by the dataset
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(dataSet.get());
  struct TCalc {
    TField* twice;
    void Run(TDataSet* ds) { twice->SetAsInteger(ds->FieldByName("PRICE")->AsInteger() * 2); }
  } calc{twice};
  dataSet->OnCalcFields = TDataSetNotifyEvent(&calc, &TCalc::Run);
  serviceDataSet->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
  dataSet->SQLRefresh().SetText("SELECT ID, PRICE, NOTE FROM orders WHERE ID = :ID");
  Server().SetResult("SELECT ID, PRICE, NOTE FROM orders WHERE ID = ?", Rows(30, Variant(AnsiString("new\ntext"))));
  dataSet->Open();
  ASSERT_EQ(twice->AsInteger(), 20);

  // The refresh runs inside Edit, before the user changes anything: PRICE goes from 10 to 30, and
  // TWICE therefore from 20 to 60.
  dataSet->Edit();
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsInteger(), 30);
  EXPECT_EQ(Note(), "new\ntext");
  EXPECT_EQ(twice->AsInteger(), 60);
  // The server's memo is the record's saved state: cancelling the edit keeps it.
  EXPECT_FALSE(dataSet->GetFieldBlob(dataSet->FieldByName("NOTE"))->GetModified());
  dataSet->Cancel();
  EXPECT_EQ(Note(), "new\ntext");
  EXPECT_EQ(twice->AsInteger(), 60);
  // Opening again runs the main query, whose registered row still has the old memo: the refresh
  // had changed only the record in memory.
  dataSet->Close();
  dataSet->Open();
  EXPECT_EQ(Note(), "old");

  // A null memo from the server makes the field null.
  Server().SetResult("SELECT ID, PRICE, NOTE FROM orders WHERE ID = ?", Rows(30, Null()));
  dataSet->Edit();
  EXPECT_TRUE(dataSet->FieldByName("NOTE")->IsNull());
  dataSet->Cancel();
}

TEST_F(DADataSetUpdaterBlobTest, AReturnedMemoIsWrittenIntoTheRecord) {
  // The first dataset lets go of the shared connection before its replacement is attached and
  // takes over.
  dataSet->SetConnection(nullptr);
  auto returning = std::make_unique<TReturningDataSet>(nullptr);
  returning->SetConnection(connection.get());
  returning->SetName("Returning");
  returning->SetKeyFields("ID");
  returning->Options().SetStrictUpdate(false);
  returning->SQL().SetText(kNotes);
  dataSet = std::move(returning);
  dataSet->Open();
  TUpdateExecuteProbe probe;
  probe.outputName = "NOTE";
  dataSet->BeforeUpdateExecute = TUpdateExecuteEvent(&probe, &TUpdateExecuteProbe::Before);
  dataSet->Options().SetReturnParams(true);
  dataSet->SQLUpdate().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID RETURNING NOTE INTO :NOTE");
  TTestStatement statement;
  statement.Params = {{"PRICE", dtInt32, ptInput}, {"ID", dtInt32, ptInput}, {"NOTE", dtMemo, ptOutput}};
  statement.OutValues = {{"NOTE", Variant(AnsiString("set by a trigger"))}};
  statement.RowsAffected = 1;
  Server().SetStatement("UPDATE orders SET PRICE = ? WHERE ID = ? RETURNING NOTE INTO ?", statement);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(40));
  dataSet->Post();
  EXPECT_EQ(Note(), "set by a trigger");
  // The main query still returns the old memo, so reading it again shows that the returned value
  // had gone into the record and not into the server's rows.
  dataSet->Close();
  dataSet->Open();
  EXPECT_EQ(Note(), "old");
}

// Object and nested-table values read by a refresh: the attributes reach the record's own object.
class DADataSetUpdaterObjectTest : public DADataSetServiceTestBase, public ::testing::WithParamInterface<Word> {
 protected:
  static constexpr const char* kPeople = "SELECT ID, ADDR FROM people";
  static constexpr const char* kRefresh = "SELECT ID, ADDR FROM people WHERE ID = ?";

  // The attributes are added before the first rows are built, because the column describes its
  // value through this type, and the values in a row follow the attributes' order: CITY, then ZIP.
  DADataSetUpdaterObjectTest() {
    tervane::test::AddAttribute(*address.Get(), "CITY", dtString, 20);
    tervane::test::AddAttribute(*address.Get(), "ZIP", dtInt32);
    dataSet->SetKeyFields("ID");
    dataSet->Options().SetStrictUpdate(false);
    Server().SetResult(kPeople, Rows(VarArrayOf({Variant(AnsiString("Seoul")), Variant(100)})));
    dataSet->SQL().SetText(kPeople);
    dataSet->SQLRefresh().SetText("SELECT ID, ADDR FROM people WHERE ID = :ID");
  }
  TTestRows Rows(const Variant& addr) const {
    TTestRows rows;
    TTestColumn object = TableColumn("ADDR", "people", GetParam());
    // The column takes a plain pointer; the fixture's address member holds the reference that
    // keeps the type alive.
    object.ObjectType = address.Get();
    rows.Columns = {TableColumn("ID", "people"), object};
    rows.Rows.push_back({Variant(1), addr});
    return rows;
  }
  // A sub-field of the current record, through the record set.
  Variant Attribute(const char* name) const {
    TCRRecordSet* recordSet = dataSet->IRecordSet();
    // Attributes have descriptors and numbers of their own in the record set, so they are found by
    // name like top-level fields.
    TFieldDesc* desc = recordSet->Fields().FindField(name);
    EXPECT_NE(desc, nullptr);
    // EXPECT_NE does not end the function, so a missing field must not be dereferenced here.
    return desc ? recordSet->GetFieldAsVariant(desc->FieldNo(), serviceDataSet->ActiveBuffer()) : Variant();
  }
  bool AddressIsNull() const {
    TCRRecordSet* recordSet = dataSet->IRecordSet();
    return recordSet->GetNull(recordSet->Fields().FindField("ADDR")->FieldNo(), serviceDataSet->ActiveBuffer());
  }

  TSharedRef<TObjectType> address =
      TSharedRef<TObjectType>::Adopt(tervane::test::NewObjectType("ADDR_T", GetParam()));
};

// Runs each test twice with the same attributes, once as a single object and once as a nested
// table.
INSTANTIATE_TEST_SUITE_P(ObjectAndNestedTable, DADataSetUpdaterObjectTest, ::testing::Values(dtObject, dtTable));

TEST_P(DADataSetUpdaterObjectTest, ARefreshTakesTheServersObjectValueAndANull) {
  serviceDataSet->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
  dataSet->Open();
  ASSERT_EQ(Attribute("CITY"), Variant(AnsiString("Seoul")));
  // Field 2 is ADDR. The pointer is kept only to compare identity after the refresh.
  TSharedObject* own = dataSet->IRecordSet()->GetObject(2, serviceDataSet->ActiveBuffer());

  Server().SetResult(kRefresh, Rows(VarArrayOf({Variant(AnsiString("Busan")), Variant(480)})));
  dataSet->Edit();
  EXPECT_EQ(Attribute("CITY"), Variant(AnsiString("Busan")));
  EXPECT_EQ(Attribute("ZIP"), Variant(480));
  EXPECT_FALSE(AddressIsNull());
  // The record keeps its own object: the buffers and the store count their references to it.
  EXPECT_EQ(dataSet->IRecordSet()->GetObject(2, serviceDataSet->ActiveBuffer()), own);
  dataSet->Cancel();
  // The server's value is the record's saved state.
  EXPECT_EQ(Attribute("CITY"), Variant(AnsiString("Busan")));

  // An attribute the server sends as null, then the whole value null.
  Server().SetResult(kRefresh, Rows(VarArrayOf({Null(), Variant(480)})));
  dataSet->Edit();
  EXPECT_TRUE(VarIsNull(Attribute("CITY")));
  EXPECT_EQ(Attribute("ZIP"), Variant(480));
  dataSet->Cancel();
  Server().SetResult(kRefresh, Rows(Null()));
  dataSet->Edit();
  EXPECT_TRUE(AddressIsNull());
  EXPECT_TRUE(VarIsNull(Attribute("ZIP")));
  dataSet->Cancel();
  // Closed while the fixture still holds the object type: address belongs to the derived class and
  // is destroyed before the base's dataset.
  dataSet->Close();
}

}  // namespace
}  // namespace tervane::testing
