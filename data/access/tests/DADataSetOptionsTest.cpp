// The server dataset's option objects over the test provider: the defaults, the record set and
// command properties the setters push (at once, and again to a new record set), the options that
// need a closed dataset, QuoteNames rebuilding and reopening the statement, AutoPrepare
// unpreparing, the encryptor closing the dataset and leaving it when it goes, and Assign.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/access/common/PropIds.h"
#include "data/access/components/DADataSet.h"
#include "data/access/tests/DADataSetTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/crypto/Encryptor.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::testing {
namespace {

using ::testing::HasSubstr;

// Both the text given to the dataset and the key under which the test server finds the rows, so
// the two have to stay identical.
constexpr const char* kOptionsQuery = "select id from numbers";
// Compared whole, not as a fragment, so a change in the platform's wording fails the tests that
// use it.
constexpr const char* kClosedOnly = "Cannot perform this operation on an open dataset";

class DADataSetOptionsTest : public DADataSetTestBase {
 protected:
  // The cast to a reference throws std::bad_cast when the dataset's command is not the test
  // provider's, so a wrong setup fails here and not in a later expectation.
  TTestCommand& Command() { return dynamic_cast<TTestCommand&>(*dataSet->ICommand()); }
  // Registers the result before opening, since the server has to know the query text by the time
  // Open executes it.
  void OpenNumbers(Integer rows = 3) {
    SetQuery(kOptionsQuery, TTestRows::Numbered(rows));
    dataSet->Open();
  }
};

TEST_F(DADataSetOptionsTest, ANewDataSetHasTheDefaultOptions) {
  // Has no connection or SQL text, so what is read below comes from construction alone and not
  // from the fixture's setup.
  TCustomDADataSet fresh(nullptr);
  const TDADataSetOptions& options = fresh.Options();
  EXPECT_EQ(options.Owner(), &fresh);
  EXPECT_TRUE(options.SetFieldsReadOnly());
  EXPECT_TRUE(options.RequiredFields());
  EXPECT_TRUE(options.StrictUpdate());
  EXPECT_TRUE(options.TrimFixedChar());
  EXPECT_TRUE(options.LongStrings());
  EXPECT_TRUE(options.RemoveOnRefresh());
  EXPECT_EQ(options.UpdateBatchSize(), 1);
  // The options that start as false are folded into one list. A failure here does not say which
  // one differs, because the loop has no trace.
  for (bool value : {options.FullRefresh(), options.TrimVarChar(), options.SetEmptyStrToNull(),
                     options.PrepareUpdateSQL(), options.NumberRange(), options.QueryRecCount(), options.AutoPrepare(),
                     options.ReturnParams(), options.FlatBuffers(), options.QuoteNames(), options.LocalMasterDetail(),
                     options.CacheCalcFields(), options.FieldsOrigin(), options.DefaultValues(),
                     options.UpdateAllFields(), options.EnableBCD(), options.EnableFMTBCD(),
                     options.ExtendedFieldsInfo()})
    EXPECT_FALSE(value);
  EXPECT_EQ(options.CompressBlobMode(), cbNone);
  EXPECT_EQ(options.DetailDelay(), 0);
  EXPECT_EQ(fresh.Encryption().Encryptor(), nullptr);
  EXPECT_EQ(fresh.Encryption().Fields(), "");
  // The memory dataset's switches follow the options.
  EXPECT_TRUE(fresh.RequiredFields());
  EXPECT_FALSE(fresh.NumberRange());
}

// Values set before the dataset has a record set reach the one it makes; later changes reach it
// at once.
TEST_F(DADataSetOptionsTest, TheSettersPushRecordSetAndCommandProperties) {
  // The same options object is used before Prepare and again after UnPrepare; nothing has to be
  // fetched anew in between.
  TDADataSetOptions& options = dataSet->Options();
  // Each value in this block is the opposite of its default, for example LongStrings goes from
  // true to false and FlatBuffers from false to true. A setter that failed to push would therefore
  // show the default in the checks below.
  options.SetLongStrings(false);
  options.SetFlatBuffers(true);
  options.SetTrimFixedChar(false);
  options.SetTrimVarChar(true);
  // The doubled Set is right: the option itself is named SetEmptyStrToNull, and it arrives in the
  // record set as EmptyStrToNull.
  options.SetSetEmptyStrToNull(true);
  options.SetQuoteNames(true);
  options.SetCompressBlobMode(cbClientServer);
  options.SetFieldsOrigin(true);
  options.SetDefaultValues(true);
  options.SetExtendedFieldsInfo(true);
  options.SetEnableBCD(true);
  options.SetEnableFMTBCD(true);
  dataSet->Encryption().SetFields("SECRET");
  SetQuery(kOptionsQuery, TTestRows::Numbered(3));
  // Preparing is enough to check the pushed values; no rows have to be fetched, and the dataset
  // stays closed.
  dataSet->Prepare();

  // This reference is read again after UnPrepare, so the test relies on unpreparing to keep the
  // same record set object.
  TTestRecordSet& recordSet = RecordSet();
  EXPECT_FALSE(recordSet.LongStrings());
  EXPECT_TRUE(recordSet.FlatBuffers());
  EXPECT_FALSE(recordSet.TrimFixedChar());
  EXPECT_TRUE(recordSet.TrimVarChar());
  EXPECT_TRUE(recordSet.EmptyStrToNull());
  // QuoteNames, CompressBlobMode and EnableBCD are read from the command, while the neighbouring
  // properties belong to the record set.
  EXPECT_TRUE(Command().QuoteNames());
  EXPECT_EQ(Command().CompressBlobMode(), cbClientServer);
  EXPECT_TRUE(recordSet.FieldsOrigin());
  EXPECT_TRUE(recordSet.DefaultValues());
  EXPECT_TRUE(recordSet.ExtendedFieldsInfo());
  EXPECT_TRUE(Command().EnableBCD());
  EXPECT_EQ(recordSet.EncryptedFields(), "SECRET");

  // No Prepare follows this call, so the values checked next can only have been pushed by the
  // setters themselves.
  dataSet->UnPrepare();
  options.SetLongStrings(true);
  options.SetTrimFixedChar(true);
  options.SetEnableBCD(false);
  options.SetDefaultValues(false);
  dataSet->Encryption().SetFields("");
  EXPECT_TRUE(recordSet.LongStrings());
  EXPECT_TRUE(recordSet.TrimFixedChar());
  EXPECT_FALSE(Command().EnableBCD());
  EXPECT_FALSE(recordSet.DefaultValues());
  EXPECT_EQ(recordSet.EncryptedFields(), "");
}

// On an open dataset these options raise the platform's error and keep their value; setting an
// option that checks only a change to its current value is no change.
TEST_F(DADataSetOptionsTest, OptionsThatNeedAClosedDataSetRaiseAndKeepTheirValue) {
  // The options still have their defaults here, which is what the "unchanged" checks below compare
  // with.
  OpenNumbers();
  TDADataSetOptions& options = dataSet->Options();
  // One refused change: "set" runs inside RaisedMessage, then "unchanged" tells whether the option
  // still has its earlier value.
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool()> unchanged;
  };
  // "LongStrings same" sets the value already in force and is still refused, so that setter checks
  // for an open dataset before it compares. The EnableBCD case also looks at the command, to prove
  // that a refused value was not pushed ahead of the error.
  const Case cases[] = {
      {"LongStrings", [&] { options.SetLongStrings(false); }, [&] { return options.LongStrings(); }},
      {"LongStrings same", [&] { options.SetLongStrings(true); }, [&] { return options.LongStrings(); }},
      {"FlatBuffers", [&] { options.SetFlatBuffers(true); }, [&] { return !options.FlatBuffers(); }},
      {"EnableBCD", [&] { options.SetEnableBCD(true); }, [&] { return !options.EnableBCD() && !Command().EnableBCD(); }},
      {"EnableFMTBCD", [&] { options.SetEnableFMTBCD(true); }, [&] { return !options.EnableFMTBCD(); }},
      {"CompressBlobMode", [&] { options.SetCompressBlobMode(cbClient); },
       [&] { return options.CompressBlobMode() == cbNone; }},
      {"LocalMasterDetail", [&] { options.SetLocalMasterDetail(true); }, [&] { return !options.LocalMasterDetail(); }},
      {"CacheCalcFields", [&] { options.SetCacheCalcFields(true); }, [&] { return !options.CacheCalcFields(); }},
      {"FieldsOrigin", [&] { options.SetFieldsOrigin(true); }, [&] { return !options.FieldsOrigin(); }},
      {"DefaultValues", [&] { options.SetDefaultValues(true); }, [&] { return !options.DefaultValues(); }},
      {"ExtendedFieldsInfo", [&] { options.SetExtendedFieldsInfo(true); },
       [&] { return !options.ExtendedFieldsInfo(); }},
      {"Encryption.Fields", [&] { dataSet->Encryption().SetFields("ID"); },
       [&] { return dataSet->Encryption().Fields().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage(c.set), kClosedOnly);
    EXPECT_TRUE(c.unchanged());
    // A refusal must not close the dataset; otherwise the cases after it would run on a closed one
    // and raise nothing.
    EXPECT_TRUE(dataSet->Active());
  }
  // EnableBCD is already false, so this setter returns without an error, unlike LongStrings above.
  // "(no exception)" is what RaisedMessage gives when nothing was thrown.
  EXPECT_EQ(RaisedMessage([&] { options.SetEnableBCD(false); }), "(no exception)");
  // A real change, from 1 to 10, that is accepted while the dataset is open.
  EXPECT_EQ(RaisedMessage([&] { options.SetUpdateBatchSize(10); }), "(no exception)");
}

// QuoteNames changes the names the link condition writes: an open dataset closes, gets the new
// text and opens again. The same value changes nothing.
TEST_F(DADataSetOptionsTest, QuoteNamesReopensWithTheNewTextAndTheSameValueDoesNothing) {
  auto master = std::make_unique<TCustomDADataSet>(nullptr);
  master->SetConnection(connection.get());
  Server().SetResult("select id from orders", TTestRows::Numbered(2));
  master->SQL().SetText("select id from orders");
  master->Open();
  TDataSource source(nullptr);
  source.SetDataSet(master.get());

  // The server is keyed by the native text, where the parameter has become a question mark. Both
  // spellings of the column are registered, one for each open, and the carriage return and the
  // trailing space are part of the key.
  Server().SetResult("select * from items\rWHERE order_id = ? ", TTestRows::Numbered(1));
  Server().SetResult("select * from items\rWHERE \"order_id\" = ? ", TTestRows::Numbered(1));
  dataSet->SQL().SetText("select * from items");
  dataSet->SetMasterSource(&source);
  dataSet->SetMasterFields("id");
  dataSet->SetDetailFields("order_id");
  Integer opens = 0;
  // Counts opens through BeforeOpen: 1 after the explicit Open, 2 after QuoteNames changes, and
  // still 2 when the same value is set again.
  struct TOpenCounter {
    Integer* count;
    void BeforeOpen(TDataSet*) { ++*count; }
  } counter{&opens};
  dataSet->BeforeOpen = TDataSetNotifyEvent(&counter, &TOpenCounter::BeforeOpen);
  dataSet->Open();
  EXPECT_EQ(Command().SQL(), "select * from items\rWHERE order_id = :id ");

  dataSet->Options().SetQuoteNames(true);
  EXPECT_TRUE(dataSet->Active());
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(Command().QuoteNames());
  // Quoting applies to the detail column and to the parameter name alike; the parameter still
  // finds the master's field, as the bound value in the next check shows.
  EXPECT_EQ(Command().SQL(), "select * from items\rWHERE \"order_id\" = :\"id\" ");
  // The last 1 in the logged call is the id of the master's current record, bound again for the
  // rebuilt statement.
  EXPECT_EQ(Command().Log().Texts("Execute").back(), "Execute(select * from items\rWHERE \"order_id\" = ? , 1, 1)");

  dataSet->Options().SetQuoteNames(true);
  EXPECT_EQ(opens, 2);
  // The fixture's dataset would outlive this test's locals, yet it refers to the data source and
  // the counter. Destroying it first keeps it from reaching them after they are gone.
  dataSet.reset();
}

TEST_F(DADataSetOptionsTest, AutoPrepareUnpreparesAPreparedDataSetAndPreparesAtOpen) {
  SetQuery(kOptionsQuery, TTestRows::Numbered(3));
  dataSet->Prepare();
  ASSERT_TRUE(dataSet->IsPrepared());
  // Turning the option on drops the explicit preparation and with it the use of the connection,
  // hence the count of 0 below.
  dataSet->Options().SetAutoPrepare(true);
  EXPECT_FALSE(dataSet->IsPrepared());
  EXPECT_EQ(connection->ConnectCount(), 0);
  // No Prepare call precedes this: Open prepares the dataset itself, and the preparation then
  // outlasts Close.
  dataSet->Open();
  EXPECT_TRUE(dataSet->IsPrepared());
  dataSet->Close();
  EXPECT_TRUE(dataSet->IsPrepared());
  // The same value leaves the preparation alone.
  dataSet->Options().SetAutoPrepare(true);
  EXPECT_TRUE(dataSet->IsPrepared());
}

TEST_F(DADataSetOptionsTest, RequiredFieldsOutdatesTheFieldDefinitions) {
  OpenNumbers();
  dataSet->Options().SetRequiredFields(false);
  EXPECT_FALSE(dataSet->RequiredFields());
  // Read again at once on an open dataset.
  EXPECT_TRUE(dataSet->FieldDefs().Updated());
  // On a closed dataset the definitions are only marked as outdated; they are not read again at
  // once as they were above.
  dataSet->Close();
  dataSet->Options().SetRequiredFields(true);
  EXPECT_TRUE(dataSet->RequiredFields());
  EXPECT_FALSE(dataSet->FieldDefs().Updated());
  dataSet->Options().SetNumberRange(true);
  EXPECT_TRUE(dataSet->NumberRange());
}

// A new encryptor closes and unprepares the dataset and reaches the record set; when the encryptor
// component goes, the dataset lets it go.
TEST_F(DADataSetOptionsTest, SettingTheEncryptorClosesTheDataSetAndItsDestructionClearsIt) {
  OpenNumbers();
  // Owned by this pointer alone. The dataset and its record set merely refer to it, which lets the
  // test destroy it while they are still alive.
  auto encryptor = std::make_unique<TCREncryptor>(nullptr);
  dataSet->Encryption().SetEncryptor(encryptor.get());
  EXPECT_FALSE(dataSet->Active());
  EXPECT_FALSE(dataSet->IsPrepared());
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_EQ(RecordSet().Encryptor(), encryptor.get());

  dataSet->Open();
  // The same encryptor is no change, so the dataset stays open instead of being closed as on the
  // first assignment.
  dataSet->Encryption().SetEncryptor(encryptor.get());
  EXPECT_TRUE(dataSet->Active());

  // Destroyed while the dataset is open: the dataset closes, and the pointer is cleared both in
  // its encryption object and in the record set, so neither is left dangling.
  encryptor.reset();
  EXPECT_EQ(dataSet->Encryption().Encryptor(), nullptr);
  EXPECT_EQ(RecordSet().Encryptor(), nullptr);
  EXPECT_FALSE(dataSet->Active());
}

// Assign copies every option, the memory dataset's DetailDelay and CacheCalcFields into the target
// dataset among them; another class cannot be assigned.
TEST_F(DADataSetOptionsTest, AssignCopiesTheOptionsIncludingDetailDelayAndCacheCalcFields) {
  TCustomDADataSet source(nullptr);
  TDADataSetOptions& from = source.Options();
  // The values set here differ from the defaults, such as 250 against 0 for the delay and 20
  // against 1 for the batch size, so a match in the target proves a copy.
  from.SetDetailDelay(250);
  from.SetCacheCalcFields(true);
  from.SetQueryRecCount(true);
  from.SetLongStrings(false);
  from.SetStrictUpdate(false);
  from.SetUpdateBatchSize(20);
  from.SetExtendedFieldsInfo(true);
  from.SetCompressBlobMode(cbServer);
  from.SetLocalMasterDetail(true);
  // Declared after the source dataset and so destroyed before it; the source lets it go through
  // the release checked in the previous test.
  TCREncryptor encryptor(nullptr);
  source.Encryption().SetEncryptor(&encryptor);
  source.Encryption().SetFields("A;B");

  TCustomDADataSet target(nullptr);
  target.Options().Assign(&from);
  // Read from the dataset as well as from its options, because both must give the same delay.
  EXPECT_EQ(target.DetailDelay(), 250);
  EXPECT_EQ(target.Options().DetailDelay(), 250);
  EXPECT_TRUE(target.CacheCalcFields());
  EXPECT_TRUE(target.Options().QueryRecCount());
  EXPECT_FALSE(target.Options().LongStrings());
  EXPECT_FALSE(target.Options().StrictUpdate());
  EXPECT_EQ(target.Options().UpdateBatchSize(), 20);
  EXPECT_TRUE(target.Options().ExtendedFieldsInfo());
  EXPECT_EQ(target.Options().CompressBlobMode(), cbServer);
  EXPECT_TRUE(target.Options().LocalMasterDetail());

  // The dataset's own Assign brings the options and the encryption along.
  TCustomDADataSet copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.DetailDelay(), 250);
  EXPECT_TRUE(copy.Options().CacheCalcFields());
  // The copy refers to the same encryptor object, not to a duplicate of it.
  EXPECT_EQ(copy.Encryption().Encryptor(), &encryptor);
  EXPECT_EQ(copy.Encryption().Fields(), "A;B");

  // The encryption object is accepted as an argument but is not an options object, so the mismatch
  // is reported at run time.
  EXPECT_THAT(RaisedMessage([&] { target.Options().Assign(&source.Encryption()); }), HasSubstr("Cannot assign"));
}

}  // namespace
}  // namespace tervane::testing
