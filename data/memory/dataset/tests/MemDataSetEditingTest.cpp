// Editing through the memory dataset: insert, edit, post, cancel and delete, with and without
// cached updates; the apply handler with OnUpdateRecord and OnUpdateError; default values and
// master values of new records; blob streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/memory/dataset/BlobStream.h"
#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"
#include "platform/dataset/DataLinks.h"

namespace tervane::test {
namespace {

// What the updater saw: one entry per call, with the record's NAME as the dataset showed it then.
struct UpdaterLog {
  std::vector<std::string> calls;
  // Makes PerformUpdate raise before it records, so a refused update leaves no entry in calls.
  bool failUpdates = false;
  bool batch = false;
  int flushes = 0;
  int destroyed = 0;
};

// Writes to a log outside itself, because the dataset's service owns the updater and frees it. The
// Perform methods answer true, so a refusal can come only as the exception that failUpdates asks
// for.
class TRecordingUpdater : public TDataSetUpdater {
  TERVANE_CLASS(TRecordingUpdater, TDataSetUpdater)

 public:
  TRecordingUpdater(TDataSetService* service, UpdaterLog& log) : TDataSetUpdater(service), log_(log) {}
  ~TRecordingUpdater() override { ++log_.destroyed; }

  bool PerformAppend() override { return Record("append"); }
  bool PerformDelete() override { return Record("delete"); }
  bool PerformUpdate() override {
    if (log_.failUpdates) DatabaseError("server refused");
    return Record("update");
  }
  bool PerformRevertItem() override { return Record("revert", false); }
  bool PerformUpdatesApplied() override { return Record("applied", false); }
  bool PerformCancelUpdates() override { return Record("cancel", false); }
  // Read from the log at each call, so a test can turn batching on after the fixture has installed
  // the updater.
  bool IsBatchUpdate() override { return log_.batch; }
  void FlushBatch() override { ++log_.flushes; }

 private:
  // Adds ":" and the NAME only when the dataset is in dsBrowse. A change posted directly arrives
  // while the dataset is still editing and gives a plain "update"; a delete, or a change sent by
  // ApplyUpdates, arrives in browse state and gives "delete:one" or "update:ONE". Calls passing
  // withRecord as false leave the name out in either state.
  bool Record(const char* what, bool withRecord = true) {
    TField* name = DataSet()->FindField("NAME");
    std::string entry = what;
    if (withRecord && name && DataSet()->State() == dsBrowse) entry += ":" + name->AsString();
    log_.calls.push_back(entry);
    return true;
  }
  UpdaterLog& log_;
};

std::vector<ColumnPlan> Columns() { return {{"ID", dtInt32}, {"NAME", dtString, 12}}; }
std::vector<Row> Rows() {
  return {{Variant(1), Variant("one")}, {Variant(2), Variant("two")}, {Variant(3), Variant("three")}};
}

// A dataset over three rows whose updater records its calls.
struct Fixture {
  explicit Fixture(bool cached = false) : dataSet(Columns(), Rows()) {
    // Comes before Open, as the mode can be switched only on a closed dataset.
    dataSet.SetCachedUpdates(cached);
    dataSet.DataSetService()->SetDataSetUpdater(std::make_unique<TRecordingUpdater>(dataSet.DataSetService(), log));
    dataSet.Open();
  }
  // Walks the records the dataset currently shows, then returns to the bookmark so that a check in
  // the middle of a test does not move the current record.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    TBookmark here = dataSet.GetBookmark();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) names.push_back(dataSet.FieldByName("NAME")->AsString());
    dataSet.GotoBookmark(here);
    return names;
  }
  TField* Name() { return dataSet.FieldByName("NAME"); }

  // Declared before dataSet and so destroyed after it: the updater dies with the dataset, and its
  // destructor still counts in this log.
  UpdaterLog log;
  TTestMemDataSet dataSet;
};

using Calls = std::vector<std::string>;
using Names = std::vector<std::string>;

// Without cached updates each Post or Delete calls the updater straight away. Starting from one,
// two, three, the steps edit "two", insert "nine" before it, append "last" and delete "one", which
// leaves 3 + 2 - 1 = 4 records. Only the delete carries a name, being the one call made in browse
// state.
TEST(MemDataSetEditing, ChangesReachTheUpdaterAtOnce) {
  Fixture f;
  f.dataSet.Next();
  f.dataSet.Edit();
  f.Name()->SetAsString("TWO");
  f.dataSet.Post();
  f.dataSet.Insert();  // before the current record
  f.dataSet.FieldByName("ID")->SetAsInteger(9);
  f.Name()->SetAsString("nine");
  f.dataSet.Post();
  f.dataSet.Append();
  f.Name()->SetAsString("last");
  f.dataSet.Post();
  f.dataSet.First();
  f.dataSet.Delete();
  EXPECT_EQ(f.log.calls, (Calls{"update", "append", "append", "delete:one"}));
  EXPECT_EQ(f.Names(), (Names{"nine", "TWO", "three", "last"}));
  EXPECT_EQ(f.dataSet.RecordCount(), 4);
  EXPECT_FALSE(f.dataSet.Modified());
}

// Neither change gets as far as Post, so the updater hears of nothing.
TEST(MemDataSetEditing, CancelLeavesTheRecordsAsTheyWere) {
  Fixture f;
  f.dataSet.Edit();
  f.Name()->SetAsString("changed");
  f.dataSet.Cancel();
  f.dataSet.Append();
  f.Name()->SetAsString("dropped");
  f.dataSet.Cancel();
  EXPECT_EQ(f.Names(), (Names{"one", "two", "three"}));
  EXPECT_TRUE(f.log.calls.empty());
}

TEST(MemDataSetEditing, LocalUpdatesNeverCallTheUpdater) {
  Fixture f;
  f.dataSet.SetLocalUpdate(true);
  f.dataSet.Edit();
  f.Name()->SetAsString("local");
  f.dataSet.Post();
  f.dataSet.Append();
  f.Name()->SetAsString("added");
  f.dataSet.Post();
  // The record just appended is still the current one, so this removes "added" and not one of the
  // original rows.
  f.dataSet.Delete();
  EXPECT_EQ(f.Names(), (Names{"local", "two", "three"}));
  EXPECT_TRUE(f.log.calls.empty());
}

TEST(MemDataSetEditing, ReadOnlyDataSetRefusesDeletes) {
  class TReadOnly : public TTestMemDataSet {
   public:
    using TTestMemDataSet::TTestMemDataSet;
    // This answer alone is enough to make Delete raise; the rows themselves are ordinary, and the
    // count afterwards shows that none was lost.
    bool GetCanModify() override { return false; }
  } dataSet(Columns(), Rows());
  dataSet.Open();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet.Delete(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(dataSet.RecordCount(), 3);
}

TEST(MemDataSetEditing, DefaultExpressionsLoseOneLevelOfQuotes) {
  TTestMemDataSet dataSet(Columns(), Rows());
  // The fields must exist before Open, so that the default expressions are in place when Append
  // makes the new record.
  dataSet.AddDataFields();
  // The quotes belong to the expression and not to the value: 'ABC' yields ABC, while the unquoted
  // 7 below is read as a number.
  dataSet.FieldByName("NAME")->SetDefaultExpression("'ABC'");
  dataSet.FieldByName("ID")->SetDefaultExpression("7");
  dataSet.Open();
  dataSet.Append();
  EXPECT_EQ(dataSet.FieldByName("NAME")->AsString(), "ABC");
  EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 7);
  dataSet.Post();
  EXPECT_EQ(dataSet.RecordCount(), 4);
}

TEST(MemDataSetEditing, NewDetailRecordsTakeTheMasterValues) {
  TTestMemDataSet master({{"K1", dtInt32}, {"K2", dtString, 5}, {"BIG", dtInt64}},
                         {{Variant(5), Variant("abc"), Variant(static_cast<Int64>(1) << 40)}});
  // The columns stand in the reverse order of the master's, so the values arrive correctly only if
  // fields are paired by their place in the two name lists: K1 with D_K1, K2 with D_K2, BIG with
  // D_BIG.
  TTestMemDataSet detail({{"D_BIG", dtInt64}, {"D_K2", dtString, 5}, {"D_K1", dtInt32, 0, 0, false, true}});
  TDataSource source(nullptr);
  source.SetDataSet(&master);
  master.Open();
  detail.SetMasterSource(&source);
  detail.SetMasterFields("K1;K2;BIG");
  detail.SetDetailFields("D_K1;D_K2;D_BIG");
  detail.Open();
  detail.Append();
  EXPECT_TRUE(detail.FieldByName("D_K1")->IsNull());  // read-only: left alone
  EXPECT_EQ(detail.FieldByName("D_K2")->AsString(), "abc");
  // 2 to the 40th does not fit in 32 bits, so a copy through a plain integer would be noticed
  // here.
  EXPECT_EQ(detail.FieldByName("D_BIG")->AsLargeInt(), static_cast<Int64>(1) << 40);
  detail.Cancel();
  detail.Close();
  // Detached while both objects are alive: source is declared after detail and is therefore
  // destroyed before it.
  detail.SetMasterSource(nullptr);
}

// Cached updates ------------------------------------------------------------------------------------

TEST(MemDataSetCachedUpdates, ChangesWaitForApplyAndShowTheirStatus) {
  Fixture f(true);
  f.dataSet.Edit();
  f.Name()->SetAsString("ONE");
  f.dataSet.Post();
  EXPECT_EQ(f.dataSet.UpdateStatus(), usModified);
  EXPECT_EQ(f.Name()->OldValue().AsString(), "one");
  f.dataSet.Append();
  f.Name()->SetAsString("four");
  f.dataSet.Post();
  EXPECT_EQ(f.dataSet.UpdateStatus(), usInserted);
  // An inserted record has no earlier version to read, so its old value is null; the modified
  // record above still gives "one".
  EXPECT_TRUE(VarIsNull(f.Name()->OldValue()));
  f.dataSet.First();
  f.dataSet.Next();
  f.dataSet.Delete();  // hidden: deleted records are not shown
  EXPECT_EQ(f.Names(), (Names{"ONE", "three", "four"}));
  EXPECT_TRUE(f.log.calls.empty());

  // The changes go out in the order they were made, not in row order, which would put the delete
  // of "two" before the append of "four".
  f.dataSet.ApplyUpdates();
  // During the apply the dataset shows each change's new values.
  EXPECT_EQ(f.log.calls, (Calls{"update:ONE", "append:four", "delete:two", "applied"}));
  // Accepts the applied changes: the first record keeps its new value "ONE" but counts as
  // unmodified from then on.
  f.dataSet.CommitUpdates();
  f.dataSet.First();
  EXPECT_EQ(f.dataSet.UpdateStatus(), usUnmodified);
  EXPECT_EQ(f.Names(), (Names{"ONE", "three", "four"}));
}

TEST(MemDataSetCachedUpdates, UpdateRecordTypesChooseWhatIsShown) {
  Fixture f(true);
  f.dataSet.Edit();
  f.Name()->SetAsString("ONE");
  f.dataSet.Post();
  f.dataSet.Next();
  f.dataSet.Delete();
  EXPECT_EQ(f.Names(), (Names{"ONE", "three"}));
  // The set replaces the default choice, so the deleted "two" appears alone and the live records
  // disappear. The next set has no rtDeleted and hides it again.
  f.dataSet.SetUpdateRecordTypes({rtDeleted});
  EXPECT_EQ(f.Names(), (Names{"two"}));
  EXPECT_EQ(f.dataSet.UpdateStatus(), usDeleted);
  f.dataSet.SetUpdateRecordTypes({rtModified, rtUnmodified});
  EXPECT_EQ(f.Names(), (Names{"ONE", "three"}));
}

TEST(MemDataSetCachedUpdates, OnlyTheKindsAskedForAreApplied) {
  Fixture f(true);
  f.dataSet.Edit();
  f.Name()->SetAsString("ONE");
  f.dataSet.Post();
  f.dataSet.Last();
  f.dataSet.Delete();
  // The modified "ONE" is passed over and does not reach the updater, yet the closing "applied"
  // call still comes.
  f.dataSet.ApplyUpdates({ukDelete});
  EXPECT_EQ(f.log.calls, (Calls{"delete:three", "applied"}));
}

TEST(MemDataSetCachedUpdates, OutsideCachedModeApplyFails) {
  Fixture f;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { f.dataSet.ApplyUpdates(); }), "Not in cached update mode");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { f.dataSet.CommitUpdates(); }), "Not in cached update mode");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { f.dataSet.RevertRecord(); }), "Not in cached update mode");
  // Neither opened nor in cached mode; for this one the test asks for the exception class and not
  // for a particular message.
  TTestMemDataSet closed(Columns());
  EXPECT_THROW(closed.ApplyUpdates(), EDatabaseError);
  // Switching modes needs a closed dataset.
  EXPECT_THROW(f.dataSet.SetCachedUpdates(true), EDatabaseError);
}

TEST(MemDataSetCachedUpdates, RevertRecordRestoresTheOldValues) {
  Fixture f(true);
  f.dataSet.Edit();
  f.Name()->SetAsString("ONE");
  f.dataSet.Post();
  f.dataSet.RevertRecord();
  EXPECT_EQ(f.Name()->AsString(), "one");
  EXPECT_EQ(f.dataSet.UpdateStatus(), usUnmodified);
  f.dataSet.ApplyUpdates();
  // The reverted change is no longer pending, so no "update" entry appears, but an apply with
  // nothing to send still ends with "applied".
  EXPECT_EQ(f.log.calls, (Calls{"revert", "applied"}));
}

// The apply handler: what OnUpdateRecord and OnUpdateError answer, per change.
struct Handlers {
  TUpdateAction recordAction = uaApplied;
  bool hasRecordHandler = false;
  TUpdateAction errorAction = uaFail;
  std::vector<TUpdateKind> recordKinds;
  std::vector<std::string> errors;

  // The action is both input and output: it comes in as uaFail and leaves as the answer the test
  // has chosen, so a handler that does not touch it makes the update fail.
  void OnRecord(TDataSet*, TUpdateKind kind, TUpdateAction& action) {
    recordKinds.push_back(kind);
    EXPECT_EQ(action, uaFail);  // the handler starts from uaFail
    action = recordAction;
  }
  // Keeps each message, so the number of entries tells how many changes were tried before the
  // apply ended.
  void OnError(TDataSet*, EDatabaseError& error, TUpdateKind, TUpdateAction& action) {
    errors.push_back(error.Message());
    action = errorAction;
  }
};

// Renames the first two records to "A" and "B", leaving two pending updates in cached mode. It
// expects a fixture still on its first record and ends on "three", which stays unmodified.
void EditTwo(Fixture& f) {
  for (const char* name : {"A", "B"}) {
    f.dataSet.Edit();
    f.Name()->SetAsString(name);
    f.dataSet.Post();
    f.dataSet.Next();
  }
}

TEST(MemDataSetApplyHandler, OnUpdateRecordDecides) {
  struct Case {
    TUpdateAction answer;
    Calls calls;
    const char* error;  // the EDatabaseError ApplyUpdates raises, or null
    bool aborts;
  };
  // uaSkip and uaApplied both keep the change from the updater and let the apply finish;
  // uaDefaultApply hands it over. uaFail and uaAbort end the apply with an exception, so even
  // "applied" is absent from their calls.
  const Case cases[] = {
      {uaSkip, {"applied"}, nullptr, false},
      {uaApplied, {"applied"}, nullptr, false},
      {static_cast<TUpdateAction>(uaDefaultApply), {"update:A", "update:B", "applied"}, nullptr, false},
      {uaFail, {}, "Update failed", false},
      {uaAbort, {}, nullptr, true},
  };
  for (const Case& c : cases) {
    Fixture f(true);
    EditTwo(f);
    Handlers handlers;
    handlers.recordAction = c.answer;
    f.dataSet.OnUpdateRecord = TUpdateRecordEvent(&handlers, &Handlers::OnRecord);
    if (c.error) {
      EXPECT_EQ(MessageOf<EDatabaseError>([&] { f.dataSet.ApplyUpdates(); }), c.error) << c.answer;
    } else if (c.aborts) {
      EXPECT_THROW(f.dataSet.ApplyUpdates(), EAbort);
    } else {
      f.dataSet.ApplyUpdates();
    }
    EXPECT_EQ(f.log.calls, c.calls) << c.answer;
    EXPECT_FALSE(handlers.recordKinds.empty());
    // Just the first kind is checked, since an answer that raises may end the apply before the
    // second change is offered.
    EXPECT_EQ(handlers.recordKinds[0], ukModify);
    // The dataset is usable afterwards: the apply buffers are gone.
    EXPECT_EQ(f.dataSet.State(), dsBrowse);
    EXPECT_EQ(f.dataSet.GetActiveRecBuf(), f.dataSet.ActiveBuffer());
  }
}

TEST(MemDataSetApplyHandler, OnUpdateErrorDecidesForUpdaterErrors) {
  struct Case {
    TUpdateAction answer;
    bool raises;
  };
  for (Case c : {Case{uaSkip, false}, Case{uaFail, true}, Case{uaAbort, true}}) {
    Fixture f(true);
    EditTwo(f);
    f.log.failUpdates = true;
    Handlers handlers;
    handlers.errorAction = c.answer;
    f.dataSet.OnUpdateError = TUpdateErrorEvent(&handlers, &Handlers::OnError);
    if (c.raises) {
      // Any exception will do, because uaFail and uaAbort need not raise the same class. The
      // single logged error shows that the apply stopped at the first change.
      EXPECT_ANY_THROW(f.dataSet.ApplyUpdates()) << c.answer;
      EXPECT_EQ(handlers.errors, (std::vector<std::string>{"server refused"}));
    } else {
      f.dataSet.ApplyUpdates();  // every record skipped, the apply goes on
      EXPECT_EQ(handlers.errors, (std::vector<std::string>{"server refused", "server refused"}));
    }
    EXPECT_EQ(f.dataSet.State(), dsBrowse);
  }
  // Without a handler the updater's error propagates.
  Fixture f(true);
  EditTwo(f);
  f.log.failUpdates = true;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { f.dataSet.ApplyUpdates(); }), "server refused");
}

TEST(MemDataSetApplyHandler, BatchingUpdaterFlushesWithTheLastChange) {
  Fixture f(true);
  EditTwo(f);
  // The recording updater does not override IsBatchFull, and the base answers false. The batch
  // therefore does not fill up on the way, and the one flush expected for two updates is the one
  // at the end.
  f.log.batch = true;
  f.dataSet.ApplyUpdates();
  EXPECT_EQ(f.log.calls, (Calls{"update:A", "update:B", "applied"}));
  EXPECT_EQ(f.log.flushes, 1);
}

// Blob streams --------------------------------------------------------------------------------------

std::string ReadAll(TStream& stream) {
  std::string text(static_cast<std::size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  const Integer read = stream.Read(text.data(), static_cast<Integer>(text.size()));
  // Cut to the count Read reports, so a short read shows as a shorter text and not as trailing
  // zero characters.
  text.resize(static_cast<std::size_t>(read));
  return text;
}

TEST(MemDataSetBlobStream, ReadsWritesAndTruncates) {
  TTestMemDataSet dataSet({{"ID", dtInt32}, {"NOTE", dtMemo}}, {{Variant(1), Variant("hello world")}});
  dataSet.Open();
  TField* note = dataSet.FieldByName("NOTE");
  {
    std::unique_ptr<TStream> reader = dataSet.CreateBlobStream(note, bmRead);
    EXPECT_EQ(reader->Size(), 11);
    EXPECT_EQ(ReadAll(*reader), "hello world");
    // Five back from the end of 11 bytes is offset 6, the start of "world".
    reader->Seek(-5, soEnd);
    // Zero-filled, so the five bytes read are followed by a terminator and can be compared as a C
    // string.
    char tail[8] = {};
    EXPECT_EQ(reader->Read(tail, 8), 5);  // clipped to what is left
    EXPECT_STREQ(tail, "world");
    EXPECT_EQ(reader->Write("x", 1), 0);  // read-only stream
  }
  // Writing needs an edit.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet.CreateBlobStream(note, bmWrite); }),
            "Dataset not in edit or insert mode");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet.CreateBlobStream(note, bmReadWrite); }),
            "Dataset not in edit or insert mode");

  dataSet.Edit();
  {
    std::unique_ptr<TStream> writer = dataSet.CreateBlobStream(note, bmWrite);
    EXPECT_EQ(writer->Size(), 0);  // write mode empties the blob
    writer->WriteBuffer("brand new text", 14);
    // Truncate cuts at the current position: of the 14 bytes written, the first five, "brand",
    // remain.
    writer->SetPosition(5);
    static_cast<TBlobStream&>(*writer).Truncate();
    EXPECT_EQ(writer->Size(), 5);
  }
  EXPECT_TRUE(dataSet.Modified());
  EXPECT_EQ(note->AsString(), "brand");
  {
    // Unlike bmWrite, this mode keeps the contents: "brand" plus "ed" makes 7 bytes, and
    // SetSize(6) drops the last one, leaving "brande".
    std::unique_ptr<TStream> stream = dataSet.CreateBlobStream(note, bmReadWrite);
    stream->Seek(0, soEnd);
    stream->WriteBuffer("ed", 2);
    stream->SetSize(6);
  }
  EXPECT_EQ(note->AsString(), "brande");
  dataSet.Post();
  EXPECT_EQ(note->AsString(), "brande");
}

TEST(MemDataSetBlobStream, CancelRestoresTheBlob) {
  TTestMemDataSet dataSet({{"ID", dtInt32}, {"DATA", dtMemo}}, {{Variant(1), Variant("original")}});
  dataSet.Open();
  TField* data = dataSet.FieldByName("DATA");
  dataSet.Edit();
  data->SetAsString("replaced");
  EXPECT_EQ(data->AsString(), "replaced");
  // The old value reads the rollback copy.
  EXPECT_EQ(data->OldValue().AsString(), "original");
  dataSet.Cancel();
  EXPECT_EQ(data->AsString(), "original");

  // The second round shows that Post moves the point Cancel returns to: the blob goes back to
  // "kept", not to "original".
  dataSet.Edit();
  data->SetAsString("kept");
  dataSet.Post();
  dataSet.Edit();
  data->SetAsString("not kept");
  dataSet.Cancel();
  EXPECT_EQ(data->AsString(), "kept");
}

TEST(MemDataSetBlobStream, ReadOnlyBlobFieldRefusesWriters) {
  TTestMemDataSet dataSet({{"DATA", dtBlob, 0, 0, false, true}}, {{Variant("x")}});
  dataSet.Open();
  // With the dataset already editing, the edit-mode check is satisfied, so the error that comes is
  // the one about the read-only field.
  dataSet.Edit();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet.CreateBlobStream(dataSet.FieldByName("DATA"), bmWrite); }),
            "Field 'DATA' cannot be modified");
  dataSet.Cancel();
}

}  // namespace
}  // namespace tervane::test
