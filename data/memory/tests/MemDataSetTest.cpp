// The memory dataset's core: buffers and their geometry, field definitions, field values in every
// type, navigation and bookmarks, and the field type map.
#include <gtest/gtest.h>

#include "data/memory/FieldTypeMap.h"
#include "data/memory/ObjectTypes.h"
#include "data/memory/tests/MemDataSetTestSupport.h"
#include "platform/Bcd.h"

namespace tervane::test {
namespace {

// Copies the bytes into a std::vector so that EXPECT_EQ compares length and content element by
// element and can print both sides when they differ.
std::vector<Byte> Bytes(const TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The order matters: each row in ThreeRows gives its values in this column order.
std::vector<ColumnPlan> ThreeColumns() {
  return {{"ID", dtInt32}, {"NAME", dtString, 10}, {"QTY", dtInt16}};
}

// The IDs run 1, 2, 3 in step with the record positions, and tests lean on that: the last record
// has ID 3 and RecordNumber 3, and the first one has the NAME "one".
std::vector<Row> ThreeRows() {
  return {{Variant(1), Variant("one"), Variant(10)},
          {Variant(2), Variant("two"), Variant(20)},
          {Variant(3), Variant("three"), Variant(30)}};
}

TEST(MemDataSetGeometry, BufferIsRecordThenInfoThenBookmark) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  dataSet.Open();
  const Integer recordSize = dataSet.RecordSet()->RecordSize();
  EXPECT_EQ(dataSet.DataSize(), recordSize);
  // The 7 bytes between the record and the bookmark are the packed record info. Padding inside it,
  // or between the parts, would make the sum too large.
  EXPECT_EQ(dataSet.RecBufSize(), recordSize + 7 + static_cast<Integer>(sizeof(TDataBookmark)));
  EXPECT_EQ(dataSet.BookmarkSize(), static_cast<Integer>(sizeof(TDataBookmark)));
#if defined(__i386__) || defined(_M_IX86)
  // With 32-bit x86 sizes the whole tail is a fixed 19 bytes, which leaves 19 - 7 = 12 for the
  // bookmark. Other targets are held only to the sizeof form above.
  EXPECT_EQ(dataSet.RecBufSize(), recordSize + 19);
#endif
}

TEST(MemDataSetGeometry, CalculatedFieldsTakeTheCalculationAreaUnlessCached) {
  for (bool cached : {false, true}) {
    TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
    dataSet.SetCacheCalcFields(cached);
    // The data columns are added as fields beside the calculated one because the handler looks up
    // ID by name.
    dataSet.AddDataFields();
    auto* twice = dataSet.AddField<TIntegerField>("TWICE", fkCalculated);
    // The event pairs an object with a member function, so the handler is a small local struct. It
    // is rebuilt on each pass because it carries the field pointer of that pass's dataset.
    struct Calc {
      TField* twice;
      void Run(TDataSet* ds) { twice->SetAsInteger(ds->FieldByName("ID")->AsInteger() * 2); }
    } calc{twice};
    dataSet.OnCalcFields = TDataSetNotifyEvent(&calc, &Calc::Run);
    dataSet.Open();
    const TData& data = *dataSet.RecordSet();
    // Without caching, the buffer's data part is the stored record plus the calculation area. With
    // caching, the calculation area must be empty, which the next check confirms, and the data
    // part is the record alone.
    EXPECT_EQ(dataSet.DataSize(), data.RecordSize() + (cached ? 0 : data.CalcRecordSize())) << cached;
    EXPECT_EQ(cached, data.CalcRecordSize() == 0);
    dataSet.Last();
    // The handler doubles the ID of the last record: 3 * 2 = 6, whichever area holds the result.
    EXPECT_EQ(twice->AsInteger(), 6) << cached;
  }
}

TEST(MemDataSetBuffers, GetRecordAtTheEndLeavesTheInfoAlone) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  dataSet.Open();
  dataSet.Last();
  // This buffer belongs to the test, not to the dataset's own set, so it has to go back through
  // FreeRecordBuffer at the end.
  TRecordBuffer buffer = dataSet.AllocRecordBuffer();
  ASSERT_EQ(dataSet.GetRecord(buffer, gmCurrent, false), grOK);
  // Packed fields: read them as values, never bind references to them.
  const Integer number = dataSet.RecInfo(buffer).RecordNumber;
  const Byte flag = dataSet.RecInfo(buffer).BookmarkFlag;
  EXPECT_EQ(number, 3);
  // The cursor already stands on the last record, so there is nothing to fetch. The failed move
  // must leave the buffer's info as the successful read filled it, still naming record 3.
  EXPECT_EQ(dataSet.GetRecord(buffer, gmNext, false), grEOF);
  // EXPECT_EQ takes its arguments by reference. The casts make temporaries, so no reference is
  // bound to a packed field.
  EXPECT_EQ(static_cast<Integer>(dataSet.RecInfo(buffer).RecordNumber), number);
  EXPECT_EQ(static_cast<Byte>(dataSet.RecInfo(buffer).BookmarkFlag), flag);
  dataSet.First();
  EXPECT_EQ(dataSet.GetRecord(buffer, gmPrior, false), grBOF);
  dataSet.FreeRecordBuffer(buffer);
}

TEST(MemDataSetBuffers, ActiveBufferFollowsTheState) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  EXPECT_EQ(dataSet.GetActiveRecBuf(), nullptr);  // inactive
  dataSet.Open();
  EXPECT_EQ(dataSet.GetActiveRecBuf(), dataSet.ActiveBuffer());

  struct Case {
    TDataSetState state;
    bool active;  // the active buffer, else none
  };
  // The first two states show the current record's buffer. The other four give null here, where no
  // calculation, key search or filter is under way.
  for (Case c : {Case{dsBlockRead, true}, Case{dsNewValue, true}, Case{dsCurValue, false},
                 Case{dsInternalCalc, false}, Case{dsSetKey, false}, Case{dsFilter, false}}) {
    // The state is swapped only around the one call and put back before the check, so ActiveBuffer
    // is asked in the normal state and a failed expectation cannot leak a state into the next
    // case.
    TDataSetState saved = dataSet.SetTempState(c.state);
    TRecordBuffer buffer = dataSet.GetActiveRecBuf();
    dataSet.RestoreState(saved);
    EXPECT_EQ(buffer, c.active ? dataSet.ActiveBuffer() : nullptr) << c.state;
  }
  // The old value of a browsed record is read into the spare buffer.
  TDataSetState saved = dataSet.SetTempState(dsOldValue);
  TRecordBuffer old = dataSet.GetActiveRecBuf();
  dataSet.RestoreState(saved);
  EXPECT_EQ(old, dataSet.SpareBuffer());
  // Nothing has been edited, so the old value is simply the loaded one.
  EXPECT_EQ(dataSet.FieldByName("NAME")->OldValue().AsString(), "one");

  dataSet.Edit();
  EXPECT_EQ(dataSet.GetActiveRecBuf(), dataSet.ActiveBuffer());
  dataSet.Cancel();

  // No rows are given, so the dataset opens empty. Even dsBlockRead, which yields the active
  // buffer above, must then give null, since there is no current record to point at.
  TTestMemDataSet empty(ThreeColumns());
  empty.Open();
  EXPECT_EQ(empty.GetActiveRecBuf(), nullptr);
  saved = empty.SetTempState(dsBlockRead);
  EXPECT_EQ(empty.GetActiveRecBuf(), nullptr);
  empty.RestoreState(saved);
}

// Every field type through the TField accessors: read as loaded, written, posted, read back.
TEST(MemDataSetValues, EveryTypeRoundTrips) {
  const TDateTime date = EncodeDate(2024, 2, 29);
  const TDateTime time = EncodeTime(13, 45, 30, 250);
  TSQLTimeStamp stamp{2023, 12, 31, 23, 59, 58, 7};
  // Columns and values pair up by position, 27 of each. Several values show a wrong width or sign:
  // 200 read as a signed byte would be -56, 60000 as a signed 16-bit number -5536, and -9000000000
  // does not fit 32 bits. The blob holds a zero byte and has an explicit length of 4, so code that
  // stops at the zero would return only "bl".
  TTestMemDataSet dataSet(
      {{"S", dtString, 8},        {"HS", dtHeapString, 8}, {"W", dtWideString, 6},   {"HW", dtHeapWideString, 6},
       {"I8", dtInt8},            {"U8", dtUInt8},         {"I16", dtInt16},         {"U16", dtUInt16},
       {"I32", dtInt32},          {"U32", dtUInt32},       {"I64", dtInt64},         {"F", dtFloat},
       {"M", dtMoney},            {"C", dtCurrency, 18, 4}, {"B", dtBcd, 20, 3},      {"BOOL", dtBoolean},
       {"D", dtDate},             {"T", dtTime},           {"DT", dtDateTime},       {"TS", dtSQLTimeStamp},
       {"BY", dtBytes, 3},        {"VB", dtVarBytes, 4},   {"HVB", dtHeapVarBytes, 4}, {"G", dtGuid, 38},
       {"V", dtVariant},          {"MEMO", dtMemo},        {"BLOB", dtBlob}},
      {{Variant("abc"), Variant("heap"), Variant(u"\uD55C\uAE00"), Variant(u"wide"), Variant(-5), Variant(200),
        Variant(-300), Variant(60000), Variant(-70000), Variant(static_cast<LongWord>(4000000000U)),
        Variant(static_cast<Int64>(-9000000000LL)), Variant(1.25), Variant(2.5), Variant(Currency::FromRaw(123456)),
        Variant(StrToBcd("123.456")), Variant(true), VarFromDateTime(date), VarFromDateTime(time),
        VarFromDateTime(date + time), Variant(stamp), Variant(TBytes{1, 2, 3}),
        Variant(TBytes{9, 8}), Variant(TBytes{7}),
        Variant("{01234567-89AB-CDEF-0123-456789ABCDEF}"), Variant(42), Variant("memo text"), Variant(AnsiString("bl\0b", 4))}});
  dataSet.Open();
  auto field = [&](const char* name) { return dataSet.FieldByName(name); };

  EXPECT_EQ(field("S")->DataType(), ftString);
  EXPECT_EQ(field("S")->AsString(), "abc");
  EXPECT_EQ(field("HS")->AsString(), "heap");
  EXPECT_EQ(field("W")->AsWideString(), u"\uD55C\uAE00");
  EXPECT_EQ(field("HW")->AsWideString(), u"wide");
  EXPECT_EQ(field("I8")->AsInteger(), -5);
  EXPECT_EQ(field("U8")->AsInteger(), 200);
  EXPECT_EQ(field("I16")->AsInteger(), -300);
  EXPECT_EQ(field("U16")->AsInteger(), 60000);
  EXPECT_EQ(field("I32")->AsInteger(), -70000);
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so this column is read through
  // the 64-bit accessor.
  EXPECT_EQ(field("U32")->AsLargeInt(), 4000000000LL);
  EXPECT_EQ(field("I64")->AsLargeInt(), -9000000000LL);
  EXPECT_DOUBLE_EQ(field("F")->AsFloat(), 1.25);
  EXPECT_DOUBLE_EQ(field("M")->AsFloat(), 2.5);
  // The two decimal types map to different field types: dtCurrency to ftBCD here, dtBcd to
  // ftFMTBcd below.
  EXPECT_EQ(field("C")->DataType(), ftBCD);
  EXPECT_EQ(field("C")->AsCurrency(), Currency::FromRaw(123456));
  EXPECT_EQ(field("B")->DataType(), ftFMTBcd);
  EXPECT_EQ(field("B")->AsString(), "123.456");
  EXPECT_TRUE(field("BOOL")->AsBoolean());
  EXPECT_EQ(field("D")->AsDateTime(), date);
  // Times are fractions of a day held in floating point, so they are compared with a tolerance.
  // 1e-9 of a day is about 0.09 ms, still fine enough to catch an error of one millisecond.
  EXPECT_NEAR(field("T")->AsDateTime(), time, 1e-9);
  EXPECT_NEAR(field("DT")->AsDateTime(), date + time, 1e-9);
  EXPECT_TRUE(field("TS")->AsSQLTimeStamp() == stamp);
  EXPECT_EQ(Bytes(field("BY")->AsBytes()), Bytes(TBytes{1, 2, 3}));
  EXPECT_EQ(Bytes(field("VB")->AsBytes()), Bytes(TBytes{9, 8}));
  EXPECT_EQ(Bytes(field("HVB")->AsBytes()), Bytes(TBytes{7}));
  EXPECT_EQ(field("G")->AsString(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(field("V")->Value().AsInteger(), 42);
  EXPECT_EQ(field("MEMO")->AsString(), "memo text");
  EXPECT_EQ(field("BLOB")->AsString(), AnsiString("bl\0b", 4));

  // The second set of values differs from the loaded one in every column, so a write that is
  // silently lost shows up after Post. Many integers sit on a limit of their type, such as -128,
  // 255, 32767 and 4294967295.
  dataSet.Edit();
  field("S")->SetAsString("xyz");
  field("HS")->SetAsString("new heap");
  field("W")->SetAsWideString(u"\uAC00b");
  field("HW")->SetAsWideString(u"\uB098");
  field("I8")->SetAsInteger(-128);
  field("U8")->SetAsInteger(255);
  field("I16")->SetAsInteger(32767);
  field("U16")->SetAsInteger(1);
  field("I32")->SetAsInteger(123456);
  field("U32")->SetAsLargeInt(4294967295LL);
  field("I64")->SetAsLargeInt(1LL << 40);
  field("F")->SetAsFloat(-0.5);
  field("M")->SetAsFloat(99.75);
  // The raw value counts ten-thousandths, so this is -7.0001: negative, and using all four
  // decimals.
  field("C")->SetAsCurrency(Currency::FromRaw(-70001));
  field("B")->SetAsString("-0.125");
  field("BOOL")->SetAsBoolean(false);
  field("D")->SetAsDateTime(date + 1);
  field("T")->SetAsDateTime(EncodeTime(1, 2, 3, 4));
  // Whole units are days, so this is 19 February 2024 at 13:45:30.250.
  field("DT")->SetAsDateTime(date - 10 + time);
  TSQLTimeStamp other{1999, 1, 2, 3, 4, 5, 6};
  field("TS")->SetAsSQLTimeStamp(other);
  // One byte goes into a fixed column of three. It reads back below as 10, 0, 0, while the
  // variable-length columns return exactly the bytes they were given.
  field("BY")->SetAsBytes(TBytes{10});
  field("VB")->SetAsBytes(TBytes{11, 12, 13});
  field("HVB")->SetAsBytes(TBytes{14, 15});
  field("G")->SetAsString("{FEDCBA98-7654-3210-FEDC-BA9876543210}");
  field("V")->SetValue(Variant("variant text"));
  field("MEMO")->SetAsString("new memo");
  // The trailing zero byte must survive the round trip, so the length cannot be derived from the
  // content.
  field("BLOB")->SetAsBytes(TBytes{255, 0});
  dataSet.Post();
  // Post re-reads the record from the store.
  EXPECT_EQ(field("S")->AsString(), "xyz");
  EXPECT_EQ(field("HS")->AsString(), "new heap");
  EXPECT_EQ(field("W")->AsWideString(), u"\uAC00b");
  EXPECT_EQ(field("HW")->AsWideString(), u"\uB098");
  EXPECT_EQ(field("I8")->AsInteger(), -128);
  EXPECT_EQ(field("U8")->AsInteger(), 255);
  EXPECT_EQ(field("I16")->AsInteger(), 32767);
  EXPECT_EQ(field("U16")->AsInteger(), 1);
  EXPECT_EQ(field("I32")->AsInteger(), 123456);
  EXPECT_EQ(field("U32")->AsLargeInt(), 4294967295LL);
  EXPECT_EQ(field("I64")->AsLargeInt(), 1LL << 40);
  EXPECT_DOUBLE_EQ(field("F")->AsFloat(), -0.5);
  EXPECT_DOUBLE_EQ(field("M")->AsFloat(), 99.75);
  EXPECT_EQ(field("C")->AsCurrency(), Currency::FromRaw(-70001));
  EXPECT_EQ(field("B")->AsString(), "-0.125");
  EXPECT_FALSE(field("BOOL")->AsBoolean());
  EXPECT_EQ(field("D")->AsDateTime(), date + 1);
  EXPECT_NEAR(field("T")->AsDateTime(), EncodeTime(1, 2, 3, 4), 1e-9);
  EXPECT_NEAR(field("DT")->AsDateTime(), date - 10 + time, 1e-9);
  EXPECT_TRUE(field("TS")->AsSQLTimeStamp() == other);
  EXPECT_EQ(Bytes(field("BY")->AsBytes()), Bytes(TBytes{10, 0, 0}));
  EXPECT_EQ(Bytes(field("VB")->AsBytes()), Bytes(TBytes{11, 12, 13}));
  EXPECT_EQ(Bytes(field("HVB")->AsBytes()), Bytes(TBytes{14, 15}));
  EXPECT_EQ(field("G")->AsString(), "{FEDCBA98-7654-3210-FEDC-BA9876543210}");
  EXPECT_EQ(field("V")->Value().AsString(), "variant text");
  EXPECT_EQ(field("MEMO")->AsString(), "new memo");
  EXPECT_EQ(Bytes(field("BLOB")->AsBytes()), Bytes(TBytes{255, 0}));

  // Values the store's narrower codes cannot hold are refused, not cut.
  dataSet.Edit();
  // Each value is one step outside its column's range: 128 against a maximum of 127, -1 against a
  // minimum of 0, and 4294967296 against 4294967295.
  EXPECT_THROW(field("I8")->SetAsInteger(128), EDatabaseError);
  EXPECT_THROW(field("U8")->SetAsInteger(-1), EDatabaseError);
  EXPECT_THROW(field("U32")->SetAsLargeInt(1LL << 32), EDatabaseError);
  field("S")->Clear();
  EXPECT_TRUE(field("S")->IsNull());
  // Cancel drops the cleared S, and the refused writes left nothing behind, so the fields show the
  // posted values again.
  dataSet.Cancel();
  EXPECT_EQ(field("I8")->AsInteger(), -128);
  EXPECT_EQ(field("S")->AsString(), "xyz");
}

}  // namespace
}  // namespace tervane::test
