/*
 * Moves through a dataset and checks what the cursor, the bookmarks, the filter and the attached
 * listeners make of it. Data and control pass from the dataset to a data source and from there to
 * the links, which keep a window of neighbouring records around the active one. A recording link
 * notes its window, how far it scrolled and the events it heard, and tests clear these notes just
 * before the step they examine. Later tests cover suspended notifications, editing through a link,
 * objects destroyed in turn, and a nested dataset that follows its parent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/tests/ArrayDataSet.h"
#include "platform/tests/RecordingLink.h"

namespace tervane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::TArrayDataSet;
using testing::TEventLog;
using testing::TRecordingLink;

AnsiString NumberedText(const char* prefix, Integer number) {
  AnsiString text(prefix);
  text += std::to_string(number);
  return text;
}

// A dataset of `count` records with ID 1..count and NAME "N1".., positioned on the first.
std::unique_ptr<TArrayDataSet> MakeNumbers(Integer count) {
  // A count of zero gives an open dataset without records. The final First is needed because
  // appending leaves the last record current.
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("ID", ftInteger);
  dataSet->FieldDefs().Add("NAME", ftString, 10);
  dataSet->Open();
  for (Integer i = 1; i <= count; ++i) dataSet->AppendRecord({i, NumberedText("N", i)});
  dataSet->First();
  return dataSet;
}

Integer CurrentRecordId(TDataSet& dataSet) { return dataSet.FieldByName("ID")->AsInteger(); }


TEST(DataSetNavigation, BofAndEofOverNoneOneAndManyRecords) {
  // The IDs expected on a walk to the end and on a walk back to the start, for each record count.
  struct Case {
    Integer count;
    std::vector<Integer> forward;
    std::vector<Integer> backward;
  };
  for (const Case& c : {Case{0, {}, {}}, Case{1, {1}, {1}}, Case{5, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}}) {
    SCOPED_TRACE(c.count);
    auto dataSet = MakeNumbers(c.count);
    EXPECT_TRUE(dataSet->Bof());
    // Standing on the first record is not the end, even if it is the sole record. An empty dataset
    // is at both ends at once.
    EXPECT_EQ(dataSet->Eof(), c.count == 0);
    EXPECT_EQ(dataSet->IsEmpty(), c.count == 0);
    EXPECT_EQ(dataSet->RecordCount(), c.count);

    std::vector<Integer> forward;
    // Eof does not turn true on reaching the last record but on a Next that finds nothing after
    // it. That is why this loop visits the last record too.
    while (!dataSet->Eof()) {
      forward.push_back(CurrentRecordId(*dataSet));
      dataSet->Next();
    }
    EXPECT_EQ(forward, c.forward);
    EXPECT_TRUE(dataSet->Eof());
    // At the end the last record stays current.
    if (c.count > 0) {
      EXPECT_EQ(CurrentRecordId(*dataSet), c.count);
    }

    dataSet->Last();
    // Last sets Eof at once, without a failed Next, and still leaves Bof false if there are
    // records, so the walk back can start here.
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_EQ(dataSet->Bof(), c.count == 0);
    std::vector<Integer> backward;
    while (!dataSet->Bof()) {
      backward.push_back(CurrentRecordId(*dataSet));
      dataSet->Prior();
    }
    EXPECT_EQ(backward, c.backward);

    dataSet->First();
    // MoveBy returns the distance really moved. With 5 records, asking for 10 from the first gives
    // 4 and asking for -10 from there gives -4; with one record or none both are 0.
    EXPECT_EQ(dataSet->MoveBy(10), std::max<Integer>(c.count - 1, 0));
    EXPECT_EQ(dataSet->Eof(), true);
    EXPECT_EQ(dataSet->MoveBy(-10), -std::max<Integer>(c.count - 1, 0));
    EXPECT_EQ(dataSet->Bof(), true);
  }
}

TEST(DataSetNavigation, RecNoAndSetRecNo) {
  auto dataSet = MakeNumbers(8);
  // Record numbers start at 1, so here they equal the IDs.
  EXPECT_EQ(dataSet->RecNo(), 1);
  dataSet->SetRecNo(6);
  EXPECT_EQ(CurrentRecordId(*dataSet), 6);
  EXPECT_EQ(dataSet->RecNo(), 6);
  dataSet->Next();
  EXPECT_EQ(dataSet->RecNo(), 7);
}

// A link of 5 buffers over 20 records: where its window is and what DataSetScrolled says.
TEST(DataSetNavigation, DataLinkWindowFollowsTheActiveRecord) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("ID", ftInteger);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  EXPECT_FALSE(link.Active());

  dataSet->Open();
  ASSERT_TRUE(link.Active());
  // The dataset sizes its buffers by what the attached link asks for.
  EXPECT_EQ(dataSet->BufferCount(), 5);
  for (Integer i = 1; i <= 20; ++i) dataSet->AppendRecord({i});
  dataSet->First();
  EXPECT_THAT(link.Window(), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(link.ActiveRecord(), 0);

  // Moving inside the window reads nothing; leaving it reads one record.
  dataSet->ClearGetRecordLog();
  for (int step = 0; step < 4; ++step) dataSet->Next();
  EXPECT_EQ(dataSet->GetRecordLog(), "");
  dataSet->Next();
  // The sixth record lies outside the window of 1 to 5, so this step costs one read.
  EXPECT_EQ(dataSet->GetRecordLog(), "N");
  dataSet->First();

  link.scrolls.clear();
  for (Integer id = 2; id <= 20; ++id) {
    dataSet->Next();
    ASSERT_EQ(CurrentRecordId(*dataSet), id);
    // The window stands still until the active record reaches its last row, then moves along with
    // it. For ID 3 it is 1 to 5 with row 2 active; for ID 7 it is 3 to 7 with row 4 active.
    EXPECT_EQ(link.Window(), testing::IdRange(std::max(1, id - 4), std::max(5, id))) << id;
    EXPECT_EQ(link.ActiveRecord(), std::min(id - 1, 4)) << id;
  }
  // Of the 19 moves, the four to IDs 2 to 5 stay inside the first window and report 0. The 15 to
  // IDs 6 to 20 shift it by one each.
  std::vector<Integer> expected(4, 0);
  expected.insert(expected.end(), 15, 1);
  EXPECT_EQ(link.scrolls, expected);

  // A Next at the last record tries, fails and reports no movement.
  link.scrolls.clear();
  dataSet->Next();
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_THAT(link.scrolls, ElementsAre(0));
  // Another one does not even try.
  dataSet->Next();
  EXPECT_THAT(link.scrolls, ElementsAre(0));

  // Back up: four moves inside the window, then the window moves back one record at a time.
  link.scrolls.clear();
  // The window starts as 16 to 20. The moves to 19, 18, 17 and 16 stay within it; those to 15 and
  // 14 pull it back by one each, which leaves 14 to 18.
  for (Integer id = 19; id >= 14; --id) dataSet->Prior();
  EXPECT_THAT(link.scrolls, ElementsAre(0, 0, 0, 0, -1, -1));
  EXPECT_THAT(link.Window(), ElementsAre(14, 15, 16, 17, 18));
  EXPECT_EQ(link.ActiveRecord(), 0);

  // Jumps rebuild the window (a data set change, not a scroll).
  link.scrolls.clear();
  link.changes = 0;
  dataSet->Last();
  EXPECT_TRUE(link.scrolls.empty());
  EXPECT_EQ(link.changes, 1);
  EXPECT_THAT(link.Window(), ElementsAre(16, 17, 18, 19, 20));
  EXPECT_EQ(link.ActiveRecord(), 4);

  // Going to a record centres it in the window.
  ASSERT_TRUE(dataSet->Locate("ID", 10, {}));
  // With five rows, two records fit on each side of ID 10, so it stands in row 2.
  EXPECT_THAT(link.Window(), ElementsAre(8, 9, 10, 11, 12));
  EXPECT_EQ(link.ActiveRecord(), 2);

  link.SetDataSource(nullptr);
  dataSet->Close();
}

// A smaller link on the same dataset slides its window inside the dataset's buffers.
TEST(DataSetNavigation, SmallerLinkSlidesInsideTheBuffers) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("ID", ftInteger);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  TRecordingLink wide, narrow;
  wide.SetBufferCount(5);
  narrow.SetBufferCount(3);
  wide.SetDataSource(&source);
  narrow.SetDataSource(&source);
  dataSet->Open();
  for (Integer i = 1; i <= 10; ++i) dataSet->AppendRecord({i});
  dataSet->First();
  // Both links share the dataset's buffers, so the larger request of 5 decides.
  EXPECT_EQ(dataSet->BufferCount(), 5);

  // The six moves go from ID 1 to 7. The wide window holds 1 to 5 and shifts for 6 and 7; the
  // narrow one holds 1 to 3 and shifts from 4 on.
  for (int step = 0; step < 6; ++step) dataSet->Next();
  EXPECT_EQ(CurrentRecordId(*dataSet), 7);
  EXPECT_THAT(wide.Window(), ElementsAre(3, 4, 5, 6, 7));
  EXPECT_THAT(narrow.Window(), ElementsAre(5, 6, 7));
  EXPECT_THAT(wide.scrolls, ElementsAre(0, 0, 0, 0, 1, 1));
  // The narrow window moves as soon as the active record would leave it.
  EXPECT_THAT(narrow.scrolls, ElementsAre(0, 0, 1, 1, 1, 1));

  // Dropping the wide link shrinks the buffers around the active record.
  wide.SetDataSource(nullptr);
  // With the wide link gone, the largest remaining request is 3. The buffers are cut down without
  // moving the cursor or the narrow window.
  EXPECT_EQ(dataSet->BufferCount(), 3);
  EXPECT_EQ(CurrentRecordId(*dataSet), 7);
  EXPECT_THAT(narrow.Window(), ElementsAre(5, 6, 7));
  // Going back from 7, the records 6 and 5 are still in the window of 5 to 7, and the third step
  // to 4 pulls it back to 4 to 6.
  dataSet->Prior();
  dataSet->Prior();
  dataSet->Prior();
  EXPECT_THAT(narrow.Window(), ElementsAre(4, 5, 6));
  narrow.SetDataSource(nullptr);
}

TEST(DataSetNavigation, BookmarksSurviveInsertsAndDeletesElsewhere) {
  auto dataSet = MakeNumbers(10);
  // Four steps on from ID 1 is ID 5.
  dataSet->MoveBy(4);
  ASSERT_EQ(CurrentRecordId(*dataSet), 5);
  TBookmark five = dataSet->GetBookmark();
  dataSet->Next();
  TBookmark six = dataSet->GetBookmark();
  ASSERT_FALSE(five.IsEmpty());

  // Records are added at both ends and removed on both sides of the marked ones, which leaves 100,
  // 1, 3, 4, 5, 6, 7, 8, 10, 101. Two in and two out keep the count at 10.
  dataSet->First();
  dataSet->Insert();  // before record 1
  dataSet->FieldByName("ID")->SetAsInteger(100);
  dataSet->Post();
  dataSet->Last();
  dataSet->Append();
  dataSet->FieldByName("ID")->SetAsInteger(101);
  dataSet->Post();
  ASSERT_TRUE(dataSet->Locate("ID", 2, {}));
  dataSet->Delete();
  ASSERT_TRUE(dataSet->Locate("ID", 9, {}));
  dataSet->Delete();
  EXPECT_EQ(dataSet->RecordCount(), 10);

  dataSet->GotoBookmark(five);
  EXPECT_EQ(CurrentRecordId(*dataSet), 5);
  EXPECT_TRUE(dataSet->BookmarkValid(five));
  // Bookmarks compare by the order of their records: 5 comes before 6, and two bookmarks taken on
  // the same record are equal.
  EXPECT_LT(dataSet->CompareBookmarks(five, six), 0);
  EXPECT_GT(dataSet->CompareBookmarks(six, five), 0);
  EXPECT_EQ(dataSet->CompareBookmarks(five, dataSet->GetBookmark()), 0);

  // The record a bookmark names is gone: the bookmark is invalid and going there fails.
  dataSet->GotoBookmark(six);
  dataSet->Delete();
  EXPECT_FALSE(dataSet->BookmarkValid(six));
  EXPECT_THROW(dataSet->GotoBookmark(six), EDatabaseError);
  // Deleting 6 made 7 current, and the failed jump must not move the cursor away from it.
  EXPECT_EQ(CurrentRecordId(*dataSet), 7);
}

TEST(DataSetNavigation, NoBookmarkWithoutACurrentRecord) {
  auto dataSet = MakeNumbers(0);
  EXPECT_TRUE(dataSet->GetBookmark().IsEmpty());
  dataSet->GotoBookmark(TBookmark());  // nothing to do
  dataSet->Append();
  // A record being appended is not stored yet, so there is nothing a bookmark could name.
  EXPECT_TRUE(dataSet->GetBookmark().IsEmpty());
  dataSet->Cancel();
}

TEST(DataSetNavigation, FilterRecordHookRunsInTheFilterState) {
  auto dataSet = MakeNumbers(9);
  // Accepts even IDs and notes the state at each call. The hook can read the candidate record
  // through the ordinary fields, because the dataset is in the dsFilter state while it runs.
  struct Even : TObject {
    std::vector<TDataSetState> states;
    void Filter(TDataSet* dataSet, bool& accept) {
      states.push_back(dataSet->State());
      accept = dataSet->FieldByName("ID")->AsInteger() % 2 == 0;
    }
  } even;
  dataSet->SetOnFilterRecord(TFilterRecordEvent(&even, &Even::Filter));
  dataSet->SetFiltered(true);
  std::vector<Integer> ids;
  // The walk restarts from the first record that passes the filter, and the count checked below
  // covers the accepted records alone.
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) ids.push_back(CurrentRecordId(*dataSet));
  EXPECT_THAT(ids, ElementsAre(2, 4, 6, 8));
  EXPECT_EQ(dataSet->RecordCount(), 4);
  ASSERT_FALSE(even.states.empty());
  for (TDataSetState state : even.states) EXPECT_EQ(state, dsFilter);
  // The filter state lasts no longer than the hook: outside it the dataset is browsing again.
  EXPECT_EQ(dataSet->State(), dsBrowse);

  // Switching the filter off is enough to bring all 9 records back; the hook can stay assigned.
  dataSet->SetFiltered(false);
  EXPECT_EQ(dataSet->RecordCount(), 9);
}

TEST(DataSetNavigation, BlockReadKeepsTheControlsOutUntilItEnds) {
  auto dataSet = MakeNumbers(6);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetDataSource(&source);

  dataSet->SetBlockReadSize(3);
  EXPECT_EQ(dataSet->State(), dsBlockRead);
  EXPECT_TRUE(link.Active());
  // Clears what was heard up to here, so the check after the loop concerns the moves alone.
  link.events.clear();
  std::vector<Integer> ids;
  // No First is needed, as MakeNumbers left the cursor on the first record.
  for (; !dataSet->Eof(); dataSet->Next()) ids.push_back(CurrentRecordId(*dataSet));
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_TRUE(link.events.empty());

  link.changes = 0;
  // A size of zero ends the block read. The link then hears a single change for all the moves it
  // missed, and the cursor stays on the last record read.
  dataSet->SetBlockReadSize(0);
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(link.changes, 1);
  EXPECT_EQ(CurrentRecordId(*dataSet), 6);
  link.SetDataSource(nullptr);
}

TEST(DataSetNavigation, DisabledControlsHearOneChangeWhenEnabled) {
  auto dataSet = MakeNumbers(5);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetDataSource(&source);
  link.events.clear();
  link.changes = 0;

  // The calls nest: after two disables, the first enable still keeps the link silent, and the
  // second lets one change through for both moves.
  dataSet->DisableControls();
  dataSet->DisableControls();
  dataSet->Next();
  dataSet->Last();
  dataSet->EnableControls();
  EXPECT_TRUE(link.events.empty());
  dataSet->EnableControls();
  EXPECT_THAT(link.events, ElementsAre(deDataSetChange));
  EXPECT_EQ(link.changes, 1);
  link.SetDataSource(nullptr);
}

TEST(DataSetNavigation, DataSourceReportsStateAndDataChanges) {
  auto dataSet = MakeNumbers(3);
  // Writes both kinds of notice into one log, so their order can be checked as well. A state is
  // logged as its number; a data notice without a field means that the record as a whole may have
  // changed.
  struct Listener : TObject {
    std::vector<std::string> log;
    void State(TObject* sender) { log.push_back(NumberedText("state ", static_cast<TDataSource*>(sender)->State())); }
    void Data(TObject*, TField* field) { log.push_back(field ? AnsiString("data ").append(field->FieldName()) : AnsiString("data")); }
  } listener;
  TDataSource source(nullptr);
  source.OnStateChange = TNotifyEvent(&listener, &Listener::State);
  source.OnDataChange = TDataChangeEvent(&listener, &Listener::Data);
  source.SetDataSet(dataSet.get());
  // Attaching to a dataset that is already open reports its state and data at once.
  EXPECT_THAT(listener.log, ElementsAre("state 1", "data"));

  listener.log.clear();
  dataSet->Edit();
  dataSet->FieldByName("NAME")->SetAsString("x");
  dataSet->Post();
  // Edit gives "state 2" and "data", the write to the field gives "data NAME", and Post gives
  // "state 1" and "data".
  EXPECT_THAT(listener.log, ElementsAre("state 2", "data", "data NAME", "state 1", "data"));

  // A disabled source reports its dataset inactive.
  listener.log.clear();
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), dsInactive);
  // The move goes unreported while the source is disabled, so the log holds just the state change
  // from switching it off.
  dataSet->Next();
  EXPECT_THAT(listener.log, ElementsAre("state 0"));
  source.SetEnabled(true);
  EXPECT_EQ(source.State(), dsBrowse);

  // The circular link check: a dataset whose master source is this one cannot be its dataset.
  EXPECT_TRUE(source.IsLinkedTo(dataSet.get()));
}

TEST(DataSetNavigation, DataLinkEditAndUpdateRecord) {
  auto dataSet = MakeNumbers(2);
  TDataSource source(nullptr);
  source.SetDataSet(dataSet.get());
  // Holds typed text apart from the dataset, as an edit control would. UpdateData is the moment to
  // hand it over, and the dataset asks for it when it posts.
  struct Editor : TDataLink {
    AnsiString pending;
    Integer recordChanges = 0;
    void UpdateData() override { DataSet()->FieldByName("NAME")->SetAsString(pending); }
    void RecordChanged(TField*) override { ++recordChanges; }
  } editor;
  editor.SetDataSource(&source);
  EXPECT_FALSE(editor.Editing());
  EXPECT_TRUE(editor.Edit());
  EXPECT_EQ(dataSet->State(), dsEdit);
  editor.pending = "typed";
  // Drops the notices that came before the post, so the count checked below starts from here.
  editor.recordChanges = 0;
  dataSet->Post();  // asks the links for their edits first
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "typed");
  // The link does not hear the change it wrote itself.
  EXPECT_EQ(editor.recordChanges, 1);

  editor.SetReadOnly(true);
  // A read-only link turns the request down by returning false instead of raising, and the dataset
  // is left browsing.
  EXPECT_FALSE(editor.Edit());
  EXPECT_EQ(dataSet->State(), dsBrowse);

  editor.SetDataSourceFixed(true);
  EXPECT_THROW(editor.SetDataSource(nullptr), EDatabaseError);
  // The fixed flag blocks detaching as well, so it has to be dropped before the link can let go of
  // the source.
  editor.SetDataSourceFixed(false);
  editor.SetDataSource(nullptr);
}

// Sources and links may outlive their dataset, and links their source.
TEST(DataSetNavigation, LinksAndSourcesOutliveWhatTheyFollow) {
  auto dataSet = MakeNumbers(3);
  auto source = std::make_unique<TDataSource>(nullptr);
  source->SetDataSet(dataSet.get());
  TRecordingLink link;
  link.SetBufferCount(2);
  link.SetDataSource(source.get());
  ASSERT_TRUE(link.Active());
  // The dataset goes first and then the source. Each time, whoever pointed at the destroyed object
  // must have its pointer cleared and report itself inactive or empty.
  dataSet.reset();
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(source->State(), dsInactive);
  EXPECT_FALSE(link.Active());
  source.reset();
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_EQ(link.RecordCount(), 0);
}

TEST(DataSetNavigation, NestedDataSetFollowsItsParent) {
  auto parent = std::make_unique<TArrayDataSet>();
  parent->SetName("Parent");
  parent->FieldDefs().Add("ID", ftInteger);
  parent->FieldDefs().Add("LINES", ftDataSet);
  parent->Open();
  parent->AppendRecord({1});
  parent->AppendRecord({2});
  parent->First();
  auto* field = dynamic_cast<TDataSetField*>(parent->FieldByName("LINES"));
  ASSERT_NE(field, nullptr);

  auto child = std::make_unique<TArrayDataSet>();
  child->FieldDefs().Add("QTY", ftInteger);
  // Joins the two sides: the field then knows its nested dataset, and the parent lists the child.
  child->SetDataSetField(field);
  EXPECT_EQ(field->NestedDataSet(), child.get());
  EXPECT_THAT(parent->NestedDataSets(), ElementsAre(child.get()));
  child->Open();
  child->AppendRecord({7});

  TDataSource childSource(nullptr);
  childSource.SetDataSet(child.get());
  TRecordingLink childLink;
  childLink.SetDataSource(&childSource);
  childLink.events.clear();
  parent->Next();
  // The child's links are first asked to settle pending edits and are then told that the parent
  // has moved. The other order would settle the edit when the parent already stood on another
  // record.
  EXPECT_THAT(childLink.events, ElementsAre(deCheckBrowseMode, deParentScroll));

  // The parent leaving its record first settles the child's edit.
  child->Edit();
  child->FieldByName("QTY")->SetAsInteger(8);
  EXPECT_EQ(parent->State(), dsEdit);  // a nested edit edits the parent too
  parent->Cancel();
  // Cancelling the parent posted the child's pending change instead of dropping it: QTY reads 8,
  // not the 7 it was appended with.
  EXPECT_EQ(child->State(), dsBrowse);
  EXPECT_EQ(child->FieldByName("QTY")->AsInteger(), 8);

  childLink.SetDataSource(nullptr);
  child->Close();
  // Closing the parent destroys its default fields: the child is let go.
  parent->Close();
  EXPECT_EQ(child->DataSetField(), nullptr);
  EXPECT_TRUE(parent->NestedDataSets().empty());
}


TEST(DataSetNavigation, AForwardOnlyDataSetOpensOnAnEmptyResultAndStillRefusesToGoBack) {
  auto dataSet = MakeNumbers(0);
  // Closed first, so that the forward-only mode is in force when the dataset opens again.
  dataSet->Close();
  dataSet->SetUniDirectional(true);
  dataSet->Open();
  EXPECT_TRUE(dataSet->Active());
  EXPECT_TRUE(dataSet->Eof());
  // In this mode going back is an error even with no records, where an ordinary dataset would
  // simply not move.
  EXPECT_THROW(dataSet->Prior(), EDatabaseError);
}

}  // namespace
}  // namespace tervane
