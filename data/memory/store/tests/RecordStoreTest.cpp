/*
 * Tests the record store through a test subclass, TTestData, whose InitFields turns a list of
 * field plans into descriptors with names, offsets and sizes. The first tests check that layout
 * and the naming. Later ones cover object and array sub-fields, hooks, opening and closing, filter
 * text and bookmarks. The last group works on record buffers whose slots hold pointers to blobs,
 * Variants and string heap chunks. It follows their reference counts through create, share, copy,
 * edit, post and revert, where each count taken has to be matched by a release.
 */
#include "data/memory/store/RecordStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/VariantObject.h"
#include "data/memory/store/tests/BlobTestSupport.h"
#include "data/memory/store/tests/ObjectTypeTestSupport.h"
#include "data/memory/store/tests/RecordStoreTestSupport.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"

namespace tervane {
namespace {

using test::AddAttribute;
using test::FieldPlan;
using test::NewObjectType;
using test::Owned;
using test::TestRecord;
using test::TTestData;

// Both failures reported here are non-fatal, so the calling test goes on to check the state the
// store was left in. An exception of another type is not caught and reaches GoogleTest as a
// failure of the whole test.
void ExpectStoreMessage(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(RecordStore, BookmarkLayoutFollowsThePointerSize) {
  // Eight bytes plus one pointer: 16 on a 64-bit build and 12 on a 32-bit one, which leaves no
  // room for padding.
  EXPECT_EQ(sizeof(TDataBookmark), 8 + sizeof(void*));
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(TDataBookmark), 12u);
  }
  EXPECT_EQ(RefFieldSize, static_cast<Integer>(sizeof(void*)));
}

// Offsets, record size and calculation size from the descriptors.
TEST(RecordStore, LayoutTable) {
  const Integer ref = RefFieldSize;
  struct Case {
    const char* name;
    std::vector<FieldPlan> fields;
    // Counted from the start of the record buffer for calculated fields too, so the first
    // internally calculated field starts at or just after recordSize.
    std::vector<Cardinal> offsets;
    // dataSize is where the last field kept in the record ends. recordSize adds one indicator byte
    // per field, calculated ones included, and one more byte if that sum is even. calcSize is 0
    // without fdkCalcInternal fields; otherwise it is the length of the calculation area plus one
    // byte.
    Integer dataSize, recordSize, calcSize;
    bool complex;
  };
  // In the first row the Int8 ends at 1, the text moves to 2 and takes (4 + 1) * 2 = 10 bytes, so
  // the data is 12; two indicators make 14, raised to 15. In the row with calculated UTF-16 text
  // the record is 4 + 3 = 7 bytes, the text moves from 7 to 8 and takes 6, and D sits at 14. The
  // area from 7 to 15 is 8 bytes, and one more gives 9.
  const Case cases[] = {
      {"UTF-16 text goes to an even offset",
       {{"A", dtInt8}, {"B", dtWideString, 4}},
       {0, 2},
       12,
       15,
       0,
       false},
      {"an odd sum stays", {{"A", dtInt32}, {"B", dtInt32}, {"C", dtInt16}}, {0, 4, 8}, 10, 13, 0, false},
      {"an even sum grows by one",
       {{"A", dtInt32}, {"B", dtInt16}, {"C", dtInt16}, {"D", dtInt16}},
       {0, 4, 6, 8},
       10,
       15,
       0,
       false},
      {"references are pointer-sized",
       {{"A", dtInt8}, {"B", dtBlob}, {"C", dtHeapString, 20}, {"D", dtInt16}},
       {0, 1, Cardinal(1 + ref), Cardinal(1 + 2 * ref)},
       3 + 2 * ref,
       3 + 2 * ref + 4 + ((3 + 2 * ref + 4) % 2 == 0 ? 1 : 0),
       0,
       true},
      {"a calculated field in the calculation area",
       {{"A", dtInt32}, {"C", dtFloat, 0, fdkCalcInternal}},
       {0, 7},
       4,
       7,
       9,
       false},
      {"calculated UTF-16 text is even too",
       {{"A", dtInt32}, {"C", dtWideString, 2, fdkCalcInternal}, {"D", dtInt8, 0, fdkCalcInternal}},
       {0, 8, 14},
       4,
       7,
       9,
       false},
      {"a calculated field kept in the record",
       {{"A", dtInt32}, {"C", dtInt16, 0, fdkCalculated}},
       {0, 4},
       6,
       9,
       0,
       false},
      {"no fields", {}, {}, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestData data(c.fields);
    data.InitFields();
    // Fatal on purpose: the loop below indexes the expected offsets by field number and would run
    // past them if there were more fields.
    ASSERT_EQ(data.FieldCount(), static_cast<Integer>(c.offsets.size()));
    for (Integer i = 0; i < data.FieldCount(); ++i) EXPECT_EQ(data.Fields()[i]->Offset(), c.offsets[static_cast<std::size_t>(i)]);
    EXPECT_EQ(data.DataSize(), c.dataSize);
    EXPECT_EQ(data.RecordSize(), c.recordSize);
    // The calculation area begins at this odd position, which is why calculated UTF-16 text has to
    // be aligned separately.
    EXPECT_EQ(data.RecordSize() % 2, 1);
    EXPECT_EQ(data.CalcRecordSize(), c.calcSize);
    EXPECT_EQ(data.HasComplexFields(), c.complex);
  }
}

// Names are compared without regard to case, the first holder keeps its spelling, and later ones
// get "_" and a number that makes them unique. Empty names are numbered from 0, repeated ones from
// 1.
TEST(RecordStore, UniqueNames) {
  struct Case {
    std::vector<const char*> names;
    std::vector<const char*> expected;
  };
  // Fields are handled in order, so a generated name can displace a later original. With A, A, A_1
  // the second field becomes A_1, and the third, though it was called A_1 from the start, has to
  // become A_1_1. With a fourth field A_1 the next free number gives A_1_2.
  const Case cases[] = {
      {{"ID", "id", "Id"}, {"ID", "id_1", "Id_2"}},
      {{""}, {"_0"}},
      {{"", "", "X"}, {"_0", "_1", "X"}},
      {{"B", "a", "A"}, {"B", "a", "A_1"}},
      {{"A", "A", "A_1"}, {"A", "A_1", "A_1_1"}},
      {{"", "A", "A"}, {"_0", "A", "A_1"}},
      {{"X", "Y", "Z"}, {"X", "Y", "Z"}},
      {{"A", "A", "A_1", "A_1"}, {"A", "A_1", "A_1_1", "A_1_2"}},
  };
  for (const Case& c : cases) {
    std::vector<FieldPlan> plans;
    for (const char* name : c.names) plans.push_back({name, dtInt32});
    TTestData data(plans);
    data.InitFields();
    std::vector<std::string> names;
    for (Integer i = 0; i < data.FieldCount(); ++i) names.push_back(data.Fields()[i]->Name());
    EXPECT_EQ(names, std::vector<std::string>(c.expected.begin(), c.expected.end()));
  }
  TTestData data({{"ID", dtInt32}, {"id", dtInt32}, {"X", dtInt32}});
  data.InitFields();
  // The flag marks the whole group of equal names, including the first field, whose own name was
  // not changed.
  EXPECT_TRUE(data.Fields()[0]->HasDuplicateName());
  EXPECT_TRUE(data.Fields()[1]->HasDuplicateName());
  EXPECT_FALSE(data.Fields()[2]->HasDuplicateName());
}

// As many columns as a PostgreSQL result can have. Each name is converted for the locale's case
// rules a bounded number of times (keyed once, then looked up), not once per other name: counted,
// as the time it takes depends on the machine.
TEST(RecordStore, UniqueNamesConvertEachNameABoundedNumberOfTimes) {
  constexpr Integer kColumns = 1664;
  // The two extremes: all names different, where nothing is renamed, and all names equal, where a
  // search for a free number that restarted at 1 for each field would become quadratic.
  for (bool oneName : {false, true}) {
    std::vector<std::string> storage;
    for (Integer i = 0; i < kColumns; ++i) storage.push_back(oneName ? std::string("n") : "c" + std::to_string(i));
    std::vector<FieldPlan> plans;
    // The pointers are taken in a second loop, once storage is complete, because a push_back that
    // reallocates the vector would invalidate those taken earlier.
    for (const std::string& name : storage) plans.push_back({name.c_str(), dtInt32});
    TTestData data(plans);
    // The counter is a running total, so the difference around InitFields leaves out conversions
    // made before it.
    const UInt64 before = AnsiLocaleCallCount();
    data.InitFields();
    // The limit is 20 * 1664 = 33,280 calls, or 20 per name, where log2(1664) is about 10.7.
    // Comparing all pairs would take 1664 * 1663 / 2 = 1,383,616 comparisons and go far beyond it.
    const UInt64 calls = AnsiLocaleCallCount() - before;
    // The sort compares n log n times; everything else is a few conversions per name.
    EXPECT_LT(calls, 20u * kColumns) << "one name " << oneName;
    ASSERT_EQ(data.FieldCount(), kColumns);
    EXPECT_EQ(data.Fields()[0]->Name(), oneName ? "n" : "c0");
    EXPECT_EQ(data.Fields()[kColumns - 1]->Name(), oneName ? "n_1663" : "c1663");
    EXPECT_EQ(data.Fields()[0]->HasDuplicateName(), oneName);
  }
}

// ADDR object (CITY, LINES array of 3) and PHONES array of 250.
class ObjectFields : public ::testing::Test {
 protected:
  ObjectFields() {
    AddAttribute(*lines, "ELEMENT", dtString, 10);
    AddAttribute(*address, "CITY", dtString, 20);
    AddAttribute(*address, "LINES", dtArray)->SetObjectType(lines.get());
    AddAttribute(*phones, "ELEMENT", dtInt32);
    // Runs during InitFields, when the three planned fields exist. InitObjectFields appends the
    // sub-fields at the end of the list, so ADDR's come first, from index 3, and those of PHONES
    // follow from index 8.
    data.afterPlans = [this](TTestData& store) {
      for (Integer i = 0; i < 2; ++i) {
        TFieldDesc* parent = store.Fields()[i];
        parent->SetObjectType(i == 0 ? address.get() : phones.get());
        store.InitObjectFields(parent->ObjectType(), parent);
      }
    };
  }

  Owned<TObjectType> lines{NewObjectType("LINES_T", dtArray, 3)};
  Owned<TObjectType> address{NewObjectType("ADDR_T", dtObject)};
  Owned<TObjectType> phones{NewObjectType("PHONES_T", dtArray, 250)};
  // Declared after the object types and therefore destroyed before them, so the types are still
  // held while the store and its descriptors go.
  TTestData data{{{"ADDR", dtObject}, {"PHONES", dtArray}, {"N", dtInt32}}};
};

TEST_F(ObjectFields, SubFieldsFollowTheirTypes) {
  data.InitFields();
  // Three planned fields, CITY and LINES, three LINES elements, and 100 PHONES elements: an array
  // of 250 is expanded to its first 100 elements.
  ASSERT_EQ(data.FieldCount(), 3 + 2 + 3 + 100);
  struct Expected {
    Integer index;
    const char* name;
    const char* actualName;
    Integer parent;
  };
  const Expected expected[] = {
      {3, "CITY", "ADDR.CITY", 0}, {4, "LINES", "ADDR.LINES", 0}, {5, "[0]", "ADDR.LINES[0]", 4},
      {7, "[2]", "ADDR.LINES[2]", 4}, {8, "[0]", "PHONES[0]", 1},  {107, "[99]", "PHONES[99]", 1},
  };
  for (const Expected& e : expected) {
    TFieldDesc* field = data.Fields()[e.index];
    EXPECT_EQ(field->Name(), e.name);
    EXPECT_EQ(field->ActualName(), e.actualName);
    EXPECT_EQ(field->ParentField(), data.Fields()[e.parent]);
    // Field numbers start at 1 and list indexes at 0, also for sub-fields.
    EXPECT_EQ(field->FieldNo(), e.index + 1);
  }
  EXPECT_EQ(data.Fields()[4]->ObjectType(), lines.get());
  EXPECT_EQ(data.FindField("ADDR.LINES[1]"), data.Fields()[6]);
  // Sub-fields take no room in the record; their indicator bytes are still there.
  EXPECT_EQ(data.DataSize(), 2 * RefFieldSize + 4);
  // With 8-byte references the data is 2 * 8 + 4 = 20 bytes; 108 indicator bytes make 128, and the
  // | 1 raises it to 129.
  EXPECT_EQ(data.RecordSize(), (2 * RefFieldSize + 4 + data.FieldCount()) | 1);

  // With sparse arrays an array gets a descriptor for its first element alone, which puts LINES[0]
  // at index 5 and PHONES[0] at 6. The second InitFields also shows that the list is rebuilt, not
  // extended.
  data.SetSparseArrays(true);
  data.InitFields();
  EXPECT_EQ(data.FieldCount(), 3 + 2 + 1 + 1);
  EXPECT_EQ(data.Fields()[6]->ActualName(), "PHONES[0]");
}

TEST_F(ObjectFields, SubFieldsInheritReadOnly) {
  // Replaces the fixture's hook, so PHONES is not expanded and the fields from index 3 on all
  // belong to ADDR, the nested LINES elements among them. The parent is made read-only before the
  // expansion, since the sub-fields take the flag over from it.
  data.afterPlans = [this](TTestData& store) {
    TFieldDesc* parent = store.Fields()[0];
    parent->SetReadOnly(true);
    store.InitObjectFields(address.get(), parent);
  };
  data.InitFields();
  for (Integer i = 3; i < data.FieldCount(); ++i) EXPECT_TRUE(data.Fields()[i]->ReadOnly()) << i;
}

// Types that refer to themselves, directly (NODE_T.NEXT) or through another (A_T.B.A): the field
// whose type is already being expanded on its path is a leaf, so the fields end.
TEST(RecordStore, ObjectFieldsOfTypesThatReferToThemselvesEnd) {
  Owned<TObjectType> node{NewObjectType("NODE_T", dtObject)};
  AddAttribute(*node, "VALUE", dtInt32);
  AddAttribute(*node, "NEXT", dtObject)->SetObjectType(node.get());
  Owned<TObjectType> a{NewObjectType("A_T", dtObject)};
  Owned<TObjectType> b{NewObjectType("B_T", dtObject)};
  AddAttribute(*a, "B", dtObject)->SetObjectType(b.get());
  AddAttribute(*b, "A", dtObject)->SetObjectType(a.get());
  AddAttribute(*b, "N", dtInt32);
  TTestData data{{{"NODE", dtObject}, {"PAIR", dtObject}}};
  data.afterPlans = [&](TTestData& store) {
    store.Fields()[0]->SetObjectType(node.get());
    store.InitObjectFields(node.get(), store.Fields()[0]);
    store.Fields()[1]->SetObjectType(a.get());
    store.InitObjectFields(a.get(), store.Fields()[1]);
  };
  data.InitFields();
  std::vector<std::string> names;
  for (Integer i = 0; i < data.FieldCount(); ++i) names.push_back(std::string(data.Fields()[i]->ActualName()));
  // NODE.NEXT is a leaf because NODE_T is already open above it. PAIR.B.A is one because A_T was
  // opened by PAIR, two levels up; its sibling N is still added after it.
  EXPECT_EQ(names, (std::vector<std::string>{"NODE", "PAIR", "NODE.VALUE", "NODE.NEXT", "PAIR.B", "PAIR.B.A", "PAIR.B.N"}));
  // The leaves keep their types, so their values are still reached through their objects.
  EXPECT_EQ(data.FindField("NODE.NEXT")->ObjectType(), node.get());
  EXPECT_EQ(data.FindField("PAIR.B.A")->ObjectType(), a.get());
  // The two types hold each other: the loop is broken for the leak checker.
  b->Attributes(0)->SetObjectType(nullptr);
}

TEST(RecordStore, InitFieldsCallsItsHooksOnce) {
  // Declared before the store and so destroyed after it: the hooks hold the address of this object
  // and must not outlive it.
  struct Counter : TObject {
    int changed = 0, extra = 0;
    TTestData* data = nullptr;
    void Changed() { ++changed; }
    void Extra() {
      ++extra;
      auto desc = std::make_unique<TFieldDesc>();
      desc->SetName("CALC");
      desc->SetDataType(dtInt32);
      desc->SetSize(4);
      desc->SetFieldDescKind(fdkCalcInternal);
      // The new field goes to the end of the list, so its one-based number is the current count
      // plus one, here 2.
      desc->SetFieldNo(static_cast<Word>(data->FieldCount() + 1));
      data->Fields().Add(std::move(desc));
    }
  } counter;
  TTestData data({{"A", dtInt32}});
  counter.data = &data;
  data.OnFieldsChanged = TDataHook(&counter, &Counter::Changed);
  data.OnExtraFieldsInit = TDataHook(&counter, &Counter::Extra);
  data.InitFields();
  EXPECT_EQ(counter.changed, 1);
  EXPECT_EQ(counter.extra, 1);
  EXPECT_EQ(data.FieldCount(), 2);
  // The field added by the hook is part of the layout: 4 bytes for the Int32 plus the extra byte
  // of the calculation area. The sizes are therefore worked out after the hook has run.
  EXPECT_EQ(data.CalcRecordSize(), 5);
  data.ClearFields();
  // Clearing the fields is a change of its own and calls the hook again, while InitFields reported
  // its whole rebuild as one.
  EXPECT_EQ(counter.changed, 2);
  EXPECT_EQ(data.FieldCount(), 0);
}

TEST(RecordStore, OpenAndCloseLifecycle) {
  TTestData data({{"A", dtInt32}});
  // A store that was not opened yet is at both ends at once.
  EXPECT_TRUE(data.GetBOF());
  EXPECT_TRUE(data.GetEOF());
  data.InitFields();
  data.Open();
  EXPECT_TRUE(data.Active());
  data.Open();  // nothing when open
  EXPECT_EQ(data.openCalls, 1);
  data.SetToBegin();
  EXPECT_FALSE(data.GetEOF());
  data.Close();
  EXPECT_FALSE(data.Active());
  EXPECT_TRUE(data.GetEOF());
  EXPECT_EQ(data.FieldCount(), 0);  // not prepared: the descriptors go

  // Preparing makes the descriptors outlast Close, so the store could be opened again without
  // InitFields. Unprepare then gives them up.
  data.Prepare();
  data.InitFields();
  data.Open();
  data.Close();
  EXPECT_EQ(data.FieldCount(), 1);  // prepared: they stay
  data.Unprepare();
  EXPECT_FALSE(data.Prepared());
  EXPECT_EQ(data.FieldCount(), 0);
}

TEST(RecordStore, FailuresLeaveTheStoreClosed) {
  TTestData data({{"A", dtInt32}});
  data.failOpen = true;
  // The original error has to reach the caller, and whatever the open had set up is released on
  // the way.
  ExpectStoreMessage([&] { data.Open(); }, "open failed");
  EXPECT_FALSE(data.Active());
  EXPECT_GE(data.freeDataCalls, 1);

  data.failOpen = false;
  data.Open();
  data.failClose = true;
  // Remembered because the failed open has already released data; the check below is that the
  // failing Close does so exactly once more.
  int freed = data.freeDataCalls;
  ExpectStoreMessage([&] { data.Close(); }, "close failed");
  EXPECT_FALSE(data.Active());
  EXPECT_EQ(data.freeDataCalls, freed + 1);
}

// A filter that accepts records whose first field equals the number in its text.
struct NumberFilter : TRecordFilter {
  explicit NumberFilter(Integer number) : number(number) {}
  bool Eval(void*) override { return true; }
  // Read back by the test to tell which text the current filter was parsed from.
  Integer number;
};

// The text "bad" stands for a syntax error and raises the store's own exception type. Other text
// has to begin with a number, as std::stoi throws otherwise.
std::unique_ptr<TRecordFilter> ParseNumber(TData&, const AnsiString& text) {
  if (text == "bad") throw Exception("Illegal filter expression");
  return std::make_unique<NumberFilter>(std::stoi(text));
}

TEST(RecordStore, FilterTextIsParsedWhenTheStoreIsOpen) {
  TTestData data({{"A", dtInt32}});
  data.SetFilterText("7");
  EXPECT_EQ(data.ParsedFilter(), nullptr);  // closed: parsed at the next open
  ExpectStoreMessage([&] { data.Open(); }, "Filter parser is not linked");
  EXPECT_FALSE(data.Active());
  // The missing parser is noticed while opening, and the store is closed again before the
  // exception leaves Open.
  EXPECT_EQ(data.closeCalls, 1);

  FilterParserProc = ParseNumber;
  data.Open();
  ASSERT_NE(data.ParsedFilter(), nullptr);
  EXPECT_EQ(static_cast<NumberFilter*>(data.ParsedFilter())->number, 7);
  EXPECT_TRUE(data.HasFilter());
  // On an open store new text is parsed at once, without closing and reopening.
  data.SetFilterText("8");
  EXPECT_EQ(static_cast<NumberFilter*>(data.ParsedFilter())->number, 8);
  ExpectStoreMessage([&] { data.SetFilterText("bad"); }, "Illegal filter expression");
  // After a failed parse the last good text remains but its parsed filter is gone, so the text
  // alone does not show that a filter is in force.
  EXPECT_EQ(data.FilterText(), "8");
  EXPECT_EQ(data.ParsedFilter(), nullptr);
  // Text made up of blanks counts as no filter, so it is not handed to the parser, where std::stoi
  // would throw.
  data.SetFilterText("  ");
  EXPECT_FALSE(data.HasFilter());
  data.Close();
  // The parser is a global, and the first part of this test depends on it being unset; leaving it
  // installed would also affect other tests in the process.
  FilterParserProc = nullptr;
}

TEST(RecordStore, BookmarksOfTheBase) {
  TTestData data;
  TDataBookmark a, b;
  a.RecordNo = 3;
  b.RecordNo = 5;
  struct Case {
    TDataBookmark* a;
    TDataBookmark* b;
    Integer expected;
  };
  // A missing bookmark sorts after a present one, two missing ones are equal, and otherwise the
  // record numbers decide: 3 against 5 gives -1.
  for (Case c : {Case{nullptr, nullptr, 0}, Case{&a, nullptr, -1}, Case{nullptr, &a, 1}, Case{&a, &b, -1},
                 Case{&b, &a, 1}, Case{&a, &a, 0}})
    EXPECT_EQ(data.CompareBookmarks(c.a, c.b), c.expected);
  EXPECT_TRUE(data.BookmarkValid(&a));
  EXPECT_FALSE(data.BookmarkValid(nullptr));
  data.GetBookmark(&a);
  EXPECT_EQ(a.RecordNo, -1);  // the base has no record numbers
  EXPECT_FALSE(data.BookmarkValid(&a));
  EXPECT_EQ(data.GetUpdateResult(), 5);
  EXPECT_EQ(data.GetRecordCount(), -1);
}

TEST(RecordStore, ModuleServicesAreQuietUntilInstalled) {
  // Without installed handlers the wait calls have to return quietly, and the application name is
  // empty.
  StartWait();
  StopWait();
  EXPECT_EQ(GetApplicationName(), "");
  ApplicationNameProc = [] { return AnsiString("launcher"); };
  EXPECT_EQ(GetApplicationName(), "launcher");
  ApplicationNameProc = nullptr;
}

class ComplexFields : public ::testing::Test {
 protected:
  ComplexFields() { data.InitFields(); }
  // The tests use one-based field numbers: B is 2, M is 3, V is 4, S is 5, W is 6 and X is 7. C is
  // a blob in the calculation area, not in the record itself.
  TTestData data{{{"I", dtInt32},
                  {"B", dtBlob},
                  {"M", dtWideMemo},
                  {"V", dtVariant},
                  {"S", dtHeapString, 10},
                  {"W", dtHeapWideString, 10},
                  {"X", dtHeapVarBytes, 10},
                  {"C", dtBlob, 0, fdkCalcInternal}}};

  template <class T>
  T* Ref(void* recBuf, Integer fieldNo) {
    // Reads the pointer stored in the field's slot without taking a reference. The cast is
    // unchecked, so T has to match the field's type; void is enough for comparing slots or testing
    // them for null.
    return static_cast<T*>(Marshal::ReadIntPtr(recBuf, data.Fields()[fieldNo - 1]->Offset()));
  }
};

TEST_F(ComplexFields, CreateAndFree) {
  EXPECT_TRUE(data.HasComplexFields());
  EXPECT_TRUE(data.HasBlobFields());
  Byte* recBuf = data.AllocRecBuf();
  data.InitRecord(recBuf);
  // Blob and Variant objects are created up front, while heap string slots stay null until a value
  // is put into them.
  data.CreateComplexFields(recBuf, true);
  auto* blob = Ref<TBlob>(recBuf, 2);
  auto* memo = Ref<TBlob>(recBuf, 3);
  ASSERT_NE(blob, nullptr);
  EXPECT_TRUE(IsExactly<TCompressedBlob>(*blob));
  EXPECT_TRUE(blob->RollbackEnabled());
  EXPECT_FALSE(blob->IsUnicode());
  EXPECT_TRUE(memo->IsUnicode());
  EXPECT_NE(Ref<TVariantObject>(recBuf, 4), nullptr);
  EXPECT_EQ(Ref<void>(recBuf, 5), nullptr);

  // Shared references are released one by one; the last clears the slot.
  data.AddRefComplexFields(recBuf);  // heap slots are empty: nothing to count there
  EXPECT_EQ(blob->RefCount(), 2);
  data.FreeComplexFields(recBuf, true);
  EXPECT_EQ(blob->RefCount(), 1);
  EXPECT_EQ(Ref<TBlob>(recBuf, 2), blob);
  // Drops the Variant's last reference: it was created with one, gained one and lost one above.
  // The blobs keep their remaining reference for the next call.
  data.FreeComplexFields(recBuf, false);  // without blobs: the blobs stay
  EXPECT_EQ(Ref<TBlob>(recBuf, 2), blob);
  EXPECT_EQ(Ref<void>(recBuf, 4), nullptr);
  // The Variant slot is already null here, and releasing the record again has to cope with that.
  // Afterwards the test looks at the slots alone, not through the old blob pointers.
  data.FreeComplexFields(recBuf, true);
  EXPECT_EQ(Ref<void>(recBuf, 2), nullptr);
  EXPECT_EQ(Ref<void>(recBuf, 3), nullptr);
  data.FreeRecBuf(recBuf);
}

TEST_F(ComplexFields, HeapValuesAreCountedAndCopied) {
  TestRecord record(data);
  data.PutFieldAsVariant(5, record, Variant("heap text"), false);
  data.PutFieldAsVariant(6, record, Variant(u"wide"), false);
  data.PutFieldAsVariant(7, record, Variant(TBytes{1, 2, 3}), false);
  data.PutFieldAsVariant(4, record, Variant(42), false);
  char* text = Ref<char>(record, 5);
  // Counts are compared with kOneReference, the value a chunk has while a single slot holds it.
  EXPECT_EQ(TStringHeap::ChunkRefCount(text), TStringHeap::kOneReference);
  data.AddRefComplexFields(record);
  EXPECT_EQ(TStringHeap::ChunkRefCount(text), TStringHeap::kOneReference + 1);
  data.FreeComplexFields(record, true);
  EXPECT_EQ(Ref<char>(record, 5), text);  // still referenced once
  EXPECT_EQ(TStringHeap::ChunkRefCount(text), TStringHeap::kOneReference);

  // A copy gets its own chunks and its own Variant value.
  TestRecord copy(data, false);
  data.CopyComplexFields(record, copy, false);
  EXPECT_NE(Ref<char>(copy, 5), text);
  // Marks the copied fields as not null, so that the getters below return the values from the
  // slots.
  data.SetNull(5, copy, false);
  data.SetNull(6, copy, false);
  data.SetNull(7, copy, false);
  data.SetNull(4, copy, false);
  EXPECT_EQ(data.GetFieldAsVariant(5, copy).AsString(), "heap text");
  EXPECT_EQ(data.GetFieldAsVariant(6, copy).AsWideString(), u"wide");
  EXPECT_EQ(data.GetFieldAsVariant(7, copy).AsBytes().ToString(), std::string("\1\2\3", 3));
  EXPECT_EQ(data.GetFieldAsVariant(4, copy).AsInteger(), 42);
  EXPECT_NE(Ref<void>(copy, 4), Ref<void>(record, 4));
  // The last argument asks for the blobs to be copied as well, which the store refuses with an
  // assertion.
  EXPECT_THROW(data.CopyComplexFields(record, copy, true), EAssertionFailed);
}

TEST_F(ComplexFields, AddRefNeedsTheObjects) {
  TestRecord record(data, false);  // no blobs
  try {
    data.AddRefComplexFields(record);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    // B is the first shared object in field order, so it is the one named. A substring is searched
    // for, which leaves the rest of the assertion text open.
    EXPECT_NE(e.Message().find("Shared object for B=nil"), std::string::npos);
  }
}

TEST_F(ComplexFields, EditAndPostKeepTheStoredValuesApart) {
  TestRecord record(data);
  data.PutFieldAsVariant(5, record, Variant("first"), false);
  data.PutFieldAsVariant(4, record, Variant(1), false);
  data.GetBlob(2, record)->SetAsString("blob one");
  data.Store(record);  // the stored record shares the buffer's values
  // Two records now hold the same pointers, so each shared value needs a second count before
  // either record releases it.
  data.AddRefComplexFields(record);

  // Editing: the stored record gets its own copies; the buffer keeps what it held.
  data.EditRecord(record);
  EXPECT_NE(Ref<void>(data.Stored(), 5), Ref<void>(record, 5));
  EXPECT_NE(Ref<void>(data.Stored(), 4), Ref<void>(record, 4));
  EXPECT_EQ(Ref<void>(data.Stored(), 2), Ref<void>(record, 2));  // blobs are shared
  data.PutFieldAsVariant(5, record, Variant("second"), false);
  data.PutFieldAsVariant(4, record, Variant(2), false);
  // Overwrites 4 bytes at position 0 and keeps the rest, so "blob one" becomes "BLOB one". Since
  // the blob is shared, the stored record sees the change too, and undoing it depends on the
  // blob's own rollback copy.
  data.WriteBlob(2, record, false, "BLOB", 4, 0);
  EXPECT_EQ(data.GetFieldAsVariant(5, data.Stored()).AsString(), "first");
  EXPECT_EQ(data.GetFieldAsVariant(4, data.Stored()).AsInteger(), 1);
  TBlob* blob = data.GetBlob(2, record);
  EXPECT_TRUE(blob->GetModified());

  // Posting: the buffer becomes the record, its blobs commit and the replaced values go.
  auto* replacedVariant = Ref<TVariantObject>(data.Stored(), 4);
  // The stored record is the sole owner of this copy made by EditRecord, so posting can release it
  // when the slot is replaced.
  EXPECT_EQ(replacedVariant->RefCount(), 1);
  data.PostRecord(record);
  EXPECT_EQ(data.GetFieldAsVariant(5, data.Stored()).AsString(), "second");
  EXPECT_EQ(Ref<void>(data.Stored(), 4), Ref<void>(record, 4));
  EXPECT_FALSE(blob->GetModified());
  EXPECT_EQ(blob->GetAsString(), "BLOB one");
  // The buffer changed its heap text after the edit: both now hold the new chunk.
  data.StringHeap().AddRefStr(Ref<void>(record, 5));
}

TEST_F(ComplexFields, RevertBlobsReturnsToTheRollbackCopy) {
  TestRecord record(data);
  TBlob* blob = data.GetBlob(2, record);
  blob->SetAsString("before");
  // Makes "before" the state to return to; the write that follows is the uncommitted change.
  blob->Commit();
  data.WriteBlob(2, record, false, "AFTER!", 6, 0);
  EXPECT_EQ(blob->GetAsString(), "AFTER!");
  data.PutFieldAsVariant(4, record, Variant(5), false);
  // The blob object itself stays in place and has its contents put back, so the pointer taken
  // earlier can still be used below.
  data.RevertBlobs(record);
  EXPECT_EQ(blob->GetAsString(), "before");
  EXPECT_FALSE(blob->GetModified());
  EXPECT_EQ(Ref<void>(record, 4), nullptr);  // the other complex values are released
}

}  // namespace
}  // namespace tervane
