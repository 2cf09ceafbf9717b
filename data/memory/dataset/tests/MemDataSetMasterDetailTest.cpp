/*
 * Tests how a detail dataset follows the current record of its master through a data source. A
 * move or edit in the master makes the detail refresh and show the records whose link field equals
 * the master's value, either at once or, with a delay set, when a timer fires. The fixture opens
 * both sides, but the link is made by a separate call, so that a test can close a side or set a
 * delay beforehand. Timers advance only while the test pumps them, and a counter of refreshes
 * shows how many took place.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/memory/dataset/tests/MemDataSetSearchSupport.h"
#include "data/memory/dataset/Win32Timer.h"
#include "platform/dataset/DataLinks.h"
#include "platform/core/Exceptions.h"
#if defined(_WIN32)
#include "platform/core/Win32.h"
#else
#include "platform/system/ThreadTimers.h"
#endif

using namespace tervane;
using test::TSearchDataSet;

namespace {

// Runs this thread's timers for a while: window messages under Windows, the thread's timer queue
// elsewhere. Stops early once `done` holds.
template <class Done>
void PumpTimers(std::chrono::milliseconds duration, Done done) {
  // The duration is an upper limit, measured on a clock that adjustments of the system time do not
  // affect.
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end && !done()) {
#if defined(_WIN32)
    MSG msg;
    // Empties the whole message queue before `done` is asked again, so several timer messages may
    // be handled in one round.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Gives up the processor between rounds instead of spinning until the next timer is due.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
#else
    PumpThreadTimers(5);
#endif
  }
}

struct TMarkerTicks : TObject {
  int Ticks = 0;
  void Tick(TObject*) { ++Ticks; }
};

// Reads through Column, which leaves the dataset on its first visible record.
std::vector<Integer> Ids(TSearchDataSet& dataSet) {
  std::vector<Integer> ids;
  for (const Variant& id : dataSet.Column("ID")) ids.push_back(id.AsInteger());
  return ids;
}

class MemDataSetMasterDetail : public ::testing::Test {
 protected:
  MemDataSetMasterDetail()
      : master_({{"ID", dtInt32}, {"NAME", dtString, 20}}),
        source_(nullptr),
        detail_({{"ID", dtInt32}, {"MASTER_ID", dtInt32}, {"NOTE", dtString, 20}}) {
    // The last master has a null ID, and detail 40 has a null link value. The two match each
    // other, so null counts as an ordinary value here.
    master_.Fill({{1, "one"}, {2, "two"}, {3, "three"}, {Null(), "none"}});
    source_.SetDataSet(&master_);
    detail_.Fill({{10, 1, "a"}, {11, 1, "b"}, {20, 2, "c"}, {30, 3, "d"}, {31, 3, "e"}, {32, 3, "f"},
                  {40, Null(), "g"}});
  }

  // The names are paired by position: the master's ID with the detail's MASTER_ID.
  void Link() {
    detail_.SetMasterSource(&source_);
    detail_.SetMasterFields("ID");
    detail_.SetDetailFields("MASTER_ID");
  }

  // Members are destroyed in reverse order, so the detail goes before the source it is linked to,
  // and the source before its dataset.
  TSearchDataSet master_;
  TDataSource source_;
  TSearchDataSet detail_;
};

TEST_F(MemDataSetMasterDetail, WithoutADelayEveryMasterScrollRefreshesTheDetailAtOnce) {
  Link();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));
  // Linking may itself refresh the detail, so the counter starts over once the link is in place.
  detail_.refreshes = 0;
  const std::vector<std::vector<Integer>> expected = {{20}, {30, 31, 32}, {40}};
  for (const auto& ids : expected) {
    master_.Next();
    EXPECT_EQ(Ids(detail_), ids);
  }
  EXPECT_EQ(detail_.refreshes, 3);
  master_.First();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));
  EXPECT_EQ(detail_.refreshes, 4);

  // Editing a linked master field follows the new value; unlinking shows every record again.
  master_.Edit();
  master_.FieldByName("ID")->SetAsInteger(2);
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{20}));
  master_.Cancel();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));
  detail_.SetMasterFields("");
  EXPECT_EQ(Ids(detail_).size(), 7u);
}

TEST_F(MemDataSetMasterDetail, EitherSideMayOpenLast) {
  detail_.Close();
  Link();
  detail_.Open();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));

  master_.Close();
  master_.Open();  // the link turns active: the detail follows the master's first record
  master_.Next();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{20}));
  master_.Close();
  detail_.Close();
  master_.Open();
  // The master stands on its null record before the detail opens, so the detail must pick up the
  // current master value at opening and not wait for a scroll.
  master_.Last();
  detail_.Open();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{40}));
}

TEST_F(MemDataSetMasterDetail, ADetailOfAnEmptyMasterShowsNothing) {
  TSearchDataSet emptyMaster({{"ID", dtInt32}});
  emptyMaster.Fill({});
  TDataSource emptySource(nullptr);
  emptySource.SetDataSet(&emptyMaster);
  detail_.SetMasterSource(&emptySource);
  detail_.SetMasterFields("ID");
  detail_.SetDetailFields("MASTER_ID");
  // Not even the record whose link field is null, like the absent master value.
  EXPECT_TRUE(Ids(detail_).empty());
  EXPECT_TRUE(detail_.IsEmpty());
  // Removes the link while the local source and master still exist; both are destroyed before the
  // fixture's detail.
  detail_.SetMasterSource(nullptr);
  EXPECT_EQ(Ids(detail_).size(), 7u);
}

TEST_F(MemDataSetMasterDetail, ClosingTheMasterLeavesTheDetailUsable) {
  Link();
  master_.Last();
  ASSERT_EQ(Ids(detail_), (std::vector<Integer>{40}));
  master_.Close();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{40}));
  // Filtering again with the master closed still gives record 40, so the detail keeps the last
  // link value and does not need to read the master for it.
  detail_.Data().FilterUpdated();
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{40}));
}

// Link values compare by value whatever the fields' stored forms, also across types.
TEST(MemDataSetLocalLinks, MasterValuesMatchDetailFieldsOfOtherForms) {
  struct LinkCase {
    const char* name;
    test::ColumnPlan masterColumn;
    test::ColumnPlan detailColumn;
    std::vector<Variant> masterValues;
    std::vector<Variant> detailValues;
    std::vector<std::vector<Integer>> expectedIds;  // per master record
  };
  // In "integer to text" the master's 7 matches "7" but not "07", so the comparison is made on the
  // text. In "text to integer" the master's "7" matches both details holding the number 7.
  const std::vector<LinkCase> cases = {
      {"currency", {"K", dtCurrency}, {"K", dtCurrency}, {1.5, 2.25}, {1.5, 2.25, 1.5}, {{1, 3}, {2}}},
      {"heap text", {"K", dtHeapString, 10}, {"K", dtHeapString, 10}, {"x", "y"}, {"y", "x", "x"}, {{2, 3}, {1}}},
      {"wide text", {"K", dtString, 10}, {"K", dtHeapWideString, 10}, {"x", "y"}, {"y", "x", "y"}, {{2}, {1, 3}}},
      {"integer to text", {"K", dtInt32}, {"K", dtString, 10}, {7, 8}, {"8", "7", "07"}, {{2}, {1}}},
      {"text to integer", {"K", dtString, 10}, {"K", dtInt64}, {"7", "8"}, {Int64{8}, Int64{7}, Int64{7}},
       {{2, 3}, {1}}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<test::Row> masterRows, detailRows;
    for (const Variant& value : c.masterValues) masterRows.push_back({value});
    Integer id = 1;
    // Details are numbered from 1 in the order of their values, and the expected lists refer to
    // those numbers.
    for (const Variant& value : c.detailValues) detailRows.push_back({id++, value});
    TSearchDataSet master({c.masterColumn}, masterRows);
    TSearchDataSet detail({{"ID", dtInt32}, c.detailColumn}, detailRows);
    master.Open();
    detail.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&master);
    detail.SetMasterSource(&source);
    detail.SetMasterFields("K");
    detail.SetDetailFields("K");
    for (const auto& ids : c.expectedIds) {
      EXPECT_EQ(Ids(detail), ids);
      master.Next();
    }
    detail.SetMasterSource(nullptr);
  }
}

TEST_F(MemDataSetMasterDetail, CircularLinksAreRefused) {
  TDataSource own(nullptr);
  own.SetDataSet(&detail_);
  try {
    detail_.SetMasterSource(&own);
    FAIL() << "linked to itself";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.Message()).find("Circular datalinks are not allowed"), std::string::npos);
  }
  // With the detail linked to the master, linking the master to the detail would close a loop of
  // two. The refusal leaves the master unlinked and the existing link intact.
  Link();
  EXPECT_THROW(master_.SetMasterSource(&own), EDatabaseError);
  EXPECT_EQ(master_.MasterSource(), nullptr);
  EXPECT_EQ(detail_.MasterSource(), &source_);
}

TEST_F(MemDataSetMasterDetail, DetailLinkFieldsPairTheNamedFields) {
  Link();
  detail_.SetMasterFields("ID;NAME;MISSING");
  detail_.SetDetailFields("MASTER_ID;NOPE;NOTE");
  std::vector<TField*> masterFields, detailFields;
  detail_.GetDetailLinkFields(masterFields, detailFields);
  // The two lists may differ in length: NAME is listed although its partner NOPE does not exist,
  // while NOTE is left out because its partner MISSING does not. Check both sizes before pairing
  // by position.
  EXPECT_EQ(masterFields, (std::vector<TField*>{master_.FieldByName("ID"), master_.FieldByName("NAME")}));
  EXPECT_EQ(detailFields, (std::vector<TField*>{detail_.FieldByName("MASTER_ID")}));
  master_.Close();
  detail_.GetDetailLinkFields(masterFields, detailFields);
  EXPECT_TRUE(masterFields.empty());
  EXPECT_TRUE(detailFields.empty());
}

TEST_F(MemDataSetMasterDetail, ADelayCoalescesMasterScrollsIntoOneRefresh) {
  detail_.SetDetailDelay(500);
  ASSERT_NE(detail_.DetailTimer(), nullptr);
  // Setting a delay creates the timer but does not start it; the first link below still fills the
  // detail without pumping.
  EXPECT_FALSE(detail_.DetailTimer()->Enabled());
  Link();
  ASSERT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));
  detail_.refreshes = 0;

  master_.Next();
  master_.Next();
  master_.Next();
  EXPECT_EQ(detail_.refreshes, 0);  // nothing yet: the timer runs only while the thread pumps
  // One minute is just the limit for a slow machine; pumping stops with the first refresh.
  PumpTimers(std::chrono::minutes(1), [&] { return detail_.refreshes > 0; });
  EXPECT_EQ(detail_.refreshes, 1);
  // Three scrolls gave one refresh, which reads the master where it stands now. The details of
  // masters 2 and 3 were never shown.
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{40}));
  // The refresh disarmed the timer: no more come before a marker timer set now for longer than the
  // delay (an armed one would be due first, and timers tick in the order they are due).
  EXPECT_FALSE(detail_.DetailTimer()->Enabled());
  TMarkerTicks markerTicks;
  TWin32Timer marker(nullptr);
  marker.SetInterval(1000);
  marker.SetOnTimer(TNotifyEvent(&markerTicks, &TMarkerTicks::Tick));
  PumpTimers(std::chrono::minutes(1), [&] { return markerTicks.Ticks > 0; });
  ASSERT_GT(markerTicks.Ticks, 0);
  EXPECT_EQ(detail_.refreshes, 1);

  // Back to no delay: each scroll refreshes at once.
  detail_.SetDetailDelay(0);
  // A return to zero delay must also work after the timer has been in use: the refresh comes
  // without pumping.
  master_.First();
  EXPECT_EQ(detail_.refreshes, 2);
  EXPECT_EQ(Ids(detail_), (std::vector<Integer>{10, 11}));
}

}  // namespace
