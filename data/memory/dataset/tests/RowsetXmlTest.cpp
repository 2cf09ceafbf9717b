/*
 * The tests write markup with XmlTextWriter and compare the resulting text, first for the writer
 * alone, then for what the data set service puts through it. The fixture holds an opened data set;
 * its helpers hand a field and a descriptor to the service and return just the attributes that
 * come out. Field and descriptor are separate arguments, so a test can pair a real field with a
 * descriptor made by hand and see which of the two an attribute depends on. The last test reads
 * field values as text from records of its own data set.
 */
#include "data/memory/dataset/XmlTextWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"
#include "data/memory/store/DataTypes.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {
namespace {

// Expected texts can be narrow literals because the comparison is made in UTF-8, which does not
// depend on the ANSI code page of the machine.
AnsiString Utf8(const WideString& text) { return WideToUtf8(text); }

TEST(XmlTextWriterTest, AttributesGoIntoTheOpenElementInTheOrderWritten) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"s:AttributeType");
  EXPECT_EQ(writer.State(), XmlTextWriter::wsElement);
  writer.WriteAttributeString(u"name", u"ID");
  writer.WriteAttributeString(u"rs:number", u"1");
  EXPECT_EQ(writer.State(), XmlTextWriter::wsAttribute);
  // Nothing has closed the element, yet Text() shows it complete: the open start tag is rendered
  // with its "/>".
  EXPECT_EQ(Utf8(writer.Text()), "<s:AttributeType name=\"ID\" rs:number=\"1\"/>");
}

// Both kinds of quotes are escaped, whichever one delimits the value. An ampersand is escaped even
// where it already begins a reference, so "&#x26;" becomes "&#x26;#x26;" and a reader gets back
// the five characters after the ampersand as plain text. Characters outside ASCII pass through as
// they are.
TEST(XmlTextWriterTest, ValuesAreEscapedAsCharacterReferences) {
  struct TCase {
    WideString Value;
    const char* Written;
  };
  const TCase cases[] = {
      {u"a<b&\"c\"", "a&#x3c;b&#x26;&#x22;c&#x22;"},
      {u"it's > 0", "it&#x27;s &#x3e; 0"},
      {u"&#x26;", "&#x26;#x26;"},
      // Literal line breaks and tabs would come back from a reader as blanks.
      {u"a\tb\r\nc", "a&#x9;b&#xd;&#xa;c"},
      {u"\uD55C\uAE00", "\xED\x95\x9C\xEA\xB8\x80"},
      {u"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written);
    XmlTextWriter writer;
    writer.WriteStartElement(u"e");
    writer.WriteAttributeString(u"v", c.Value);
    // The AnsiString at the front makes this a string concatenation; a literal and the pointer
    // c.Written cannot be added to each other.
    EXPECT_EQ(Utf8(writer.Text()), AnsiString("<e v=\"") + c.Written + "\"/>");
  }
}

TEST(XmlTextWriterTest, AControlCharacterXmlCannotCarryIsRefused) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"e");
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01b" would be the single character 0x1B.
  EXPECT_THROW(writer.WriteAttributeString(u"v", WideString(u"a\x01" u"b")), XmlException);
  // The refused attribute leaves no trace, not even its name, and the element is still usable.
  EXPECT_EQ(Utf8(writer.Text()), "<e/>");
}

TEST(XmlTextWriterTest, TheQuoteCharacterDelimitsTheValue) {
  XmlTextWriter writer;
  writer.SetQuoteChar(u'\'');
  writer.WriteStartElement(u"e");
  writer.WriteAttributeString(u"v", u"'\"");
  EXPECT_EQ(Utf8(writer.Text()), "<e v='&#x27;&#x22;'/>");
  // A refused quote character must leave the former one in force, which the next line checks.
  EXPECT_THROW(writer.SetQuoteChar(u'`'), XmlException);
  EXPECT_EQ(writer.QuoteChar(), u'\'');
}

TEST(XmlTextWriterTest, AttributesOutsideAStartTagAreRefused) {
  XmlTextWriter writer;
  // The exception is caught by hand because its message, which names both the call and the
  // writer's state, is part of what is tested.
  try {
    writer.WriteAttributeString(u"name", u"ID");
    FAIL() << "no XmlException";
  } catch (const XmlException& error) {
    EXPECT_EQ(error.Message(), "Token WriteAttributeString in state Content would result in an invalid XML document.");
  }
  EXPECT_TRUE(writer.Text().empty());
}

// A second start tag ends the first element as an empty one, so the two become siblings and are
// not nested.
TEST(XmlTextWriterTest, AnotherElementCompletesTheFirst) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"a");
  writer.WriteAttributeString(u"x", u"1");
  writer.WriteStartElement(u"b");
  writer.WriteAttributeString(u"y", u"2");
  EXPECT_EQ(Utf8(writer.Text()), "<a x=\"1\"/><b y=\"2\"/>");
}

TEST(XmlTextWriterTest, AnsiTextIsReadInTheAnsiCodePage) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"e");
  // The name is wrapped in AnsiString to reach the narrow overload. The Hangul syllable survives
  // the way to ANSI and back only if the ANSI code page has it, so the expected text relies on
  // such a code page.
  writer.WriteAttributeString(AnsiString("name"), WideToAnsi(u"\uD55C<"));
  EXPECT_EQ(writer.Text(), u"<e name=\"\uD55C&#x3c;\"/>");
}

using test::TTestMemDataSet;

// The attributes `write` puts into an element, as UTF-8 text: `a="1" b="2"`.
AnsiString AttributesOf(const std::function<void(XmlTextWriter&)>& write) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"e");
  write(writer);
  const AnsiString text = Utf8(writer.Text());  // <e a="1" b="2"/>
  // Cuts off the three characters `<e ` in front and the two of `/>` behind. The example above has
  // 16 characters, so 11 are taken from position 3: `a="1" b="2"`. An element without attributes
  // is `<e/>`, four characters, and gives an empty string.
  return text.size() > 4 ? text.substr(3, text.size() - 5) : AnsiString();
}

// Columns of every kind the tables tell apart: a plain field, blob-class fields, a key column.
class RowsetXmlColumns : public testing::Test {
 protected:
  // The order of the columns matters: ID is field number 1 and NAME number 2 in the expected
  // rs:number attributes. The name "Rows" is what error messages of the data set begin with.
  RowsetXmlColumns()
      : dataSet_({{"ID", dtInt32}, {"NAME", dtString, 20}, {"DATA", dtBlob}, {"NOTE", dtMemo}, {"WNOTE", dtWideMemo}}) {
    dataSet_.SetName("Rows");
    dataSet_.Open();
  }

  TField* Field(const char* name) { return dataSet_.FieldByName(name); }
  // This is the data set's own descriptor, so a change made through it is seen by the service as
  // well. googletest builds a new fixture for each test, which keeps such changes from reaching
  // the next one.
  TFieldDesc* Desc(const char* name) { return dataSet_.GetFieldDesc(Field(name)); }
  TDataSetService& Service() { return *dataSet_.DataSetService(); }

  AnsiString DataType(TField* field, TFieldDesc* desc) {
    return AttributesOf([&](XmlTextWriter& w) { Service().WriteFieldXMLDataType(field, desc, w); });
  }
  // With an empty fieldName the name attribute comes from the descriptor; a given name replaces
  // it, and the column's own name then follows as rs:name.
  AnsiString Attributes(TField* field, TFieldDesc* desc, const AnsiString& fieldName = {}) {
    return AttributesOf([&](XmlTextWriter& w) { Service().WriteFieldXMLAttributes(field, desc, w, fieldName); });
  }

  TTestMemDataSet dataSet_;
};

TEST_F(RowsetXmlColumns, ATextColumnIsDescribedAsTheDatasetHasIt) {
  EXPECT_EQ(DataType(Field("NAME"), Desc("NAME")), R"(dt:type="string" dt:maxLength="20" rs:dbtype="str")");
  EXPECT_EQ(Attributes(Field("NAME"), Desc("NAME")),
            R"(name="NAME" rs:number="2" rs:nullable="true" rs:writeunknown="true" rs:basecolumn="NAME")");
}

// The descriptor decides the type attributes, while the field decides whether the column counts as
// long. The dtMemo rows show it: the same descriptor gives rs:long with a blob field and none with
// a plain one, and a fixed descriptor gives rs:fixedlength in its place.
TEST_F(RowsetXmlColumns, DataTypeAttributesFollowTheDescriptorsType) {
  enum TFieldKindUsed { Plain, Blob };
  struct TCase {
    Word Type;
    // Size and Length differ on purpose in several rows, to show which one is written. A
    // dtVarBytes of size 18 and length 16 gets maxLength 16, whereas a dtBcd of size 34 and length
    // 12 gets maxLength 34 and precision 12.
    Integer Size;
    Word Length;
    Word Scale;
    bool Fixed;
    TFieldKindUsed Kind;
    const char* Attributes;
  };
  // For numbers Length is the precision, and the integer rows with length 0 show the fallback by
  // type: 5 for dtInt16, 10 for dtInt32, 19 for dtInt64. A dtFloat of length 7 is written as the
  // four-byte r4, one of length 15 as the eight-byte float. The scale of dtCurrency is not
  // written, unlike that of dtBcd.
  const TCase cases[] = {
      {dtUnknown, 0, 0, 0, true, Plain, R"(dt:type="string")"},
      {dtVariant, 0, 0, 0, true, Plain, R"(dt:type="string")"},
      {dtString, 6, 5, 0, true, Plain, R"(dt:type="string" dt:maxLength="5" rs:dbtype="str" rs:fixedlength="true")"},
      {dtHeapString, 8, 30, 0, false, Plain, R"(dt:type="string" dt:maxLength="30" rs:dbtype="str")"},
      {dtMemo, 8, 0, 0, false, Blob, R"(dt:type="string" dt:maxLength="2147483647" rs:dbtype="str" rs:long="true")"},
      {dtMemo, 8, 0, 0, true, Blob,
       R"(dt:type="string" dt:maxLength="2147483647" rs:dbtype="str" rs:fixedlength="true")"},
      {dtMemo, 8, 0, 0, false, Plain, R"(dt:type="string" dt:maxLength="2147483647" rs:dbtype="str")"},
      {dtWideString, 22, 10, 0, false, Plain, R"(dt:type="string" dt:maxLength="10")"},
      {dtHeapWideString, 8, 12, 0, false, Plain, R"(dt:type="string" dt:maxLength="12")"},
      {dtWideMemo, 8, 0, 0, false, Blob, R"(dt:type="string" dt:maxLength="2147483647" rs:long="true")"},
      {dtInt8, 1, 3, 0, false, Plain, R"(dt:type="i1" dt:maxLength="1" rs:precision="3")"},
      {dtInt16, 2, 0, 0, false, Plain, R"(dt:type="i2" dt:maxLength="2" rs:precision="5")"},
      {dtInt32, 4, 0, 0, false, Plain, R"(dt:type="int" dt:maxLength="4" rs:precision="10")"},
      {dtFloat, 8, 15, 0, false, Plain, R"(dt:type="float" dt:maxLength="8" rs:precision="15")"},
      {dtFloat, 8, 7, 0, false, Plain, R"(dt:type="r4" dt:maxLength="4" rs:precision="7")"},
      {dtDate, 8, 10, 0, false, Plain, R"(dt:type="date" dt:maxLength="8" rs:scale="0" rs:precision="10")"},
      {dtTime, 8, 12, 3, false, Plain, R"(dt:type="time" dt:maxLength="8" rs:scale="3" rs:precision="12")"},
      {dtDateTime, 8, 23, 3, false, Plain,
       R"(dt:type="datetime" rs:dbtype="variantdate" dt:maxLength="8" rs:scale="3" rs:precision="23")"},
      {dtUInt16, 2, 5, 0, false, Plain, R"(dt:type="ui2" dt:maxLength="2" rs:precision="5")"},
      {dtBoolean, 2, 0, 0, false, Plain, R"(dt:type="boolean" dt:maxLength="2")"},
      {dtInt64, 8, 0, 0, false, Plain, R"(dt:type="i8" dt:maxLength="8" rs:precision="19")"},
      {dtMoney, 8, 19, 0, false, Plain, R"(dt:type="number" rs:dbtype="currency" dt:maxLength="8" rs:precision="19")"},
      {dtCurrency, 8, 18, 4, false, Plain,
       R"(dt:type="number" rs:dbtype="currency" dt:maxLength="8" rs:precision="18")"},
      {dtBlob, 8, 0, 0, false, Blob, R"(dt:type="bin.hex" dt:maxLength="2147483647" rs:long="true")"},
      {dtBytes, 16, 16, 0, true, Plain, R"(dt:type="bin.hex" dt:maxLength="16" rs:fixedlength="true")"},
      {dtVarBytes, 18, 16, 0, false, Plain, R"(dt:type="bin.hex" dt:maxLength="16")"},
      {dtHeapVarBytes, 8, 100, 0, false, Blob, R"(dt:type="bin.hex" dt:maxLength="100" rs:long="true")"},
      {dtUInt32, 4, 10, 0, false, Plain, R"(dt:type="ui4" dt:maxLength="4" rs:precision="10")"},
      {dtBcd, 34, 12, 2, false, Plain,
       R"(dt:type="number" rs:dbtype="numeric" dt:maxLength="34" rs:scale="2" rs:precision="12")"},
      {dtGuid, 39, 38, 0, false, Plain, R"(dt:type="uuid" dt:maxLength="16")"},
      {dtUInt8, 1, 3, 0, false, Plain, R"(dt:type="ui1" dt:maxLength="1" rs:precision="3")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.Type << (c.Kind == Blob ? " blob field" : ""));
    TFieldDesc desc;
    desc.SetDataType(c.Type);
    desc.SetSize(c.Size);
    desc.SetLength(c.Length);
    desc.SetScale(c.Scale);
    desc.SetFixed(c.Fixed);
    // DATA stands for the blob-class fields and ID for the plain ones, whatever type the
    // descriptor states.
    EXPECT_EQ(DataType(Field(c.Kind == Blob ? "DATA" : "ID"), &desc), c.Attributes);
  }
}

TEST_F(RowsetXmlColumns, ARequiredWritableColumnMayNotBeNull) {
  Field("ID")->SetRequired(true);
  EXPECT_EQ(DataType(Field("ID"), Desc("ID")), R"(dt:type="int" dt:maxLength="4" rs:precision="10" rs:maybenull="false")");
  // The field stays required here, so the missing rs:maybenull is due to the read-only flag alone.
  Field("ID")->SetReadOnly(true);
  EXPECT_EQ(DataType(Field("ID"), Desc("ID")), R"(dt:type="int" dt:maxLength="4" rs:precision="10")");
}

TEST_F(RowsetXmlColumns, ATypeWithoutARowsetFormIsADatabaseErrorOfTheDataset) {
  for (Word type : {dtObject, dtArray, dtTable, dtSQLTimeStamp, dtCursor, Word(33), dtProviderBase}) {
    SCOPED_TRACE(type);
    TFieldDesc desc;
    desc.SetDataType(type);
    XmlTextWriter writer;
    // Attributes need an open element. Without it the writer would raise its own XmlException and
    // the database error would not be what is tested.
    writer.WriteStartElement(u"e");
    try {
      Service().WriteFieldXMLDataType(Field("ID"), &desc, writer);
      // ADD_FAILURE lets the loop go on to the remaining types, where FAIL would leave the test at
      // the first one.
      ADD_FAILURE() << "no EDatabaseError";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.Message(), "Rows: Data type is not supported");
    }
  }
}

TEST_F(RowsetXmlColumns, OtherAttributesComeInTheirOrderAndOnlyWhenTheyApply) {
  struct TCase {
    const char* Name;
    // An empty function leaves the column as it was opened. The cases show that rs:nullable needs
    // a column neither required nor read-only, that rs:writeunknown needs only one that is not
    // read-only, and that rs:basecolumn goes away with the actual name.
    std::function<void(TField*, TFieldDesc*)> Setup;
    const char* FieldName;
    const char* Attributes;
  };
  const TCase cases[] = {
      {"field name given", {}, "Alias",
       R"(name="Alias" rs:name="ID" rs:number="1" rs:nullable="true" rs:writeunknown="true" rs:basecolumn="ID")"},
      {"required", [](TField* f, TFieldDesc*) { f->SetRequired(true); }, "",
       R"(name="ID" rs:number="1" rs:writeunknown="true" rs:basecolumn="ID")"},
      {"read-only", [](TField* f, TFieldDesc*) { f->SetReadOnly(true); }, "",
       R"(name="ID" rs:number="1" rs:basecolumn="ID")"},
      {"no actual name", [](TField*, TFieldDesc* d) { d->SetActualName(""); }, "",
       R"(name="ID" rs:number="1" rs:nullable="true" rs:writeunknown="true")"},
      {"key, auto-increment, read-only", [](TField* f, TFieldDesc* d) {
         f->SetReadOnly(true);
         d->SetIsKey(true);
         d->SetIsAutoIncrement(true);
       }, "K",
       R"(name="K" rs:name="ID" rs:number="1" rs:basecolumn="ID" rs:keycolumn="true" rs:autoincrement="true")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case opens its own data set, since the setup changes the field and its descriptor and
    // would otherwise carry over into the next case.
    TTestMemDataSet dataSet({{"ID", dtInt32}});
    dataSet.Open();
    TField* field = dataSet.FieldByName("ID");
    TFieldDesc* desc = dataSet.GetFieldDesc(field);
    if (c.Setup) c.Setup(field, desc);
    EXPECT_EQ(AttributesOf([&](XmlTextWriter& w) {
                dataSet.DataSetService()->WriteFieldXMLAttributes(field, desc, w, c.FieldName);
              }),
              c.Attributes);
  }
}

TEST_F(RowsetXmlColumns, AutoIncrementIsTheDatasetsDescriptorsAndNamesAreEscaped) {
  // The descriptor written from says nothing of auto-increment; the dataset's own does.
  Desc("ID")->SetIsAutoIncrement(true);
  // Name and number are taken from this descriptor. It has no actual name set, so no rs:basecolumn
  // is expected, while rs:nullable still follows from the field.
  TFieldDesc written;
  written.SetName("a<b&\"c\"");
  written.SetFieldNo(7);
  EXPECT_EQ(Attributes(Field("ID"), &written),
            R"(name="a&#x3c;b&#x26;&#x22;c&#x22;" rs:number="7" rs:nullable="true" rs:writeunknown="true" )"
            R"(rs:autoincrement="true")");
}

TEST(RowsetXmlValues, FieldValuesAsRowsetText) {
  // A year below 1000 shows that the text pads it to four digits, and the half second in the time
  // below shows that fractions are left out.
  const TDateTime date = EncodeDate(999, 1, 5);
  const TDateTime time = EncodeTime(7, 8, 9, 500);
  AnsiString bigBlob;
  // The bytes run 0, 7, 14, 21 and so on modulo 256, which makes both ends of the hex text
  // predictable.
  for (int i = 0; i < 70000; ++i) bigBlob += static_cast<char>(i * 7);
  // The first record has a value for each column, the second covers nulls, zero times, false and a
  // zero number. The BLOB value is built with an explicit length because it starts with a zero
  // byte, which would end a plain C string.
  TTestMemDataSet dataSet(
      {{"I8", dtInt8},       {"I16", dtInt16},       {"I32", dtInt32},     {"U16", dtUInt16},
       {"I64", dtInt64},     {"U32", dtUInt32},      {"U8", dtUInt8},      {"F", dtFloat},
       {"D", dtDate},        {"DT", dtDateTime},     {"T", dtTime},        {"BOOL", dtBoolean},
       {"M", dtMoney},       {"C", dtCurrency, 18, 4}, {"BLOB", dtBlob},   {"BY", dtBytes, 3},
       {"VB", dtVarBytes, 4}, {"HVB", dtHeapVarBytes, 4}, {"B", dtBcd, 20, 3}, {"S", dtString, 8},
       {"W", dtWideString, 6}, {"G", dtGuid, 38},    {"MEMO", dtMemo},     {"BIG", dtBlob}},
      {{Variant(-5), Variant(-300), Variant(-70000), Variant(60000), Variant(static_cast<Int64>(-9000000000LL)),
        Variant(static_cast<LongWord>(4000000000U)), Variant(200), Variant(-1.25), VarFromDateTime(date),
        VarFromDateTime(EncodeDateTime(999, 1, 5, 7, 8, 9, 500)), VarFromDateTime(time), Variant(true), Variant(2.5),
        Variant(Currency::FromRaw(-123456)), Variant(AnsiString("\0\xAB\x7F", 3)), Variant(TBytes{1, 0xFE, 3}),
        Variant(TBytes{9, 0x8a}), Variant(TBytes{}), Variant(StrToBcd("-123.456")), Variant("a<b"),
        Variant(u"\uD55C\u0151\U0001F600"), Variant("{01234567-89AB-CDEF-0123-456789ABCDEF}"), Variant("memo"),
        Variant(bigBlob)},
       {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(0.0), VarFromDateTime(EncodeDate(2024, 12, 31)), VarFromDateTime(EncodeDate(2024, 12, 31)),
        VarFromDateTime(0.0), Variant(false)}});
  dataSet.Open();
  auto text = [&](const char* name) {
    TField* field = dataSet.FieldByName(name);
    // The marker tells a call that writes an empty text, as expected for HVB, from one that leaves
    // the value alone.
    WideString value = u"<unset>";
    dataSet.DataSetService()->GetFieldXMLValue(field, dataSet.GetFieldDesc(field), value);
    return value;
  };
  // Dates get a zero time appended, times stand without a date, and binary values become two
  // uppercase hex digits a byte. The raw currency value -123456 counts ten-thousandths and so
  // reads -12.3456.
  const std::pair<const char*, AnsiString> expected[] = {
      {"I8", "-5"},
      {"I16", "-300"},
      {"I32", "-70000"},
      {"U16", "60000"},
      {"I64", "-9000000000"},
      {"U32", "4000000000"},
      {"U8", "200"},
      {"F", "-1.25"},
      {"D", "0999-01-05T00:00:00"},
      {"DT", "0999-01-05T07:08:09"},
      {"T", "07:08:09"},
      {"BOOL", "True"},
      {"M", "2.5"},
      {"C", "-12.3456"},
      {"BLOB", "00AB7F"},
      {"BY", "01FE03"},
      {"VB", "098A"},
      {"HVB", ""},
      {"B", "-123.456"},
      {"S", "a<b"},
      {"G", "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"MEMO", "memo"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(WideToAnsi(text(name)), value) << name;
  // Wide text keeps characters the ANSI code page has no place for.
  EXPECT_EQ(text("W"), u"\uD55C\u0151\U0001F600");

  // A blob longer than the pieces and chunks it is read in.
  const AnsiString big = WideToAnsi(text("BIG"));
  // 70000 bytes give two digits each. The check is an ASSERT because the substr calls below would
  // be out of range on a text that is too short.
  ASSERT_EQ(big.size(), 140000u);
  EXPECT_EQ(big.substr(0, 8), "00070E15");
  // The last two bytes are 69998 * 7 and 69999 * 7 modulo 256, that is 2 and 9.
  EXPECT_EQ(big.substr(big.size() - 4), "0209");

  // The text lambda reads the current record, so from here on the same calls return the second
  // record's values.
  dataSet.Next();
  EXPECT_EQ(text("D"), u"2024-12-31T00:00:00");
  EXPECT_EQ(text("DT"), u"2024-12-31T00:00:00");
  EXPECT_EQ(text("T"), u"00:00:00");
  EXPECT_EQ(text("BOOL"), u"False");
  EXPECT_EQ(text("F"), u"0");
}

}  // namespace
}  // namespace tervane
