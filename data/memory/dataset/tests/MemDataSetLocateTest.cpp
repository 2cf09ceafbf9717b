/*
 * Tests searching and filtering in the memory dataset: locating, looking up and finding records,
 * filter texts and filter events, sort orders, and turning a search key into the bytes the store
 * compares. The fixture fills a six-record dataset and opens it on its first record; the tests
 * then check an answer together with the cursor position, because a failed search must leave the
 * cursor where it was. Filters, sort orders and handlers stay set on the dataset, so later steps
 * of a test build on earlier ones. A comparison counter in the store tells a binary search from a
 * scan.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/memory/dataset/tests/MemDataSetSearchSupport.h"
#include "data/memory/memstore/FilterExpression.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/values/Bcd.h"

using namespace tervane;
using test::TSearchDataSet;

namespace {

std::vector<test::ColumnPlan> PeopleFields() {
  return {{"ID", dtInt32}, {"NAME", dtString, 20}, {"DEPT", dtInt32}, {"VAL", dtInt32}};
}

// Unique names except where a case says otherwise; a null name and a null value.
std::vector<test::Row> PeopleRows() {
  // DEPT alternates between 1 and 2, so a filter on it shows IDs 1, 3, 5 or 2, 4, 6. Many expected
  // lists below rest on this, and on "Beta" being the one name with a capital letter.
  return {{1, "alpha", 1, 10},      {2, "Beta", 2, 20},  {3, "delta", 1, 30},
          {4, Null(), 2, 40},       {5, "gamma", 1, Null()}, {6, "epsilon", 2, 50}};
}

class MemDataSetLocate : public ::testing::Test {
 protected:
  MemDataSetLocate() : people_(PeopleFields()) {
    LinkFilterParser();
    // Fill closes the dataset, replaces the store's rows and opens it again, so a test starts on
    // ID 1 with no filter text or sort order set by the fixture.
    people_.Fill(PeopleRows());
  }

  // Identifies the current record by its ID rather than by its record number, because record
  // numbers change with the sort order and the filter while the ID stays with the row.
  Integer CurrentId() { return people_.FieldByName("ID")->AsInteger(); }

  TSearchDataSet people_;
};

// Formats key values for the failure trace. Arrays are handled by recursion over their elements,
// so a null inside an array prints as "Null" too: VarArrayOf({2, "epsilon"}) becomes "[2,
// epsilon]".
AnsiString Describe(const Variant& value) {
  if (!VarIsArray(value)) return VarIsNull(value) ? "Null" : VarToStr(value);
  AnsiString text = "[";
  // The high bound is inclusive, hence the <= in the loop condition.
  for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
    text += (text.size() > 1 ? ", " : "") + Describe(value.GetElement(i));
  return text + "]";
}

// One search and its answer. Zero can stand for "not found" because no row of PeopleRows has the
// ID 0.
struct LocateCase {
  const char* keyFields;
  Variant keyValues;
  TLocateOptions options;
  Integer expectedId;  // 0: not found
};

// Every case must give the same answer whether the record set is sorted on the keys (binary
// search, keys reordered to the sort order, text keys converted) or not (scan).
TEST_F(MemDataSetLocate, LocateAnswersAlikeWithAndWithoutASortOrder) {
  // Besides plain matches the table covers keys whose type differs from the field's. The text "3"
  // finds the integer 3 and the double 40.0 finds the integer 40, while "x", which is no number,
  // gives a plain "not found" instead of an exception. "gam" matches "gamma" only with
  // loPartialKey, which compares the start of the text.
  const std::vector<LocateCase> cases = {
      {"NAME", "delta", {}, 3},
      {"NAME", "DELTA", {}, 0},
      {"NAME", "DELTA", {loCaseInsensitive}, 3},
      {"NAME", "gam", {loPartialKey}, 5},
      {"NAME", "GAM", {loCaseInsensitive, loPartialKey}, 5},
      {"NAME", "gam", {}, 0},
      {"NAME", Null(), {}, 4},
      {"VAL", Null(), {}, 5},
      {"DEPT;NAME", VarArrayOf({2, "epsilon"}), {}, 6},
      {"DEPT;NAME", VarArrayOf({1, "epsilon"}), {}, 0},
      {"NAME;DEPT", VarArrayOf({"Beta", 2}), {}, 2},
      {"ID", "3", {}, 3},
      {"ID", "x", {}, 0},
      {"VAL", 40.0, {}, 4},
      {"ID;VAL", VarArrayOf({5}), {}, 5},  // a missing value is a null key
  };
  // Runs the 15 cases under seven orders. The empty one leaves the records unsorted; the others
  // match the key fields of some cases fully, in part, in another sequence, or not at all.
  for (const char* index : {"", "NAME", "DEPT;NAME", "NAME CIS", "ID DESC", "VAL", "NAME;DEPT DESC"}) {
    people_.SetIndexFieldNames(index);
    for (const LocateCase& c : cases) {
      SCOPED_TRACE(std::string("index '") + index + "', keys " + c.keyFields + " = " + Describe(c.keyValues));
      // Starting on the last record shows that Locate searches from the beginning and not from the
      // cursor. Which record is last depends on the order, so its ID is read afresh for the check
      // of a failed search.
      people_.Last();
      const Integer startId = CurrentId();
      const bool found = people_.Locate(c.keyFields, c.keyValues, c.options);
      EXPECT_EQ(found, c.expectedId != 0);
      // A hit moves the cursor to the match; a miss must leave it on the record it started from.
      EXPECT_EQ(CurrentId(), found ? c.expectedId : startId);
    }
  }
}

TEST_F(MemDataSetLocate, LocateSeesOnlyTheRecordsTheFilterShows) {
  // The filter leaves IDs 1, 3 and 5 visible. "Beta" and ID 6 exist in the store but belong to
  // department 2, so finding them would mean the search looked past the filter.
  people_.SetFilter("DEPT = 1");
  people_.SetFiltered(true);
  for (const char* index : {"", "NAME", "ID"}) {
    SCOPED_TRACE(index);
    people_.SetIndexFieldNames(index);
    EXPECT_TRUE(people_.Locate("NAME", "delta", {}));
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_FALSE(people_.Locate("NAME", "Beta", {}));
    EXPECT_FALSE(people_.Locate("ID", 6, {}));
    EXPECT_TRUE(people_.Locate("ID", 5, {}));
    EXPECT_EQ(CurrentId(), 5);
  }
}

TEST_F(MemDataSetLocate, BinarySearchTakesTheFirstOfEqualKeysInFewComparisons) {
  TSearchDataSet big({{"ID", dtInt32}, {"NAME", dtString, 20}});
  // The rows go in with descending IDs, so names arrive from k1249 down to k1000 and the NAME
  // order has to rearrange them.
  std::vector<test::Row> rows;
  // Four records per name, appended out of order.
  for (int i = 999; i >= 0; --i) {
    // Adding 1000 gives the numbers four digits throughout, so their text order equals their
    // numeric order. IDs 400 to 403 share the name k1100, because 400 / 4 to 403 / 4 all give 100
    // in integer division.
    AnsiString name = std::to_string(1000 + i / 4);
    name.insert(0, 1, 'k');
    rows.push_back({i, name});
  }
  big.Fill(rows);
  big.SetIndexFieldNames("NAME");
  // Finds the expected position by walking the sorted records instead of searching. One hundred
  // names of four records each come before k1100, so this yields 401; 0 means not met yet.
  Integer firstEqual = 0;
  for (big.First(); !big.Eof(); big.Next())
    if (!firstEqual && big.FieldByName("NAME")->AsString() == "k1100") firstEqual = big.RecNo();
  // Rules out both a name that was not found (0) and a match on the first record, where a scan
  // would be as quick as a binary search.
  ASSERT_GT(firstEqual, 1);

  big.First();
  // The counter is cleared after sorting and moving, so it holds the comparisons of the search
  // alone.
  big.Data().compares = 0;
  ASSERT_TRUE(big.Locate("NAME", "k1100", {}));
  EXPECT_EQ(big.RecNo(), firstEqual);
  // Halving 1000 records takes about ten steps, while a scan from the start would compare hundreds
  // of keys before reaching record 401. The limit of 40 separates the two without fixing the exact
  // number.
  EXPECT_LT(big.Data().compares, 40);

  // Upwards from the end: the last of them; then the next one after the first.
  big.Last();
  ASSERT_TRUE(big.LocateEx("NAME", "k1100", {lxUp}));
  EXPECT_EQ(big.RecNo(), firstEqual + 3);
  // Puts the cursor back on the first of the four equal records, because lxNext starts with the
  // record after the cursor.
  ASSERT_TRUE(big.Locate("NAME", "k1100", {}));
  ASSERT_TRUE(big.LocateEx("NAME", "k1100", {lxNext}));
  EXPECT_EQ(big.RecNo(), firstEqual + 1);

  // Keys before the first and after the last record end the search at once.
  big.Data().compares = 0;
  EXPECT_FALSE(big.Locate("NAME", "a", {}));
  EXPECT_FALSE(big.Locate("NAME", "z", {}));
  // The limit covers both failed searches together. Two full binary searches over 1000 records
  // would need about twenty steps, so staying below ten shows that keys outside the range are
  // recognised at the ends.
  EXPECT_LT(big.Data().compares, 10);
  EXPECT_EQ(big.RecNo(), firstEqual + 1);
}

TEST_F(MemDataSetLocate, ExtendedLocateOptions) {
  // No sort order is set here, so these searches run over the rows as entered, which happen to be
  // ascending in VAL.
  TSearchDataSet values({{"VAL", dtInt32}, {"NAME", dtString, 20}});
  values.Fill({{10, "one"}, {20, "two"}, {30, "three"}});

  // Nearest: the first value not below the key; past the last one the answer is still true.
  ASSERT_TRUE(values.LocateEx("VAL", 25, {lxNearest}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 30);
  // Moving back to 10 first makes the next check meaningful: with the cursor still on 30, a search
  // that did not move would look the same.
  values.First();
  ASSERT_TRUE(values.LocateEx("VAL", 35, {lxNearest}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 30);
  values.First();
  // The same key without lxNearest is an ordinary miss, and the cursor stays on 10.
  EXPECT_FALSE(values.LocateEx("VAL", 35, {}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 10);

  // Partial compare finds the key anywhere in the text; next and up scan from the cursor.
  ASSERT_TRUE(values.LocateEx("NAME", "hre", {lxPartialCompare}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 30);
  // The cursor already stands on "three", the last record. A search with lxNext leaves out the
  // current record, so nothing remains to be found.
  EXPECT_FALSE(values.LocateEx("NAME", "three", {lxNext}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 30);
  ASSERT_TRUE(values.LocateEx("NAME", "one", {lxUp}));
  EXPECT_EQ(values.FieldByName("VAL")->AsInteger(), 10);
}

TEST_F(MemDataSetLocate, LocateRunsTheScrollEventsOnlyWhenItMoves) {
  int before = 0, after = 0;
  // Counts through a pointer, so one type serves both events while the totals stay in the test's
  // local variables.
  struct Counter {
    int* count;
    void Count(TDataSet*) { ++*count; }
  } beforeCounter{&before}, afterCounter{&after};
  // The handlers are attached after the fixture has opened the dataset, so scroll events from
  // opening are not counted.
  people_.BeforeScroll = TDataSetNotifyEvent(&beforeCounter, &Counter::Count);
  people_.AfterScroll = TDataSetNotifyEvent(&afterCounter, &Counter::Count);
  EXPECT_TRUE(people_.Locate("ID", 4, {}));
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(people_.Locate("ID", 40, {}));
  // BeforeScroll has run for the failed search as well, AfterScroll only for the successful one. A
  // BeforeScroll handler therefore cannot rely on a move following it.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  // An unknown field name is an error and raises an exception; it is not reported as "not found".
  EXPECT_THROW(people_.Locate("NOPE", 1, {}), Exception);
}

TEST(MemDataSetCalculatedKeys, LocateAndLookupComputeTheFieldsOfEachRecordTheyRead) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "kept in the record" : "kept in the calculation area");
    TSearchDataSet dataSet({{"ID", dtInt32}}, {{1}, {2}, {3}, {4}});
    dataSet.SetCacheCalcFields(cached);
    // The fields are created while the dataset is still closed, so that the calculated field can
    // be added next to the data fields before Open.
    dataSet.AddDataFields();
    auto* twice = dataSet.AddField<TIntegerField>("TWICE", fkCalculated);
    struct Calc {
      TField* twice;
      // Reads ID through the dataset it is given, which during a search presents the record being
      // examined and not the one under the cursor.
      void Run(TDataSet* ds) { twice->SetAsInteger(ds->FieldByName("ID")->AsInteger() * 2); }
    } calc{twice};
    dataSet.OnCalcFields = TDataSetNotifyEvent(&calc, &Calc::Run);
    dataSet.Open();
    // TWICE is ID * 2, so the key 6 leads to ID 3, and 5 further down matches nothing because the
    // values are even.
    ASSERT_TRUE(dataSet.Locate("TWICE", 6, {}));
    EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(dataSet.Lookup("TWICE", 8, "ID;TWICE").GetElement(0).AsInteger(), 4);
    // The answer 4 belongs to the looked-up record, ID 2. The current record, ID 3, would have
    // given 6, so the calculation did not run on the wrong record.
    EXPECT_EQ(dataSet.Lookup("ID", 2, "TWICE").AsInteger(), 4);
    EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 3);
    EXPECT_FALSE(dataSet.Locate("TWICE", 5, {}));
  }
}

// A lookup field of people names their department through the departments dataset's Lookup, in
// the record or in the calculation area, and follows an edit of its key field.
TEST(MemDataSetLookupFields, ReadTheirValuesThroughTheLookupDataSet) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "kept in the record" : "kept in the calculation area");
    TSearchDataSet departments({{"ID", dtInt32}, {"TITLE", dtString, 12}}, {{1, "sales"}, {2, "repairs"}});
    departments.Open();
    // Passing the rows to the constructor leaves the dataset closed, unlike Fill, so fields can
    // still be added.
    TSearchDataSet people(PeopleFields(), PeopleRows());
    people.SetCacheCalcFields(cached);
    people.AddDataFields();
    auto* title = people.AddField<TStringField>("DEPT_TITLE", fkLookup, 12);
    // Together these settings say: take DEPT of the current record, find it in ID of the
    // departments, and return that record's TITLE.
    title->SetLookupDataSet(&departments);
    title->SetKeyFields("DEPT");
    title->SetLookupKeyFields("ID");
    title->SetLookupResultField("TITLE");
    people.Open();

    std::vector<AnsiString> titles;
    for (const Variant& value : people.Column("DEPT_TITLE")) titles.push_back(VarToStr(value));
    EXPECT_EQ(titles, (std::vector<AnsiString>{"sales", "repairs", "sales", "repairs", "sales", "repairs"}));

    // A key without a department gives no value; an edit of the key is followed at once.
    people.Edit();
    people.FieldByName("DEPT")->SetAsInteger(9);
    EXPECT_TRUE(title->IsNull());
    people.FieldByName("DEPT")->SetAsInteger(2);
    EXPECT_EQ(title->AsString(), "repairs");
    // Lookup values exist only where records are read or computed: not among old values.
    EXPECT_TRUE(VarIsNull(title->OldValue()));
    people.Post();
    EXPECT_EQ(people.FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(title->AsString(), "repairs");
    EXPECT_EQ(departments.FieldByName("ID")->AsInteger(), 1);  // the lookup dataset did not move
  }
}

TEST_F(MemDataSetLocate, LookupAnswersWithoutMovingTheCursor) {
  people_.Next();
  ASSERT_EQ(CurrentId(), 2);
  EXPECT_EQ(VarToStr(people_.Lookup("ID", 5, "NAME")), "gamma");
  EXPECT_EQ(CurrentId(), 2);
  // Several key fields take an array of values in the same sequence, and several result fields
  // come back as an array. Department 1 with value 30 is ID 3, "delta". With one result field the
  // value itself is returned.
  const Variant both = people_.Lookup("DEPT;VAL", VarArrayOf({1, 30}), "ID;NAME");
  ASSERT_TRUE(VarIsArray(both));
  EXPECT_EQ(both.GetElement(0).AsInteger(), 3);
  EXPECT_EQ(VarToStr(both.GetElement(1)), "delta");
  // A missing record and a null field both come back as null, so a caller asking for a single
  // field cannot tell them apart by the result.
  EXPECT_TRUE(VarIsNull(people_.Lookup("ID", 99, "NAME")));
  EXPECT_TRUE(VarIsNull(people_.Lookup("ID", 4, "NAME")));  // found, and the name is null
  EXPECT_EQ(CurrentId(), 2);

  // A filtered dataset looks only among the records it shows.
  people_.SetFilter("DEPT = 2");
  people_.SetFiltered(true);
  EXPECT_TRUE(VarIsNull(people_.Lookup("ID", 5, "NAME")));
  EXPECT_EQ(VarToStr(people_.Lookup("ID", 6, "NAME")), "epsilon");
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(MemDataSetLocate, FilterTextEventAndOptions) {
  // Reads the visible IDs in order. The walk ends on the first record, so a call also resets the
  // cursor.
  auto ids = [&] {
    std::vector<Integer> result;
    for (const Variant& id : people_.Column("ID")) result.push_back(id.AsInteger());
    return result;
  };
  people_.SetFilter("DEPT = 1");
  EXPECT_EQ(ids().size(), 6u);  // not filtered yet
  people_.SetFiltered(true);
  EXPECT_EQ(ids(), (std::vector<Integer>{1, 3, 5}));
  // Changing the text while filtering is on takes effect at once, without switching it off and on.
  people_.SetFilter("DEPT = 2");
  EXPECT_EQ(ids(), (std::vector<Integer>{2, 4, 6}));

  // The event and the text both apply.
  struct EvenIds {
    void Filter(TDataSet* dataSet, bool& accept) {
      // Accepts a null VAL or one of at least 40, which are IDs 4, 5 and 6. Combined with "DEPT =
      // 2", which allows 2, 4 and 6, this leaves 4 and 6.
      accept = dataSet->FieldByName("VAL")->IsNull() || dataSet->FieldByName("VAL")->AsInteger() >= 40;
    }
  } handler;
  people_.SetOnFilterRecord(TFilterRecordEvent(&handler, &EvenIds::Filter));
  EXPECT_EQ(ids(), (std::vector<Integer>{4, 6}));
  // Clearing the text leaves the event in force, so ID 5, with its null VAL, comes back.
  people_.SetFilter("");
  EXPECT_EQ(ids(), (std::vector<Integer>{4, 5, 6}));
  people_.SetOnFilterRecord(nullptr);
  EXPECT_EQ(ids().size(), 6u);

  people_.SetFilter("NAME = 'BETA'");
  EXPECT_TRUE(ids().empty());
  // The option applies to the text already set: 'BETA' now matches "Beta" without setting the
  // filter again.
  people_.SetFilterOptions({foCaseInsensitive});
  EXPECT_EQ(ids(), (std::vector<Integer>{2}));

  people_.SetFiltered(false);
  EXPECT_EQ(ids().size(), 6u);
  EXPECT_EQ(people_.RecordCount(), 6);
}

TEST_F(MemDataSetLocate, AFilterTextThatDoesNotParseKeepsTheFilterInForce) {
  people_.SetFilter("DEPT = 1");
  people_.SetFiltered(true);
  EXPECT_THROW(people_.SetFilter("DEPT = = 1"), Exception);
  EXPECT_EQ(people_.Filter(), "DEPT = 1");
  // Asks the store to apply its filter again, so the three records below come from a fresh
  // evaluation and not from a list left over from before the error.
  people_.Data().FilterUpdated();
  EXPECT_EQ(people_.Column("ID").size(), 3u);
}

TEST_F(MemDataSetLocate, AFailingFilterEventGoesToTheApplicationsHandlerAndKeepsItsAnswer) {
  struct Failing {
    void Filter(TDataSet* dataSet, bool& accept) {
      // The answer is stored before the exception is thrown. That value, false for ID 3, is the
      // one that must survive the failure.
      accept = dataSet->FieldByName("ID")->AsInteger() != 3;
      if (!accept) throw Exception("no three");
    }
  } handler;
  struct Handler {
    std::vector<AnsiString> messages;
    TObject* sender = nullptr;
    void Handle(TObject* from) {
      sender = from;
      try {
        // Rethrows the exception being handled to learn its type, so this handler works only when
        // called from within a catch block; elsewhere a bare throw ends the program.
        throw;
      } catch (const Exception& error) {
        messages.push_back(error.Message());
      }
    }
  } application;
  // The handler is global to the application, so the previous one is kept and put back right after
  // the filtering, before the local handler object goes out of scope.
  const TApplicationExceptionHandler previous =
      SetApplicationExceptionHandler(TApplicationExceptionHandler(&application, &Handler::Handle));
  // Filtering is switched on first, so setting the event runs it over the records while the test's
  // handler is installed.
  people_.SetFiltered(true);
  people_.SetOnFilterRecord(TFilterRecordEvent(&handler, &Failing::Filter));
  SetApplicationExceptionHandler(previous);

  EXPECT_EQ(application.messages, std::vector<AnsiString>{"no three"});
  EXPECT_EQ(application.sender, &people_);
  // The dataset has to be back in browse state although the event ended with an exception.
  EXPECT_EQ(people_.State(), dsBrowse);
  std::vector<Integer> ids;
  for (const Variant& id : people_.Column("ID")) ids.push_back(id.AsInteger());
  EXPECT_EQ(ids, (std::vector<Integer>{1, 2, 4, 5, 6}));
  people_.SetOnFilterRecord(nullptr);
  EXPECT_EQ(people_.Column("ID").size(), 6u);
}

TEST_F(MemDataSetLocate, FindFirstAndNextHonourTheFilterWhileNotFiltered) {
  // Filtered stays off: the Find methods use the text for their own search while ordinary
  // navigation still sees six records.
  people_.SetFilter("DEPT = 2");
  ASSERT_TRUE(people_.FindFirst());
  EXPECT_EQ(CurrentId(), 2);
  ASSERT_TRUE(people_.FindNext());
  EXPECT_EQ(CurrentId(), 4);
  ASSERT_TRUE(people_.FindLast());
  EXPECT_EQ(CurrentId(), 6);
  ASSERT_TRUE(people_.FindPrior());
  EXPECT_EQ(CurrentId(), 4);
  ASSERT_TRUE(people_.FindNext());
  // ID 6 is the last match. The failed search clears Found and leaves the cursor there.
  EXPECT_FALSE(people_.FindNext());
  EXPECT_FALSE(people_.Found());
  EXPECT_EQ(CurrentId(), 6);
  // The search left no filter behind.
  EXPECT_EQ(people_.RecordCount(), 6);
  // Prior reaches ID 5, which is in department 1 and which a leftover filter would have skipped.
  people_.Prior();
  EXPECT_EQ(CurrentId(), 5);
}

TEST_F(MemDataSetLocate, IndexFieldNamesSortsAndRejectsUnknownFields) {
  people_.SetIndexFieldNames("VAL DESC");
  std::vector<Integer> ids;
  for (const Variant& id : people_.Column("ID")) ids.push_back(id.AsInteger());
  EXPECT_EQ(ids, (std::vector<Integer>{6, 4, 3, 2, 1, 5}));  // the null value last, going down
  // An unknown field is refused as a whole: the property keeps its former value, and reopening
  // sorts by that value, with ID 6 first.
  EXPECT_THROW(people_.SetIndexFieldNames("NOPE"), Exception);
  EXPECT_EQ(people_.IndexFieldNames(), "VAL DESC");
  people_.Close();
  people_.Open();  // the rejected names left nothing behind
  EXPECT_EQ(CurrentId(), 6);
  // A new order keeps the current record.
  people_.Next();
  ASSERT_EQ(CurrentId(), 4);
  people_.SetIndexFieldNames("ID");
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(people_.IndexFieldNames(), "ID");
  people_.First();
  EXPECT_EQ(CurrentId(), 1);
}

// Describes one key conversion. With convert set, a text key takes the field's type; without it
// the text "42" stays text and the reported type says so.
struct ValueBufferCase {
  const char* name;
  Variant value;
  bool convert;
  Word fieldType;
  Word expectedType;
  std::vector<Byte> expectedBytes;
};

template <class T>
std::vector<Byte> BytesOf(T value) {
  // Copies the value's bytes as they lie in memory, so the expected bytes follow the machine's own
  // byte order.
  std::vector<Byte> bytes(sizeof(T));
  WriteUnaligned<T>(bytes.data(), value);
  return bytes;
}

// The end pointer is one past the terminating zero, which belongs to a text key: "42" gives three
// bytes.
std::vector<Byte> TextBytes(const char* text) { return {text, text + std::strlen(text) + 1}; }

TEST(MemDataSetValueBuffer, KeysTakeTheFormTheRecordStoreCompares) {
  // The reported type can differ from the width in the buffer: a dtInt16 key is written as a whole
  // Integer. Heap text and memos take the plain text forms. Counted bytes begin with a two-byte
  // length, so "ab" becomes 2, 0, 'a', 'b'.
  const std::vector<ValueBufferCase> cases = {
      {"text to integer", "42", true, dtInt16, dtInt16, BytesOf<Integer>(42)},
      {"text kept as text", "42", false, dtInt16, dtString, TextBytes("42")},
      {"integer to text", 42, false, dtString, dtString, TextBytes("42")},
      {"text to double", "2.5", true, dtFloat, dtFloat, BytesOf<double>(2.5)},
      {"text to 64-bit", "5000000000", true, dtInt64, dtInt64, BytesOf<Int64>(5000000000LL)},
      {"64-bit", Variant(Int64{5000000000LL}), false, dtInt64, dtInt64, BytesOf<Int64>(5000000000LL)},
      {"unsigned 32-bit", Variant(Int64{4000000000LL}), false, dtUInt32, dtUInt32,
       BytesOf<Integer>(static_cast<Integer>(4000000000LL))},
      {"boolean as a word", true, false, dtBoolean, dtBoolean, {1, 0}},
      {"text to wide text", "ab", false, dtHeapWideString, dtWideString, {'a', 0, 'b', 0, 0, 0}},
      {"text to counted bytes", "ab", true, dtVarBytes, dtVarBytes, {2, 0, 'a', 'b'}},
      {"byte array", Variant(TBytes{7, 8, 9}), false, dtHeapVarBytes, dtHeapVarBytes,
       {3, 0, 7, 8, 9}},
      {"text to memo text", "m", true, dtMemo, dtString, TextBytes("m")},
      {"currency as double", 1.5, false, dtCurrency, dtCurrency, BytesOf<double>(1.5)},
  };
  TFieldDesc desc;
  for (const ValueBufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    desc.SetDataType(c.fieldType);
    TSearchDataSet dataSet({{"X", dtInt32}});
    std::unique_ptr<Byte[]> buffer;
    // Starts at an impossible length, so a call that forgets to set it is noticed.
    Integer length = -1;
    Word type = 0;
    ASSERT_TRUE(dataSet.VariantToValueBuffer(c.value, buffer, length, c.convert, &desc, type));
    EXPECT_EQ(type, c.expectedType);
    // Ends the test on a wrong length, because the next line reads that many bytes from the
    // buffer.
    ASSERT_EQ(length, static_cast<Integer>(c.expectedBytes.size()));
    EXPECT_EQ(std::vector<Byte>(buffer.get(), buffer.get() + length), c.expectedBytes);
  }
}

TEST(MemDataSetValueBuffer, NullsGiveNoBufferAndImpossibleKindsFail) {
  TSearchDataSet dataSet({{"X", dtInt32}});
  TFieldDesc desc;
  desc.SetDataType(dtInt32);
  std::unique_ptr<Byte[]> buffer;
  Integer length = 0;
  Word type = 0;
  EXPECT_FALSE(dataSet.VariantToValueBuffer(Null(), buffer, length, true, &desc, type));
  EXPECT_FALSE(dataSet.VariantToValueBuffer(Unassigned(), buffer, length, true, &desc, type));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_THROW(dataSet.VariantToValueBuffer("x", buffer, length, true, &desc, type), Exception);

  desc.SetDataType(dtBcd);
  // The number has 19 significant digits, more than a double can hold, so a conversion by way of
  // floating point would show up as a difference.
  ASSERT_TRUE(dataSet.VariantToValueBuffer("12345678901234567.25", buffer, length, true, &desc, type));
  EXPECT_EQ(BcdCompare(ReadUnaligned<TBcd>(buffer.get()), StrToBcd("12345678901234567.25")), 0);

  desc.SetDataType(dtBlob);
  EXPECT_THROW(dataSet.VariantToValueBuffer(1, buffer, length, false, &desc, type), EConvertError);
  desc.SetDataType(dtSQLTimeStamp);
  EXPECT_THROW(dataSet.VariantToValueBuffer("2020-01-01", buffer, length, true, &desc, type), EConvertError);
  desc.SetDataType(dtBytes);
  // A number for a byte field breaks a precondition and raises an assertion, whereas the two cases
  // before it are reported as conversion errors.
  EXPECT_THROW(dataSet.VariantToValueBuffer(7, buffer, length, false, &desc, type), EAssertionFailed);
}

}  // namespace
