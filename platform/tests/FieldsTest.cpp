/*
 * Exercises dataset fields on top of TArrayDataSet: conversions between types, range and format
 * errors, text limits, display text, calculated and lookup fields, nested definitions, blobs and
 * lookup by name. Value tests mostly go through TFieldTable, which pairs a definition with a field
 * for each column, opens the dataset and leaves a new record ready for writing. Show and Raised
 * turn a result or an exception into text, so one table of strings can hold both outcomes. Tests
 * about binding build their datasets by hand, because names, sizes and kinds have to be set before
 * the open that checks them. Three tests bound time or conversion counts instead of values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/dataset/DataSet.h"
#include "platform/tests/ArrayDataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTimeText.h"

namespace tervane {
namespace {

using ::testing::ElementsAre;
using testing::TArrayDataSet;

// The overload picked by the accessor's return type decides what Show prints. A date goes through
// the double overload, so it is compared as its serial number and not as a formatted date.
std::string ToText(Integer value) { return std::to_string(value); }
std::string ToText(double value) { return FloatToStr(value); }
// A Variant is described by its kind and not its contents, so that the table of expectations can
// check which type Value() hands back.
std::string ToText(const Variant& value) { return VarTypeAsText(VarType(value)); }

// The value read, as text, or "!" and the class of what the read raised.
template <class Read>
std::string Show(Read read) {
  try {
    return ToText(read());
  } catch (const Exception& error) {
    // The leading mark keeps an error apart from field text: a failed AsInteger gives
    // "!EConvertError". Exceptions outside the Exception hierarchy pass through and fail the test.
    return std::string("!") + error.ClassName();
  }
}

// "<class>: <message>" of what `action` raised.
std::string Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.Message();
  }
  // Returned when the action completes, so a missing exception shows up as a text mismatch in the
  // comparison.
  return "no error";
}

// A dataset with one field of each class given, named F0, F1..., with one empty record, editing it.
class TFieldTable {
 public:
  // One column of the table. A size of 0 means that SetSize is not called, and setup, when given,
  // adjusts the field before it joins the dataset.
  struct Column {
    TFieldClass fieldClass;
    TFieldType dataType;
    Integer size = 0;
    std::function<void(TField*)> setup = nullptr;
  };

  explicit TFieldTable(const std::vector<Column>& columns) : dataSet_(std::make_unique<TArrayDataSet>()) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      // The position makes the name, which is why the error texts expected from one-column tables
      // all speak of 'F0'.
      AnsiString name = "F";
      name += std::to_string(i);
      dataSet_->FieldDefs().Add(name, column.dataType, column.size);
      // The field is released from its smart pointer because the dataset passed to Create owns it
      // from here on. Deleting it here as well would free it twice.
      TField* field = column.fieldClass.Create(dataSet_.get()).release();
      // Classes without a variable size refuse a non-zero one, as TIntegerField does with 4, so
      // the call is skipped for columns that give no size.
      if (column.size != 0) field->SetSize(column.size);
      field->SetFieldName(name);
      if (column.setup) column.setup(field);
      // Attaching comes last, once the name, size and setup are in place, so that the open below
      // binds a fully described field to its definition.
      field->SetDataSet(dataSet_.get());
    }
    dataSet_->Open();
    // Append puts the dataset into the insert state. Without it the setters would raise, since
    // data fields can be written just in the edit and insert states.
    dataSet_->Append();
  }

  TArrayDataSet& DataSet() { return *dataSet_; }
  // Fields sit in the order of the columns, so index i is the field made from columns[i].
  TField* Field(std::size_t index) { return dataSet_->Fields()[static_cast<Integer>(index)]; }

 private:
  std::unique_ptr<TArrayDataSet> dataSet_;
};

TEST(Fields, DefaultFieldClassOfEveryType) {
  // The position in this array is the ordinal of the field type. Inserting or moving an enumerator
  // therefore shifts the expectations after it and shows up as a run of mismatches.
  const char* expected[FieldTypeCount] = {
      "",          "TStringField",  "TSmallintField", "TIntegerField", "TWordField",   "TBooleanField",
      "TFloatField", "TCurrencyField", "TBCDField",   "TDateField",    "TTimeField",   "TDateTimeField",
      "TBytesField", "TVarBytesField", "TAutoIncField", "TBlobField",  "TMemoField",   "TBlobField",
      "TMemoField",  "TBlobField",    "TBlobField",     "TBlobField",    "",             "TStringField",
      "TWideStringField", "TLargeintField", "TADTField", "TArrayField", "TReferenceField", "TDataSetField",
      "TBlobField",  "TMemoField",    "TVariantField",  "",              "",             "TGuidField",
      "TSQLTimeStampField", "TFMTBCDField"};
  for (int type = 0; type < FieldTypeCount; ++type) {
    TFieldClass fieldClass = DefaultFieldClass(static_cast<TFieldType>(type));
    // A type without a default class gives a null TFieldClass, which is tested before its name is
    // asked for. The type name in the failure message tells which ordinal is wrong.
    EXPECT_EQ(fieldClass ? fieldClass.ClassName() : "", std::string(expected[type])) << FieldTypeName(static_cast<TFieldType>(type));
  }
  // The ordinals the data-access library prints and stores.
  EXPECT_EQ(static_cast<int>(ftAutoInc), 14);
  EXPECT_EQ(static_cast<int>(ftWideString), 24);
  EXPECT_EQ(static_cast<int>(ftFMTBcd), 37);
  // An ordinal outside the known types is named by its number, so printing a foreign type code is
  // still possible.
  EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(52)), "Unknown(52)");
}

// Every field class: a value written as text reads back through each accessor, or raises the
// platform's error; Value survives a trip through SetValue.
TEST(Fields, ValuesRoundTripThroughTheAccessors) {
  // Expected date texts are made with the same formatting functions as the inputs, so the test
  // does not depend on the date and time formats in force.
  const TDateTime date = EncodeDate(2024, 3, 5);
  const TDateTime time = EncodeTime(13, 45, 30, 0);
  const TDateTime dateTime = EncodeDateTime(2024, 3, 5, 13, 45, 30, 0);
  const AnsiString stampText = SQLTimeStampToStr("", DateTimeToSQLTimeStamp(dateTime));
  const AnsiString guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
  const std::string access = "!EDatabaseError";
  const std::string convert = "!EConvertError";

  // One field class with its input text and what each accessor should give afterwards: text, or
  // "!" and an exception class. valueKind is the Variant type returned by Value().
  struct Row {
    TFieldTable::Column column;
    AnsiString input;
    std::string asString, asInteger, asFloat, asDateTime, valueKind;
  };
  using C = TFieldTable::Column;
  // Precision is set in the setup step because Column carries no more than the size, which for
  // this class is the number of decimals.
  auto fmtBcd = [](TField* field) { static_cast<TFMTBCDField*>(field)->SetPrecision(10); };
  // Rounding to an integer takes halves to even: 2.5 gives 2 and 3.5 gives 4. The FMTBcd column
  // cuts extra decimals instead of rounding them, so -1234.5678 with three decimals is stored as
  // -1234.567, and its integer reading is then rounded to -1235. The BCD column keeps 12.345
  // although its size is 2. Text is parsed on reading, so "hello" raises a conversion error, while
  // types that have no such accessor at all raise EDatabaseError. Fixed-length bytes are padded
  // with zeros to four, variable ones are not.
  const std::vector<Row> rows = {
      {C{TFieldClass::Of<TStringField>(), ftString, 10}, "42", "42", "42", "42", convert, "String"},
      {C{TFieldClass::Of<TStringField>(), ftString, 10}, "hello", "hello", convert, convert, convert, "String"},
      {C{TFieldClass::Of<TWideStringField>(), ftWideString, 10}, "wide", "wide", convert, convert, convert, "OleStr"},
      {C{TFieldClass::Of<TGuidField>(), ftGuid, 38}, guid, guid, convert, convert, convert, "String"},
      {C{TFieldClass::Of<TSmallintField>(), ftSmallint}, "-123", "-123", "-123", "-123", access, "Integer"},
      {C{TFieldClass::Of<TIntegerField>(), ftInteger}, "2000000000", "2000000000", "2000000000", "2000000000",
       access, "Integer"},
      {C{TFieldClass::Of<TWordField>(), ftWord}, "65535", "65535", "65535", "65535", access, "Integer"},
      {C{TFieldClass::Of<TAutoIncField>(), ftAutoInc}, "7", "7", "7", "7", access, "Integer"},
      {C{TFieldClass::Of<TLargeintField>(), ftLargeint}, "5000000000", "5000000000", "!ERangeError", "5000000000",
       access, "Int64"},
      {C{TFieldClass::Of<TFloatField>(), ftFloat}, "2.5", "2.5", "2", "2.5", access, "Double"},
      {C{TFieldClass::Of<TCurrencyField>(), ftCurrency}, "3.5", "3.5", "4", "3.5", access, "Double"},
      {C{TFieldClass::Of<TBCDField>(), ftBCD, 2}, "12.345", "12.345", "12", "12.345", access, "Currency"},
      {C{TFieldClass::Of<TFMTBCDField>(), ftFMTBcd, 3, fmtBcd}, "-1234.5678", "-1234.567", "-1235", "-1234.567",
       access, "FMTBcd"},
      {C{TFieldClass::Of<TBooleanField>(), ftBoolean}, "tr", "True", access, access, access, "Boolean"},
      {C{TFieldClass::Of<TDateField>(), ftDate}, DateToStr(date), DateToStr(date), access, FloatToStr(date),
       FloatToStr(date), "Date"},
      {C{TFieldClass::Of<TTimeField>(), ftTime}, TimeToStr(time), TimeToStr(time), access, FloatToStr(time),
       FloatToStr(time), "Date"},
      {C{TFieldClass::Of<TDateTimeField>(), ftDateTime}, DateTimeToStr(dateTime), DateTimeToStr(dateTime), access,
       FloatToStr(dateTime), FloatToStr(dateTime), "Date"},
      {C{TFieldClass::Of<TSQLTimeStampField>(), ftTimeStamp}, stampText, stampText, access, FloatToStr(dateTime),
       FloatToStr(dateTime), "SQLTimeStamp"},
      {C{TFieldClass::Of<TBytesField>(), ftBytes, 4}, "ab", std::string("ab\0\0", 4), access, access, access,
       "Array Byte"},
      {C{TFieldClass::Of<TVarBytesField>(), ftVarBytes, 4}, "abc", "abc", access, access, access, "Array Byte"},
      {C{TFieldClass::Of<TBlobField>(), ftBlob}, "blob data", "blob data", access, access, access, "Array Byte"},
      {C{TFieldClass::Of<TMemoField>(), ftMemo}, "memo text", "memo text", access, access, access, "String"},
      {C{TFieldClass::Of<TWideMemoField>(), ftMemo}, "wide memo", "wide memo", access, access, access, "OleStr"},
      {C{TFieldClass::Of<TVariantField>(), ftVariant}, "99", "99", "99", "99", "!EVariantTypeCastError", "String"},
  };
  std::vector<TFieldTable::Column> columns;
  for (const Row& row : rows) columns.push_back(row.column);
  // All classes share one record, so row i belongs to field i, and a write that spilled into a
  // neighbour's storage would show in the neighbour's row.
  TFieldTable table(columns);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    TField* field = table.Field(i);
    SCOPED_TRACE(std::string(field->ClassName()) + " " + rows[i].input);
    // The null checks run just before this field's own write, and after the writes to the fields
    // before it. They therefore also show that those earlier writes did not touch this field.
    EXPECT_TRUE(field->IsNull());
    EXPECT_TRUE(VarIsNull(field->Value()));
    EXPECT_EQ(field->AsString(), "");
    field->SetAsString(rows[i].input);
    EXPECT_FALSE(field->IsNull());
  }
  // Reading starts after the post, so the values checked below come from the stored record and not
  // just from the edit buffer.
  table.DataSet().Post();

  for (std::size_t i = 0; i < rows.size(); ++i) {
    TField* field = table.Field(i);
    const Row& row = rows[i];
    SCOPED_TRACE(std::string(field->ClassName()) + " " + row.input);
    EXPECT_EQ(field->AsString(), row.asString);
    // The read happens inside the lambda so that Show can catch what it raises. Called as a plain
    // argument, it would end the test before Show ran.
    EXPECT_EQ(Show([&] { return field->AsInteger(); }), row.asInteger);
    EXPECT_EQ(Show([&] { return field->AsFloat(); }), row.asFloat);
    EXPECT_EQ(Show([&] { return field->AsDateTime(); }), row.asDateTime);
    EXPECT_EQ(Show([&] { return field->Value(); }), row.valueKind);
  }

  // Value written back into a cleared field gives the same value.
  table.DataSet().Edit();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TField* field = table.Field(i);
    SCOPED_TRACE(field->ClassName());
    // The value is taken before Clear, which would leave nothing to write back.
    Variant value = field->Value();
    field->Clear();
    EXPECT_TRUE(field->IsNull());
    field->SetValue(value);
    EXPECT_EQ(field->AsString(), rows[i].asString);
    // The kind has to survive as well as the text: a BCD field that gave Currency must not come
    // back as Double.
    EXPECT_EQ(VarType(field->Value()), VarType(value));
  }
  table.DataSet().Post();
}

TEST(Fields, NumbersWrittenThroughTheTypedSetters) {
  using C = TFieldTable::Column;
  // The order here fixes the indexes used below. The string column has 20 bytes, enough for the
  // number texts written to it.
  TFieldTable table({C{TFieldClass::Of<TIntegerField>(), ftInteger}, C{TFieldClass::Of<TFloatField>(), ftFloat},
                     C{TFieldClass::Of<TBCDField>(), ftBCD, 4}, C{TFieldClass::Of<TLargeintField>(), ftLargeint},
                     C{TFieldClass::Of<TStringField>(), ftString, 20}, C{TFieldClass::Of<TDateTimeField>(), ftDateTime}});
  TField* integer = table.Field(0);
  TField* floating = table.Field(1);
  TField* bcd = table.Field(2);
  TField* large = table.Field(3);
  TField* text = table.Field(4);
  TField* stamp = table.Field(5);

  integer->SetAsFloat(2.5);  // halves to even
  EXPECT_EQ(integer->AsInteger(), 2);
  integer->SetAsFloat(3.5);
  EXPECT_EQ(integer->AsInteger(), 4);
  floating->SetAsInteger(-7);
  EXPECT_EQ(floating->AsFloat(), -7.0);
  // Raw Currency counts ten-thousandths, so 12345 is 1.2345.
  floating->SetAsCurrency(Currency::FromRaw(12345));
  EXPECT_EQ(floating->AsString(), "1.2345");
  // 0.125 is held exactly in four decimals: the raw value is 1250, and the BCD text drops the
  // trailing zero.
  bcd->SetAsFloat(0.125);
  EXPECT_EQ(bcd->AsCurrency(), Currency::FromRaw(1250));
  EXPECT_EQ(BcdToStr(bcd->AsBCD()), "0.125");
  // The value lies outside the 32-bit range, so a conversion that passed through Integer on the
  // way would fail or change it.
  large->SetAsBCD(StrToBcd("-9000000000"));
  EXPECT_EQ(large->AsLargeInt(), -9000000000LL);
  text->SetAsFloat(1.5);
  EXPECT_EQ(text->AsString(), "1.5");
  text->SetAsBoolean(true);
  EXPECT_TRUE(text->AsBoolean());
  // A string field stores a Boolean as one letter, and AsBoolean has to accept that letter again.
  EXPECT_EQ(text->AsString(), "T");
  // The last millisecond of a year shows rounding errors at once: one step too far would turn the
  // result into the year 2000.
  stamp->SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999)));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", stamp->AsDateTime()), "1999-12-31 23:59:59.999");
  table.DataSet().Post();
}

TEST(Fields, BadValuesRaiseThePlatformsErrors) {
  // A column, the write that must fail on it, and the full text of the error in the form that
  // Raised builds.
  struct Row {
    TFieldTable::Column column;
    std::function<void(TField*)> write;
    std::string error;
  };
  using C = TFieldTable::Column;
  // The lambda keeps the pointer and not a copy of the text. That holds for the string literals
  // used here, which live as long as the program.
  auto text = [](const char* value) { return [value](TField* field) { field->SetAsString(value); }; };
  // The rows separate three failures: text that does not parse, a number that parses but falls
  // outside the range, and a setter the class does not support. Limits come from the type
  // (Smallint stops at 32767), from SetMinValue and SetMaxValue, or from precision and size: five
  // digits with two decimals allow up to 999.99. Where just a maximum is set, the message gives 0
  // as the lower end. Dates and times raise EConvertError, without the field's name.
  const std::vector<Row> rows = {
      {C{TFieldClass::Of<TIntegerField>(), ftInteger}, text("12x"),
       "EDatabaseError: '12x' is not a valid integer value for field 'F0'"},
      {C{TFieldClass::Of<TSmallintField>(), ftSmallint}, text("40000"),
       "EDatabaseError: 40000 is not a valid value for field 'F0'. The allowed range is -32768 to 32767"},
      {C{TFieldClass::Of<TWordField>(), ftWord}, text("-1"),
       "EDatabaseError: -1 is not a valid value for field 'F0'. The allowed range is 0 to 65535"},
      {C{TFieldClass::Of<TIntegerField>(), ftInteger, 0,
         [](TField* f) {
           // With limits 1 and 10, the value 11 is refused although it fits the type easily.
           static_cast<TIntegerField*>(f)->SetMinValue(1);
           static_cast<TIntegerField*>(f)->SetMaxValue(10);
         }},
       text("11"), "EDatabaseError: 11 is not a valid value for field 'F0'. The allowed range is 1 to 10"},
      {C{TFieldClass::Of<TLargeintField>(), ftLargeint}, text("9223372036854775808"),
       "EDatabaseError: '9223372036854775808' is not a valid integer value for field 'F0'"},
      {C{TFieldClass::Of<TLargeintField>(), ftLargeint, 0,
         [](TField* f) { static_cast<TLargeintField*>(f)->SetMaxValue(9999999999LL); }},
       text("10000000000"),
       "EDatabaseError: 10000000000 is not a valid value for field 'F0'. The allowed range is 0 to 9999999999"},
      {C{TFieldClass::Of<TFloatField>(), ftFloat}, text("1,5x"),
       "EDatabaseError: '1,5x' is not a valid floating point value for field 'F0'"},
      {C{TFieldClass::Of<TFloatField>(), ftFloat, 0,
         [](TField* f) { static_cast<TFloatField*>(f)->SetMaxValue(999.99); }},
       text("1000"), "EDatabaseError: 1000 is not a valid value for field 'F0'. The allowed range is 0 to 999.99"},
      {C{TFieldClass::Of<TBCDField>(), ftBCD, 4}, text("abc"),
       "EDatabaseError: 'abc' is not a valid floating point value for field 'F0'"},
      {C{TFieldClass::Of<TBCDField>(), ftBCD, 4,
         [](TField* f) {
           // 5.5 exceeds the upper limit by a fraction, so a check made after rounding or cutting
           // to a whole number could let it through.
           static_cast<TBCDField*>(f)->SetMinValue(Currency::FromInt64(-5));
           static_cast<TBCDField*>(f)->SetMaxValue(Currency::FromInt64(5));
         }},
       text("5.5"), "EDatabaseError: 5.5 is not a valid value for field 'F0'. The allowed range is -5 to 5"},
      {C{TFieldClass::Of<TFMTBCDField>(), ftFMTBcd, 2, [](TField* f) { static_cast<TFMTBCDField*>(f)->SetPrecision(5); }},
       text("12345.6"),
       "EDatabaseError: 12345.6 is not a valid value for field 'F0'. The allowed range is -999.99 to 999.99"},
      {C{TFieldClass::Of<TBooleanField>(), ftBoolean}, text("maybe"),
       "EDatabaseError: 'maybe' is not a valid boolean value for field 'F0'"},
      {C{TFieldClass::Of<TDateField>(), ftDate}, text("2024. 13. 45."),
       "EConvertError: '2024. 13. 45.' is not a valid date"},
      {C{TFieldClass::Of<TTimeField>(), ftTime}, text("25:61"), "EConvertError: '25:61' is not a valid time"},
      {C{TFieldClass::Of<TBooleanField>(), ftBoolean}, [](TField* f) { f->SetAsInteger(1); },
       "EDatabaseError: Cannot access field 'F0' as type Integer"},
      {C{TFieldClass::Of<TDateField>(), ftDate}, [](TField* f) { f->SetAsBoolean(true); },
       "EDatabaseError: Cannot access field 'F0' as type Boolean"},
  };
  for (const Row& row : rows) {
    // A fresh table for each row keeps the field's name at F0 and leaves no value behind from an
    // earlier row.
    TFieldTable table({row.column});
    TField* field = table.Field(0);
    SCOPED_TRACE(field->ClassName());
    EXPECT_EQ(Raised([&] { row.write(field); }), row.error);
    // Nothing was stored.
    EXPECT_TRUE(field->IsNull());
  }

  // A Variant that does not convert raises the Variant's own error.
  TFieldTable table({TFieldTable::Column{TFieldClass::Of<TIntegerField>(), ftInteger}});
  // The conversion fails inside the Variant before the field sees a number, so the error is not
  // wrapped into the field's own EDatabaseError.
  EXPECT_THROW(table.Field(0)->SetValue(Variant("abc")), EVariantTypeCastError);
  // Reading a large integer into a narrower type never wraps.
  TFieldTable large({TFieldTable::Column{TFieldClass::Of<TFloatField>(), ftFloat}});
  // 3e9 is more than the 2147483647 an Integer can hold, yet it is an exact double, so the failure
  // comes from the range and not from precision.
  large.Field(0)->SetAsFloat(3e9);
  EXPECT_EQ(Show([&] { return large.Field(0)->AsInteger(); }), "!ERangeError");
}

TEST(Fields, TextIsCutOnCharacterBoundaries) {
  using C = TFieldTable::Column;
  // The two sizes count different units: 5 is bytes of the code page, 3 is UTF-16 code units.
  TFieldTable table({C{TFieldClass::Of<TStringField>(), ftString, 5}, C{TFieldClass::Of<TWideStringField>(), ftWideString, 3}});
  // Three Hangul syllables take six bytes in code page 949: five bytes hold two of them.
  const AnsiString hangul = WideToAnsi(u"\uAC00\uB098\uB2E4");
  // Stops the test if the conversion does not give two bytes per syllable, because the cut
  // expected below at byte 4 rests on that.
  ASSERT_EQ(hangul.size(), 6u);
  table.Field(0)->SetAsString(hangul);
  // A plain cut at five bytes would leave the first half of the third syllable, so the text goes
  // back to the last whole character, at four.
  EXPECT_EQ(table.Field(0)->AsString(), hangul.substr(0, 4));
  table.Field(0)->SetAsString("abcdefg");
  // With single-byte text the full five bytes are used, which shows that the field does not give
  // up space without need.
  EXPECT_EQ(table.Field(0)->AsString(), "abcde");

  // A surrogate pair is kept whole or dropped whole.
  table.Field(1)->SetAsWideString(u"ab\U0001F600c");
  // In UTF-16 the input is a, b, two surrogates, c. The third unit would be half a pair, so two
  // units remain.
  EXPECT_EQ(table.Field(1)->AsWideString(), u"ab");
  table.Field(1)->SetAsWideString(u"a\U0001F600c");
  // Here the pair takes units two and three and fits exactly, so just the final c is lost.
  EXPECT_EQ(table.Field(1)->AsWideString(), u"a\U0001F600");
  EXPECT_EQ(table.Field(1)->AsString(), WideToAnsi(u"a\U0001F600"));
  table.DataSet().Post();
}

TEST(Fields, DisplayTextFollowsTheFieldsSettings) {
  using C = TFieldTable::Column;
  TFieldTable table({C{TFieldClass::Of<TBooleanField>(), ftBoolean}, C{TFieldClass::Of<TDateTimeField>(), ftDateTime},
                     C{TFieldClass::Of<TFloatField>(), ftFloat}, C{TFieldClass::Of<TMemoField>(), ftMemo}});
  // The static casts in this test hold because the table made each field from the class named at
  // the same position.
  auto* flag = static_cast<TBooleanField*>(table.Field(0));
  // The text for true comes before the semicolon and the one for false after it. Input may be a
  // shortened form in either case, so "n" is taken as No and "YE" as Yes.
  flag->SetDisplayValues("Yes;No");
  flag->SetAsString("n");
  EXPECT_FALSE(flag->AsBoolean());
  EXPECT_EQ(flag->AsString(), "No");
  flag->SetAsString("YE");
  EXPECT_EQ(flag->DisplayText(), "Yes");

  auto* stamp = static_cast<TDateTimeField*>(table.Field(1));
  stamp->SetAsDateTime(EncodeDateTime(2024, 3, 5, 6, 7, 8, 0));
  stamp->SetDisplayFormat("yyyy-mm-dd hh:nn");
  EXPECT_EQ(stamp->DisplayText(), "2024-03-05 06:07");
  // The display format shapes DisplayText alone. Text, the form meant for editing, keeps the
  // seconds that the format leaves out.
  EXPECT_EQ(stamp->Text(), DateTimeToStr(EncodeDateTime(2024, 3, 5, 6, 7, 8, 0)));

  auto* number = static_cast<TFloatField*>(table.Field(2));
  number->SetAsFloat(3.14159265);
  // Precision counts significant digits, so 3 gives 3.14. It limits what is shown and leaves the
  // stored value and the editing text whole.
  number->SetPrecision(3);
  EXPECT_EQ(number->DisplayText(), "3.14");
  EXPECT_EQ(number->Text(), "3.14159265");

  auto* memo = static_cast<TMemoField*>(table.Field(3));
  // A memo shows a marker in place of its contents, and the letter case tells its state: "(Memo)"
  // while null, "(MEMO)" once it holds text.
  EXPECT_EQ(memo->DisplayText(), "(Memo)");
  memo->SetAsString("text");
  EXPECT_EQ(memo->DisplayText(), "(MEMO)");
  EXPECT_EQ(memo->Text(), "text");

  // Handlers for the two text events. The events keep the address of this object, so it has to
  // stay alive while the field may still call them.
  struct Texts : TObject {
    // AsString is read here because it does not go through the event. Text or DisplayText would
    // call this handler again without end.
    void Get(TField* field, AnsiString& text, bool display) { text = (display ? "shown " : "edited ") + field->AsString(); }
    AnsiString set;
    void Set(TField*, const AnsiString& text) { set = text; }
  } texts;
  number->OnGetText = TFieldGetTextEvent(&texts, &Texts::Get);
  number->OnSetText = TFieldSetTextEvent(&texts, &Texts::Set);
  EXPECT_EQ(number->DisplayText(), "shown 3.14159265");
  EXPECT_EQ(number->Text(), "edited 3.14159265");
  // With a handler set, SetText passes the text on and leaves storing to the handler. This one
  // stores nothing in the field, so "typed" is not parsed as a number and the old value stays.
  number->SetText("typed");
  EXPECT_EQ(texts.set, "typed");
  EXPECT_EQ(number->AsFloat(), 3.14159265);
  table.DataSet().Post();
}

// Field definitions of a wide result cost in proportion to their number: adding and naming them
// (half as an open does, half through Add with its duplicate check), finding one by name, and
// clearing them all. Measured by growth, each phase on its own, at 5,000 and 160,000 columns taken
// in turn (best of five each, steady clock). Below 5,000 the per-column cost still rises (under Wine
// the growing lists move to blocks of their own and leave the caches) and then stays flat: eight
// times the columns cost up to twenty-two times the time, so thirty-two times the columns may cost
// up to about ninety times. Quadratic work grows 1,024-fold: the bound of 256 lies two doublings
// below it and more than one above linear growth.
TEST(Fields, WideFieldDefinitionsCostInProportionToTheirNumber) {
  using Clock = std::chrono::steady_clock;
  // The best times of one size. They start at an hour so that the first measured run replaces
  // them.
  struct Cost {
    Clock::duration build = std::chrono::hours(1);
    Clock::duration clear = std::chrono::hours(1);
  };
  auto run = [](Integer columns, Cost& best) {
    std::vector<AnsiString> names;
    // The names are built before the clock starts, so the cost of making strings does not count
    // towards the definitions.
    for (Integer i = 0; i < columns; ++i) names.push_back("C" + IntToStr(i));
    auto dataSet = std::make_unique<TArrayDataSet>();
    TFieldDefs& defs = dataSet->FieldDefs();
    const auto start = Clock::now();
    // The bracket holds back the list's update work while definitions are added without names and
    // named afterwards.
    defs.BeginUpdate();
    for (Integer i = 0; i < columns / 2; ++i) {
      TFieldDef* def = defs.AddFieldDef();
      def->SetName(names[i]);
      def->SetDataType(ftInteger);
    }
    defs.EndUpdate();
    for (Integer i = columns / 2; i < columns; ++i) defs.Add(names[i], ftInteger);
    // The lookup is inside the measured build phase, so work put off until the first search by
    // name is counted too.
    EXPECT_EQ(defs.IndexOf(names[columns - 1]), columns - 1);
    const auto built = Clock::now();
    defs.Clear();
    const auto cleared = Clock::now();
    // The minimum is kept because interruptions can just lengthen a run, so the shortest one is
    // nearest to the real cost.
    best.build = std::min(best.build, built - start);
    best.clear = std::min(best.clear, cleared - built);
  };
  Cost small, large;
  // Taking the sizes alternately means that a slow spell of the machine is likely to hit both and
  // not just one side of the ratio.
  for (int attempt = 0; attempt < 5; ++attempt) {
    run(5000, small);
    run(160000, large);
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // If the small build takes 2 ms, the large one may take up to 512 ms. Linear growth would need
  // about 64 ms and quadratic growth about 2,048 ms.
  EXPECT_LT(ms(large.build), 256.0 * ms(small.build)) << "adding: " << ms(small.build) << " vs " << ms(large.build) << " ms";
  EXPECT_LT(ms(large.clear), 256.0 * ms(small.clear)) << "clearing: " << ms(small.clear) << " vs " << ms(large.clear) << " ms";
}

// The calculated-field rule: computed when a record is read into a buffer, and in the edit and
// insert states after a data field changes while AutoCalcFields is on.
TEST(Fields, CalculatedFieldsFollowReadsAndChanges) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("PRICE", ftFloat);
  dataSet->FieldDefs().Add("QTY", ftInteger);
  // The data fields are made from their definitions, and TOTAL by hand because it has no
  // definition and no column.
  for (Integer i = 0; i < dataSet->FieldDefs().Count(); ++i) dataSet->FieldDefs()[i]->CreateField(dataSet.get());
  auto* total = new TFloatField(dataSet.get());
  total->SetFieldName("TOTAL");
  // The kind is set before the field is attached. A data field named TOTAL would be looked for
  // among the definitions, and the open would fail.
  total->SetFieldKind(fkCalculated);
  total->SetDataSet(dataSet.get());

  // The handler with a record of its use: how often it ran, the dataset state at each call, and
  // the message of the write it is not allowed to make.
  struct Calculator : TObject {
    Integer calls = 0;
    std::vector<TDataSetState> states;
    std::string writeError;
    void Calc(TDataSet* dataSet) {
      ++calls;
      states.push_back(dataSet->State());
      dataSet->FieldByName("TOTAL")->SetAsFloat(dataSet->FieldByName("PRICE")->AsFloat() *
                                               dataSet->FieldByName("QTY")->AsInteger());
      // The refused write is caught here so that the handler ends normally. Otherwise the
      // exception would leave through the record read that called it.
      try {
        dataSet->FieldByName("QTY")->SetAsInteger(0);
      } catch (const EDatabaseError& error) {
        writeError = error.Message();
      }
    }
  } calculator;
  // The handler is connected before the open because records are calculated as they are read into
  // a buffer.
  dataSet->OnCalcFields = TDataSetNotifyEvent(&calculator, &Calculator::Calc);
  dataSet->Open();
  // The calculation area takes one byte more than the field's data.
  EXPECT_EQ(dataSet->CalcFieldsSize(), total->DataSize() + 1);
  // No column stands behind the field, so it has no ordinary field number.
  EXPECT_EQ(total->FieldNo(), -1);
  // The values go to PRICE and QTY, and TOTAL follows from them: 2.5 times 4 is 10, and 1.0 times
  // 3 is 3.
  dataSet->AppendRecord({2.5, 4});
  dataSet->AppendRecord({1.0, 3});
  dataSet->First();
  EXPECT_EQ(total->AsFloat(), 10.0);
  dataSet->Next();
  EXPECT_EQ(total->AsFloat(), 3.0);
  for (TDataSetState state : calculator.states) EXPECT_EQ(state, dsCalcFields);
  // Data fields cannot be written while calculating.
  EXPECT_EQ(calculator.writeError, "Dataset not in edit or insert mode");

  dataSet->Edit();
  // The count restarts after Edit, so the calculation checked next can come just from the change
  // to QTY. The handler's own refused write must not start another one.
  calculator.calls = 0;
  dataSet->FieldByName("QTY")->SetAsInteger(5);
  EXPECT_EQ(calculator.calls, 1);
  // The second record is current: 1.0 times the new quantity 5.
  EXPECT_EQ(total->AsFloat(), 5.0);

  dataSet->SetAutoCalcFields(false);
  dataSet->FieldByName("QTY")->SetAsInteger(6);
  // With automatic calculation off, the quantity is 6 while the total still shows the result for
  // 5. The two agree again after the post.
  EXPECT_EQ(total->AsFloat(), 5.0);
  dataSet->Post();  // re-read into the buffer: calculated again
  EXPECT_EQ(total->AsFloat(), 6.0);
  EXPECT_EQ(dataSet->State(), dsBrowse);

  // A calculated field has no old value.
  dataSet->Edit();
  EXPECT_TRUE(VarIsNull(total->OldValue()));
  dataSet->Cancel();
}

TEST(Fields, LookupFieldsReadAndWriteThroughTheirKeys) {
  auto codes = std::make_unique<TArrayDataSet>();
  codes->FieldDefs().Add("CODE", ftInteger);
  codes->FieldDefs().Add("LABEL", ftString, 10);
  codes->Open();
  codes->AppendRecord({1, "one"});
  codes->AppendRecord({2, "two"});

  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("CODE", ftInteger);
  dataSet->FieldDefs()[0]->CreateField(dataSet.get());
  auto* label = new TStringField(dataSet.get());
  label->SetFieldName("LABELTEXT");
  label->SetSize(10);
  label->SetFieldKind(fkLookup);
  // The link has two sides: KeyFields names fields of this dataset, LookupKeyFields the matching
  // ones in the lookup dataset. LookupResultField names the field whose value is shown.
  label->SetLookupDataSet(codes.get());
  label->SetKeyFields("CODE");
  label->SetLookupKeyFields("CODE");
  label->SetLookupResultField("LABEL");
  label->SetDataSet(dataSet.get());
  dataSet->Open();
  // Codes 1 and 2 have a match and 3 has none. The third record shows that a missing match gives a
  // null text and not an error.
  for (Integer code : {1, 2, 3}) dataSet->AppendRecord({code});

  std::vector<std::string> labels;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) labels.push_back(label->AsString());
  EXPECT_THAT(labels, ElementsAre("one", "two", ""));

  dataSet->First();
  dataSet->Edit();
  dataSet->FieldByName("CODE")->SetAsInteger(2);
  // The label follows the key while the record is still being edited, before any post.
  EXPECT_EQ(label->AsString(), "two");
  // Writing the lookup field writes the key of the record it names.
  label->SetValue(Variant("one"));
  // Assigning the label searched the other way: "one" belongs to code 1, so the key went from 2
  // back to 1.
  EXPECT_EQ(dataSet->FieldByName("CODE")->AsInteger(), 1);
  EXPECT_EQ(label->AsString(), "one");
  dataSet->Post();

  // Incomplete lookup information is refused when the dataset binds its fields.
  dataSet->Close();
  label->SetLookupResultField("");
  EXPECT_EQ(Raised([&] { dataSet->Open(); }), "EDatabaseError: Lookup information for field 'LABELTEXT' is incomplete");
  // The refused open must leave the dataset closed and not half bound.
  EXPECT_FALSE(dataSet->Active());
  // The lookup dataset going away clears the link.
  codes.reset();
  // The label outlives the lookup dataset here. A link kept after the reset would point at freed
  // memory.
  EXPECT_EQ(label->LookupDataSet(), nullptr);
}

// Covers nested definitions in both shapes: with the object view on, parents hold their children
// as fields, and with it off the leaves stand side by side at the top level.
TEST(Fields, DefinitionsWithChildrenCreateObjectAndArrayFields) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  TFieldDefs& defs = dataSet->FieldDefs();
  defs.Add("ID", ftInteger);
  TFieldDef* address = defs.Add("ADDR", ftADT);
  address->ChildDefs().Add("CITY", ftString, 20);
  address->ChildDefs().Add("ZIP", ftInteger);
  // The array has size 2 and a child definition for each element. The children are named by
  // number, and that number becomes the index in the full name.
  TFieldDef* phones = defs.Add("PHONES", ftArray, 2);
  phones->ChildDefs().Add("0", ftString, 12);
  phones->ChildDefs().Add("1", ftString, 12);
  TFieldDef* amount = defs.Add("AMOUNT", ftBCD, 2);
  amount->SetPrecision(10);
  defs.Add("NOTE", ftMemo);
  // The cursor numbers every definition, children included.
  for (Integer i = 0; i < dataSet->FieldDefList().Count(); ++i) dataSet->FieldDefList()[i]->SetFieldNo(i + 1);

  // The definition list runs depth first, a parent before its children. Members of an object are
  // joined with a dot, elements of an array with an index in brackets.
  std::vector<std::string> defNames;
  for (Integer i = 0; i < dataSet->FieldDefList().Count(); ++i) defNames.push_back(dataSet->FieldDefList().Strings(i));
  EXPECT_THAT(defNames, ElementsAre("ID", "ADDR", "ADDR.CITY", "ADDR.ZIP", "PHONES", "PHONES[0]", "PHONES[1]",
                                    "AMOUNT", "NOTE"));

  // Set while the dataset is closed, because the open decides which fields are made.
  dataSet->SetObjectView(true);
  dataSet->Open();
  auto describe = [](const std::vector<TField*>& fields) {
    std::vector<std::string> names;
    for (TField* field : fields) names.push_back(field->FullName() + ":" + field->ClassName());
    return names;
  };
  // Fields() holds the top level alone, while FieldList() below also walks into the children.
  std::vector<TField*> top(dataSet->Fields().begin(), dataSet->Fields().end());
  EXPECT_THAT(describe(top), ElementsAre("ID:TIntegerField", "ADDR:TADTField", "PHONES:TArrayField",
                                         "AMOUNT:TBCDField", "NOTE:TMemoField"));
  EXPECT_THAT(describe(dataSet->FieldList()),
              ElementsAre("ID:TIntegerField", "ADDR:TADTField", "ADDR.CITY:TStringField", "ADDR.ZIP:TIntegerField",
                          "PHONES:TArrayField", "PHONES[0]:TStringField", "PHONES[1]:TStringField",
                          "AMOUNT:TBCDField", "NOTE:TMemoField"));
  auto* addr = static_cast<TADTField*>(dataSet->FieldByName("ADDR"));
  EXPECT_EQ(addr->FieldCount(), 2);
  EXPECT_EQ(addr->Fields()[0]->FieldName(), "CITY");
  // An array element carries the array's name and index in its own field name, unlike an object's
  // member, which is plain CITY.
  EXPECT_EQ(static_cast<TArrayField*>(dataSet->FieldByName("PHONES"))->Fields()[1]->FieldName(), "PHONES[1]");
  EXPECT_EQ(static_cast<TBCDField*>(dataSet->FieldByName("AMOUNT"))->Precision(), 10);
  EXPECT_EQ(dataSet->FieldByName("AMOUNT")->Size(), 2);
  EXPECT_EQ(dataSet->FieldByName("ADDR.CITY")->Size(), 20);
  // The number set on the definition reaches the field: ID is 1, ADDR 2, ADDR.CITY 3 and ADDR.ZIP
  // 4, so parents take a number too.
  EXPECT_EQ(dataSet->FieldByName("ADDR.ZIP")->FieldNo(), 4);

  dataSet->Append();
  EXPECT_TRUE(addr->IsNull());
  dataSet->FieldByName("ADDR.CITY")->SetAsString("Seoul");
  dataSet->FieldByName("PHONES[1]")->SetAsString("555");
  dataSet->Post();
  // One child with a value is enough. ZIP was left null, yet the object as a whole is not.
  EXPECT_FALSE(addr->IsNull());
  Variant value = addr->Value();
  ASSERT_TRUE(VarIsArray(value));
  // The array follows the order of the child definitions, so CITY is element 0 and the unset ZIP
  // is a null at element 1.
  EXPECT_EQ(value.GetElement(0).AsString(), "Seoul");
  EXPECT_TRUE(VarIsNull(value.GetElement(1)));
  EXPECT_EQ(addr->AsString(), "(ADT)");
  dataSet->Close();

  // Without the object view the leaves are top-level fields named by their full names.
  dataSet->SetObjectView(false);
  dataSet->Open();
  std::vector<TField*> flat(dataSet->Fields().begin(), dataSet->Fields().end());
  EXPECT_THAT(describe(flat), ElementsAre("ID:TIntegerField", "ADDR.CITY:TStringField", "ADDR.ZIP:TIntegerField",
                                          "PHONES[0]:TStringField", "PHONES[1]:TStringField", "AMOUNT:TBCDField",
                                          "NOTE:TMemoField"));
  dataSet->Close();
}

// Opening compares fields made beforehand with the definitions. In these messages "expecting" is
// what the field declares and "actual" what the definition says.
TEST(Fields, PersistentFieldsAreCheckedAgainstTheDefinitions) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->SetName("Orders");
  dataSet->FieldDefs().Add("NAME", ftString, 10);
  auto* name = new TStringField(dataSet.get());
  name->SetFieldName("NAME");
  name->SetSize(12);
  name->SetDataSet(dataSet.get());
  EXPECT_EQ(Raised([&] { dataSet->Open(); }),
            "EDatabaseError: Orders: Size mismatch for field 'NAME', expecting: 12 actual: 10");
  // Deleting the field also takes it out of the dataset. Left in place, it would make the next
  // case fail on its size or on the duplicate name.
  delete name;

  auto* wrong = new TIntegerField(dataSet.get());
  wrong->SetFieldName("NAME");
  wrong->SetDataSet(dataSet.get());
  EXPECT_EQ(Raised([&] { dataSet->Open(); }),
            "EDatabaseError: Orders: Type mismatch for field 'NAME', expecting: Integer actual: String");
  delete wrong;

  // This field stays attached after the failed open, because the duplicate check further down
  // needs a GONE to collide with.
  auto* missing = new TIntegerField(dataSet.get());
  missing->SetFieldName("GONE");
  missing->SetDataSet(dataSet.get());
  EXPECT_EQ(Raised([&] { dataSet->Open(); }), "EDatabaseError: Orders: Field 'GONE' not found");
  // Three opens failed in a row, and none of them left the dataset active.
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(Raised([&] {
              auto* twin = new TIntegerField(dataSet.get());
              twin->SetFieldName("GONE");
              try {
                twin->SetDataSet(dataSet.get());
              } catch (...) {
                // The twin was not accepted into the field list, so it is deleted here, and the
                // exception goes on to Raised for the comparison.
                delete twin;
                throw;
              }
            }),
            "EDatabaseError: Orders: Duplicate field name 'GONE'");
  // Size rules differ by class: a string field refuses a negative size, and an integer field
  // refuses 4 because its size cannot be chosen.
  EXPECT_EQ(Raised([] { TStringField(nullptr).SetSize(-1); }), "EDatabaseError: Invalid field size");
  EXPECT_EQ(Raised([] { TIntegerField(nullptr).SetSize(4); }), "EDatabaseError: Invalid field size");
}

TEST(Fields, BlobFieldsStreamTheirContents) {
  using C = TFieldTable::Column;
  TFieldTable table({C{TFieldClass::Of<TBlobField>(), ftBlob}, C{TFieldClass::Of<TWideMemoField>(), ftMemo}});
  auto* blob = static_cast<TBlobField*>(table.Field(0));
  auto* memo = static_cast<TWideMemoField*>(table.Field(1));
  EXPECT_TRUE(blob->IsBlob());
  // The bytes include a zero and 255, so treating the contents as terminated text or as characters
  // would be noticed.
  TBytesStream source(TBytes{0, 1, 2, 255});
  source.SetPosition(2);
  blob->LoadFromStream(source);  // the whole stream, whatever its position
  EXPECT_TRUE(blob->Modified());
  // All four bytes arrived. Reading from position 2 onwards would have given two.
  EXPECT_EQ(blob->BlobSize(), 4);
  EXPECT_TRUE(blob->AsBytes().SameContent(TBytes{0, 1, 2, 255}));
  TMemoryStream saved;
  blob->SaveToStream(saved);
  EXPECT_EQ(saved.Size(), 4);

  memo->SetAsWideString(u"\uD55C\uAE00 text");
  // Blob size is in bytes: two syllables, a space and four letters are seven UTF-16 units, which
  // makes 14.
  EXPECT_EQ(memo->BlobSize(), 14);
  EXPECT_EQ(memo->AsWideString(), u"\uD55C\uAE00 text");
  EXPECT_EQ(memo->AsString(), WideToAnsi(u"\uD55C\uAE00 text"));
  table.DataSet().Post();
  // The same text is read again after the post, now from the stored record.
  EXPECT_EQ(memo->AsWideString(), u"\uD55C\uAE00 text");
  // Posting closes the written blobs, which then count as unmodified.
  EXPECT_THAT(table.DataSet().ClosedBlobs(), ElementsAre("F0", "F1"));
  EXPECT_FALSE(blob->Modified());

  // Writing needs the edit state; clearing empties the blob and makes it null.
  EXPECT_THROW(blob->SetAsString("x"), EDatabaseError);
  // The refused write above left the dataset in the browse state, so an edit has to begin before
  // Clear is allowed.
  table.DataSet().Edit();
  blob->Clear();
  EXPECT_TRUE(blob->IsNull());
  table.DataSet().Post();
  // Null has to survive the post and not turn into a blob of length zero.
  EXPECT_TRUE(blob->IsNull());
}

// PostgreSQL allows 1,664 columns. Opening such a dataset and reading every field by name must
// convert each name from the code page a few times, not once per comparison (which made an open
// take seconds).
TEST(Fields, NameLookupsConvertEachNameAFewTimes) {
  constexpr Integer kColumns = 1664;
  auto dataSet = std::make_unique<TArrayDataSet>();
  std::vector<AnsiString> names;
  for (Integer i = 0; i < kColumns; ++i) names.push_back("Col" + std::to_string(i));
  // The counter runs on through the program, so each phase takes its own starting value and is
  // judged by the difference.
  UInt64 before = AnsiLocaleCallCount();
  for (const AnsiString& name : names) dataSet->FieldDefs().Add(name, ftInteger);
  // The bound is 6,656 calls. Comparing each new name with all earlier ones would take about 1.38
  // million comparisons.
  EXPECT_LT(AnsiLocaleCallCount() - before, 4u * kColumns) << "adding definitions";

  before = AnsiLocaleCallCount();
  dataSet->Open();
  EXPECT_LT(AnsiLocaleCallCount() - before, 10u * kColumns) << "opening";

  before = AnsiLocaleCallCount();
  for (const AnsiString& name : names) {
    // Lookup uses another letter case than the definition, so an index built on exact spelling
    // would fail here. The assertions stop at the first mismatch and do not report up to 1,664 of
    // them.
    ASSERT_EQ(dataSet->FieldByName(UpperCase(name))->FieldName(), name);
    // Field and definition share a position because the open made one field per definition, in
    // order.
    ASSERT_EQ(dataSet->FieldDefs().IndexOf(LowerCase(name)), dataSet->FieldByName(name)->Index());
    ASSERT_NE(dataSet->FieldDefList().Find(name), nullptr);
  }
  // The ten calls allowed per name cover a whole pass of the loop: two case changes and four
  // lookups.
  EXPECT_LT(AnsiLocaleCallCount() - before, 10u * kColumns) << "lookups";
}

// The name index follows every change of the lists: renames, removals, moves and clearing.
TEST(Fields, NameLookupsFollowChangesOfTheLists) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  TFieldDefs& defs = dataSet->FieldDefs();
  // The steps below build on one another, so the order of the list matters: ID at 0, Name at 1 and
  // the Korean name at 2.
  defs.Add("ID", ftInteger);
  defs.Add("Name", ftString, 10);
  defs.Add("\xB0\xA1\xB0\xA2", ftInteger);  // Korean, two double-byte characters
  EXPECT_EQ(defs.IndexOf("name"), 1);
  EXPECT_EQ(defs.IndexOf("\xB0\xA1\xB0\xA2"), 2);
  defs.Items(1)->SetName("Title");
  // After a rename the old name must be gone from the index as well as the new one present. A
  // leftover entry would still find the definition.
  EXPECT_EQ(defs.IndexOf("NAME"), -1);
  EXPECT_EQ(defs.IndexOf("title"), 1);
  // Moving ID to the end shifts the others forward: Title goes to 0, the Korean name to 1 and ID
  // to 2. An index that stores positions has to be renewed for all three.
  defs.Items(0)->SetIndex(2);
  EXPECT_EQ(defs.IndexOf("id"), 2);
  EXPECT_EQ(defs.IndexOf("TITLE"), 0);
  // The duplicate check ignores case too, and it has to know ID at its new position.
  EXPECT_THAT(Raised([&] { defs.Add("Id", ftInteger); }), ::testing::HasSubstr("Duplicate field name"));
  // Deleting a definition takes it out of its list. With Title gone, the Korean name is at 0 and
  // ID at 1.
  delete defs.Items(0);
  EXPECT_EQ(defs.IndexOf("title"), -1);
  EXPECT_EQ(defs.IndexOf("ID"), 1);
  EXPECT_EQ(dataSet->FieldDefList().Find("id"), defs.Items(1));

  // The open makes the fields from the two remaining definitions, in that order, so the Korean
  // field is fields[0] and id comes second.
  dataSet->Open();
  TFields& fields = dataSet->Fields();
  TField* id = fields.FindField("id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(fields.FindField("\xB0\xA1\xB0\xA2"), fields[0]);
  fields.SetFieldIndex(id, 0);
  EXPECT_EQ(fields.FindField("ID"), id);
  // The name is changed directly on the field while the dataset is open, and the list's index has
  // to hear of it.
  id->SetFieldName("Key");
  EXPECT_EQ(fields.FindField("id"), nullptr);
  EXPECT_EQ(fields.FindField("KEY"), id);
  // Remove detaches the field without freeing it, so the pointer is still good for the delete
  // below. The lookup in between must not find it any more.
  fields.Remove(id);
  EXPECT_EQ(fields.FindField("key"), nullptr);
  delete id;
  dataSet->Close();  // the default fields go
  EXPECT_EQ(fields.FindField("\xB0\xA1\xB0\xA2"), nullptr);
}

// Opening a dataset makes a field per column and closing it frees them as a list: the processor
// time grows with the columns, not with their square (each field's removal once told every other).
TEST(Fields, AWideFieldListOpensAndClosesInTimeLinearInItsColumns) {
  // Gives the processor time of three opens and closes with this many columns. The definitions are
  // added before the clock starts and are not part of the result.
  auto seconds = [](Integer columns) {
    TArrayDataSet dataSet;
    for (Integer i = 0; i < columns; ++i) dataSet.FieldDefs().Add("F" + std::to_string(i), ftInteger);
    const std::clock_t start = std::clock();
    // Three rounds make the time long enough to measure on a coarse clock.
    for (int round = 0; round < 3; ++round) {
      dataSet.Open();
      dataSet.Close();
    }
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  };
  const double narrow = seconds(1000), wide = seconds(10000);
  std::printf("processor time for three opens and closes: 1,000 columns %.3f s, 10,000 columns %.3f s\n", narrow,
              wide);
  // Linear gives about 10 times, the square 100 times; the margin is for a busy machine (under
  // Windows std::clock counts elapsed time, not processor time).
  EXPECT_LT(wide, 50 * std::max(narrow, 0.05));
}

}  // namespace
}  // namespace tervane
