// Field value access of the record store: exchange forms, Variants, null state, trims, dates,
// blobs and sub-fields, for every internal data type.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/RecordStore.h"
#include "data/memory/store/tests/BlobTestSupport.h"
#include "data/memory/store/tests/ObjectTypeTestSupport.h"
#include "data/memory/store/tests/RecordStoreTestSupport.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "platform/values/Bcd.h"

namespace tervane {
namespace {

using test::AddAttribute;
using test::FieldPlan;
using test::NewObjectType;
using test::Owned;
using test::TestRecord;
using test::TTestData;

// Copies the value's memory as it lies, so it suits plain data such as numbers and time stamps,
// not types that own something through a pointer.
template <class T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// One field of every type, in code order.
std::vector<FieldPlan> AllTypes() {
  // The third value is the length, in characters for texts and in bytes for the byte kinds: S
  // holds 10 characters, WS 5 and VB up to 6 bytes.
  return {{"S", dtString, 10},       {"I8", dtInt8},          {"I16", dtInt16},        {"I32", dtInt32},
          {"F", dtFloat},            {"D", dtDate},           {"T", dtTime},           {"DT", dtDateTime},
          {"U16", dtUInt16},         {"BOOL", dtBoolean},     {"I64", dtInt64},        {"MONEY", dtMoney},
          {"BLOB", dtBlob},          {"MEMO", dtMemo},        {"VAR", dtVariant},      {"HS", dtHeapString, 10},
          {"BYTES", dtBytes, 4},     {"VB", dtVarBytes, 6},   {"HVB", dtHeapVarBytes, 6}, {"U32", dtUInt32},
          {"WS", dtWideString, 5},   {"HWS", dtHeapWideString, 5}, {"CUR", dtCurrency}, {"BCD", dtBcd},
          {"GUID", dtGuid, 38},      {"WMEMO", dtWideMemo},   {"TS", dtSQLTimeStamp},  {"U8", dtUInt8}};
}

// gtest builds a new fixture for each test, so a test starts with a store of its own whose fields
// are already laid out.
class RecordFields : public ::testing::Test {
 protected:
  RecordFields() { data.InitFields(); }

  Integer No(const char* name) { return data.FieldByName(name)->FieldNo(); }
  TFieldDesc* Field(const char* name) { return data.FieldByName(name); }
  // The exchange form GetField hands out, `size` bytes of it.
  std::string Get(void* recBuf, const char* name, std::size_t size) {
    // The target is filled with 0xCC and runs 8 bytes past `size`. A caller that asks for more
    // than the value takes can see in the filler where GetField stopped writing.
    std::string target(size + 8, '\xCC');
    bool isNull = false;
    data.GetField(No(name), recBuf, isNull, false, target.data());
    // A null field leaves the filler as it is, so the null state is reported here before the bytes
    // are compared.
    EXPECT_FALSE(isNull) << name;
    return target.substr(0, size);
  }
  // Every byte of the record outside one field (and its indicator) stays as it was.
  void ExpectOnlyFieldChanged(const std::string& before, void* recBuf, const char* name) {
    TFieldDesc* field = Field(name);
    std::string after(static_cast<const char*>(recBuf), static_cast<std::size_t>(data.RecordSize()));
    for (std::size_t i = 0; i < after.size(); ++i) {
      // Size() covers the whole room of the field, the terminator of a text included.
      bool own = i >= field->Offset() && i < field->Offset() + static_cast<std::size_t>(field->Size());
      // The null indicators follow the data area, one byte a field. Field numbers start at 1, so
      // field n has the byte at DataSize() + n - 1.
      bool indicator = i == static_cast<std::size_t>(data.DataSize() + field->FieldNo() - 1);
      if (!own && !indicator) {
        EXPECT_EQ(after[i], before[i]) << name << " changed byte " << i;
      }
    }
  }

  TTestData data{AllTypes()};
};

TEST_F(RecordFields, VariantRoundTripForEveryType) {
  TSQLTimeStamp stamp{2024, 2, 29, 13, 45, 30, 250};
  TBcd bcd = StrToBcd("-123.4500");
  struct Case {
    const char* field;
    Variant in;
    Variant out;
    TVarType kind;
  };
  // Where `in` and `out` differ, the field's type has converted the value: 2.5 becomes 2 in I32, D
  // drops the time of day, T drops the day, and 8 bytes given to VB are cut to its 6. A raw
  // Currency counts ten-thousandths, so 1.23456 is rounded to 12346, or 1.2346. DT keeps whole
  // milliseconds, which is why its expected value goes through a time stamp and back.
  const Case cases[] = {
      {"S", Variant("abc"), Variant("abc"), varString},
      {"I8", Variant(ShortInt(-5)), Variant(ShortInt(-5)), varShortInt},
      {"I16", Variant(SmallInt(-300)), Variant(SmallInt(-300)), varSmallint},
      {"I32", Variant(123456), Variant(123456), varInteger},
      {"I32", Variant("42"), Variant(42), varInteger},
      {"I32", Variant(2.5), Variant(2), varInteger},
      {"F", Variant(1.25), Variant(1.25), varDouble},
      {"F", Variant(7), Variant(7.0), varDouble},
      {"F", Variant("2.5"), Variant(2.5), varDouble},
      {"D", VarFromDateTime(45000.75), VarFromDateTime(45000.0), varDate},
      {"T", VarFromDateTime(45000.5), VarFromDateTime(0.5), varDate},
      {"DT", VarFromDateTime(45000.1234567891), VarFromDateTime(TimeStampToDateTime(DateTimeToTimeStamp(45000.1234567891))),
       varDate},
      {"U16", Variant(Word(65000)), Variant(Word(65000)), varWord},
      {"BOOL", Variant(true), Variant(true), varBoolean},
      {"I64", Variant(Int64(-9000000000000LL)), Variant(Int64(-9000000000000LL)), varInt64},
      {"MONEY", Variant(12.5), Variant(12.5), varDouble},
      {"MEMO", Variant("memo text"), Variant("memo text"), varString},
      {"VAR", Variant(u"any"), Variant(u"any"), varOleStr},
      {"HS", Variant("heap"), Variant("heap"), varString},
      {"BYTES", Variant(TBytes{1, 2, 3, 4}), Variant(TBytes{1, 2, 3, 4}), varArray | varByte},
      {"VB", Variant(TBytes{9, 8}), Variant(TBytes{9, 8}), varArray | varByte},
      {"VB", Variant(TBytes{1, 2, 3, 4, 5, 6, 7, 8}), Variant(TBytes{1, 2, 3, 4, 5, 6}), varArray | varByte},
      {"HVB", Variant(TBytes{7}), Variant(TBytes{7}), varArray | varByte},
      {"U32", Variant(LongWord(4000000000u)), Variant(LongWord(4000000000u)), varLongWord},
      {"WS", Variant(u"wide"), Variant(u"wide"), varOleStr},
      {"HWS", Variant(u"\uAC00\uB098"), Variant(u"\uAC00\uB098"), varOleStr},
      {"CUR", Variant(Currency::FromRaw(123456)), Variant(Currency::FromRaw(123456)), varCurrency},
      {"CUR", Variant(1.23456), Variant(Currency::FromRaw(12346)), varCurrency},
      {"BCD", VarFMTBcdCreate(bcd), VarFMTBcdCreate(bcd), varFMTBcd},
      {"BCD", Variant("17.5"), VarFMTBcdCreate(StrToBcd("17.5")), varFMTBcd},
      {"GUID", Variant("{F19D8C39-5558-3849-A652-87CEE0C6DA7E}"), Variant("{F19D8C39-5558-3849-A652-87CEE0C6DA7E}"),
       varString},
      {"WMEMO", Variant(u"\uAC00\uB098 wide memo"), Variant(u"\uAC00\uB098 wide memo"), varOleStr},
      {"TS", VarSQLTimeStampCreate(stamp), VarSQLTimeStampCreate(stamp), varSQLTimeStamp},
      {"U8", Variant(Byte(200)), Variant(Byte(200)), varByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + VarTypeAsText(VarType(c.in)));
    TestRecord record(data);
    // A new record starts with its fields null, so the change seen after the put comes from the
    // put.
    EXPECT_TRUE(data.GetNull(No(c.field), record));
    data.PutFieldAsVariant(No(c.field), record, c.in, false);
    EXPECT_FALSE(data.GetNull(No(c.field), record));
    Variant out = data.GetFieldAsVariant(No(c.field), record);
    // The kind is checked apart from the value: the text 42 put into I32 has to come back as an
    // integer, not as text.
    EXPECT_EQ(VarType(out), c.kind);
    EXPECT_TRUE(VarSameValue(out, c.out)) << VarToStr(out);
    // Null travels the same road as a value and has to undo the not-null state the first put left.
    data.PutFieldAsVariant(No(c.field), record, Null(), false);
    EXPECT_TRUE(data.GetNull(No(c.field), record));
    EXPECT_TRUE(VarIsNull(data.GetFieldAsVariant(No(c.field), record)));
  }
}

TEST_F(RecordFields, ExchangeFormRoundTripForEveryType) {
  TBcd bcd = StrToBcd("98765.4321");
  TSQLTimeStamp stamp{1999, 12, 31, 23, 59, 59, 999};
  const Integer day = 738000;  // 2021-07-28
  // 3723004 milliseconds are 1 hour, 2 minutes, 3 seconds and 4 milliseconds. DT exchanges one
  // double that counts milliseconds over days and time together, while D and T exchange an Integer
  // each.
  const double msecs = 738000.0 * MSecsPerDay + 3723004;
  struct Case {
    const char* field;
    std::string in;
    std::string out;  // as GetField hands it back
  };
  // VB and HVB carry a 2-byte count before their bytes, so Word(2) stands before pq. U32 is put as
  // 4 bytes but handed back widened to 8, so a target for it needs room for a UInt64.
  const Case cases[] = {
      {"S", std::string("abc\0", 4), std::string("abc\0", 4)},
      {"I8", Bytes(ShortInt(-7)), Bytes(ShortInt(-7))},
      {"I16", Bytes(SmallInt(-12345)), Bytes(SmallInt(-12345))},
      {"I32", Bytes(Integer(-7654321)), Bytes(Integer(-7654321))},
      {"F", Bytes(3.75), Bytes(3.75)},
      {"D", Bytes(day), Bytes(day)},
      {"T", Bytes(Integer(3723004)), Bytes(Integer(3723004))},
      {"DT", Bytes(msecs), Bytes(msecs)},
      {"U16", Bytes(Word(54321)), Bytes(Word(54321))},
      {"BOOL", Bytes(Word(1)), Bytes(Word(1))},
      {"I64", Bytes(Int64(1) << 60), Bytes(Int64(1) << 60)},
      {"MONEY", Bytes(-0.5), Bytes(-0.5)},
      {"HS", std::string("heap\0", 5), std::string("heap\0", 5)},
      {"BYTES", std::string("\1\2\3\4", 4), std::string("\1\2\3\4", 4)},
      {"VB", Bytes(Word(3)) + "xyz\0\0\0", Bytes(Word(3)) + "xyz"},
      {"HVB", Bytes(Word(2)) + "pq", Bytes(Word(2)) + "pq"},
      {"U32", Bytes(LongWord(0xFEDCBA98u)), Bytes(UInt64(0xFEDCBA98u))},
      {"CUR", Bytes(Int64(-1234567)), Bytes(Int64(-1234567))},
      {"BCD", Bytes(bcd), Bytes(bcd)},
      {"GUID", std::string("{F19D8C39-5558-3849-A652-87CEE0C6DA7E}\0", 39),
       std::string("{F19D8C39-5558-3849-A652-87CEE0C6DA7E}\0", 39)},
      {"TS", Bytes(stamp), Bytes(stamp)},
      {"U8", Bytes(Byte(250)), Bytes(Byte(250))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TestRecord record(data);
    data.PutField(No(c.field), record, false, false, c.in.data());
    // The expected form's length says how many bytes to compare, which is what lets U32 be checked
    // in its wider form.
    EXPECT_EQ(Get(record, c.field, c.out.size()), c.out);
  }

  // UTF-16 text arrives as the address of a pointer to its characters; null stands for "".
  TestRecord record(data);
  const WideChar* text = u"heapw";
  data.PutField(No("HWS"), record, false, false, &text);
  // Read back, the characters themselves lie in the target, not a pointer: five units and the
  // terminator make 12 bytes.
  EXPECT_EQ(Get(record, "HWS", 12), test::Wide(std::u16string(u"heapw\0", 6)));
  // The address of a null pointer is still a value, the empty text, and leaves the field not null.
  // A null address in place of the value, as for I32 below, makes the field null.
  const WideChar* none = nullptr;
  data.PutField(No("WS"), record, false, false, &none);
  EXPECT_FALSE(data.GetNull(No("WS"), record));
  EXPECT_EQ(Get(record, "WS", 2), std::string(2, '\0'));

  // A Variant field exchanges a Variant.
  Variant value(3.5);
  // What is passed is the address of the Variant, not of the number inside it, and the same holds
  // for the read.
  data.PutField(No("VAR"), record, false, false, &value);
  Variant back;
  bool isNull = true;
  data.GetField(No("VAR"), record, isNull, false, &back);
  EXPECT_FALSE(isNull);
  EXPECT_TRUE(VarSameValue(back, Variant(3.5)));

  // No value sets the field null.
  data.PutField(No("I32"), record, false, false, nullptr);
  EXPECT_TRUE(data.GetNull(No("I32"), record));
}

TEST_F(RecordFields, DateFormsAndTheirVariants) {
  TestRecord record(data);
  // 12 hours in milliseconds, which is half a day and so 0.5 as a date-time.
  const Integer noon = 43200000;
  data.PutField(No("T"), record, false, false, &noon);
  EXPECT_TRUE(VarSameValue(data.GetFieldAsVariant(No("T"), record), VarFromDateTime(0.5)));
  // DateDelta is the distance between the exchange form's day count and the day number of a
  // date-time, so DateDelta + 1 reads back as 1.0.
  const Integer day = DateDelta + 1;  // 1899-12-31
  data.PutField(No("D"), record, false, false, &day);
  EXPECT_TRUE(VarSameValue(data.GetFieldAsVariant(No("D"), record), VarFromDateTime(1.0)));
  // Before day zero the time of day still counts away from zero: day -1 at 06:00 is -1.25, not
  // -0.75.
  const double msecs = (DateDelta - 1.0) * MSecsPerDay + 21600000;  // 1899-12-29 06:00
  data.PutField(No("DT"), record, false, false, &msecs);
  EXPECT_TRUE(VarSameValue(data.GetFieldAsVariant(No("DT"), record), VarFromDateTime(-1.25)));

  // The forms themselves, on a stored date-time.
  TFieldDesc* field = Field("DT");
  // Day 45000 at 06:00; the quarter of a day is the 21600000 milliseconds in the table.
  const double stored = 45000.25;
  struct Case {
    TDateForm form;
    std::string exchange;
  };
  // dfMSecs shifts the day by DateDelta and counts the whole in milliseconds, dfDateTime passes
  // the double unchanged, and dfTime and dfDate carry one part each as an Integer.
  const Case cases[] = {
      {dfMSecs, Bytes((45000.0 + DateDelta) * MSecsPerDay + 21600000)},
      {dfDateTime, Bytes(stored)},
      {dfTime, Bytes(Integer(21600000))},
      {dfDate, Bytes(Integer(45000 + DateDelta))},
  };
  for (const Case& c : cases) {
    std::string target(c.exchange.size(), '\0');
    data.GetDateFromBuf(&stored, field, c.form, target.data());
    EXPECT_EQ(target, c.exchange) << c.form;
    double back = 0;
    data.PutDateToBuf(&back, field, c.form, c.exchange.data());
    // A form that carries one part gives back that part alone: dfTime restores 0.25 without the
    // day, dfDate 45000.0 without the time.
    double expected = c.form == dfTime ? 0.25 : c.form == dfDate ? 45000.0 : stored;
    EXPECT_DOUBLE_EQ(back, expected) << c.form;
  }
  // For a form outside the four, reading leaves the target as it was, while storing sets the date
  // to 0 instead of keeping the 7.
  std::string untouched(8, 'x');
  data.GetDateFromBuf(&stored, field, static_cast<TDateForm>(9), untouched.data());
  EXPECT_EQ(untouched, std::string(8, 'x'));
  double cleared = 7;
  data.PutDateToBuf(&cleared, field, static_cast<TDateForm>(9), &stored);
  EXPECT_EQ(cleared, 0.0);
}

TEST_F(RecordFields, NullFieldsCopyNothingButReferences) {
  TestRecord record(data);
  for (Integer fieldNo = 1; fieldNo <= data.FieldCount(); ++fieldNo) EXPECT_TRUE(data.GetNull(fieldNo, record));
  // The filler shows that a null field writes nothing, so a caller must look at isNull before it
  // uses the target.
  std::string target(16, '\xCC');
  bool isNull = false;
  data.GetField(No("I32"), record, isNull, false, target.data());
  EXPECT_TRUE(isNull);
  EXPECT_EQ(target, std::string(16, '\xCC'));
  data.GetField(No("HS"), record, isNull, false, target.data());
  EXPECT_EQ(target, std::string(16, '\xCC'));
  // A blob field hands out its blob even while it is null, so a reference that is not null does
  // not mean that the field has a value.
  void* reference = nullptr;
  data.GetField(No("BLOB"), record, isNull, false, &reference);
  EXPECT_TRUE(isNull);
  EXPECT_EQ(reference, data.GetBlob(No("BLOB"), record));
  data.GetField(No("I32"), record, isNull, false, nullptr);  // the null state alone
  EXPECT_TRUE(isNull);
  // Field numbers run from 1 to FieldCount(); the numbers just outside both ends fail an
  // assertion.
  EXPECT_THROW(data.GetField(0, record, isNull, false, nullptr), EAssertionFailed);
  EXPECT_THROW(data.GetField(data.FieldCount() + 1, record, isNull, false, nullptr), EAssertionFailed);
}

TEST(RecordFieldsOptions, TrimmingAndEmptyTextAsNull) {
  // The fifth value of a plan marks a fixed-length text. FIX follows the option for fixed texts,
  // VAR and the heap and wide texts the one for variable texts.
  TTestData data({{"FIX", dtString, 5, fdkData, true},
                  {"VAR", dtString, 5},
                  {"HS", dtHeapString, 8},
                  {"WS", dtWideString, 5},
                  {"HWS", dtHeapWideString, 5}});
  data.InitFields();
  struct Case {
    const char* field;
    bool trimFixed, trimVar;
    Variant in;
    std::string read;  // through GetField, up to the terminator
    Variant variant;
  };
  // The FIX and VAR rows that turn on the other field's option show that the options don't mix.
  // Blanks go from the end alone: the one inside "x y" stays.
  const Case cases[] = {
      {"FIX", true, false, Variant("ab   "), "ab", Variant("ab")},
      {"FIX", false, true, Variant("ab   "), "ab   ", Variant("ab   ")},
      {"VAR", false, true, Variant("ab  "), "ab", Variant("ab")},
      {"VAR", true, false, Variant("ab  "), "ab  ", Variant("ab  ")},
      {"HS", false, true, Variant("x y   "), "x y", Variant("x y")},
      {"WS", false, true, Variant(u"w  "), test::Wide(u"w"), Variant(u"w")},
      {"HWS", false, false, Variant(u"w  "), test::Wide(u"w  "), Variant(u"w  ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.trimFixed ? " fixed" : "") + (c.trimVar ? " var" : ""));
    // Both options are set for every row, so no row depends on what the one before it left in the
    // store.
    data.SetTrimFixedChar(c.trimFixed);
    data.SetTrimVarChar(c.trimVar);
    TestRecord record(data);
    Integer fieldNo = data.FieldByName(c.field)->FieldNo();
    data.PutFieldAsVariant(fieldNo, record, c.in, false);
    std::string target(32, '\0');
    bool isNull = true;
    data.GetField(fieldNo, record, isNull, false, target.data());
    // The wide fields are WS and HWS, with the W as first or second letter.
    bool wide = c.field[0] == 'W' || c.field[1] == 'W';
    // A wide text ends at a zero unit, two zero bytes together. One zero byte alone is just half
    // of a Latin letter and must not stop the scan.
    std::size_t length = 0;
    while (wide ? (target[length] || target[length + 1]) : target[length] != 0) length += wide ? 2 : 1;
    EXPECT_EQ(target.substr(0, length), c.read);
    EXPECT_TRUE(VarSameValue(data.GetFieldAsVariant(fieldNo, record), c.variant));
  }

  data.SetEmptyStrToNull(true);
  TestRecord record(data);
  for (const char* name : {"VAR", "HS", "WS", "HWS"}) {
    Integer fieldNo = data.FieldByName(name)->FieldNo();
    // The last row above left both trim options off, so the single blank stays a text and is not
    // taken for an empty one.
    data.PutFieldAsVariant(fieldNo, record, Variant(" "), false);
    EXPECT_FALSE(data.GetNull(fieldNo, record)) << name;
    const char empty[2] = {0, 0};
    const WideChar* emptyWide = u"";
    // An 8-bit text is given by the address of its characters, a UTF-16 text by the address of a
    // pointer to them, hence the two kinds of argument.
    data.PutField(fieldNo, record, false, false, name[0] == 'W' || name[1] == 'W' ? static_cast<const void*>(&emptyWide) : empty);
    EXPECT_TRUE(data.GetNull(fieldNo, record)) << name;
  }
}

TEST(RecordFieldsOptions, DoublesRoundToTheScale) {
  // The sixth value of a plan is the scale, here two decimals for both fields.
  TTestData data({{"P", dtFloat, 0, fdkData, false, 2}, {"M", dtMoney, 0, fdkData, false, 2}});
  data.InitFields();
  TestRecord record(data);
  // 1.005 has no exact double, so it could round either way. The expected number is made by
  // formatting with two decimals, and the assertion after it makes sure that rounding changes the
  // value at all.
  const double rounded = StrToFloat(FloatToStrF(1.005, TFloatFormat::ffFixed, 18, 2));
  ASSERT_NE(rounded, 1.005);
  data.PutFieldAsVariant(1, record, Variant(1.005), false);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsDouble(), rounded);
  // With the last argument true the value is stored as given, without rounding to the scale.
  data.PutFieldAsVariant(1, record, Variant(1.005), true);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsDouble(), 1.005);
  data.PutFieldAsVariant(1, record, Variant(Int64(7)), false);  // integers are stored as they are
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsDouble(), 7.0);
  const double third = 1.0 / 3;
  data.PutField(1, record, false, false, &third);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsDouble(), 0.33);
  // In PutField the same switch is the third argument: false stored 0.33, true keeps the whole
  // third.
  data.PutField(1, record, true, false, &third);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsDouble(), third);
  // A text is converted and rounded as well, so 2.468 ends as 2.47 in a money field.
  data.PutFieldAsVariant(2, record, Variant("2.468"), false);
  EXPECT_EQ(data.GetFieldAsVariant(2, record).AsDouble(), 2.47);
}

TEST_F(RecordFields, KindsThatDoNotFitAreRefused) {
  struct Case {
    const char* field;
    Variant value;
    const char* message;
    bool assertion;
  };
  // Kinds that cannot be converted raise EConvertError; for the byte fields a wrong kind or size
  // fails an assertion. I16 refuses a double although I32 takes one, and I64 and U32 refuse a
  // plain integer. BYTES wants exactly its 4 bytes, so two are refused, while VB takes fewer than
  // its length.
  const Case cases[] = {
      {"I16", Variant(1.5), "Cannot convert type", false},
      {"I32", Variant(true), "Cannot convert type", false},
      {"F", Variant(true), "Cannot convert type", false},
      {"BOOL", Variant(1), "Cannot convert type", false},
      {"I64", Variant(1), "Cannot convert type", false},
      {"U32", Variant(1), "Cannot convert type", false},
      {"BYTES", VarArrayOf({Variant(1), Variant(2), Variant(3), Variant(4)}), "Invalid VType", true},
      {"VB", Variant("text"), "Invalid VType", true},
      {"BYTES", Variant(TBytes{1, 2}), "Invalid data size", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TestRecord record(data);
    try {
      data.PutFieldAsVariant(No(c.field), record, c.value, false);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(IsExactly<EAssertionFailed>(e), c.assertion);
      EXPECT_TRUE(c.assertion || IsExactly<EConvertError>(e));
      // Just the start of the message is compared, so it may go on after the expected text.
      EXPECT_EQ(e.Message().substr(0, std::strlen(c.message)), c.message);
    }
  }
  TestRecord record(data);
  // A dtBlob field takes bytes from a Variant but has no Variant form to give back. Its content
  // has to be read through the blob, as the last check does.
  data.PutFieldAsVariant(No("BLOB"), record, Variant(TBytes{1, 2}), false);
  try {
    data.GetFieldAsVariant(No("BLOB"), record);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot convert type 13");
  }
  EXPECT_EQ(data.GetBlob(No("BLOB"), record)->GetAsBytes().ToString(), std::string("\1\2", 2));
}

// Texts longer than their fields stay inside them, whichever road they take.
TEST_F(RecordFields, TextNeverRunsPastItsField) {
  // Sixty characters are longer than each field tested here: S holds 10, WS 5 and GUID 38.
  const std::string longText(60, 'x');
  const std::u16string longWide(60, u'w');
  struct Case {
    const char* field;
    std::function<void(TData&, void*, Integer)> put;
  };
  // S and WS take the text by both roads, as a Variant and in exchange form, since either one
  // could run over the field.
  const Case cases[] = {
      {"S", [&](TData& d, void* r, Integer n) { d.PutFieldAsVariant(n, r, Variant(longText), false); }},
      {"S", [&](TData& d, void* r, Integer n) { d.PutField(n, r, false, false, longText.c_str()); }},
      {"WS", [&](TData& d, void* r, Integer n) { d.PutFieldAsVariant(n, r, Variant(longWide), false); }},
      {"WS",
       [&](TData& d, void* r, Integer n) {
         const WideChar* text = longWide.c_str();
         d.PutField(n, r, false, false, &text);
       }},
      {"GUID", [&](TData& d, void* r, Integer n) { d.PutFieldAsVariant(n, r, Variant(longText), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TestRecord record(data);
    // Taken before the put, so a text that ran into a neighbouring field or its indicator shows up
    // as a changed byte.
    std::string before(reinterpret_cast<const char*>(record.get()), static_cast<std::size_t>(data.RecordSize()));
    c.put(data, record, No(c.field));
    ExpectOnlyFieldChanged(before, record, c.field);
    Variant value = data.GetFieldAsVariant(No(c.field), record);
    // Length() counts characters for both text kinds and leaves out the terminator, so it is where
    // the cut text must end.
    std::size_t length = static_cast<std::size_t>(Field(c.field)->Length());
    if (VarType(value) == varOleStr)
      EXPECT_EQ(value.AsWideString(), longWide.substr(0, length));
    else
      EXPECT_EQ(value.AsString(), longText.substr(0, length));
  }

  // A heap text read into a target sized from the field's length stops at that length.
  TestRecord record(data);
  data.PutFieldAsVariant(No("HS"), record, Variant(longText), false);
  // The heap keeps all 60 characters and the Variant gives them back; the limit applies when the
  // text is copied into a caller's buffer.
  EXPECT_EQ(data.GetFieldAsVariant(No("HS"), record).AsString(), longText);
  // Ten characters, the terminator and one byte of filler that must be untouched make the 12.
  EXPECT_EQ(Get(record, "HS", 12), std::string(10, 'x') + '\0' + '\xCC');
  data.PutFieldAsVariant(No("HWS"), record, Variant(longWide), false);
  // Five units take 10 bytes, the terminator 2, and the last 2 bytes must still be filler.
  EXPECT_EQ(Get(record, "HWS", 14), test::Wide(std::u16string(5, u'w')) + std::string(2, '\0') + "\xCC\xCC");
}

// A provider may give a UTF-16 field less room than its length asks: the room decides.
TEST(RecordFieldsOptions, Utf16TextKeepsToItsSize) {
  // The last value of the plan gives WS a size of 8 bytes, which is 4 units. One goes to the
  // terminator, so 3 characters are kept although the length says 10.
  TTestData data({{"WS", dtWideString, 10, fdkData, false, 0, 8}, {"N", dtInt32}});
  data.InitFields();
  TestRecord record(data);
  // N is stored before the long texts and read after them: a write past the 8 bytes of WS could
  // change its 77.
  data.PutFieldAsVariant(2, record, Variant(77), false);
  data.PutFieldAsVariant(1, record, Variant(u"abcdefghijkl"), false);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsWideString(), u"abc");
  const WideChar* text = u"zyxwvu";
  data.PutField(1, record, false, false, &text);
  EXPECT_EQ(data.GetFieldAsVariant(1, record).AsWideString(), u"zyx");
  EXPECT_EQ(data.GetFieldAsVariant(2, record).AsInteger(), 77);
}

TEST(RecordFieldsOptions, LineEndsConvertIntoTheTarget) {
  TTestData data({{"S", dtString, 10}, {"HS", dtHeapString, 10}, {"WS", dtWideString, 10}});
  data.convertEOL = true;
  data.InitFields();
  struct Case {
    const char* field;
    std::string stored;
    std::string read;  // with the terminator and one guard byte
  };
  // A lone line feed becomes a carriage return and a line feed, and an existing pair is not
  // doubled. The result is cut at the field's 10 characters: nine letters and a line feed would
  // give 11, so the second half of the pair is lost. Six line feeds would give 12, so five pairs
  // remain.
  const Case cases[] = {
      {"S", "a\nb", std::string("a\r\nb\0\xCC", 6)},
      {"S", "a\r\nb", std::string("a\r\nb\0\xCC", 6)},
      {"S", "abcdefghi\n", std::string("abcdefghi\r\0\xCC", 12)},
      {"S", "\n\n\n\n\n\n", std::string("\r\n\r\n\r\n\r\n\r\n\0\xCC", 12)},
      {"HS", "1234567\n\n", std::string("1234567\r\n\r\0\xCC", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TestRecord record(data);
    Integer fieldNo = data.FieldByName(c.field)->FieldNo();
    data.PutFieldAsVariant(fieldNo, record, Variant(c.stored), false);
    std::string target(c.read.size() + 4, '\xCC');
    bool isNull = true;
    data.GetField(fieldNo, record, isNull, false, target.data());
    // The last byte compared is filler, so a terminator written one place too far would fail here.
    EXPECT_EQ(target.substr(0, c.read.size()), c.read);
  }
  TestRecord record(data);
  data.PutFieldAsVariant(3, record, Variant(u"x\ny"), false);
  // Twelve units leave room for the field's 10 characters and the terminator; the converted text
  // needs 4 and its terminator.
  std::u16string target(12, u'#');
  bool isNull = true;
  data.GetField(3, record, isNull, false, target.data());
  EXPECT_EQ(target.substr(0, 5), std::u16string(u"x\r\ny\0", 5));
}

TEST_F(RecordFields, BlobAccessors) {
  TestRecord record(data);
  const Integer memo = No("MEMO");
  const Integer wideMemo = No("WMEMO");
  const std::string hangul = "\xB0\xA1\xB3\xAA";  // 가나 in code page 949

  // Same form: bytes as they are; the field becomes not null.
  data.WriteBlob(memo, record, false, "hello world", 11, 0);
  EXPECT_FALSE(data.GetNull(memo, record));
  char target[32] = {};
  // After the two flags come position, count and target, so this asks for 5 bytes from byte 6 on.
  EXPECT_EQ(data.ReadBlob(memo, record, false, false, 6, 5, target), 5u);
  EXPECT_EQ(std::string(target, 5), "world");
  EXPECT_EQ(data.GetBlobSize(memo, record, false, false), 11u);

  // The other form: 8-bit text written into a UTF-16 blob, read back in either form.
  data.WriteBlob(wideMemo, record, false, hangul.data(), 4, 0);
  data.WriteBlob(wideMemo, record, false, "ab", 2, 4);  // at the 8-bit end
  EXPECT_EQ(data.GetBlob(wideMemo, record)->GetAsWideString(), u"\uAC00\uB098ab");
  // Both sizes describe the same four characters: two Hangul at 2 bytes and two Latin at 1 make 6
  // in the code page, and four units of 2 bytes make 8 in UTF-16.
  EXPECT_EQ(data.GetBlobSize(wideMemo, record, false, false), 6u);
  EXPECT_EQ(data.GetBlobSize(wideMemo, record, true, false), 8u);
  std::memset(target, 0, sizeof target);
  // A count of 0 reads to the end: 6 bytes less the 2 skipped gives 4. Position and count are in
  // bytes of the requested form, not of the form stored.
  EXPECT_EQ(data.ReadBlob(wideMemo, record, false, false, 2, 0, target), 4u);
  EXPECT_EQ(std::string(target, 4), "\xB3\xAA" "ab");
  EXPECT_EQ(data.ReadBlob(wideMemo, record, false, false, 3, 2, target), 2u);  // a cut inside a character
  EXPECT_EQ(std::string(target, 2), "\xAA" "a");
  // From the start, a text that fits converts straight into the destination; one that does not
  // gives its first bytes, a cut inside a character included.
  const struct {
    Cardinal count;
    const char* bytes;
  } starts[] = {{6, "\xB0\xA1\xB3\xAA" "ab"}, {20, "\xB0\xA1\xB3\xAA" "ab"}, {3, "\xB0\xA1\xB3"}, {1, "\xB0"}};
  for (const auto& start : starts) {
    // Zeroed before every read, so that the string made from the target ends at the last byte the
    // read wrote.
    std::memset(target, 0, sizeof target);
    EXPECT_EQ(data.ReadBlob(wideMemo, record, false, false, 0, start.count, target), std::strlen(start.bytes));
    EXPECT_EQ(std::string(target), start.bytes) << start.count;
  }
  // The 8-bit memo read as UTF-16: bytes 2 to 5 of that form are its second and third letters, e
  // and l.
  EXPECT_EQ(data.ReadBlob(memo, record, true, false, 2, 4, target), 4u);
  EXPECT_EQ(std::string(target, 4), test::Wide(u"el"));
  EXPECT_EQ(data.GetBlobSize(memo, record, true, false), 22u);

  // A text longer than the units measured and converted on the stack.
  std::u16string longText;
  // Every third character is Hangul, so 100 take two bytes and 200 take one: 400 bytes in the code
  // page against 600 in UTF-16.
  for (int i = 0; i < 300; ++i) longText += i % 3 ? u"x" : u"\uAC00";
  data.GetBlob(wideMemo, record)->SetAsWideString(longText);
  const AnsiString longAnsi = WideToAnsi(longText);
  EXPECT_EQ(data.GetBlobSize(wideMemo, record, false, false), longAnsi.size());
  // Eight bytes longer than the text. The read below asks for that many and must answer the real
  // length.
  std::string longTarget(longAnsi.size() + 8, '\0');
  EXPECT_EQ(data.ReadBlob(wideMemo, record, false, false, 0, static_cast<Cardinal>(longTarget.size()),
                          longTarget.data()),
            longAnsi.size());
  EXPECT_EQ(longTarget.substr(0, longAnsi.size()), longAnsi);
  // Puts the short text back, which the truncation checks below count on.
  data.GetBlob(wideMemo, record)->SetAsWideString(u"\uAC00\uB098ab");

  // UTF-16 bytes written into an 8-bit blob.
  const std::u16string wide = u"\uAC00z";
  data.WriteBlob(memo, record, true, wide.data(), 4, 0);
  // Four bytes of UTF-16 become three in the code page, so the first three bytes of the memo are
  // the ones to compare.
  EXPECT_EQ(data.GetBlob(memo, record)->GetAsString().substr(0, 3), "\xB0\xA1z");

  // Truncation counts in the requested form; 0 makes the field null.
  data.TruncateBlob(wideMemo, record, false, 2);
  // Two bytes of the code page hold one Hangul character, so the cut at 2 leaves one unit in the
  // blob.
  EXPECT_EQ(data.GetBlob(wideMemo, record)->GetAsWideString(), u"\uAC00");
  data.TruncateBlob(wideMemo, record, false, 0);
  EXPECT_TRUE(data.GetNull(wideMemo, record));
  EXPECT_EQ(data.GetBlobSize(wideMemo, record, true, false), 0u);

  // The size is given in the 8-bit form: 3 bytes stand for 3 units, which take 6 bytes in the
  // blob. Setting a size also ends the null state the truncation left.
  data.SetBlobSize(wideMemo, record, false, false, 3);
  EXPECT_FALSE(data.GetNull(wideMemo, record));
  EXPECT_EQ(data.GetBlob(wideMemo, record)->GetSize(), 6u);

  // Errors of the accessors.
  try {
    data.GetBlob(No("I32"), record);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Field is not BLOB");
  }
  // With false the record gets no blob objects, so its blob slots are empty. GetBlob refuses such
  // a slot and names the field and its number.
  TestRecord noBlobs(data, false);
  try {
    data.GetBlob(memo, noBlobs);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Object for field MEMO(" + std::to_string(memo) + ") = nil"), std::string::npos);
  }
  TBlob* blob = data.GetBlob(memo, record);
  EXPECT_EQ(data.GetObject(memo, record), blob);
  // SetObject fills the empty slot, after which GetBlob finds the same blob through this record
  // too.
  data.SetObject(memo, noBlobs, blob);
  EXPECT_EQ(data.GetBlob(memo, noBlobs), blob);
  data.SetObject(memo, noBlobs, nullptr);
  EXPECT_EQ(TData::PieceData(blob->GetFirstPiece()), BlobPiece::Data(blob->GetFirstPiece()));
  EXPECT_EQ(TData::PieceData(nullptr), nullptr);
}

TEST_F(RecordFields, AReadPastTheEndKeepsACompressedValueCompressed) {
  TestRecord record(data);
  const Integer memo = No("MEMO");
  // The cast relies on the store giving a memo field a TCompressedBlob.
  auto* blob = static_cast<TCompressedBlob*>(data.GetBlob(memo, record));
  const std::string text(400, 'q');
  blob->SetAsString(text);
  // If the value did not really become compressed, the checks after the reads would prove nothing,
  // so the test stops here.
  ASSERT_TRUE(blob->CompressedData()->SetCompressed(true));
  std::string target(500, '\0');
  EXPECT_EQ(data.ReadBlob(memo, record, false, false, 0, 500, target.data()), 400u);
  EXPECT_EQ(target.substr(0, 400), text);
  // The reader got plain text, yet the stored value must still be compressed afterwards.
  EXPECT_TRUE(blob->CompressedData()->IsCompressed());
  // A position right at the end is allowed and reads no bytes.
  EXPECT_EQ(data.ReadBlob(memo, record, false, false, 400, 10, target.data()), 0u);
}

TEST_F(RecordFields, BlobsInEditReadTheirRollbackCopy) {
  TestRecord record(data);
  const Integer memo = No("MEMO");
  TBlob* blob = data.GetBlob(memo, record);
  blob->SetAsString("committed");
  // Commit makes this text the settled value. The write that follows then works on the current
  // value, and the settled one stays readable as the rollback copy.
  blob->Commit();
  data.WriteBlob(memo, record, false, "EDITED", 6, 0);
  char target[16] = {};
  // The fourth argument asks for the rollback view; the count of 0 again reads to the end.
  EXPECT_EQ(data.ReadBlob(memo, record, false, true, 0, 0, target), 9u);
  EXPECT_EQ(std::string(target, 9), "committed");
  EXPECT_EQ(data.GetBlobSize(memo, record, false, true), 9u);
  // The view holds for the call alone. Were it left on, the next plain read of the blob would
  // answer the old value.
  EXPECT_FALSE(blob->GetUseRollback());
  // Six bytes were written over the start and the rest stays, so the last three letters of the old
  // text remain.
  EXPECT_EQ(blob->GetAsString(), "EDITEDted");
  data.SetBlobSize(memo, record, false, true, 4);  // under the rollback view: the old value
  EXPECT_EQ(data.GetBlobSize(memo, record, false, true), 4u);
  // The old value was cut to 4 bytes, and the current one must not feel it.
  EXPECT_EQ(blob->GetAsString(), "EDITEDted");
}

TEST_F(RecordFields, ABlobFieldHoldingBytesIsNotNull) {
  TestRecord record(data);
  const Integer memo = No("MEMO");
  // Writes straight into the blob, past the store, so the record's indicator still says null.
  data.GetBlob(memo, record)->SetAsString("data");
  Byte* indicator = record.get() + data.DataSize() + memo - 1;
  ASSERT_EQ(*indicator, 1);
  EXPECT_FALSE(data.GetNull(memo, record));
  EXPECT_EQ(*indicator, 0);  // put right by the read
  // Setting null has to empty the blob as well: with bytes left in it, the next GetNull would turn
  // the field back to not null.
  data.SetNull(memo, record, true);
  EXPECT_TRUE(data.GetBlob(memo, record)->IsEmpty());
  EXPECT_TRUE(data.GetNull(memo, record));
}

// An object value keeping its attributes' exchange forms by path.
class TTestObject : public TDBObject {
 public:
  // Keyed by the path below the object; a path with no entry is a null attribute.
  std::map<AnsiString, std::string> values;
  // Switches between the two ways of handing out a value: a pointer into the map, or a copy in
  // memory of its own.
  bool handOutCopies = false;

  void GetAttributeValue(const AnsiString& path, void*& value, bool& borrowed, bool& isNull) override {
    auto found = values.find(path);
    isNull = found == values.end();
    // Borrowed means the object keeps the memory. Otherwise the block allocated below passes to
    // the caller.
    borrowed = !handOutCopies;
    value = nullptr;
    if (isNull) return;
    if (handOutCopies) {
      value = Marshal::AllocHGlobal(static_cast<NativeInt>(found->second.size()));
      std::memcpy(value, found->second.data(), found->second.size());
    } else {
      // Points into the map, so it holds until the entry is replaced or erased.
      value = found->second.data();
    }
  }
  void SetAttributeValue(const AnsiString& path, const void* value) override {
    if (!value) {
      values.erase(path);
      return;
    }
    // Copies 8 bytes whatever the attribute is, so what is passed in must be at least that long.
    // The test pads its texts with zeros and puts the 4-byte day in an 8-byte buffer for this.
    values[path] = std::string(static_cast<const char*>(value), 8);
  }
  bool GetAttributeIsNull(const AnsiString& path) override { return !values.count(path); }
};

TEST(RecordFieldsObjects, SubFieldsGoThroughTheirObject) {
  TObjectType* lines = NewObjectType("LINES_T", dtArray, 2);
  AddAttribute(*lines, "ELEMENT", dtString, 8);
  TObjectType* address = NewObjectType("ADDR_T", dtObject);
  AddAttribute(*address, "CITY", dtString, 8);
  AddAttribute(*address, "BORN", dtDate);
  AddAttribute(*address, "LINES", dtArray)->SetObjectType(lines);
  TTestData data({{"ADDR", dtObject}, {"N", dtInt32}});
  // InitObjectFields adds the sub-fields of the type to the store, named by path from the object
  // field down, such as ADDR.CITY and ADDR.LINES[1].
  data.afterPlans = [&](TTestData& store) { store.InitObjectFields(address, store.Fields()[0]); };
  data.InitFields();
  // The field and the attribute keep counts of their own on these types, so the test gives its
  // references back once the fields exist.
  lines->Release();
  address->Release();
  const Integer city = data.FieldByName("ADDR.CITY")->FieldNo();
  const Integer born = data.FieldByName("ADDR.BORN")->FieldNo();
  const Integer line1 = data.FieldByName("ADDR.LINES[1]")->FieldNo();

  TestRecord record(data);
  // Without an object the sub-fields are null and writes go nowhere.
  EXPECT_TRUE(data.GetNull(city, record));
  data.PutField(city, record, false, false, "Seoul\0\0");
  EXPECT_TRUE(VarIsNull(data.GetFieldAsVariant(city, record)));

  auto* object = new TTestObject;
  // Written as a bare pointer with no reference added: the object still has just the test's own,
  // and the slot has to be cleared again at the end.
  Marshal::WriteIntPtrAt(record.get(), static_cast<NativeInt>(data.Fields()[0]->Offset()), object);
  data.PutField(city, record, false, false, "Seoul\0\0\0");
  const Integer day = DateDelta + 2;
  // Only the first 4 bytes carry the day; the rest pads it to the 8 bytes the object copies.
  char dayBytes[8] = {};
  std::memcpy(dayBytes, &day, 4);
  data.PutField(born, record, false, false, dayBytes);
  data.PutField(line1, record, false, false, "second\0\0");
  EXPECT_EQ(object->values.count("CITY"), 1u);
  EXPECT_EQ(object->values.count("LINES[1]"), 1u);  // an element's path has no dot before it

  // The store must read the same values whether the object lends its memory or hands out a copy.
  for (bool copies : {false, true}) {
    object->handOutCopies = copies;
    EXPECT_FALSE(data.GetNull(city, record));
    char target[16] = {};
    bool isNull = true;
    data.GetField(city, record, isNull, false, target);
    EXPECT_FALSE(isNull);
    EXPECT_STREQ(target, "Seoul");
    EXPECT_EQ(data.GetFieldAsVariant(line1, record).AsString(), "second");
    // The object holds the exchange form, so the Variant is made from the day count: DateDelta + 2
    // gives 2.0.
    EXPECT_TRUE(VarSameValue(data.GetFieldAsVariant(born, record), VarFromDateTime(2.0)));
    Integer exchange = 0;
    data.GetField(born, record, isNull, false, &exchange);
    EXPECT_EQ(exchange, day);
  }
  data.SetNull(city, record, true);
  EXPECT_TRUE(data.GetNull(city, record));
  // This sub-field takes its value in exchange form through PutField; a Variant fails an
  // assertion.
  EXPECT_THROW(data.PutFieldAsVariant(city, record, Variant("x"), false), EAssertionFailed);
  // The slot's pointer was not counted, so it is cleared before the object's one reference is
  // released.
  Marshal::WriteIntPtrAt(record.get(), static_cast<NativeInt>(data.Fields()[0]->Offset()), nullptr);
  object->Release();
}

// An object keeping one text attribute as a blob in a slot of its own, handed out by the slot's
// address, as a composite row keeps its text attributes.
class TTextHoldingObject : public TDBObject {
 public:
  // Holds one reference, given back in the destructor. The blob exists from the start, even while
  // isNull says that the attribute has no value.
  TBlob* text = new TBlob(false);
  bool isNull = true;

  void GetAttributeValue(const AnsiString&, void*& value, bool& borrowed, bool& null) override {
    // Hands out the address of the slot, not the blob itself, so a reader has to follow one more
    // pointer. The slot stays with the object, hence borrowed.
    value = &text;
    borrowed = true;
    null = isNull;
  }
  // Only the attribute's own blob comes back: a null is a null, the slot a value.
  void SetAttributeValue(const AnsiString&, const void* value) override { isNull = value == nullptr; }
  bool GetAttributeIsNull(const AnsiString&) override { return isNull; }

 protected:
  // Protected, so the object is ended through Release and not by a delete from outside.
  ~TTextHoldingObject() override { text->Release(); }
};

TEST(RecordFieldsObjects, ATextSubFieldIsTheBlobItsObjectHolds) {
  TObjectType* note = NewObjectType("NOTE_T", dtObject);
  AddAttribute(*note, "N", dtInt32);
  AddAttribute(*note, "TEXT", dtMemo);
  TTestData data({{"A", dtInt32}, {"NOTE", dtObject}});
  data.afterPlans = [&](TTestData& store) { store.InitObjectFields(note, store.Fields()[1]); };
  data.InitFields();
  note->Release();
  const Integer text = data.FieldByName("NOTE.TEXT")->FieldNo();

  TestRecord record(data);
  // The record's bytes around the sub-field are no blob reference.
  std::memset(record.get(), 0x5A, static_cast<std::size_t>(data.Fields()[1]->Offset()));
  auto* object = new TTextHoldingObject;
  // A bare pointer again, without a reference added; the test clears the slot before it releases
  // the object.
  Marshal::WriteIntPtrAt(record.get(), static_cast<NativeInt>(data.Fields()[1]->Offset()), object);

  EXPECT_TRUE(data.GetNull(text, record));
  // The null state comes from the object, and with it a size of 0, although a blob is there.
  EXPECT_EQ(data.GetBlobSize(text, record, false, false), 0u);
  data.WriteBlob(text, record, false, "a text", 6, 0);
  // The bytes went into the object's own blob; the object was also told that it has a value, which
  // is what turned this flag.
  EXPECT_FALSE(object->isNull);
  EXPECT_EQ(object->text->GetAsString(), "a text");
  EXPECT_EQ(data.GetObject(text, record), object->text);
  EXPECT_EQ(data.GetBlobSize(text, record, false, false), 6u);
  char read[8] = {};
  // Eight bytes are asked for from position 2, but the 6-byte text has 4 left. The zeroed buffer
  // ends the string after them.
  EXPECT_EQ(data.ReadBlob(text, record, false, false, 2, 8, read), 4u);
  EXPECT_STREQ(read, "text");

  // An update statement sees the change as the blob's modification.
  EXPECT_TRUE(object->text->GetModified());

  // Cutting to 0 makes the attribute null through its object, as it does for a blob field of the
  // record itself.
  data.TruncateBlob(text, record, false, 0);
  EXPECT_TRUE(object->isNull);
  EXPECT_TRUE(data.GetNull(text, record));
  // Giving it a size makes it a value again, in the same blob.
  data.SetBlobSize(text, record, false, false, 3);
  EXPECT_FALSE(object->isNull);
  EXPECT_EQ(object->text->GetSize(), 3u);
  Marshal::WriteIntPtrAt(record.get(), static_cast<NativeInt>(data.Fields()[1]->Offset()), nullptr);
  object->Release();
}

}  // namespace
}  // namespace tervane
