/*
 * Exercises the parameter class and its collection without a server: values go in through typed
 * setters, text, variants, streams, fields or other parameters, and are read back through the
 * accessors. Most tests create a parameter from a local collection, change it, and check three
 * things that must stay in step: the data type, the null state and the shared blob object that
 * memo and blob types hold. Reference counts show who keeps a blob alive. The stream tests use two
 * small helper classes, one delivering less than it announces and one saving itself as raw bytes.
 * The last tests cover the collection: its change watch, lookups and the restoring of saved names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <cstring>
#include <string>

#include "data/access/sql/DAParams.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/ValueFields.h"
#include "platform/tests/ArrayDataSet.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTime.h"
#include "platform/values/DateTimeText.h"
#include "platform/values/Variant.h"

namespace tervane {
namespace {

using testing::TArrayDataSet;

// A stream that claims more bytes than it delivers, as a damaged source can.
class TShortStream : public TStream {
 public:
  // The two arguments are independent: data is what Read can deliver, claimed is what a seek from
  // the end reports. A claim of 90000 over 5000 bytes, or a negative one, is therefore possible.
  TShortStream(AnsiString data, Int64 claimed) : data_(std::move(data)), claimed_(claimed) {}
  Integer Read(void* buffer, Integer count) override {
    // The count is cut to what is left after the position, so a read of 4096 at position 4096 of
    // 5000 bytes gives 904. A position at or past the end makes n zero or negative, which the next
    // line turns into 0 bytes read.
    Integer n = std::min<Integer>(count, static_cast<Integer>(data_.size()) - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    if (origin == soBeginning) position_ = static_cast<Integer>(offset);
    if (origin == soCurrent) position_ += static_cast<Integer>(offset);
    // A seek from the end answers from the claimed size and leaves the read position where it was,
    // so asking for the size this way does not disturb a read in progress.
    if (origin == soEnd) return claimed_ + offset;
    return position_;
  }

 private:
  AnsiString data_;
  Int64 claimed_;
  Integer position_ = 0;
};

TEST(DAParam, NewParameterIsBoundUntypedAndWithoutObject) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftUnknown, "P", ptInput);
  EXPECT_TRUE(param->Bound());
  EXPECT_EQ(param->DataType(), ftUnknown);
  EXPECT_EQ(param->ParamObject(), nullptr);
  EXPECT_TRUE(param->StoresValue());
  EXPECT_TRUE(param->StoresDataType());
  // No type is set beforehand: the variant's content alone decides, moving the parameter from
  // ftUnknown to ftBlob.
  param->SetValue(Variant(TBytes{1, 2}));
  EXPECT_EQ(param->DataType(), ftBlob);
  // A byte array makes an untyped parameter a blob with its object.
  ASSERT_NE(param->AsBlobRef(), nullptr);
  EXPECT_EQ(param->AsBlobRef()->GetSize(), 2u);
}

// Every type set through its typed setter, then read through the text, wide text and variant
// accessors; the text setter keeps the type.
TEST(DAParam, EveryTypeThroughTextVariantAndTypedAccessors) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // that captured a variable would not convert to it.
    void (*set)(TDAParam&);
    TFieldType type;
    const char* text;
  };
  // The text column is what AsString must give, not always what was set: the two wide characters
  // come back as four code page bytes, and the raw currency 15000 reads as 1.5 because the raw
  // value counts ten-thousandths.
  const Case cases[] = {
      {"String", [](TDAParam& p) { p.SetAsString("\xC7\xD1\xB1\xDB"); }, ftString, "\xC7\xD1\xB1\xDB"},
      {"AnsiString", [](TDAParam& p) { p.SetAsAnsiString("shop"); }, ftString, "shop"},
      {"WideString", [](TDAParam& p) { p.SetAsWideString(u"\uD55C\uAE00"); }, ftWideString, "\xC7\xD1\xB1\xDB"},
      {"Integer", [](TDAParam& p) { p.SetAsInteger(-42); }, ftInteger, "-42"},
      {"SmallInt", [](TDAParam& p) { p.SetAsSmallInt(12); }, ftSmallint, "12"},
      {"Word", [](TDAParam& p) { p.SetAsWord(65535); }, ftWord, "65535"},
      {"LargeInt", [](TDAParam& p) { p.SetAsLargeInt(-5000000000LL); }, ftLargeint, "-5000000000"},
      {"Float", [](TDAParam& p) { p.SetAsFloat(2.5); }, ftFloat, "2.5"},
      {"Currency", [](TDAParam& p) { p.SetAsCurrency(Currency::FromRaw(15000)); }, ftCurrency, "1.5"},
      {"Boolean", [](TDAParam& p) { p.SetAsBoolean(true); }, ftBoolean, "True"},
      {"Blob", [](TDAParam& p) { p.SetAsBlob(AnsiString("a\0b", 3)); }, ftBlob, "a\0b"},
      {"Memo", [](TDAParam& p) { p.SetAsMemo("memo text"); }, ftMemo, "memo text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built from a plain char pointer, the blob text would end at its zero byte and be just "a";
    // the explicit length 3 keeps all of it.
    const AnsiString expected = c.type == ftBlob ? AnsiString("a\0b", 3) : AnsiString(c.text);
    TDAParams params;
    TDAParam* param = params.CreateParam(ftUnknown, "P", ptInput);
    c.set(*param);
    EXPECT_EQ(param->DataType(), c.type);
    EXPECT_FALSE(param->IsNull());
    EXPECT_TRUE(param->Bound());
    EXPECT_EQ(param->AsString(), expected);
    EXPECT_EQ(param->AsWideString(), AnsiToWide(expected));
    EXPECT_EQ(VarToStr(param->Value()), expected);
    // Only the two blob types keep their value in an object; for the others the pointer must stay
    // null.
    EXPECT_EQ(param->ParamObject() != nullptr, c.type == ftBlob || c.type == ftMemo);

    // Text in keeps the type and reads back the same.
    param->SetText(param->AsString());
    EXPECT_EQ(param->DataType(), c.type);
    EXPECT_EQ(param->AsString(), expected);
  }
}

TEST(DAParam, BadTextRaisesConversionErrorsOnTypedRead) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftInteger, "P", ptInput);
  // Text is stored as given, without a check against the integer type, so the setter succeeds and
  // the conversion error appears only when a typed accessor reads the value.
  param->SetText("12x");
  EXPECT_THROW(param->AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(param->AsLargeInt(), EVariantTypeCastError);
  EXPECT_THROW(param->AsFloat(), EVariantTypeCastError);
  param->SetDataType(ftDateTime);
  param->SetText("not a date");
  // With a date type even the text accessor has to convert, so here reading as a string raises as
  // well.
  EXPECT_THROW(param->AsString(), Exception);
  // Twenty digits are more than a 64-bit integer can hold. The text is set while the type is still
  // ftDateTime and then reinterpreted as an integer by the type change, so the error again waits
  // for the read.
  param->SetText("99999999999999999999");
  param->SetDataType(ftInteger);
  EXPECT_THROW(param->AsInteger(), EVariantError);
}

TEST(DAParam, NullHandling) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftInteger, "P", ptInput);
  EXPECT_TRUE(param->IsNull());
  EXPECT_EQ(param->AsString(), "");
  EXPECT_EQ(param->AsWideString(), u"");
  // A null value reads as zero or empty text instead of raising, so a caller that must tell null
  // from 0 has to ask IsNull.
  EXPECT_EQ(param->AsLargeInt(), 0);
  param->SetAsInteger(5);
  param->SetValue(Null());
  EXPECT_TRUE(param->IsNull());
  // A value given, even a null one, leaves the parameter bound.
  EXPECT_TRUE(param->Bound());
  param->SetAsInteger(5);
  // Clear drops the value but not the type, unlike assigning a parameter of another type.
  param->Clear();
  EXPECT_TRUE(param->IsNull());
  EXPECT_EQ(param->DataType(), ftInteger);

  param->SetDataType(ftMemo);
  EXPECT_TRUE(param->IsNull());
  param->SetAsString("x");
  EXPECT_FALSE(param->IsNull());
  param->Clear();
  EXPECT_TRUE(param->IsNull());
  // For a memo, Clear empties the blob and keeps the object: the reference is still there to be
  // asked for its size, which is 0.
  EXPECT_EQ(param->AsBlobRef()->GetSize(), 0u);
}

TEST(DAParam, DateTypesShowTheDateOnly) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  TDAParams params;
  TDAParam* param = params.CreateParam(ftUnknown, "P", ptInput);
  // 0.75 of a day is 18:00. The text must leave that part out and equal the text of the bare day.
  param->SetAsDateTime(day + 0.75);
  EXPECT_EQ(param->AsString(), DateToStr(day));
  EXPECT_EQ(param->AsWideString(), AnsiToWide(DateToStr(day)));
  param->SetAsDate(day);
  EXPECT_EQ(param->AsString(), DateToStr(day));
  // A time keeps the platform's full text.
  param->SetAsTime(0.75);
  // Compared with the date text of day zero, which is what a time would show if the date-only rule
  // were applied to it too.
  EXPECT_NE(param->AsString(), DateToStr(0.0));
}

TEST(DAParam, MemoBlobFollowsTypeAndSizeChanges) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftMemo, "M", ptInput);
  TBlob* first = param->AsMemoRef();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsUnicode());
  // The parameter is the only holder of the blob it made; AsMemoRef hands out the pointer without
  // adding a reference.
  EXPECT_EQ(first->RefCount(), 1);
  param->SetAsString("abc");
  EXPECT_EQ(VarToStr(param->Value()), "abc");

  // Same type: the blob stays with its value.
  param->SetDataType(ftMemo);
  EXPECT_EQ(param->AsMemoRef(), first);
  EXPECT_EQ(param->AsString(), "abc");

  // Leaving the blob types releases the object together with its value. Going back to ftMemo makes
  // an empty one, so "abc" does not survive the round trip.
  param->SetDataType(ftInteger);
  EXPECT_EQ(param->ParamObject(), nullptr);
  EXPECT_EQ(param->AsMemoRef(), nullptr);
  param->SetDataType(ftMemo);
  ASSERT_NE(param->ParamObject(), nullptr);
  EXPECT_TRUE(param->IsNull());

  // A typed setter of another type releases the blob too.
  param->SetAsString(AnsiString(70000, 'z'));
  // 70000 characters are more than a 16-bit length can count, so a shortened size would show here.
  EXPECT_EQ(param->AsMemoRef()->GetSize(), 70000u);
  param->SetAsBoolean(true);
  EXPECT_EQ(param->DataType(), ftBoolean);
  EXPECT_EQ(param->ParamObject(), nullptr);
  param->SetAsMemo("short");
  EXPECT_EQ(param->AsString(), "short");
  param->SetSize(200);
  EXPECT_EQ(param->Size(), 200);
  // The size set on the derived class is kept apart from the base's own: the qualified call reads
  // the base value, still 0 after SetSize(200).
  EXPECT_EQ(param->TParam::Size(), 0);
  param->SetAsBlob("blob");
  EXPECT_EQ(param->DataType(), ftBlob);
  EXPECT_EQ(param->AsString(), "blob");
  EXPECT_EQ(param->SubDataType(), 0);
}

TEST(DAParam, SharedBlobReferences) {
  TDAParams params;
  TDAParam* a = params.CreateParam(ftUnknown, "A", ptInput);
  TDAParam* b = params.CreateParam(ftUnknown, "B", ptUnknown);
  auto blob = MakeSharedObject<TBlob>(false);
  blob->SetAsString("shared");
  a->SetAsMemoRef(blob.Get());
  // One reference belongs to the local variable and one to parameter a; the blob is shared, not
  // copied.
  EXPECT_EQ(blob->RefCount(), 2);
  EXPECT_EQ(a->DataType(), ftMemo);
  EXPECT_EQ(a->AsString(), "shared");

  b->Assign(a);
  EXPECT_EQ(b->ParamObject(), blob.Get());
  EXPECT_EQ(b->Name(), "A");
  // The direction was ptUnknown in b and is taken from a. A target that already has a direction
  // keeps it, as the test of assignment from parameters shows.
  EXPECT_EQ(b->ParamType(), ptInput);
  EXPECT_EQ(blob->RefCount(), 3);
  // Sharing the object already held must not drop its last reference on the way.
  b->SetParamObject(b->ParamObject());
  EXPECT_EQ(blob->RefCount(), 3);
  // Changing the type gives up each parameter's reference, so the count falls from 3 back to the
  // local variable's 1 and the blob outlives both users.
  b->SetDataType(ftString);
  a->SetDataType(ftString);
  EXPECT_EQ(blob->RefCount(), 1);
}

// A blob parameter left without its object (a null reference given, or copied from such a
// parameter) reads as null and takes a new value into a blob of its own.
TEST(DAParam, ABlobParameterWithoutItsObjectIsNullAndTakesAValue) {
  TDAParams params;
  auto blob = MakeSharedObject<TBlob>(false);
  blob->SetAsString("shared");
  TDAParam* param = params.CreateParam(ftUnknown, "P", ptInput);
  param->SetAsBlobRef(blob.Get());
  EXPECT_FALSE(param->IsNull());
  param->SetParamObject(nullptr);
  EXPECT_EQ(param->ParamObject(), nullptr);
  EXPECT_TRUE(param->IsNull());
  EXPECT_EQ(blob->RefCount(), 1);

  TDAParam* copy = params.CreateParam(ftUnknown, "C", ptInput);
  // A null reference still makes this a blob parameter, just one with no object, and Assign has to
  // copy that state without touching a blob.
  param->SetAsBlobRef(nullptr);
  copy->Assign(param);
  EXPECT_TRUE(copy->IsNull());
  // Both parameters are written in turn, so each must be able to create a blob where it has none.
  for (TDAParam* p : {param, copy}) {
    p->SetAsBlob("bytes");
    EXPECT_EQ(p->DataType(), ftBlob);
    EXPECT_EQ(p->AsString(), "bytes");
    EXPECT_FALSE(p->IsNull());
  }
  copy->SetAsMemoRef(nullptr);
  copy->SetAsMemo("text");
  EXPECT_EQ(copy->AsString(), "text");
}

TEST(DAParam, AssignFromParameters) {
  TDAParams params;
  TDAParam* source = params.CreateParam(ftUnknown, "S", ptInputOutput);
  source->SetAsInteger(7);
  source->SetSize(9);
  source->SetNational(true);
  TDAParam* target = params.CreateParam(ftMemo, "T", ptInput);
  target->Assign(source);
  EXPECT_EQ(target->DataType(), ftInteger);
  EXPECT_EQ(target->AsInteger(), 7);
  EXPECT_EQ(target->Size(), 9);
  EXPECT_TRUE(target->National());
  // The source is ptInputOutput, yet the target's own ptInput stays; type, value, size and the
  // national flag are taken over.
  EXPECT_EQ(target->ParamType(), ptInput);
  // The target began as a memo with a blob, which must go when the integer arrives.
  EXPECT_EQ(target->ParamObject(), nullptr);

  // A plain parameter's value goes into the blob of a memo parameter.
  TParams plainParams;
  TParam* plain = plainParams.CreateParam(ftMemo, "PLAIN", ptInput);
  plain->SetAsMemo("plain memo");
  target->Assign(plain);
  EXPECT_EQ(target->DataType(), ftMemo);
  EXPECT_EQ(target->AsString(), "plain memo");
  EXPECT_NE(target->ParamObject(), nullptr);
  plain->Clear();
  // A null plain value has to empty the blob that still holds "plain memo" from the assignment
  // before.
  target->Assign(plain);
  EXPECT_TRUE(target->IsNull());

  TStringList lines;
  lines.Add("one");
  lines.Add("two");
  // A string list is accepted as a source too: its lines become one memo text, line breaks
  // included.
  target->Assign(&lines);
  EXPECT_EQ(target->DataType(), ftMemo);
  EXPECT_EQ(target->AsString(), lines.Text());

  // And back into a plain parameter, with the blob's text as its value.
  target->SetAsMemo("to plain");
  plain->Assign(target);
  EXPECT_EQ(plain->AsString(), "to plain");
}

TEST(DAParam, AssignFromFieldsOfEachTypeAndSize) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  struct Case {
    const char* field;
    TFieldType fieldType;
    Integer size;
    const char* value;
    TFieldType paramType;
  };
  // A null value stands for the 300-character text. The two memo fields differ in the type they
  // give: with size 200 the parameter becomes a memo, with size 300 a string, which has no blob
  // object.
  const Case cases[] = {
      {"S", ftString, 10, "text", ftString},
      {"FIXED", ftFixedChar, 4, "AB", ftFixedChar},
      {"WIDE", ftWideString, 10, "wide", ftWideString},
      {"SMALL", ftSmallint, 0, "-3", ftSmallint},
      {"INT", ftInteger, 0, "123456", ftInteger},
      {"WORD", ftWord, 0, "65000", ftWord},
      {"BOOL", ftBoolean, 0, "True", ftBoolean},
      {"FLOAT", ftFloat, 0, "0.25", ftFloat},
      {"MONEY", ftCurrency, 0, "12.5", ftCurrency},
      {"LARGE", ftLargeint, 0, "9000000000", ftLargeint},
      {"SHORTMEMO", ftMemo, 200, "short memo", ftMemo},
      {"LONGMEMO", ftMemo, 300, nullptr, ftString},
      {"BLOB", ftBlob, 0, "bytes", ftBlob},
  };
  for (const Case& c : cases) dataSet->FieldDefs().Add(c.field, c.fieldType, c.size);
  dataSet->FieldDefs().Add("FIXEDWIDE", ftWideString, 3);
  dataSet->Open();
  // The fixed flag is set on the opened field because its definition says only ftWideString; it is
  // what turns the parameter's type into ftFixedWideChar below.
  static_cast<TStringField*>(dataSet->FieldByName("FIXEDWIDE"))->SetFixedChar(true);
  const AnsiString longText(300, 'm');
  dataSet->Append();
  for (const Case& c : cases) dataSet->FieldByName(c.field)->SetAsString(c.value ? c.value : longText.c_str());
  dataSet->FieldByName("FIXEDWIDE")->SetAsString("abc");
  dataSet->Post();

  TDAParams params;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TDAParam* param = params.CreateParam(ftUnknown, "", ptInput);
    // A size set beforehand shows that Assign only raises it: 200 stays for the field of size 10
    // and grows to 300 for LONGMEMO.
    param->SetSize(200);
    param->Assign(dataSet->FieldByName(c.field));
    EXPECT_EQ(param->Name(), c.field);
    EXPECT_EQ(param->DataType(), c.paramType);
    EXPECT_EQ(param->AsString(), c.value ? AnsiString(c.value) : longText);
    EXPECT_EQ(param->ParamObject() != nullptr, c.paramType == ftMemo || c.paramType == ftBlob);
    // The declared size never stays below the field's.
    EXPECT_EQ(param->Size(), std::max<Integer>(200, c.size));
  }
  TDAParam* wide = params.CreateParam(ftUnknown, "", ptInput);
  wide->Assign(dataSet->FieldByName("FIXEDWIDE"));
  EXPECT_EQ(wide->DataType(), ftFixedWideChar);
  EXPECT_EQ(wide->AsWideString(), u"abc");
  // ftFixedWideChar lies beyond ftFMTBcd, the last type stored the ordinary way, so it is left to
  // the extended data type.
  EXPECT_FALSE(wide->StoresDataType());

  // A null field value clears the parameter; the type still comes from the field.
  TDAParam* fromNull = params.CreateParam(ftUnknown, "", ptInput);
  // The value is passed separately from the field and wins over its content: SHORTMEMO holds text
  // at this point, yet the parameter must be null.
  fromNull->AssignFieldValue(dataSet->FieldByName("SHORTMEMO"), Null());
  EXPECT_EQ(fromNull->DataType(), ftMemo);
  EXPECT_TRUE(fromNull->IsNull());

  // A parameter assigned to a field gives it its value, a blob's included.
  TDAParam* memo = params.CreateParam(ftUnknown, "", ptInput);
  memo->SetAsMemo("into the field");
  // The record was posted above, so the dataset must be put back into edit mode before a field can
  // be assigned.
  dataSet->Edit();
  dataSet->FieldByName("SHORTMEMO")->Assign(memo);
  EXPECT_EQ(dataSet->FieldByName("SHORTMEMO")->AsString(), "into the field");
  dataSet->Post();
}

// A value object that saves itself to a stream, as a picture does.
class TPersistentValue : public TPersistent, public IStreamPersist {
 public:
  explicit TPersistentValue(AnsiString bytes) : bytes_(std::move(bytes)) {}
  // The buffer is sized first and the stream rewound, so the whole stream is loaded wherever its
  // position stood. ReadBuffer raises if fewer bytes arrive than were asked for.
  void LoadFromStream(TStream& stream) override {
    bytes_.assign(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes_.data(), static_cast<Int64>(bytes_.size()));
  }
  void SaveToStream(TStream& stream) const override {
    stream.WriteBuffer(bytes_.data(), static_cast<Int64>(bytes_.size()));
  }

 private:
  AnsiString bytes_;
};

TEST(DAParam, ConverterAndEncryptorTravelWithAssign) {
  TDAParams params;
  TDAParam* source = params.CreateParam(ftInteger, "S", ptInput);
  TOnDemandConverter converterObject(dtInt32, dtString, nullptr, nullptr, nullptr, nullptr);
  TCREncryptor encryptorObject;
  TOnDemandConverter* converter = &converterObject;
  TCREncryptor* encryptor = &encryptorObject;
  source->SetValueConverter(converter);
  source->SetEncryptor(encryptor);
  TDAParam* target = params.CreateParam(ftString, "T", ptInput);
  EXPECT_EQ(target->ValueConverter(), nullptr);
  target->Assign(source);
  // The pointers themselves are compared: the target refers to the same converter and encryptor
  // objects as the source and gets no copies.
  EXPECT_EQ(target->ValueConverter(), converter);
  EXPECT_EQ(target->Encryptor(), encryptor);

  // A plain parameter carries none: the target keeps its own.
  TParams plainParams;
  target->Assign(plainParams.CreateParam(ftInteger, "PLAIN", ptInput));
  EXPECT_EQ(target->ValueConverter(), converter);
}

TEST(DAParam, AssignFromSourceThatSavesItselfToAStream) {
  TDAParams params;
  // The length is given because the first byte is zero: 2 leading bytes, 7 letters and 1 closing
  // byte make 10.
  const AnsiString bytes("\x00\x01picture\xFF", 10);
  TPersistentValue picture(bytes);
  for (TFieldType type : {ftBlob, ftMemo}) {
    TDAParam* param = params.CreateParam(type, "P", ptInput);
    param->Assign(&picture);
    EXPECT_EQ(param->DataType(), type);
    EXPECT_EQ(param->AsString(), bytes);
  }
  // Only blob types take a stream; the parameter stays as it was.
  TDAParam* number = params.CreateParam(ftInteger, "N", ptInput);
  number->SetAsInteger(3);
  // A try block is used instead of EXPECT_THROW so that the message can be compared; FAIL ends the
  // test if nothing is raised.
  try {
    number->Assign(&picture);
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Data type is not supported");
  }
  EXPECT_EQ(number->AsInteger(), 3);
}

TEST(DAParam, LoadFromStream) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftString, "P", ptInput);
  const AnsiString data(100000, 'q');
  TStringStream stream(data);
  // The load must start from the beginning: with the position left at 500, the first 500 of the
  // 100000 bytes would otherwise be missing.
  stream.SetPosition(500);
  param->LoadFromStream(stream, ftBlob);
  EXPECT_EQ(param->DataType(), ftBlob);
  EXPECT_EQ(param->AsString(), data);

  TStringStream other("x");
  try {
    param->LoadFromStream(other, ftString);
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Data type is not supported");
  }
  // A parameter class without objects for the server blob types cannot load them.
  EXPECT_THROW(param->LoadFromStream(other, ftOraBlob), EAssertionFailed);

  // Shorter than it claims: an error and no partial value.
  TShortStream shortStream(AnsiString(5000, 's'), 90000);
  // 5000 bytes arrive where 90000 were announced. The parameter was ftBlob before and is ftMemo
  // afterwards, so the type changes before the read while the value stays null on failure.
  EXPECT_THROW(param->LoadFromStream(shortStream, ftMemo), EReadError);
  EXPECT_EQ(param->DataType(), ftMemo);
  EXPECT_TRUE(param->IsNull());
  // A claim of 2^33 has only zeros in its lower 32 bits, so cut to 32 bits it would pass for an
  // empty stream; it must raise instead.
  TShortStream huge("", Int64{1} << 33);
  EXPECT_THROW(param->LoadFromStream(huge, ftMemo), EReadError);
  TShortStream negative("", -1);
  EXPECT_THROW(param->LoadFromStream(negative, ftMemo), EReadError);
}

// Every field type a parameter can have, library types beyond the platform's included.
TEST(DAParam, ExtDataTypeRoundTripsEveryType) {
  TDAParams params;
  for (Integer value = 0; value <= 255; ++value) {
    SCOPED_TRACE(value);
    const auto type = static_cast<TFieldType>(value);
    TDAParam* source = params.CreateParam(type, "S", ptInput);
    // The two ways of storing exclude each other: types up to ftFMTBcd go the ordinary way, later
    // ones through the extended form, so no type is stored twice or lost.
    EXPECT_EQ(source->StoresDataType(), value <= ftFMTBcd);
    EXPECT_EQ(source->StoresExtDataType(), value > ftFMTBcd);
    TMemoryStream stream;
    source->WriteExtDataType(stream);
    // A kind byte comes first, then the value in the smallest signed size that holds it: 127 still
    // fits one byte, giving 2 in all, while 128 needs two, giving 3.
    EXPECT_EQ(stream.Size(), value < 128 ? 2 : 3);
    stream.SetPosition(0);
    TDAParam* target = params.CreateParam(ftUnknown, "T", ptInput);
    target->ReadExtDataType(stream);
    EXPECT_EQ(target->DataType(), type);
    // The reader must take exactly what was written, or whatever follows in the stream would be
    // read from the wrong place.
    EXPECT_EQ(stream.Position(), stream.Size());
    // The collection owns its parameters, so source and target are gone after this; each round
    // starts with an empty collection.
    params.Clear();
  }
}

TEST(DAParam, DamagedExtDataTypeRaisesAndKeepsTheType) {
  struct Case {
    const char* name;
    AnsiString bytes;
  };
  // The lengths are explicit because several entries contain zero bytes. The cases fall into
  // values cut short, an unknown kind, and complete values that lie outside the range of a field
  // type.
  const Case cases[] = {
      {"empty", AnsiString()},
      {"int8 without value", AnsiString("\x02", 1)},
      {"int16 short", AnsiString("\x03\x30", 2)},
      {"int32 short", AnsiString("\x04\x30\x00\x00", 4)},
      {"unknown kind", AnsiString("\x06\x30", 2)},
      {"negative", AnsiString("\x02\xFF", 2)},
      {"beyond a field type", AnsiString("\x03\x00\x01", 3)},
      {"int32 too large", AnsiString("\x04\x00\x00\x01\x00", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDAParams params;
    TDAParam* param = params.CreateParam(ftMemo, "P", ptInput);
    TStringStream stream(c.bytes);
    EXPECT_THROW(param->ReadExtDataType(stream), EReadError);
    EXPECT_EQ(param->DataType(), ftMemo);
    // The type is changed only after the value has been read and checked, so a failed read leaves
    // the memo with its blob. LoadFromStream differs here: it changes the type first.
    EXPECT_NE(param->ParamObject(), nullptr);
  }
  // The longer kinds are read too.
  TDAParams params;
  TDAParam* param = params.CreateParam(ftUnknown, "P", ptInput);
  TStringStream int32(AnsiString("\x04\x34\x00\x00\x00", 5));
  param->ReadExtDataType(int32);
  EXPECT_EQ(param->DataType(), ftFixedWideChar);
}

TEST(DAParams, ChangeWatchAndUpdateFlag) {
  TDAParams params;
  TDAParam* param = params.CreateParam(ftInteger, "ID", ptInput);
  TDAParam* memo = params.CreateParam(ftMemo, "M", ptInput);
  EXPECT_EQ(params.ChangeWatch(), TParamsChangeWatch::Off);
  param->SetAsInteger(1);
  // A watch that is off stays off through a change; only an armed one moves to Changed.
  EXPECT_EQ(params.ChangeWatch(), TParamsChangeWatch::Off);

  struct Case {
    const char* name;
    void (*change)(TDAParam& param, TDAParam& memo);
  };
  // The memo cases matter because their text lives in a blob object and not in the parameter's
  // plain value; writing there has to reach the collection's watch as well.
  const Case cases[] = {
      {"value", [](TDAParam& p, TDAParam&) { p.SetAsInteger(2); }},
      {"name", [](TDAParam& p, TDAParam&) { p.SetName("X"); }},
      {"size", [](TDAParam& p, TDAParam&) { p.SetSize(4); }},
      {"clear", [](TDAParam& p, TDAParam&) { p.Clear(); }},
      {"blob text", [](TDAParam&, TDAParam& m) { m.SetAsString("changed"); }},
      {"blob value", [](TDAParam&, TDAParam& m) { m.SetValue(Variant("v")); }},
      {"assign", [](TDAParam& p, TDAParam& m) { p.Assign(&m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed anew for each case, since the state stays Changed once set and would let a later case
    // pass without having reported anything.
    params.SetChangeWatch(TParamsChangeWatch::Armed);
    c.change(*param, *memo);
    EXPECT_EQ(params.ChangeWatch(), TParamsChangeWatch::Changed);
    params.SetChangeWatch(TParamsChangeWatch::Off);
  }
  // Reading leaves an armed watch armed.
  params.SetChangeWatch(TParamsChangeWatch::Armed);
  (void)memo->AsString();
  (void)param->Value();
  EXPECT_EQ(params.ChangeWatch(), TParamsChangeWatch::Armed);

  // The watch sees changes also while they are not passed on to the collection.
  params.SetUpdateItems(false);
  // The parameter is a memo by now, after the assign case, so this also changes its type while
  // updates are held back.
  param->SetAsInteger(3);
  EXPECT_EQ(params.ChangeWatch(), TParamsChangeWatch::Changed);
}

TEST(DAParams, LookupsDisconnectAndRestoreNames) {
  TDAParams params;
  TDAParam* a = params.CreateParam(ftMemo, "A", ptInput);
  TDAParam* b = params.CreateParam(ftInteger, "B", ptInput);
  // The lookup ignores case. FindParam answers null for an unknown name, where ParamByName raises.
  EXPECT_EQ(params.FindParam("a"), a);
  EXPECT_EQ(params.ParamByName("B"), b);
  EXPECT_EQ(params.FindParam("none"), nullptr);
  EXPECT_THROW(params.ParamByName("none"), EDatabaseError);
  a->SetAsString("kept");
  params.DisconnectObjects();
  // Cutting the links to the blobs' outside objects must not cost the value already set.
  EXPECT_EQ(a->AsString(), "kept");

  struct Case {
    const char* name;
    const char* saved;
    const char* restored;
  };
  // The entries follow the order of creation, so the index used in the loop below matches both the
  // table and the collection: 0 is a, 1 is b.
  const Case cases[] = {{"P_1", "A", "A"}, {"P_2", "", ""}};
  a->SetName(cases[0].name);
  a->SetSavedName(cases[0].saved);
  b->SetName(cases[1].name);
  b->SetSavedName(cases[1].saved);
  // The saved name replaces the current one, so P_1 becomes A again, and the saved name is emptied
  // afterwards.
  RestoreParamNames(params);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_EQ(params[i]->Name(), cases[i].restored);
    EXPECT_EQ(params[i]->SavedName(), "");
  }
}

}  // namespace
}  // namespace tervane
