/*
 * Covers how a parameter gets its type and value, and how its collection finds, copies and reports
 * on parameters. Typed setters impose their own type, while a plain value types just a parameter
 * that has none. The later tests also move values between parameters, string lists, dataset fields
 * and streams. Within a test the objects keep their state from step to step, so many expectations
 * depend on the assignments before them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Params.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane {
namespace {

using testing::TArrayDataSet;

// Counts the change reports the collection receives.
class TCountingParams : public TParams {
 public:
  Integer updates = 0;

 protected:
  void Update(TCollectionItem* item) override {
    // Counts first, then hands the change on, so the collection still does its normal work.
    ++updates;
    TParams::Update(item);
  }
};

TEST(Params, TypedSettersSetTheDataType) {
  struct Case {
    const char* name;
    void (*set)(TParam&);
    TFieldType type;
    const char* text;
  };
  // Lambdas without captures convert to plain function pointers, which lets each row carry its
  // setter. Raw Currency values count ten-thousandths, so 15000 reads as 1.5 and 12345 as 1.2345.
  // Both Currency setters take the same argument type but leave different field types, ftCurrency
  // and ftBCD.
  const Case cases[] = {
      {"AsString", [](TParam& p) { p.SetAsString("abc"); }, ftString, "abc"},
      {"AsWideString", [](TParam& p) { p.SetAsWideString(u"wide"); }, ftWideString, "wide"},
      {"AsInteger", [](TParam& p) { p.SetAsInteger(-5); }, ftInteger, "-5"},
      {"AsSmallInt", [](TParam& p) { p.SetAsSmallInt(7); }, ftSmallint, "7"},
      {"AsWord", [](TParam& p) { p.SetAsWord(65535); }, ftWord, "65535"},
      {"AsLargeInt", [](TParam& p) { p.SetAsLargeInt(5000000000LL); }, ftLargeint, "5000000000"},
      {"AsFloat", [](TParam& p) { p.SetAsFloat(2.5); }, ftFloat, "2.5"},
      {"AsCurrency", [](TParam& p) { p.SetAsCurrency(Currency::FromRaw(15000)); }, ftCurrency, "1.5"},
      {"AsBCD", [](TParam& p) { p.SetAsBCD(Currency::FromRaw(12345)); }, ftBCD, "1.2345"},
      {"AsFMTBCD", [](TParam& p) { p.SetAsFMTBCD(StrToBcd("123.456")); }, ftFMTBcd, "123.456"},
      {"AsBoolean", [](TParam& p) { p.SetAsBoolean(true); }, ftBoolean, "True"},
      {"AsMemo", [](TParam& p) { p.SetAsMemo("memo"); }, ftMemo, "memo"},
      {"AsBlob", [](TParam& p) { p.SetAsBlob("blob"); }, ftBlob, "blob"},
      {"AsBytes", [](TParam& p) { p.SetAsBytes(TBytes{'h', 'i'}); }, ftVarBytes, "hi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collection for each row, so that no type set by an earlier row can show through.
    TParams params;
    TParam* param = params.CreateParam(ftUnknown, "P", ptInput);
    EXPECT_FALSE(param->Bound());
    EXPECT_TRUE(param->IsNull());
    c.set(*param);
    EXPECT_EQ(param->DataType(), c.type);
    EXPECT_EQ(param->AsString(), c.text);
    EXPECT_TRUE(param->Bound());
    EXPECT_FALSE(param->IsNull());
  }

  TParams params;
  // One parameter goes through three types in a row: a typed setter replaces the type left by the
  // one before, unlike SetValue on a typed parameter.
  TParam* when = params.CreateParam(ftUnknown, "WHEN", ptInput);
  when->SetAsDate(EncodeDate(2024, 3, 5));
  EXPECT_EQ(when->DataType(), ftDate);
  when->SetAsDateTime(EncodeDateTime(2024, 3, 5, 1, 2, 3, 0));
  EXPECT_EQ(when->DataType(), ftDateTime);
  EXPECT_EQ(when->AsDateTime(), EncodeDateTime(2024, 3, 5, 1, 2, 3, 0));
  when->SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(EncodeDate(2000, 1, 2)));
  EXPECT_EQ(when->DataType(), ftTimeStamp);
  EXPECT_EQ(when->AsSQLTimeStamp().Day, 2);
}

TEST(Params, ValueTakesTheTypeOfItsKindOnlyWhenUntyped) {
  struct Case {
    Variant value;
    TFieldType type;
  };
  // The C++ type of the argument picks the kind, hence the braces that name it even for a plain 3.
  // Two rows differ from the typed setters above: a Currency value gives ftBCD, not ftCurrency,
  // and bytes give ftBlob, not ftVarBytes.
  const Case cases[] = {{Variant(SmallInt{3}), ftSmallint}, {Variant(Word{3}), ftWord},
                        {Variant(Integer{3}), ftInteger},   {Variant(Int64{3}), ftLargeint},
                        {Variant(3.5), ftFloat},            {Variant(Currency::FromRaw(1)), ftBCD},
                        {VarFromDateTime(1.0), ftDateTime}, {Variant(true), ftBoolean},
                        {Variant("s"), ftString},           {Variant(u"w"), ftWideString},
                        {Variant(TBytes{1}), ftBlob},       {VarFMTBcdCreate(IntegerToBcd(1)), ftFMTBcd},
                        {Null(), ftUnknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(VarTypeAsText(VarType(c.value)));
    TParams params;
    TParam* param = params.CreateParam(ftUnknown, "P", ptInput);
    param->SetValue(c.value);
    EXPECT_EQ(param->DataType(), c.type);
    // Null is the one row that leaves the parameter both untyped and unbound.
    EXPECT_EQ(param->Bound(), !VarIsNull(c.value));
  }
  // A typed parameter keeps its type; its typed readers convert.
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "P", ptInput);
  param->SetValue(Variant("42"));
  EXPECT_EQ(param->DataType(), ftInteger);
  EXPECT_EQ(param->AsInteger(), 42);
  param->SetText("7");
  EXPECT_EQ(param->DataType(), ftInteger);
  EXPECT_EQ(param->AsFloat(), 7.0);
  // Cleared: the type stays and the readers give their empty values.
  param->Clear();
  EXPECT_EQ(param->DataType(), ftInteger);
  // IsNull tells this state from a stored 0 or an empty text, which the readers below would return
  // just the same.
  EXPECT_TRUE(param->IsNull());
  EXPECT_EQ(param->AsInteger(), 0);
  EXPECT_EQ(param->AsLargeInt(), 0);
  EXPECT_EQ(param->AsString(), "");
  EXPECT_EQ(param->AsDateTime(), 0.0);
  EXPECT_FALSE(param->AsBoolean());
}

TEST(Params, CollectionLookupsAndCopies) {
  // Declared before the collection that refers to it, so it is destroyed after that collection.
  auto owner = std::make_unique<TArrayDataSet>();
  owner->SetName("Query");
  TCountingParams params;
  TParam* id = params.CreateParam(ftInteger, "ID", ptInput);
  TParam* name = params.CreateParam(ftString, "Name", ptOutput);
  // Names match in any case, and the lookup returns the very object that CreateParam gave out.
  EXPECT_EQ(params.FindParam("id"), id);
  EXPECT_EQ(params.FindParam("NAME"), name);
  EXPECT_EQ(params.FindParam("none"), nullptr);
  try {
    params.ParamByName("none");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "Parameter 'none' not found");
  }
  TParams owned(owner.get());
  EXPECT_EQ(owned.DataSet(), owner.get());
  try {
    owned.ParamByName("X");
    FAIL();
  } catch (const EDatabaseError& error) {
    // With a dataset behind the collection the message starts with the dataset's name; the
    // collection above has none and gives the bare text.
    EXPECT_EQ(error.Message(), "Query: Parameter 'X' not found");
  }

  // Every change reaches the collection.
  params.updates = 0;
  id->SetAsInteger(1);
  name->SetAsString("n");
  id->Clear();
  EXPECT_EQ(params.updates, 3);

  // The names are split at semicolons and paired with the array elements by position, so 5 goes to
  // ID and "five" to Name. That "five" is what the copies further down expect.
  params.SetParamValues("ID;NAME", VarArrayOf({Variant(5), Variant("five")}));
  Variant values = params.ParamValues("ID;Name");
  EXPECT_EQ(values.GetElement(0).AsInteger(), 5);
  EXPECT_EQ(values.GetElement(1).AsString(), "five");

  // A copy takes type, value and name; the direction only when it has none.
  TParams other;
  // With ptUnknown the copy may take ptOutput from its source; the parameter Y below already has
  // ptInput and keeps it.
  TParam* copy = other.CreateParam(ftUnknown, "X", ptUnknown);
  copy->Assign(name);
  EXPECT_EQ(copy->Name(), "Name");
  EXPECT_EQ(copy->DataType(), ftString);
  EXPECT_EQ(copy->ParamType(), ptOutput);
  EXPECT_EQ(copy->AsString(), "five");
  TParam* input = other.CreateParam(ftUnknown, "Y", ptInput);
  input->Assign(name);
  EXPECT_EQ(input->ParamType(), ptInput);

  // AssignValues matches by name.
  TParams target;
  target.CreateParam(ftUnknown, "name", ptInput);
  target.CreateParam(ftUnknown, "other", ptInput);
  target.AssignValues(params);
  // "name" finds "Name" in the source, while "other" has no partner there and stays null. ID has
  // no partner in the target and is not added, so the two collections remain unequal.
  EXPECT_EQ(target.Items(0)->AsString(), "five");
  EXPECT_TRUE(target.Items(1)->IsNull());
  EXPECT_FALSE(params.IsEqual(target));
  TParams twin;
  twin.Assign(&params);
  EXPECT_TRUE(params.IsEqual(twin));

  // String lists assign their text as a memo.
  TStringList lines;
  lines.Add("a");
  lines.Add("b");
  copy->Assign(&lines);
  EXPECT_EQ(copy->DataType(), ftMemo);
  // Each line ends in CR LF, the last one included.
  EXPECT_EQ(copy->AsString(), "a\r\nb\r\n");
}

TEST(Params, AssignFromFieldsAndBackIntoThem) {
  auto dataSet = std::make_unique<TArrayDataSet>();
  dataSet->FieldDefs().Add("CODE", ftFixedChar, 4);
  dataSet->FieldDefs().Add("SHORTMEMO", ftMemo, 200);
  dataSet->FieldDefs().Add("LONGMEMO", ftMemo, 300);
  // For the BCD field the size is the number of decimals, read back below as the numeric scale.
  dataSet->FieldDefs().Add("PRICE", ftBCD, 2);
  dataSet->Open();
  // The two memo fields get no value in this record, so parameters assigned from them become null.
  dataSet->Append();
  dataSet->FieldByName("CODE")->SetAsString("AB");
  dataSet->FieldByName("PRICE")->SetAsString("1.25");
  dataSet->Post();

  TParams params;
  TParam* param = params.CreateParam(ftUnknown, "", ptInput);
  param->Assign(dataSet->FieldByName("CODE"));
  EXPECT_EQ(param->Name(), "CODE");
  EXPECT_EQ(param->DataType(), ftFixedChar);
  EXPECT_EQ(param->Size(), 4);
  EXPECT_EQ(param->AsString(), "AB");

  param->AssignField(dataSet->FieldByName("SHORTMEMO"));
  EXPECT_EQ(param->DataType(), ftMemo);
  EXPECT_TRUE(param->IsNull());
  param->AssignField(dataSet->FieldByName("LONGMEMO"));
  // The declared size decides the type: a memo of 200 stays ftMemo, one of 300 arrives as
  // ftString.
  EXPECT_EQ(param->DataType(), ftString);

  param->AssignField(dataSet->FieldByName("PRICE"));
  EXPECT_EQ(param->DataType(), ftBCD);
  EXPECT_EQ(param->NumericScale(), 2);
  EXPECT_EQ(param->AsCurrency(), Currency::FromRaw(12500));

  // A parameter assigned to a field gives it its value.
  param->SetAsBCD(Currency::FromRaw(99900));
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->Assign(param);
  EXPECT_EQ(dataSet->FieldByName("PRICE")->AsString(), "9.99");
  dataSet->Post();

  TStringStream stream("stream data");
  // The caller names the type, and it replaces the ftBCD left by the steps above.
  param->LoadFromStream(stream, ftBlob);
  EXPECT_EQ(param->DataType(), ftBlob);
  EXPECT_EQ(param->AsBlob(), "stream data");
}

}  // namespace
}  // namespace tervane
