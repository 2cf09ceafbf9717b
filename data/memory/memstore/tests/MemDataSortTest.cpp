/*
 * Checks how the in-memory store orders its records: how an index text becomes sort columns, which
 * order the different kinds of key give, and how a single key compares with a field. The sorting
 * tests build a TTestMemData from a field plan, call Start before adding rows, and pass a text to
 * SetIndexFieldNames, which sorts the rows already present. The outcome is read through Column or
 * by walking the item list from FirstItem. Small tests expect literal lists; the larger ones sort
 * a copy with a stable standard sort. Random rows come from fixed seeds, so a failing case can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data/memory/memstore/MemData.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"

namespace tervane {
namespace {

using test::FieldPlan;
using test::TestRecord;
using test::TTestMemData;

// Field numbers start at 1: Column(1) and Value(1) read ID, and Column(2) reads NAME. The third
// name contains a space, so an index text has to enclose it.
std::vector<FieldPlan> SortFields() { return {{"ID", dtInt32}, {"NAME", dtString, 12}, {"First Name", dtString, 12}}; }

// Turns the exception into its message, so that a text accepted by mistake shows as a mismatch
// with "(accepted)" and the remaining cases still run.
std::string ParseError(TTestMemData& data, const char* text) {
  try {
    data.SetIndexFieldNames(text);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(accepted)";
}

TEST(MemDataSort, IndexFieldNames) {
  TTestMemData data(SortFields());
  data.Start();
  // A direction and a comparison type may follow the field name. ID gives neither, and the last
  // check of this group expects it to be ascending.
  data.SetIndexFieldNames("NAME DESC CIS; ID");
  ASSERT_EQ(data.SortColumns().size(), 2u);
  EXPECT_TRUE(data.SortColumns()[0]->DescendingOrder);
  EXPECT_EQ(data.SortColumns()[0]->SortType, stCaseInsensitive);
  EXPECT_FALSE(data.SortColumns()[1]->DescendingOrder);
  // This text replaces the two earlier columns, so the count is 2 again and not 4. It also covers
  // the other spellings: a comma as separator, brackets or quotes round a name, and flags in lower
  // case.
  data.SetIndexFieldNames("[First Name] bin, 'ID' asc");
  ASSERT_EQ(data.SortColumns().size(), 2u);
  EXPECT_EQ(data.SortColumns()[0]->FieldDesc->Name(), "First Name");
  EXPECT_EQ(data.SortColumns()[0]->SortType, stBinary);

  // Each text breaks the format in its own way: two comparison types, two directions, an unknown
  // word, a number after the name, and a sign where a name should start.
  for (const char* text : {"ID desc; NAME cis bin", "ID DESC ASC", "ID FAST", "ID 3", "= ID"})
    EXPECT_EQ(ParseError(data, text), "Invalid IndexFieldNames format!") << text;
  // This text is well formed, so the failure comes from looking up the field and carries a
  // different message.
  EXPECT_EQ(ParseError(data, "ID; MISSING"), "Field MISSING not found");
  EXPECT_EQ(data.SortColumns().size(), 1u);  // the columns before the error stay
}

TEST(MemDataSort, NullsSortFirstAscending) {
  TTestMemData data(SortFields());
  data.Start();
  data.Add({Null()});
  data.Add({2});
  data.Add({1});
  data.SetIndexFieldNames("ID");
  auto ids = [&] {
    std::vector<std::string> text;
    for (const Variant& v : data.Column(1)) text.push_back(VarIsNull(v) ? "null" : VarToStr(v));
    return text;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"null", "1", "2"}));
  // Descending order reverses the place of nulls as well, so the null moves from first to last.
  data.SetIndexFieldNames("ID DESC");
  EXPECT_EQ(ids(), (std::vector<std::string>{"2", "1", "null"}));
}

// Every flag combination on random names (a null now and then; ID breaks ties) against a
// reference ordering made with the same text comparisons.
TEST(MemDataSort, EveryFlagCombinationMatchesAReference) {
  TTestMemData data(SortFields());
  data.Start();
  // The standard fixes the output of mt19937 for a given seed, so the same 400 rows are made on
  // every run and platform.
  std::mt19937 random(7u);
  const char letters[] = "aAbBcC _zZ";
  struct Row {
    int id;
    bool null;
    std::string name;
  };
  std::vector<Row> rows;
  for (int id = 1; id <= 400; ++id) {
    Row row{id, random() % 10 == 0, {}};
    // Names have 0 to 3 characters, so repeated and empty names are common, and an empty name must
    // stay apart from a null. The array has 11 bytes with its terminating zero; subtracting one
    // leaves the 10 usable characters.
    for (unsigned n = random() % 4; n-- > 0;) row.name += letters[random() % (sizeof letters - 1)];
    rows.push_back(row);
    data.Add({id, row.null ? Null() : Variant(row.name)});
  }
  for (const char* direction : {"ASC", "DESC"}) {
    for (const char* type : {"CS", "CIS", "BIN"}) {
      const std::string text = std::string("NAME ") + direction + " " + type + "; ID";
      data.SetIndexFieldNames(text.c_str());
      const bool descending = std::string(direction) == "DESC";
      // Gives a negative, zero or positive result for ascending order. Two nulls are equal and a
      // null is below any name, the empty one included; only then is the comparison of the current
      // type asked.
      auto compareNames = [&](const Row& a, const Row& b) -> int {
        if (a.null || b.null) return a.null == b.null ? 0 : (a.null ? -1 : 1);
        if (std::string(type) == "BIN") return CompareStr(a.name, b.name) < 0 ? -1 : (CompareStr(a.name, b.name) > 0);
        if (std::string(type) == "CIS") return static_cast<int>(CompareTextA(a.name, b.name));
        return static_cast<int>(LocaleCompareStrA(a.name, b.name));
      };
      std::vector<Row> expected = rows;
      // Only the name's result is negated for DESC. The tie-break on ID stays ascending, as the
      // index text puts no direction on its second column.
      std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
        int order = compareNames(a, b);
        if (descending) order = -order;
        return order != 0 ? order < 0 : a.id < b.id;
      });
      std::vector<Variant> ids = data.Column(1);
      ASSERT_EQ(ids.size(), expected.size());
      // IDs are unique, so this fixes the place of every row, including rows whose names compare
      // equal.
      for (std::size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(ids[k].AsInteger(), expected[k].id) << text << " at " << k;
      // Record numbers follow the new order.
      data.SetRecordNo(1);
      EXPECT_EQ(data.Value(1).AsInteger(), expected[0].id);
    }
  }
}

// Sorting is stable: records with equal keys keep the order they had, at every list size the
// merge passes meet (a partial last run included), and sorting again changes nothing.
TEST(MemDataSort, EqualKeysKeepTheirOrderAtEverySize) {
  for (int count : {0, 1, 2, 3, 4, 5, 15, 16, 17, 63, 64, 65, 257, 1000}) {
    SCOPED_TRACE(std::to_string(count) + " records");
    TTestMemData data(SortFields());
    data.Start();
    std::mt19937 random(static_cast<unsigned>(count));
    std::vector<std::pair<int, int>> expected;  // (key, insertion number)
    for (int n = 1; n <= count; ++n) {
      // Seven possible keys give long runs of equal ones: with 1000 records, about 143 for each
      // key.
      const int key = static_cast<int>(random() % 7);
      expected.emplace_back(key, n);
      // NAME carries the insertion number, which makes records with the same key distinguishable
      // after the sort.
      data.Add({key, std::to_string(n)});
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // The second pass sets the same index on rows that are already in order, and the expected list
    // stays the same.
    for (int pass = 0; pass < 2; ++pass) {
      data.SetIndexFieldNames("ID");
      const std::vector<Variant> names = data.Column(2);
      ASSERT_EQ(names.size(), expected.size());
      for (std::size_t k = 0; k < names.size(); ++k) ASSERT_EQ(VarToStr(names[k]), std::to_string(expected[k].second)) << k;
    }
  }
}

// The sort reads each column's key once per record and compares keys; its order must be the one the
// record comparison gives (the comparison MoveSortedItem and the searches still use). Every key
// kind, nulls, both directions, the text comparisons and several keys, over records with many
// equal keys, each sort starting from the order the one before left.
TEST(MemDataSort, SortByKeysOrdersAsTheRecordComparison) {
  // N is the row's number. It is never null and never part of an index below, so it serves to name
  // a record when a check fails.
  TTestMemData data({{"N", dtInt32},
                     {"I8", dtInt8},
                     {"I16", dtInt16},
                     {"U16", dtUInt16},
                     {"U32", dtUInt32},
                     {"I64", dtInt64},
                     {"U8", dtUInt8},
                     {"B", dtBoolean},
                     {"F", dtFloat},
                     {"D", dtDate},
                     {"T", dtTime},
                     {"DT", dtDateTime},
                     {"S", dtString, 12},
                     {"SF", dtString, 6, fdkData, true},
                     {"HS", dtHeapString, 12},
                     {"W", dtWideString, 12},
                     {"HW", dtHeapWideString, 12},
                     {"CUR", dtCurrency}});
  data.SetTrimFixedChar(true);
  data.Start();
  std::mt19937 random(65u);
  auto pick = [&](std::size_t count) { return random() % count; };
  const std::vector<Variant> texts = {"", "a", "A", "ab", "Ab ", "b", "B", "\xB0\xA1", "\xB3\xAA", "z z"};
  const std::vector<Variant> wideTexts = {WideString(u""), WideString(u"a"), WideString(u"A"), WideString(u"\u00e9"),
                                          WideString(u"E"), WideString(u"\uAC00"), WideString(u"\uB098 "), WideString(u"z")};
  // 0.0 and -0.0 are equal as numbers but differ in their bits, so a key that compared raw bits
  // would separate them. Negative values and fractions are there for the same reason: their order
  // must be the numeric one.
  const double days[] = {-1.5, 0.0, -0.0, 2.25, 43831.5, 1e6};
  for (int n = 1; n <= 600; ++n) {
    // The braces make a vector with one element holding n, not a vector of n elements. The values
    // pushed below must follow the order of the field plan, since they are stored by position.
    std::vector<Variant> row{n};
    // About one value in eight becomes null, in any column except N.
    auto orNull = [&](Variant value) { return pick(8) == 0 ? Null() : value; };
    row.push_back(orNull(static_cast<int>(pick(7)) - 3));
    row.push_back(orNull(static_cast<int>(pick(9)) * 1000 - 4000));
    // Values reach 4 * 16000 = 64000, above the signed 16-bit limit of 32767, so a key read as
    // signed would put the large ones first.
    row.push_back(orNull(static_cast<int>(pick(5)) * 16000));
    row.push_back(orNull(Variant(static_cast<LongWord>(pick(4)) * 1500000000u)));
    // The factor is 2^62 - 1, so the values run from -9223372036854775806 to 9223372036854775807
    // without overflowing. Subtracting one such key from another could overflow, and neighbours
    // that differ by 1 would become equal as doubles, so the keys have to be compared as whole
    // 64-bit integers.
    row.push_back(orNull(Variant((static_cast<Int64>(pick(5)) - 2) * 4611686018427387903LL + static_cast<Int64>(pick(2)))));
    // Gives 0, 80, 160 and 240; the last two are above 127 and would be negative if read as signed
    // bytes.
    row.push_back(orNull(static_cast<int>(pick(4)) * 80));
    row.push_back(orNull(pick(2) == 0));
    row.push_back(orNull(days[pick(6)]));
    // floor leaves a whole day, and rounds down below zero too: -1.5 becomes -2.
    row.push_back(orNull(VarFromDateTime(std::floor(days[pick(6)]))));
    // Times are eighths of a day, from 0 to 0.875.
    row.push_back(orNull(VarFromDateTime(0.125 * static_cast<double>(pick(8)))));
    row.push_back(orNull(VarFromDateTime(days[pick(6)])));
    row.push_back(orNull(texts[pick(texts.size())]));
    row.push_back(orNull(texts[pick(texts.size())]));
    row.push_back(orNull(texts[pick(texts.size())]));
    row.push_back(orNull(wideTexts[pick(wideTexts.size())]));
    row.push_back(orNull(wideTexts[pick(wideTexts.size())]));
    // The raw amounts go from -30000 to 5 * 12345 - 30000 = 31725, so both signs occur.
    row.push_back(orNull(Variant(Currency::FromRaw(static_cast<Int64>(pick(6)) * 12345 - 30000))));
    TestRecord record(data);
    // Field numbers start at 1 while the vector starts at 0, hence the minus one.
    for (Integer fieldNo = 1; fieldNo <= static_cast<Integer>(row.size()); ++fieldNo)
      data.PutFieldAsVariant(fieldNo, record, row[static_cast<std::size_t>(fieldNo) - 1], false);
    data.AppendBlankRecord(record);
  }
  // Lists the item addresses in their present order. Comparing addresses tells records apart even
  // when all their keys are equal.
  auto items = [&] {
    std::vector<TItemHeader*> list;
    for (TItemHeader* item = data.FirstItem(); item; item = item->Next) list.push_back(item);
    return list;
  };
  for (const char* index :
       {"I8", "I16 DESC", "U16", "U32 DESC", "I64", "U8; I8 DESC", "B; I16", "B DESC; U8", "F", "F DESC", "D; T DESC",
        "DT", "S", "S CIS", "S BIN DESC", "SF", "SF CIS DESC", "HS", "HS BIN", "HS CIS DESC", "W", "W CIS", "W BIN DESC",
        "HW", "HW CIS DESC", "CUR", "CUR DESC; S", "I8; S CIS; W DESC", "B; F DESC; HS; U8", "SF; HW BIN; I16 DESC",
        "CUR; B; D DESC"}) {
    SCOPED_TRACE(index);
    // The list has to be taken before the index is set, because the sort relinks the items.
    // Starting from the same order, a stable reference must leave equal records exactly where the
    // store leaves them.
    std::vector<TItemHeader*> expected = items();
    data.SetIndexFieldNames(index);
    // CompareRecords is given two records and no columns, so it depends on the sort columns the
    // store holds now. It can only be used as the reference after SetIndexFieldNames.
    std::stable_sort(expected.begin(), expected.end(), [&](TItemHeader* a, TItemHeader* b) {
      return data.CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b)) < 0;
    });
    const std::vector<TItemHeader*> sorted = items();
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t k = 0; k < sorted.size(); ++k)
      ASSERT_EQ(sorted[k], expected[k]) << "at " << k << ": N " << data.GetFieldAsVariant(1, TBlockManager::GetRecordPtr(sorted[k])).AsInteger()
                                        << " instead of N " << data.GetFieldAsVariant(1, TBlockManager::GetRecordPtr(expected[k])).AsInteger();
  }
}

// An 8-bit text sorted in the locale's order is compared in its UTF-16 form, converted once per
// record: kept in the key when short, apart when longer. Texts on both sides of that length, case
// and width differences, bytes that are no character and nulls must order as the record
// comparison orders them, as the leading column and after another.
TEST(MemDataSort, LocaleTextKeysOfEveryLengthOrderAsTheRecordComparison) {
  TTestMemData data({{"N", dtInt32}, {"S", dtString, 24}, {"HS", dtHeapString, 24}, {"B", dtBoolean}});
  data.Start();
  // The text of four syllables and a letter is split into two literals because a hex escape takes
  // in every hex digit that follows, and the letter a is one.
  const std::vector<std::string> texts = {
      "", "a", "A", "abc", "abcd", "abcde", "ABCDE", "abcdefghij", "abcdefghiJ", "a-b", "ab-", "z z z z z", "Z Z Z Z Z",
      "\xB0\xA1",                             // one syllable
      "\xB0\xA1\xB3\xAA\xB4\xD9",             // three
      "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3",     // four
      "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3" "a", // four and a letter
      "\xB0", "x\xB0", "\x80\xFF"};           // bytes that are no character
  std::mt19937 random(2026u);
  for (int n = 1; n <= 300; ++n) {
    auto text = [&]() -> Variant { return random() % 9 == 0 ? Null() : Variant(texts[random() % texts.size()]); };
    // Values in a braced list are evaluated from left to right, so the random draws fall in a
    // fixed order and the rows are the same with every compiler.
    data.Add({n, text(), text(), random() % 2 == 0});
  }
  auto items = [&] {
    std::vector<TItemHeader*> list;
    for (TItemHeader* item = data.FirstItem(); item; item = item->Next) list.push_back(item);
    return list;
  };
  for (const char* index : {"S", "S CIS", "S DESC", "HS", "HS CIS DESC", "B; S", "B DESC; HS CIS", "S CIS; HS DESC"}) {
    SCOPED_TRACE(index);
    // Taken before the index changes, so that the reference starts from the same order as the
    // store's own sort.
    std::vector<TItemHeader*> expected = items();
    data.SetIndexFieldNames(index);
    std::stable_sort(expected.begin(), expected.end(), [&](TItemHeader* a, TItemHeader* b) {
      return data.CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b)) < 0;
    });
    ASSERT_EQ(items(), expected);
  }
}

TEST(MemDataSort, EditedAndInsertedRecordsMoveIntoPlace) {
  TTestMemData data(SortFields());
  data.Start();
  // The index is set while the store is empty, so each Add has to find the place of its record,
  // and no later sort puts the rows in order.
  data.SetIndexFieldNames("ID");
  for (int id : {50, 10, 40, 20, 30}) data.Add({id});
  auto ids = [&] {
    std::vector<int> values;
    for (const Variant& v : data.Column(1)) values.push_back(v.AsInteger());
    return values;
  };
  EXPECT_EQ(ids(), (std::vector<int>{10, 20, 30, 40, 50}));
  // A key that grew moves forward until the next record is not smaller.
  data.SetRecordNo(1);
  // Record 1 goes from 10 to 35, passes 20 and 30 and stops before 40. The cursor goes with it,
  // which is why the current record is then number 3 and still reads 35.
  data.Update(1, 35);
  EXPECT_EQ(ids(), (std::vector<int>{20, 30, 35, 40, 50}));
  EXPECT_EQ(data.Value(1).AsInteger(), 35);
  EXPECT_EQ(data.GetRecordNo(), 3);
  data.SetRecordNo(5);
  // The opposite direction: the last record goes from 50 to 5 and moves back to the front.
  data.Update(1, 5);
  EXPECT_EQ(ids(), (std::vector<int>{5, 20, 30, 35, 40}));
  data.SetRecordNo(2);
  // The cursor is on 20, but the key decides the place: 33 lands between 30 and 35 as record 4.
  data.Add({33}, false);
  EXPECT_EQ(ids(), (std::vector<int>{5, 20, 30, 33, 35, 40}));
  data.SetRecordNo(4);
  EXPECT_EQ(data.Value(1).AsInteger(), 33);
}

TEST(MemDataSort, CompareBinaryAndTextKeys) {
  // The result is seen from the key's side: 1 means the key is greater than the value. Lengths
  // come from strlen, so the samples cannot contain a zero byte.
  auto binary = [](const char* key, const char* value, Byte flags) {
    return TMemData::CompareBinary(reinterpret_cast<const Byte*>(key), static_cast<Integer>(std::strlen(key)), flags,
                                   static_cast<Integer>(std::strlen(value)), reinterpret_cast<const Byte*>(value));
  };
  EXPECT_EQ(binary("ab", "ab", cfContainedKey), 0);
  EXPECT_EQ(binary("bc", "abc", cfContainedKey), 0);
  // A contained key that is not found gives 1, also when it is longer than the value, as in the
  // next case.
  EXPECT_EQ(binary("cd", "abc", cfContainedKey), 1);
  EXPECT_EQ(binary("abcd", "abc", cfContainedKey), 1);
  // With cfPartialKey the key need only match the start of the value. Without flags the same pair
  // gives -1, because the key ends first.
  EXPECT_EQ(binary("ab", "abc", cfPartialKey), 0);
  EXPECT_EQ(binary("ab", "abc", 0), -1);
  EXPECT_EQ(binary("b", "abc", 0), 1);
  EXPECT_EQ(binary("\xff", "\x01", 0), 1);  // unsigned bytes

  TTestMemData data(SortFields());
  data.Start();
  data.Add({10, "Kimchi"});
  data.SetRecordNo(1);
  void* record = TBlockManager::GetRecordPtr(data.CurrentItem());
  TFieldDesc* id = data.FieldByName("ID");
  TFieldDesc* name = data.FieldByName("NAME");
  // A text key meets the number 10 as text: "1" matches its beginning as a partial key but is not
  // equal to it as a whole.
  EXPECT_EQ(data.CompareFields("1", dtString, cfPartialKey, record, id), 0);
  EXPECT_NE(data.CompareFields("1", dtString, 0, record, id), 0);
  EXPECT_EQ(data.CompareFields("mch", dtString, cfContainedKey, record, name), 0);
  EXPECT_EQ(data.CompareFields("MCH", dtString, cfContainedKey | cfCaseInsensitive, record, name), 0);
  EXPECT_EQ(data.CompareFields("Kim", dtString, cfPartialKey, record, name), 0);
  EXPECT_EQ(data.CompareFields(u"Kimchi", dtWideString, 0, record, name), 0);
  const Integer eleven = 11;
  // A key of the field's own kind is passed by address and compared as a number: 11 against 10
  // gives 1.
  EXPECT_EQ(data.CompareFields(&eleven, dtInt32, 0, record, id), 1);
  EXPECT_THROW(data.CompareFields("x", 99, 0, record, id), EAssertionFailed);
}

// A text key against a binary blob compares the blob's contents, as against a memo: whole,
// partial, contained and case-insensitive, 8-bit and UTF-16 keys; a record without a blob has
// empty contents.
TEST(MemDataSort, ATextKeyComparesABinaryBlobsContents) {
  TTestMemData data({{"ID", dtInt32}, {"DOC", dtBlob}});
  data.Start();
  // The buffer is prepared first, then filled, then appended. It is freed before the comparisons
  // below, which therefore read the store's own record and not this buffer.
  Byte* buffer = data.AllocRecBuf();
  data.InitRecord(buffer);
  data.CreateComplexFields(buffer, true);
  data.PutFieldAsVariant(1, buffer, Variant(1), false);
  // The length 6 covers the letters without the terminating zero, so the whole-key case must match
  // exactly six bytes.
  data.WriteBlob(2, buffer, false, "Kimchi", 6, 0);
  data.AppendRecord(buffer);
  data.FreeRecBuf(buffer);
  data.SetRecordNo(1);
  void* record = TBlockManager::GetRecordPtr(data.CurrentItem());
  TFieldDesc* doc = data.FieldByName("DOC");
  struct Case {
    const char* key;
    Byte flags;
    int expected;
  };
  // Kimbap is smaller at the fourth letter, b against c. Kimchis agrees on all six letters and is
  // greater because it goes on.
  const Case cases[] = {
      {"Kimchi", 0, 0}, {"Kim", cfPartialKey, 0}, {"mch", cfContainedKey, 0},
      {"KIMCHI", cfCaseInsensitive, 0}, {"Kimbap", 0, -1}, {"Kimchis", 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(data.CompareFields(c.key, dtString, c.flags, record, doc), c.expected) << c.key;
  EXPECT_EQ(data.CompareFields(u"Kimchi", dtWideString, 0, record, doc), 0);
  EXPECT_EQ(data.CompareFields(u"Kimbap", dtWideString, 0, record, doc), -1);
}

}  // namespace
}  // namespace tervane

#ifdef _WIN32
namespace tervane {
namespace {

// The system's Korean string sort: Latin letters before Hangul, case a second-level difference.
TEST(MemDataSort, KoreanLocaleOrder) {
  TTestMemData data(SortFields());
  data.Start();
  int id = 1;
  for (const char* name : {"\xB4\xD9", "B", "\xB0\xA1", "a", "\xB3\xAA", "A"}) data.Add({id++, name});
  auto names = [&] {
    std::vector<std::string> text;
    for (const Variant& v : data.Column(2)) text.push_back(VarToStr(v));
    return text;
  };
  // Here case only decides between otherwise equal letters, so a and A stand together before B.
  data.SetIndexFieldNames("NAME");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "A", "B", "\xB0\xA1", "\xB3\xAA", "\xB4\xD9"}));
  // By byte value the capitals A (0x41) and B (0x42) come before a (0x61), and the two-byte
  // characters follow because their first bytes are 0xB0 and up.
  data.SetIndexFieldNames("NAME BIN");
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "a", "\xB0\xA1", "\xB3\xAA", "\xB4\xD9"}));
}

}  // namespace
}  // namespace tervane
#endif
