// The memory dataset's core: buffers and their geometry, field definitions, field values in every
// type, navigation and bookmarks, and the field type map.
#include <gtest/gtest.h>

#include <memory>

#include "data/memory/dataset/FieldTypeMap.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/tests/ObjectTypeTestSupport.h"
#include "platform/classes/Streams.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"

namespace tervane::test {
namespace {

// Copies into a standard vector, which the test framework can compare and print element by
// element.
std::vector<Byte> Bytes(const TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// One fixed-size number, one text and one small number: enough for the tests whose subject is the
// buffer, the definitions or navigation and not the types.
std::vector<ColumnPlan> ThreeColumns() {
  return {{"ID", dtInt32}, {"NAME", dtString, 10}, {"QTY", dtInt16}};
}

// The ID equals the record number in this unsorted data, so a test may use either to tell which
// record it is on.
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
  // The seven bytes between record and bookmark are the packed record info. Code that finds the
  // bookmark by offset depends on this sum.
  EXPECT_EQ(dataSet.RecBufSize(), recordSize + 7 + static_cast<Integer>(sizeof(TDataBookmark)));
  EXPECT_EQ(dataSet.BookmarkSize(), static_cast<Integer>(sizeof(TDataBookmark)));
#if defined(__i386__) || defined(_M_IX86)
  // With 32-bit pointers the bookmark takes 12 bytes, and 7 + 12 gives 19. The fixed number guards
  // the layout against padding that sizeof alone would hide.
  EXPECT_EQ(dataSet.RecBufSize(), recordSize + 19);
#endif
}

TEST(MemDataSetGeometry, CalculatedFieldsTakeTheCalculationAreaUnlessCached) {
  // Cached calculated fields are part of the record itself, so the calculation area has size 0.
  // Otherwise the buffer's data part is the record followed by that area.
  for (bool cached : {false, true}) {
    TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
    dataSet.SetCacheCalcFields(cached);
    dataSet.AddDataFields();
    auto* twice = dataSet.AddField<TIntegerField>("TWICE", fkCalculated);
    struct Calc {
      TField* twice;
      void Run(TDataSet* ds) { twice->SetAsInteger(ds->FieldByName("ID")->AsInteger() * 2); }
    } calc{twice};
    dataSet.OnCalcFields = TDataSetNotifyEvent(&calc, &Calc::Run);
    dataSet.Open();
    const TData& data = *dataSet.RecordSet();
    EXPECT_EQ(dataSet.DataSize(), data.RecordSize() + (cached ? 0 : data.CalcRecordSize())) << cached;
    EXPECT_EQ(cached, data.CalcRecordSize() == 0);
    dataSet.Last();
    // The last record has ID 3, so 6 shows that the value was computed for that record and read
    // from the right area in both layouts.
    EXPECT_EQ(twice->AsInteger(), 6) << cached;
  }
}

TEST(MemDataSetBuffers, GetRecordAtTheEndLeavesTheInfoAlone) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  dataSet.Open();
  dataSet.Last();
  // A buffer obtained here belongs to the caller and has to be given back with FreeRecordBuffer,
  // as at the end of the test.
  TRecordBuffer buffer = dataSet.AllocRecordBuffer();
  ASSERT_EQ(dataSet.GetRecord(buffer, gmCurrent, false), grOK);
  // Packed fields: read them as values, never bind references to them.
  const Integer number = dataSet.RecInfo(buffer).RecordNumber;
  const Byte flag = dataSet.RecInfo(buffer).BookmarkFlag;
  EXPECT_EQ(number, 3);
  // There is no record after the last one, so the buffer must still describe record 3. Overwriting
  // the info here would make a valid buffer point nowhere.
  EXPECT_EQ(dataSet.GetRecord(buffer, gmNext, false), grEOF);
  EXPECT_EQ(static_cast<Integer>(dataSet.RecInfo(buffer).RecordNumber), number);
  EXPECT_EQ(static_cast<Byte>(dataSet.RecInfo(buffer).BookmarkFlag), flag);
  // Places the store on its first record, so that a step backwards runs into the beginning.
  dataSet.First();
  EXPECT_EQ(dataSet.GetRecord(buffer, gmPrior, false), grBOF);
  dataSet.FreeRecordBuffer(buffer);
}

TEST(MemDataSetBuffers, ActiveBufferFollowsTheState) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  // A closed dataset has no current record, so callers must be ready for a null buffer.
  EXPECT_EQ(dataSet.GetActiveRecBuf(), nullptr);  // inactive
  dataSet.Open();
  EXPECT_EQ(dataSet.GetActiveRecBuf(), dataSet.ActiveBuffer());

  struct Case {
    TDataSetState state;
    bool active;  // the active buffer, else none
  };
  for (Case c : {Case{dsBlockRead, true}, Case{dsNewValue, true}, Case{dsCurValue, false},
                 Case{dsInternalCalc, false}, Case{dsSetKey, false}, Case{dsFilter, false}}) {
    // The state is changed just for the one call and restored before the check. SetTempState
    // returns the former state, which has to be handed to RestoreState.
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
  EXPECT_EQ(dataSet.FieldByName("NAME")->OldValue().AsString(), "one");

  dataSet.Edit();
  EXPECT_EQ(dataSet.GetActiveRecBuf(), dataSet.ActiveBuffer());
  dataSet.Cancel();

  // Without records there is nothing to point at: dsBlockRead, which gave the active buffer above,
  // gives null here.
  TTestMemDataSet empty(ThreeColumns());
  empty.Open();
  EXPECT_EQ(empty.GetActiveRecBuf(), nullptr);
  saved = empty.SetTempState(dsBlockRead);
  EXPECT_EQ(empty.GetActiveRecBuf(), nullptr);
  empty.RestoreState(saved);
}

// A UTF-16 memo read as 8-bit text comes back whole, past any block size and whatever its mix of
// plain and double-byte characters.
TEST(MemDataSetValues, WideMemoReadsWholeAsAnsiText) {
  WideString ascii(5000, u'a');
  WideString mixed;
  // Every third round adds a Korean character and an "x", the others a "y". The result has 4000
  // UTF-16 units, 1000 of them Korean, so its length as 8-bit text differs from its character
  // count.
  for (int i = 0; i < 3000; ++i) mixed += (i % 3 == 0) ? u"\uD55Cx" : u"y";
  // The third text is a single Korean character, the shortest value whose 8-bit form is longer
  // than one byte per character.
  for (const WideString& text : {ascii, mixed, WideString(u"\uAE00")}) {
    TTestMemDataSet dataSet({{"WM", dtWideMemo}}, {{Variant(text)}});
    dataSet.Open();
    TField* memo = dataSet.FieldByName("WM");
    const AnsiString expected = WideToAnsi(text);
    EXPECT_EQ(memo->AsString(), expected) << text.size();
    // The length must be that of the converted text: neither the size of the UTF-16 data nor one
    // more for a terminator.
    EXPECT_EQ(memo->AsBytes().Length(), expected.size()) << text.size();
    EXPECT_EQ(memo->AsWideString(), text) << text.size();
    // Read through a stream in small blocks (cuts inside double-byte characters): the same bytes,
    // and nothing past the end.
    std::unique_ptr<TStream> stream = dataSet.CreateBlobStream(memo, bmRead);
    EXPECT_EQ(stream->Size(), static_cast<Int64>(expected.size()));
    AnsiString blocks;
    // Seven is odd, so block borders fall inside two-byte characters, and the stream has to carry
    // the second half over to the next read.
    char block[7];
    for (Integer read; (read = stream->Read(block, sizeof block)) > 0;) blocks.append(block, static_cast<std::size_t>(read));
    EXPECT_EQ(blocks, expected) << text.size();
    // Reading on at the end returns 0 again and does not start over or fail.
    EXPECT_EQ(stream->Read(block, sizeof block), 0);
  }
}

// Every field type through the TField accessors: read as loaded, written, posted, read back.
TEST(MemDataSetValues, EveryTypeRoundTrips) {
  // A leap day and a time with milliseconds, so that errors in the calendar or in rounding become
  // visible.
  const TDateTime date = EncodeDate(2024, 2, 29);
  const TDateTime time = EncodeTime(13, 45, 30, 250);
  TSQLTimeStamp stamp{2023, 12, 31, 23, 59, 58, 7};
  // The values are picked to expose wrong widths or signs: 200 and 60000 do not fit the signed
  // types of their size, and 4000000000 exceeds a signed 32-bit integer. The blob has a zero in
  // the middle and an explicit length of 4, so code that stops at a zero would cut it.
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
  // Looks the field up by name on each use, so no field pointer is kept across the edit and the
  // post.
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
  // Read as a 64-bit number, because the value is beyond the range of AsInteger.
  EXPECT_EQ(field("U32")->AsLargeInt(), 4000000000LL);
  EXPECT_EQ(field("I64")->AsLargeInt(), -9000000000LL);
  EXPECT_DOUBLE_EQ(field("F")->AsFloat(), 1.25);
  EXPECT_DOUBLE_EQ(field("M")->AsFloat(), 2.5);
  EXPECT_EQ(field("C")->DataType(), ftBCD);
  EXPECT_EQ(field("C")->AsCurrency(), Currency::FromRaw(123456));
  EXPECT_EQ(field("B")->DataType(), ftFMTBcd);
  EXPECT_EQ(field("B")->AsString(), "123.456");
  EXPECT_TRUE(field("BOOL")->AsBoolean());
  EXPECT_EQ(field("D")->AsDateTime(), date);
  // Times are fractions of a day held in a double. The tolerance of 1e-9 day is about 0.09
  // milliseconds, less than the millisecond the values are given in.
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

  // The new values include limits: -128, 255, 32767 and 4294967295 are the last ones their types
  // hold, and 1 << 40 needs more than 32 bits.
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
  field("C")->SetAsCurrency(Currency::FromRaw(-70001));
  field("B")->SetAsString("-0.125");
  field("BOOL")->SetAsBoolean(false);
  field("D")->SetAsDateTime(date + 1);
  field("T")->SetAsDateTime(EncodeTime(1, 2, 3, 4));
  field("DT")->SetAsDateTime(date - 10 + time);
  TSQLTimeStamp other{1999, 1, 2, 3, 4, 5, 6};
  field("TS")->SetAsSQLTimeStamp(other);
  // One byte goes into a field of three. Fixed-length bytes are filled up, so this reads back as
  // 10, 0, 0, while the variable-length fields below keep the length they were given.
  field("BY")->SetAsBytes(TBytes{10});
  field("VB")->SetAsBytes(TBytes{11, 12, 13});
  field("HVB")->SetAsBytes(TBytes{14, 15});
  field("G")->SetAsString("{FEDCBA98-7654-3210-FEDC-BA9876543210}");
  field("V")->SetValue(Variant("variant text"));
  field("MEMO")->SetAsString("new memo");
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
  // 128, -1 and 1 << 32 each lie just outside the range of their type. The error comes from the
  // assignment itself, so the record is unchanged before any post.
  EXPECT_THROW(field("I8")->SetAsInteger(128), EDatabaseError);
  EXPECT_THROW(field("U8")->SetAsInteger(-1), EDatabaseError);
  EXPECT_THROW(field("U32")->SetAsLargeInt(1LL << 32), EDatabaseError);
  field("S")->Clear();
  EXPECT_TRUE(field("S")->IsNull());
  // Cancelling brings back the posted values, including the text that was cleared.
  dataSet.Cancel();
  EXPECT_EQ(field("I8")->AsInteger(), -128);
  EXPECT_EQ(field("S")->AsString(), "xyz");
}


// Field definitions ---------------------------------------------------------------------------------

TEST(MemDataSetFieldDefs, DefinitionsFollowTheDescriptors) {
  // After name and type come length and scale, then the flags for required, read-only, hidden and
  // fixed, as the expected attributes below show.
  TTestMemDataSet dataSet({{"ID", dtInt32, 9, 0, true},
                           {"NAME", dtString, 20, 0, false, true},
                           {"EMPTY", dtString, 0},
                           {"HIDDEN", dtWideString, 5, 0, false, false, true},
                           {"CODE", dtString, 4, 0, false, false, false, true},
                           {"PRICE", dtCurrency, 18, 4},
                           {"AMOUNT", dtBcd, 30, 6},
                           {"RAW", dtVarBytes, 16},
                           {"RATE", dtFloat, 7, 2}});
  dataSet.FieldDefs().Update();
  struct Expected {
    const char* name;
    TFieldType type;
    Integer size;
    Integer precision;
    TFieldAttributes attributes;
  };
  // Where the length goes depends on the type. For text and bytes it becomes the size, for
  // integers and floats the precision. For PRICE and AMOUNT the length becomes the precision and
  // the scale the size: 18 and 4 give precision 18, size 4. A text of length 0 is given size 1.
  const Expected expected[] = {
      {"ID", ftInteger, 0, 9, {faRequired}},   {"NAME", ftString, 20, 0, {faReadonly}},
      {"EMPTY", ftString, 1, 0, {}},           {"HIDDEN", ftWideString, 5, 0, {faHiddenCol}},
      {"CODE", ftString, 4, 0, {faFixed}},     {"PRICE", ftBCD, 4, 18, {}},
      {"AMOUNT", ftFMTBcd, 6, 30, {}},         {"RAW", ftVarBytes, 16, 0, {}},
      {"RATE", ftFloat, 0, 7, {}},
  };
  // Ends the test when the counts differ, since the loop uses the same index for both lists.
  ASSERT_EQ(dataSet.FieldDefs().Count(), static_cast<Integer>(std::size(expected)));
  for (Integer i = 0; i < dataSet.FieldDefs().Count(); ++i) {
    TFieldDef* def = dataSet.FieldDefs()[i];
    const Expected& e = expected[i];
    EXPECT_EQ(def->Name(), e.name);
    // Field numbers start at 1 while the list of definitions starts at 0.
    EXPECT_EQ(def->FieldNo(), i + 1) << e.name;
    EXPECT_EQ(def->DataType(), e.type) << e.name;
    EXPECT_EQ(def->Size(), e.size) << e.name;
    EXPECT_EQ(def->Precision(), e.precision) << e.name;
    EXPECT_TRUE(def->Attributes() == e.attributes) << e.name;
  }

  // Without the required-fields setting no definition is required.
  TTestMemDataSet optional({{"ID", dtInt32, 9, 0, true}});
  // Must be set before the definitions are built, because the attribute is decided during Update.
  optional.SetRequiredFields(false);
  optional.FieldDefs().Update();
  EXPECT_FALSE(optional.FieldDefs()[0]->Required());

  TTestMemDataSet unsupported({{"X", dtUnknown}});
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { unsupported.FieldDefs().Update(); }), "Data type is not supported");
}

// An ADDR object (CITY, CITY again, LINES: an array of two strings) and its sub-field descriptors.
void AddAddressObject(TRowsMemData& store) {
  // A new type starts with a reference held by its creator. The two Release calls at the end give
  // these up, after the attribute, the parent descriptor and InitObjectFields have been given the
  // types.
  TObjectType* lines = NewObjectType("LINES_T", dtArray, 2);
  AddAttribute(*lines, "ELEMENT", dtString, 8);
  TObjectType* address = NewObjectType("ADDR_T", dtObject);
  AddAttribute(*address, "CITY", dtString, 12);
  AddAttribute(*address, "LINES", dtArray)->SetObjectType(lines);
  TFieldDesc* parent = store.FieldByName("ADDR");
  parent->SetObjectType(address);
  // Creates the descriptors of the nested fields, which are then found by paths such as
  // "ADDR.CITY" and "ADDR.LINES[1]".
  store.InitObjectFields(address, parent);
  lines->Release();
  address->Release();
}

TEST(MemDataSetFieldDefs, ObjectsAndArraysGetChildDefinitions) {
  TTestMemDataSet dataSet({{"ADDR", dtObject}, {"N", dtInt32}});
  // The hook adds the object type to the store's descriptors; it has to be set before Open, since
  // the definitions are derived from them.
  dataSet.Data().afterColumns = AddAddressObject;
  dataSet.Open();
  ASSERT_EQ(dataSet.FieldDefs().Count(), 2);  // sub-fields are children, not top-level definitions
  TFieldDef* addr = dataSet.FieldDefs()[0];
  EXPECT_EQ(addr->DataType(), ftADT);
  ASSERT_EQ(addr->ChildDefs().Count(), 2);
  TFieldDef* city = addr->ChildDefs()[0];
  EXPECT_EQ(city->Name(), "CITY");
  EXPECT_EQ(city->DataType(), ftString);
  EXPECT_EQ(city->Size(), 12);
  // A child definition carries the number of the store's sub-field descriptor, not its position
  // among its siblings. This number ties the dataset field to the right data.
  EXPECT_EQ(city->FieldNo(), dataSet.RecordSet()->FieldByName("ADDR.CITY")->FieldNo());
  TFieldDef* lines = addr->ChildDefs()[1];
  EXPECT_EQ(lines->DataType(), ftArray);
  ASSERT_EQ(lines->ChildDefs().Count(), 2);
  // Array elements are named by their index from 0, so the second of the two elements is "1".
  EXPECT_EQ(lines->ChildDefs()[1]->Name(), "1");
  EXPECT_EQ(lines->ChildDefs()[1]->FieldNo(), dataSet.RecordSet()->FieldByName("ADDR.LINES[1]")->FieldNo());
  EXPECT_TRUE(dataSet.FieldDefList().Find("ADDR.LINES[1]") != nullptr);

  // Without the object view every leaf is a field of its own, bound to its sub-field.
  TField* line = dataSet.FindField("ADDR.LINES[1]");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FieldNo(), lines->ChildDefs()[1]->FieldNo());
  // The record holds no address object. Reading a leaf below it gives null and does not fail.
  EXPECT_TRUE(line->IsNull());  // no object in the record
  dataSet.Close();

  // With it, object fields carry the name of their object type.
  dataSet.SetObjectView(true);
  dataSet.Open();
  auto* addrField = dynamic_cast<TObjectField*>(dataSet.FieldByName("ADDR"));
  ASSERT_NE(addrField, nullptr);
  EXPECT_EQ(addrField->ObjectType(), "ADDR_T");
}

TEST(MemDataSetFieldDefs, OmittedObjectLeavesItsSubFieldsAtTheTop) {
  TTestMemDataSet dataSet({{"ADDR", dtObject}});
  dataSet.Data().afterColumns = [](TRowsMemData& store) {
    AddAddressObject(store);
    // With the parent left out, its two children CITY and LINES take its place, which is why one
    // column yields two definitions.
    store.FieldByName("ADDR")->SetOmit(true);
  };
  dataSet.FieldDefs().Update();
  ASSERT_EQ(dataSet.FieldDefs().Count(), 2);
  EXPECT_EQ(dataSet.FieldDefs()[0]->Name(), "CITY");
  EXPECT_EQ(dataSet.FieldDefs()[1]->DataType(), ftArray);
}

TEST(MemDataSetFieldDefs, ReopeningRebuildsOnlyWhenTheDescriptorsChanged) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  dataSet.InitFieldDefs();
  TFieldDef* first = dataSet.FieldDefs()[0];
  dataSet.InitFieldDefs();
  // Compares addresses: the same object shows that nothing was rebuilt. The pointer is not used
  // after the descriptors change, since a rebuild may free what it points to.
  EXPECT_EQ(dataSet.FieldDefs()[0], first);  // same names: kept

  // A changed name is enough to rebuild even though the number of columns is the same.
  dataSet.Data().columns[1].name = "TITLE";
  dataSet.InitFieldDefs();
  EXPECT_EQ(dataSet.FieldDefs()[1]->Name(), "TITLE");

  // A further column has to be noticed as well when the names before it are unchanged.
  dataSet.Data().columns.push_back({"EXTRA", dtFloat});
  dataSet.InitFieldDefs();
  EXPECT_EQ(dataSet.FieldDefs().Count(), 4);
}

TEST(MemDataSetFieldDefs, SizesAndElementNames) {
  TTestMemDataSet dataSet(ThreeColumns());
  struct Case {
    TFieldType type;
    Integer length;
    Integer size;
  };
  // Text types get at least size 1, so 0 becomes 1, while ftBytes keeps 0. Types without a size,
  // such as ftInteger and ftMemo, give 0 whatever length is passed.
  for (Case c : {Case{ftString, 0, 1}, Case{ftString, 7, 7}, Case{ftWideString, 0, 1}, Case{ftGuid, 38, 38},
                 Case{ftBytes, 0, 0}, Case{ftVarBytes, 5, 5}, Case{ftInteger, 9, 0}, Case{ftMemo, 3, 0}})
    EXPECT_EQ(dataSet.GetFieldDefSize(c.type, c.length), c.size) << c.type;
  // With null for both pointers the name is the number written as text, the form array elements
  // use.
  EXPECT_EQ(dataSet.GetObjectFieldDefName(nullptr, 3, nullptr), "3");
}

// Field access --------------------------------------------------------------------------------------

TEST(MemDataSetFields, WritesNeedAnEditStateAndAWritableField) {
  TTestMemDataSet dataSet({{"ID", dtInt32}, {"LOCKED", dtString, 10, 0, false, true}}, {{Variant(1), Variant("x")}});
  dataSet.Open();
  TField* id = dataSet.FieldByName("ID");
  TField* locked = dataSet.FieldByName("LOCKED");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { id->SetAsInteger(2); }), "Dataset not in edit or insert mode");
  // The state is checked before the field's own read-only flag, so in browse mode both fields give
  // the same message. The flag shows only after Edit.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { locked->SetAsString("y"); }), "Dataset not in edit or insert mode");
  dataSet.Edit();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { locked->SetAsString("y"); }), "Field 'LOCKED' cannot be modified");
  dataSet.Cancel();

  // Default values reach read-only fields.
  dataSet.Close();
  dataSet.AddDataFields();
  dataSet.FieldByName("LOCKED")->SetDefaultExpression("'ABC'");
  dataSet.Open();
  dataSet.Append();
  // The default is filled in by Append, past the check that refused the direct assignment above.
  // Without this, a read-only field could not receive its default.
  EXPECT_EQ(dataSet.FieldByName("LOCKED")->AsString(), "ABC");
  dataSet.Cancel();
}

TEST(MemDataSetFields, DescriptorsOfFields) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  // Has the same columns as the first dataset, so a field of it would be found by name. The
  // rejection below can then come only from the check of who owns the field.
  TTestMemDataSet other(ThreeColumns(), ThreeRows());
  dataSet.Open();
  other.Open();
  // Compares addresses: the call returns the store's own descriptor and not a copy, so changes
  // made through it reach the store.
  EXPECT_EQ(dataSet.GetFieldDesc(dataSet.FieldByName("QTY")), dataSet.RecordSet()->FieldByName("QTY"));
  EXPECT_EQ(MessageOf<EAssertionFailed>([&] { dataSet.GetFieldDesc(nullptr); }).find("Field cannot be nil") !=
                AnsiString::npos,
            true);
  EXPECT_NE(MessageOf<EAssertionFailed>([&] { dataSet.GetFieldDesc(other.FieldByName("QTY")); }).find("Wrong DataSet"),
            AnsiString::npos);
  // QTY is an integer, and asking for its blob is refused with a message before its bytes are
  // taken for a reference.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet.GetBlob(dataSet.FieldByName("QTY")); }), "Field is not BLOB");
}

TEST(MemDataSetFields, CalculatedAndLookupFieldsReadOnlyWhereRecordsAre) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  dataSet.AddDataFields();
  auto* label = dataSet.AddField<TStringField>("LABEL", fkCalculated, 12);
  struct Calc {
    TField* label;
    // Takes the name from the record being calculated and puts '#' in front of it, so "one"
    // becomes "#one". The source field can thus be recognised in the result.
    void Run(TDataSet* ds) {
      AnsiString text = ds->FieldByName("NAME")->AsString();
      text.insert(text.begin(), '#');
      label->SetAsString(text);
    }
  } calc{label};
  dataSet.OnCalcFields = TDataSetNotifyEvent(&calc, &Calc::Run);
  dataSet.Open();
  EXPECT_EQ(label->AsString(), "#one");
  dataSet.Next();
  EXPECT_EQ(label->AsString(), "#two");
  // Edits recompute it.
  dataSet.Edit();
  dataSet.FieldByName("NAME")->SetAsString("deux");
  // The new value is there before the post: assigning a data field runs the calculation again on
  // the edited buffer.
  EXPECT_EQ(label->AsString(), "#deux");
  dataSet.Post();
  EXPECT_EQ(label->AsString(), "#deux");
  // The old-value state has no calculated values.
  EXPECT_TRUE(VarIsNull(label->OldValue()));
  const TDataSetState saved = dataSet.SetTempState(dsOldValue);
  // A null target merely asks whether there is a value. The state is restored right after, because
  // later reads would otherwise go to the old record.
  EXPECT_FALSE(label->GetData(nullptr));
  dataSet.RestoreState(saved);
}

// Navigation and bookmarks --------------------------------------------------------------------------

TEST(MemDataSetNavigation, RecordNumbersCountsAndBookmarks) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  // A closed dataset reports no records, even though the store already has its rows.
  EXPECT_EQ(dataSet.RecordCount(), 0);
  dataSet.Open();
  EXPECT_EQ(dataSet.RecordCount(), 3);
  EXPECT_TRUE(dataSet.IsSequenced());
  EXPECT_EQ(dataSet.RecNo(), 1);
  dataSet.Next();
  // The bookmark stays usable after the cursor moves on, as the return to "two" below shows.
  TBookmark second = dataSet.GetBookmark();
  EXPECT_TRUE(dataSet.BookmarkValid(second));
  dataSet.Last();
  EXPECT_EQ(dataSet.RecNo(), 3);
  TBookmark third = dataSet.GetBookmark();
  // The sign of the result follows the order of the records, and equal bookmarks give 0.
  EXPECT_LT(dataSet.CompareBookmarks(second, third), 0);
  EXPECT_GT(dataSet.CompareBookmarks(third, second), 0);
  EXPECT_EQ(dataSet.CompareBookmarks(second, second), 0);
  // An empty bookmark is answered with false, so callers can test one that was not set.
  EXPECT_FALSE(dataSet.BookmarkValid(TBookmark()));
  dataSet.GotoBookmark(second);
  EXPECT_EQ(dataSet.FieldByName("NAME")->AsString(), "two");
  // Record numbers start at 1, so 3 is the last of the three records.
  dataSet.SetRecNo(3);
  EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 3);
  dataSet.SetRecNo(1);
  EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 1);
  EXPECT_TRUE(dataSet.Bof() || dataSet.RecNo() == 1);
  // The first two calls reach records 2 and 3. The third finds no further record and sets Eof.
  dataSet.Next();
  dataSet.Next();
  dataSet.Next();
  EXPECT_TRUE(dataSet.Eof());
  dataSet.Refresh();
  EXPECT_EQ(dataSet.RecordCount(), 3);
}

// The field type map ---------------------------------------------------------------------------------

TEST(FieldTypeMap, DataTypesToFieldTypes) {
  // Several store codes share one field type: 1 and 20 both give ftString, 11 and 24 both give
  // ftLargeint. The mapping therefore cannot be undone without loss; see the next test for the
  // code chosen on the way back.
  const std::pair<Word, TFieldType> cases[] = {
      {0, ftUnknown},    {1, ftString},     {20, ftString},    {2, ftSmallint},  {3, ftSmallint},
      {34, ftSmallint},  {4, ftInteger},    {5, ftFloat},      {6, ftDate},      {7, ftTime},
      {8, ftDateTime},   {9, ftWord},       {10, ftBoolean},   {11, ftLargeint}, {24, ftLargeint},
      {12, ftCurrency},  {13, ftBlob},      {14, ftMemo},      {30, ftMemo},     {15, ftADT},
      {16, ftReference}, {17, ftArray},     {18, ftDataSet},   {19, ftVariant},  {21, ftBytes},
      {22, ftVarBytes},  {23, ftVarBytes},  {25, ftWideString}, {26, ftWideString}, {27, ftBCD},
      {28, ftFMTBcd},    {29, ftGuid},      {31, ftTimeStamp}, {32, ftCursor}};
  for (auto [dataType, fieldType] : cases) EXPECT_EQ(TFieldTypeMap::GetFieldType(dataType), fieldType) << dataType;
  // A code without an entry raises an assertion instead of returning ftUnknown. 33 lies in a gap
  // between two mapped codes, so a plain range check would let it through.
  for (Word unknown : {33, 35, 100}) EXPECT_THROW(TFieldTypeMap::GetFieldType(unknown), EAssertionFailed);
}

TEST(FieldTypeMap, FieldTypesToDataTypes) {
  // The position in the list is the ordinal of the field type, and 0 marks types with no store
  // code of their own. An enumerator inserted in the middle shifts the entries after it, and
  // missing ones at the end would silently become 0.
  const Word expected[FieldTypeCount] = {0, 1,  3,  4,  9,  10, 5,  12, 27, 6,  7,  8,  21, 22, 4,  13, 14, 0, 0,
                                         0, 0,  0,  32, 1,  25, 11, 15, 17, 16, 18, 0,  0,  19, 0,  0,  29, 31, 28};
  for (int type = 0; type < FieldTypeCount; ++type)
    EXPECT_EQ(TFieldTypeMap::GetDataType(static_cast<TFieldType>(type)), expected[type]) << type;
}

// A provider's map hides the class operations; the dataset asks through the class reference.
class TNarrowTypeMap : public TFieldTypeMap {
  TERVANE_CLASS(TNarrowTypeMap, TFieldTypeMap)
 public:
  // A static function cannot be overridden. This one hides the inherited function, so it is
  // reached through this class or through a class reference made from it, not by calling
  // TFieldTypeMap.
  static TFieldType GetFieldType(Word dataType) {
    // Handles its one additional code and passes the others on, so the standard codes keep their
    // mapping and unknown ones still raise the assertion.
    return dataType == 100 ? ftString : TFieldTypeMap::GetFieldType(dataType);
  }
};

class TProviderDataSet : public TTestMemDataSet {
 public:
  using TTestMemDataSet::TTestMemDataSet;
  // This is how a descendant puts its own map to work: the dataset asks here for the map when it
  // builds its field definitions.
  TFieldTypeMapClass GetFieldTypeMapClass() override { return TFieldTypeMapClass::Of<TNarrowTypeMap>(); }
};

TEST(FieldTypeMap, DescendantsExtendTheMapThroughTheClassReference) {
  TFieldTypeMapClass map = TFieldTypeMapClass::Of<TNarrowTypeMap>();
  EXPECT_STREQ(map.ClassName(), "TNarrowTypeMap");
  EXPECT_EQ(map.GetFieldType(100), ftString);
  EXPECT_EQ(map.GetFieldType(4), ftInteger);
  // The class defines no GetDataType of its own, so the reference falls back to the inherited one.
  EXPECT_EQ(map.GetDataType(ftAutoInc), dtInt32);
  // The base map rejects code 100, so the update below succeeds only if the dataset goes through
  // GetFieldTypeMapClass.
  TProviderDataSet dataSet({{"OWN", 100, 5, 0}});
  dataSet.FieldDefs().Update();
  EXPECT_EQ(dataSet.FieldDefs()[0]->DataType(), ftString);
}


// Lifecycle ------------------------------------------------------------------------------------------

TEST(MemDataSetLifecycle, PrepareReadsTheDefinitionsWithoutOpening) {
  TTestMemDataSet dataSet(ThreeColumns(), ThreeRows());
  EXPECT_FALSE(dataSet.IsPrepared());
  // Fills the definitions from the store but leaves the dataset closed, so fields can be inspected
  // before any record is read.
  dataSet.Prepare();
  EXPECT_TRUE(dataSet.IsPrepared());
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(dataSet.FieldDefs().Count(), 3);
  EXPECT_TRUE(dataSet.FieldDefs().Updated());
  dataSet.Open();
  dataSet.UnPrepare();  // closes first
  EXPECT_FALSE(dataSet.Active());
  EXPECT_FALSE(dataSet.IsPrepared());
  // Unpreparing also marks the definitions as out of date, so the next use has to read them again.
  EXPECT_FALSE(dataSet.FieldDefs().Updated());
}

TEST(MemDataSetLifecycle, AssignCopiesTheSettings) {
  TTestMemDataSet source(ThreeColumns());
  TTestMemDataSet target(ThreeColumns());
  // Has no dataset attached. The test is about copying the reference and the field names, not
  // about following a master.
  TDataSource master(nullptr);
  source.SetCachedUpdates(true);
  source.SetRequiredFields(false);
  source.SetLocalUpdate(true);
  source.SetMasterSource(&master);
  source.SetMasterFields("A");
  source.SetDetailFields("B");
  source.SetDetailDelay(25);
  target.Assign(&source);
  EXPECT_TRUE(target.CachedUpdates());
  // The setting has to reach the target's store as well, because the store is what keeps the
  // pending changes.
  EXPECT_TRUE(target.RecordSet()->CachedUpdates());
  EXPECT_FALSE(target.RequiredFields());
  EXPECT_TRUE(target.LocalUpdate());
  EXPECT_EQ(target.MasterSource(), &master);
  EXPECT_EQ(target.MasterFields(), "A");
  EXPECT_EQ(target.DetailFields(), "B");
  EXPECT_EQ(target.DetailDelay(), 25);
  // The source object was declared last and is destroyed first, so both datasets let go of it
  // before the test ends.
  source.SetMasterSource(nullptr);
  target.SetMasterSource(nullptr);
}

// A dataset that shows a store owned elsewhere, as a metadata component shows its provider's answer.
class TBorrowingDataSet : public TMemDataSet {
 public:
  explicit TBorrowingDataSet(TData* data) : TMemDataSet(nullptr) { SetBorrowedIRecordSet(data); }
  using TMemDataSet::SetBorrowedIRecordSet;
};

TEST(MemDataSetLifecycle, ABorrowedRecordSetIsShownButNeverFreed) {
  // Lives outside the inner block, so that it is still there to be examined after the dataset has
  // been destroyed.
  TRowsMemData data(ThreeColumns(), ThreeRows());
  {
    TBorrowingDataSet dataSet(&data);
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordSet(), &data);
    EXPECT_EQ(dataSet.RecordCount(), 3);
    // While borrowed, the store calls back into the dataset through its events. These hooks are
    // what must be gone before the dataset is.
    EXPECT_TRUE(data.OnAppend.Assigned());
    dataSet.Close();
    // Letting it go unhooks it and leaves it to its owner.
    dataSet.SetBorrowedIRecordSet(nullptr);
    EXPECT_EQ(dataSet.RecordSet(), nullptr);
    EXPECT_FALSE(data.OnAppend.Assigned());
    // Borrows a second time and stays open until the block ends, so that the destructor, and not
    // an explicit call, has to do the unhooking.
    dataSet.SetBorrowedIRecordSet(&data);
    dataSet.Open();
  }
  // Still alive and no longer calling into the freed dataset.
  for (bool assigned : {data.OnAppend.Assigned(), data.OnDelete.Assigned(), data.OnUpdate.Assigned(),
                        data.OnApplyRecord.Assigned(), data.OnExtraFieldsInit.Assigned(), data.OnCalcFields.Assigned(),
                        data.OnFilterRecord.Assigned(), data.FilterFunc.Assigned()})
    EXPECT_FALSE(assigned);
  // The store works on its own afterwards and still has its three records.
  data.Open();
  EXPECT_EQ(data.GetRecordCount(), 3);
}

// Complex values (heap text, blobs) in buffers that hold their own references, and in edits left
// open at close: the sanitizers see every reference released once.
class TUniDirectionalDataSet : public TTestMemDataSet {
 public:
  TUniDirectionalDataSet(std::vector<ColumnPlan> columns, std::vector<Row> rows)
      : TTestMemDataSet(std::move(columns), std::move(rows)) {
    // Set in the constructor, before the dataset opens, because the mode decides how its record
    // buffers hold complex values.
    SetUniDirectional(true);
  }
};

// A heap text, a memo and a variant: three kinds of column whose values are kept outside the
// record, so a buffer holds references to them.
std::vector<ColumnPlan> ComplexColumns() { return {{"TEXT", dtHeapString, 20}, {"NOTE", dtMemo}, {"V", dtVariant}}; }
std::vector<Row> ComplexRows() {
  return {{Variant("first"), Variant("note 1"), Variant(1)}, {Variant("second"), Variant("note 2"), Variant("two")}};
}

TEST(MemDataSetComplexValues, HeldReferencesAreReleased) {
  TUniDirectionalDataSet dataSet(ComplexColumns(), ComplexRows());
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldByName("TEXT")->AsString(), "first");
  // In a unidirectional dataset the buffer is marked as holding references of its own. The store
  // may drop the record when the cursor moves on, and the values in the buffer have to outlive
  // that.
  EXPECT_EQ(static_cast<Integer>(dataSet.RecInfo(dataSet.ActiveBuffer()).RefComplexFields), 1);
  dataSet.Next();
  EXPECT_EQ(dataSet.FieldByName("NOTE")->AsString(), "note 2");
  EXPECT_EQ(dataSet.FieldByName("V")->Value().AsString(), "two");
  // Closes without a further move, so the references of the last record read are released by Close
  // itself.
  dataSet.Close();
}

TEST(MemDataSetComplexValues, EditsLeftOpenAtCloseReleaseTheirValues) {
  for (bool inserting : {false, true}) {
    TTestMemDataSet dataSet(ComplexColumns(), ComplexRows());
    dataSet.Open();
    if (inserting) {
      dataSet.Append();
    } else {
      dataSet.Edit();
    }
    dataSet.FieldByName("TEXT")->SetAsString("edited");
    dataSet.FieldByName("NOTE")->SetAsString("edited note");
    // Replaces an integer or a null with a floating-point value, so the variant changes its type
    // while the edit is open.
    dataSet.FieldByName("V")->SetValue(Variant(3.5));
    // No post or cancel comes first. Close has to discard the edit and release the new values, and
    // the reopened dataset shows the stored text, or no appended record.
    dataSet.Close();
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName("TEXT")->AsString(), "first") << inserting;
  }
}

TEST(MemDataSetComplexValues, CancelledAndPostedEditsKeepOneOwner) {
  TTestMemDataSet dataSet(ComplexColumns(), ComplexRows());
  dataSet.Open();
  dataSet.Append();
  dataSet.FieldByName("TEXT")->SetAsString("new");
  dataSet.FieldByName("NOTE")->SetAsString("new note");
  dataSet.Cancel();
  // The cancelled record is gone, and its text and memo have been released with it.
  EXPECT_EQ(dataSet.RecordCount(), 2);
  dataSet.First();
  dataSet.Edit();
  dataSet.FieldByName("TEXT")->SetAsString("changed");
  dataSet.FieldByName("V")->SetValue(Variant(9));
  dataSet.Cancel();
  EXPECT_EQ(dataSet.FieldByName("TEXT")->AsString(), "first");
  // Cancelling restores the original variant, which the edit must not have released while it was
  // still the stored value.
  EXPECT_EQ(dataSet.FieldByName("V")->Value().AsInteger(), 1);
  dataSet.Edit();
  dataSet.FieldByName("TEXT")->SetAsString("posted");
  dataSet.FieldByName("NOTE")->SetAsString("posted note");
  dataSet.Post();
  // Moving away and back makes the dataset read the record from the store again, so the checks do
  // not merely see what the edit left in the buffer.
  dataSet.Next();
  dataSet.Prior();
  EXPECT_EQ(dataSet.FieldByName("TEXT")->AsString(), "posted");
  EXPECT_EQ(dataSet.FieldByName("NOTE")->AsString(), "posted note");
  dataSet.Append();
  dataSet.FieldByName("TEXT")->SetAsString("appended");
  dataSet.Post();
  // After the post the cursor is on the appended record, so this deletes that one and the count
  // returns to two. It covers the release of values owned by the store rather than by an edit.
  dataSet.Delete();
  EXPECT_EQ(dataSet.RecordCount(), 2);
}

}  // namespace
}  // namespace tervane::test
