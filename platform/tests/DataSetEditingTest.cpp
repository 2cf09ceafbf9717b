/*
 * Drives a dataset through insert, edit, post, cancel and delete, and checks the events, the state
 * and the stored records after them. Most tests start from three people held in an in-memory
 * dataset, with the first one current. Two table-driven tests bring a fresh dataset into a
 * starting state, attach an event log and then run one action, so the log holds the events of that
 * action alone. The others follow values through post and cancel, compare error messages, and hook
 * handlers to post errors and to field validation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/DataSet.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane {
namespace {

using ::testing::ElementsAre;
using testing::TArrayDataSet;
using testing::TEventLog;

AnsiString Numbered(const char* prefix, Integer number) {
  AnsiString text(prefix);
  text += std::to_string(number);
  return text;
}

// ID 1..3 with NAME "N1".."N3", on the first record.
std::unique_ptr<TArrayDataSet> MakePeople() {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("ID", ftInteger);
  dataSet->FieldDefs().Add("NAME", ftString, 10);
  dataSet->Open();
  for (Integer i = 1; i <= 3; ++i) dataSet->AppendRecord({i, Numbered("N", i)});
  // Appending leaves the new record current, so without this move the tests would start on ID 3.
  dataSet->First();
  return dataSet;
}

Integer CurrentId(TDataSet& dataSet) { return dataSet.FieldByName("ID")->AsInteger(); }

// Walks the whole dataset and so moves its cursor: afterwards the last record is current. Check
// the current record before calling this.
std::vector<Integer> Ids(TDataSet& dataSet) {
  std::vector<Integer> ids;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(CurrentId(dataSet));
  return ids;
}

// Returns the message of the Exception the action raises. An action that raises nothing gives "no
// error", so a missing exception shows up as a failed text comparison; exceptions of other types
// pass through to the test framework.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.Message();
  }
  return "no error";
}

using Step = std::function<void(TArrayDataSet&)>;

// The setup of rows that start from plain browsing on the first record.
void Nothing(TArrayDataSet&) {}
// Needs a dataset already in edit or insert mode. The write also marks the record as modified,
// which decides whether a later move posts or cancels it.
void SetName(TArrayDataSet& dataSet) { dataSet.FieldByName("NAME")->SetAsString("changed"); }

TEST(DataSetEditing, EventsRunInThePlatformOrder) {
  // One row: setup brings the dataset into its starting state, action is the step under test, and
  // the rest is what must hold afterwards. The stored count covers posted records, so it stays 3
  // while an inserted record is still pending.
  struct Case {
    const char* name;
    Step setup;
    Step action;
    const char* events;
    TDataSetState state;
    Integer stored;
  };
  // Some orders are easy to break. Cancelling an insert scrolls, because the cursor goes back to
  // another record, while cancelling an edit stays where it is and does not. InsertRecord posts
  // before its AfterScroll and raises no AfterInsert. Open ends with an AfterScroll that has no
  // BeforeScroll. Leaving an edit with Next posts it if it was modified and cancels it if not, and
  // the scroll events come after that.
  const Case cases[] = {
      {"Insert", Nothing, [](auto& d) { d.Insert(); },
       "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", dsInsert, 3},
      {"Append", Nothing, [](auto& d) { d.Append(); },
       "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", dsInsert, 3},
      {"Edit", Nothing, [](auto& d) { d.Edit(); }, "BeforeEdit AfterEdit", dsEdit, 3},
      {"Post an edit", [](auto& d) { d.Edit(), SetName(d); }, [](auto& d) { d.Post(); }, "BeforePost AfterPost",
       dsBrowse, 3},
      {"Post an insert", [](auto& d) { d.Insert(), SetName(d); }, [](auto& d) { d.Post(); }, "BeforePost AfterPost",
       dsBrowse, 4},
      {"Cancel an edit", [](auto& d) { d.Edit(), SetName(d); }, [](auto& d) { d.Cancel(); },
       "BeforeCancel AfterCancel", dsBrowse, 3},
      {"Cancel an insert", [](auto& d) { d.Insert(); }, [](auto& d) { d.Cancel(); },
       "BeforeCancel BeforeScroll AfterCancel AfterScroll", dsBrowse, 3},
      {"Delete", Nothing, [](auto& d) { d.Delete(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll",
       dsBrowse, 2},
      {"Delete while inserting cancels", [](auto& d) { d.Insert(); }, [](auto& d) { d.Delete(); },
       "BeforeCancel BeforeScroll AfterCancel AfterScroll", dsBrowse, 3},
      {"Next posts a modified edit", [](auto& d) { d.Edit(), SetName(d); }, [](auto& d) { d.Next(); },
       "BeforePost AfterPost BeforeScroll AfterScroll", dsBrowse, 3},
      {"Next cancels an unmodified edit", [](auto& d) { d.Edit(); }, [](auto& d) { d.Next(); },
       "BeforeCancel AfterCancel BeforeScroll AfterScroll", dsBrowse, 3},
      {"InsertRecord", Nothing, [](auto& d) { d.InsertRecord({9, "nine"}); },
       "BeforeInsert BeforeScroll OnNewRecord BeforePost AfterPost AfterScroll", dsBrowse, 4},
      {"First", Nothing, [](auto& d) { d.First(); }, "BeforeScroll AfterScroll", dsBrowse, 3},
      {"Close", Nothing, [](auto& d) { d.Close(); }, "BeforeClose AfterClose", dsInactive, 3},
      {"Open", [](auto& d) { d.Close(); }, [](auto& d) { d.Open(); }, "BeforeOpen AfterOpen AfterScroll", dsBrowse,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dataSet = MakePeople();
    c.setup(*dataSet);
    // The log is attached after the setup. The row "Post an edit" therefore expects the two post
    // events and not those of the Edit that prepared it.
    TEventLog log(*dataSet);
    c.action(*dataSet);
    EXPECT_EQ(log.Joined(), c.events);
    EXPECT_EQ(dataSet->State(), c.state);
    EXPECT_EQ(dataSet->StoredCount(), c.stored);
  }
}

// A Before event that raises stops the operation before anything changed.
TEST(DataSetEditing, RaisingBeforeEventLeavesTheStateAsItWas) {
  // Here failOn names the event that the log refuses by raising, and state is the one the dataset
  // must still be in afterwards.
  struct Case {
    const char* failOn;
    Step setup;
    Step action;
    TDataSetState state;
  };
  // BeforeScroll is refused on two roads, once inside Append and once in a plain Next. OnNewRecord
  // comes later than the Before events, when the insert is already under way, so its row checks
  // that the insert is undone and the dataset is browsing again.
  const Case cases[] = {
      {"BeforeInsert", Nothing, [](auto& d) { d.Insert(); }, dsBrowse},
      {"BeforeScroll", Nothing, [](auto& d) { d.Append(); }, dsBrowse},
      {"BeforeEdit", Nothing, [](auto& d) { d.Edit(); }, dsBrowse},
      {"BeforePost", [](auto& d) { d.Edit(), SetName(d); }, [](auto& d) { d.Post(); }, dsEdit},
      {"BeforeCancel", [](auto& d) { d.Edit(), SetName(d); }, [](auto& d) { d.Cancel(); }, dsEdit},
      {"BeforeDelete", Nothing, [](auto& d) { d.Delete(); }, dsBrowse},
      {"BeforeScroll", Nothing, [](auto& d) { d.Next(); }, dsBrowse},
      {"BeforeClose", Nothing, [](auto& d) { d.Close(); }, dsBrowse},
      {"BeforeOpen", [](auto& d) { d.Close(); }, [](auto& d) { d.Open(); }, dsInactive},
      {"OnNewRecord", Nothing, [](auto& d) { d.Insert(); }, dsBrowse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failOn);
    auto dataSet = MakePeople();
    c.setup(*dataSet);
    // Taken before the action, because it tells which rows have a pending edit that must survive
    // the refusal.
    const bool editing = dataSet->State() == dsEdit;
    TEventLog log(*dataSet);
    log.failOn = c.failOn;
    EXPECT_EQ(MessageOf([&] { c.action(*dataSet); }), std::string(c.failOn) + " refused");
    EXPECT_EQ(dataSet->State(), c.state);
    EXPECT_EQ(dataSet->StoredCount(), 3);
    // The checks below cancel and scroll themselves. With the refusal still set, the BeforeCancel
    // row would raise again in Cancel and the BeforeScroll rows in the walk over the records.
    log.failOn.clear();
    if (editing) {
      // The edit is still there, unposted.
      EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "changed");
      dataSet->Cancel();
    }
    // The BeforeOpen row leaves the dataset closed, so it has no current record to look at.
    if (dataSet->Active()) {
      // The current record is checked before the walk, since Ids moves the cursor.
      EXPECT_EQ(CurrentId(*dataSet), 1);
      EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "N1");
      EXPECT_THAT(Ids(*dataSet), ElementsAre(1, 2, 3));
    }
  }
}

TEST(DataSetEditing, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  auto dataSet = MakePeople();
  // Moves to ID 2, so the insert lands between two records: 1, 10, 2, 3.
  dataSet->Next();
  dataSet->Insert();
  dataSet->FieldByName("ID")->SetAsInteger(10);
  dataSet->Post();
  EXPECT_EQ(CurrentId(*dataSet), 10);
  dataSet->Next();
  EXPECT_EQ(CurrentId(*dataSet), 2);

  // Starting from the first record shows that Append goes to the end wherever the cursor was.
  dataSet->First();
  dataSet->Append();
  EXPECT_TRUE(dataSet->FieldByName("ID")->IsNull());
  dataSet->FieldByName("ID")->SetAsInteger(20);
  dataSet->Post();
  EXPECT_EQ(CurrentId(*dataSet), 20);
  EXPECT_THAT(Ids(*dataSet), ElementsAre(1, 10, 2, 3, 20));

  // Cancelling an insert in the middle returns to the record it stood before.
  dataSet->First();
  // The order is now 1, 10, 2, 3, 20, so one step from the first record reaches 10, and the
  // cancelled insert has to come back there.
  dataSet->Next();
  dataSet->Insert();
  dataSet->Cancel();
  EXPECT_EQ(CurrentId(*dataSet), 10);

  // Editing an empty dataset inserts.
  auto empty = std::make_unique<TArrayDataSet>();
  empty->FieldDefs().Add("ID", ftInteger);
  empty->Open();
  empty->Edit();
  EXPECT_EQ(empty->State(), dsInsert);
  empty->Cancel();
  EXPECT_TRUE(empty->IsEmpty());
}

TEST(DataSetEditing, StoredValuesFollowPostAndCancel) {
  auto dataSet = MakePeople();
  dataSet->Edit();
  EXPECT_FALSE(dataSet->Modified());
  dataSet->FieldByName("NAME")->SetAsString("first");
  EXPECT_TRUE(dataSet->Modified());
  // During an edit the field keeps both values: OldValue is the stored one and NewValue the
  // pending one.
  EXPECT_EQ(dataSet->FieldByName("NAME")->OldValue().AsString(), "N1");
  EXPECT_EQ(dataSet->FieldByName("NAME")->NewValue().AsString(), "first");
  dataSet->Post();
  EXPECT_FALSE(dataSet->Modified());

  dataSet->Edit();
  dataSet->FieldByName("NAME")->SetAsString("second");
  dataSet->Cancel();
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "first");

  dataSet->Insert();
  // A record being inserted has no stored values behind it, so there is nothing but Null to give
  // back as the old value.
  EXPECT_TRUE(VarIsNull(dataSet->FieldByName("NAME")->OldValue()));
  dataSet->Cancel();

  // Unassigned values leave a field alone; Null clears it.
  dataSet->AppendRecord({Variant(), Null()});
  // Both fields read as null for different reasons: ID was never assigned and keeps the null a new
  // record starts with, while NAME was set to Null.
  EXPECT_TRUE(dataSet->FieldByName("ID")->IsNull());
  EXPECT_TRUE(dataSet->FieldByName("NAME")->IsNull());
  EXPECT_EQ(dataSet->StoredCount(), 4);
}

TEST(DataSetEditing, ErrorsOfTheStateMachine) {
  auto dataSet = MakePeople();
  // The name becomes the prefix of the messages compared below.
  dataSet->SetName("People");
  EXPECT_EQ(MessageOf([&] { dataSet->Post(); }), "People: Dataset not in edit or insert mode");
  EXPECT_EQ(MessageOf([&] { dataSet->FieldByName("NAME")->SetAsString("x"); }),
            "People: Dataset not in edit or insert mode");
  EXPECT_EQ(MessageOf([&] { dataSet->FieldByName("MISSING"); }), "People: Field 'MISSING' not found");

  // Attaching a field needs a closed dataset, and this one is still open.
  auto* extra = new TIntegerField(dataSet.get());
  extra->SetFieldName("EXTRA");
  EXPECT_EQ(MessageOf([&] { extra->SetDataSet(dataSet.get()); }),
            "People: Cannot perform this operation on an open dataset");
  delete extra;

  dataSet->SetReadOnly(true);
  // The refusal has to come before any change of state, which the check for dsBrowse after these
  // calls confirms.
  for (auto action : {&TDataSet::Insert, &TDataSet::Append, &TDataSet::Edit})
    EXPECT_EQ(MessageOf([&] { (dataSet.get()->*action)(); }), "People: Cannot modify a read-only dataset");
  EXPECT_EQ(MessageOf([&] { dataSet->Delete(); }), "People: Cannot modify a read-only dataset");
  EXPECT_EQ(dataSet->State(), dsBrowse);
  // Has to be lifted before the loop that empties the dataset, or its first Delete would raise.
  dataSet->SetReadOnly(false);

  while (!dataSet->IsEmpty()) dataSet->Delete();
  EXPECT_EQ(MessageOf([&] { dataSet->Delete(); }), "People: Cannot perform this operation on an empty dataset");

  dataSet->Close();
  // These calls are valid on an open dataset, and once it is closed they all give the same
  // message, whatever each would do next.
  for (auto action : {&TDataSet::First, &TDataSet::Next, &TDataSet::Edit, &TDataSet::Insert, &TDataSet::Delete})
    EXPECT_EQ(MessageOf([&] { (dataSet.get()->*action)(); }), "People: Cannot perform this operation on a closed dataset");
}

TEST(DataSetEditing, RequiredFieldsAndPostErrorActions) {
  auto dataSet = MakePeople();
  TField* name = dataSet->FieldByName("NAME");
  name->SetRequired(true);
  dataSet->Insert();
  dataSet->FieldByName("ID")->SetAsInteger(4);
  EXPECT_EQ(MessageOf([&] { dataSet->Post(); }), "Field 'NAME' must have a value");
  // A post that fails leaves the insert pending, so the same record can be filled in and posted
  // again below.
  EXPECT_EQ(dataSet->State(), dsInsert);

  // Answers a failed post with the action the test chose and counts the calls. For daRetry it
  // fills NAME first, because a retry with the field still empty would fail in the same way.
  struct Handler : TObject {
    TDataAction answer = daFail;
    Integer calls = 0;
    void OnError(TDataSet* dataSet, EDatabaseError&, TDataAction& action) {
      ++calls;
      if (answer == daRetry) dataSet->FieldByName("NAME")->SetAsString("filled");
      action = answer;
    }
  } handler;
  dataSet->OnPostError = TDataSetErrorEvent(&handler, &Handler::OnError);

  // With daAbort the caller gets EAbort instead of the database error, and the insert stays
  // pending.
  handler.answer = daAbort;
  EXPECT_THROW(dataSet->Post(), EAbort);
  EXPECT_EQ(dataSet->State(), dsInsert);

  // Retry after the handler filled the field: the second attempt posts.
  handler.answer = daRetry;
  // The aborted attempt was counted as well, so the count starts again from zero.
  handler.calls = 0;
  dataSet->Post();
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "filled");
  EXPECT_EQ(dataSet->StoredCount(), 4);

  // A read-only field is not required of the user.
  name->SetReadOnly(true);
  dataSet->Insert();
  dataSet->FieldByName("ID")->SetAsInteger(5);
  dataSet->Post();
  EXPECT_EQ(dataSet->StoredCount(), 5);
}

TEST(DataSetEditing, ValidateAndChangeEventsOfFields) {
  auto dataSet = MakePeople();
  // Validate runs before a value is taken, and by raising it refuses that value. Changed runs for
  // the writes that went through.
  struct Watcher : TObject {
    std::vector<std::string> seen;
    Integer changes = 0;
    void Validate(TField* field) {
      seen.push_back(field->AsString());
      if (field->AsString() == "bad") throw EDatabaseError("bad name");
    }
    void Changed(TField*) { ++changes; }
  } watcher;
  TField* name = dataSet->FieldByName("NAME");
  name->OnValidate = TFieldNotifyEvent(&watcher, &Watcher::Validate);
  name->OnChange = TFieldNotifyEvent(&watcher, &Watcher::Changed);

  dataSet->Edit();
  name->SetAsString("good");
  EXPECT_EQ(MessageOf([&] { name->SetAsString("bad"); }), "bad name");
  // The refused write left the earlier value of the same edit in place, not the stored "N1".
  EXPECT_EQ(name->AsString(), "good");
  // OnValidate reads the value being written; a null write reads as null.
  name->Clear();
  EXPECT_THAT(watcher.seen, ElementsAre("good", "bad", ""));
  // Three writes were validated, but "bad" was refused: the two changes are "good" and the
  // clearing.
  EXPECT_EQ(watcher.changes, 2);
  dataSet->Cancel();
}

}  // namespace
}  // namespace tervane
