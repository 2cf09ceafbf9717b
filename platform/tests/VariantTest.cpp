/*
 * Tests variants through conversion, comparison, construction, copying, arrays, object references
 * and text order. Two tables pulled in from fixture files drive the conversion and comparison
 * tests: MakeVariant builds each row's operands, and the result or the exception is checked
 * against the row. The other tests write their values in code and cover what a row of texts cannot
 * express, such as array bounds, independence of copies and the wording of errors.
 */
#include "platform/values/Variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/tests/ValueTestSupport.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using testing::MakeVariant;
using testing::Widen;

struct ConversionCase {
  TVarType kind;
  // Read by MakeVariant according to the kind, so one row type of plain strings serves every kind.
  const char* value;
  TVarType target;
  const char* expected;  // the result's text, a hexadecimal double for dates, or E:cast / E:overflow
};

const ConversionCase kConversionCases[] = {
#include "platform/tests/fixtures/VariantConversionCases.inc"
};

TEST(Variant, ConversionTable) {
  for (const auto& c : kConversionCases) {
    Variant source = MakeVariant(c.kind, c.value);
    // All rows share the same assertions, so a failure needs this trace to tell which row it came
    // from.
    SCOPED_TRACE(VarTypeAsText(c.kind) + " '" + c.value + "' to " + VarTypeAsText(c.target));
    // The two error markers are handled before any conversion, so no row can expect them as
    // ordinary result text.
    if (std::strcmp(c.expected, "E:cast") == 0) {
      EXPECT_THROW(VarAsType(source, c.target), EVariantTypeCastError);
      continue;
    }
    if (std::strcmp(c.expected, "E:overflow") == 0) {
      EXPECT_THROW(VarAsType(source, c.target), EVariantOverflowError);
      continue;
    }
    Variant result = VarAsType(source, c.target);
    EXPECT_EQ(result.VType(), c.target);
    // Dates are compared as numbers because their text could hide a small difference; the
    // hexadecimal form carries the exact double.
    if (c.target == varDate)
      EXPECT_EQ(result.AsDateTime(), std::strtod(c.expected, nullptr));
    else
      EXPECT_EQ(VarToStr(result), c.expected);
  }
}

struct CompareCase {
  TVarType kindA;
  const char* valueA;
  TVarType kindB;
  const char* valueB;
  const char* relation;  // LT, EQ, GT, NE or E:cast
};

const CompareCase kCompareCases[] = {
#include "platform/tests/fixtures/VariantCompareCases.inc"
};

// Gives the relation expected when the operands are swapped: less and greater trade places, while
// equal and not equal stay as they are.
TVariantRelationship Mirror(TVariantRelationship r) {
  if (r == TVariantRelationship::vrLessThan) return TVariantRelationship::vrGreaterThan;
  if (r == TVariantRelationship::vrGreaterThan) return TVariantRelationship::vrLessThan;
  return r;
}

TEST(Variant, ComparisonTable) {
  for (const auto& c : kCompareCases) {
    Variant a = MakeVariant(c.kindA, c.valueA);
    Variant b = MakeVariant(c.kindB, c.valueB);
    SCOPED_TRACE(VarTypeAsText(c.kindA) + " '" + c.valueA + "' vs " + VarTypeAsText(c.kindB) + " '" + c.valueB + "'");
    std::string relation = c.relation;
    if (relation == "E:cast") {
      EXPECT_THROW(VarCompareValue(a, b), EVariantTypeCastError);
      // The failure must not depend on which operand comes first.
      EXPECT_THROW(VarCompareValue(b, a), EVariantTypeCastError);
      continue;
    }
    // Not equal is the fallback, so any relation text other than LT, GT or EQ is treated as NE.
    TVariantRelationship expected = relation == "LT"   ? TVariantRelationship::vrLessThan
                                    : relation == "GT" ? TVariantRelationship::vrGreaterThan
                                    : relation == "EQ" ? TVariantRelationship::vrEqual
                                                       : TVariantRelationship::vrNotEqual;
    EXPECT_EQ(VarCompareValue(a, b), expected);
    EXPECT_EQ(VarCompareValue(b, a), Mirror(expected));
    // The operators must agree with VarCompareValue. For operands that are unequal but have no
    // order, both == and < are false.
    EXPECT_EQ(a == b, expected == TVariantRelationship::vrEqual);
    EXPECT_EQ(a < b, expected == TVariantRelationship::vrLessThan);
  }
}

TEST(Variant, KindsOfConstructedValues) {
  EXPECT_EQ(Variant().VType(), varEmpty);
  EXPECT_EQ(Null().VType(), varNull);
  // The C++ type of the argument alone decides the kind, not its value: the same 1 gives a
  // different kind for each width and sign.
  EXPECT_EQ(Variant(std::int8_t{1}).VType(), varShortInt);
  EXPECT_EQ(Variant(std::uint8_t{1}).VType(), varByte);
  EXPECT_EQ(Variant(std::int16_t{1}).VType(), varSmallint);
  EXPECT_EQ(Variant(std::uint16_t{1}).VType(), varWord);
  EXPECT_EQ(Variant(1).VType(), varInteger);
  EXPECT_EQ(Variant(1u).VType(), varLongWord);
  EXPECT_EQ(Variant(std::int64_t{1}).VType(), varInt64);
  EXPECT_EQ(Variant(1ULL).VType(), varUInt64);
  EXPECT_EQ(Variant(1.0f).VType(), varSingle);
  EXPECT_EQ(Variant(1.0).VType(), varDouble);
  EXPECT_EQ(Variant(true).VType(), varBoolean);
  EXPECT_EQ(Variant(Currency()).VType(), varCurrency);
  EXPECT_EQ(VarFromDateTime(1).VType(), varDate);
  EXPECT_EQ(Variant("x").VType(), varString);
  EXPECT_EQ(Variant(u"x").VType(), varOleStr);
  EXPECT_EQ(Variant(TBcd()).VType(), varFMTBcd);
  EXPECT_EQ(Variant(TSQLTimeStamp()).VType(), varSQLTimeStamp);
  // An array's kind is the varArray flag combined with the kind of its elements.
  EXPECT_EQ(Variant(TBytes{1, 2}).VType(), varArray | varByte);
  EXPECT_EQ(VarArrayOf({1, "a"}).VType(), varArray | varVariant);
  EXPECT_EQ(VarFromObject(nullptr).VType(), varByRef);
  // A null object reference keeps the by-reference kind and still counts as clear.
  EXPECT_TRUE(VarIsClear(VarFromObject(nullptr)));
  EXPECT_TRUE(VarIsNumeric(Variant(TBcd())));
  // Booleans are ordinal but not numeric, while currency counts as a float. Code that branches on
  // these predicates relies on the difference.
  EXPECT_FALSE(VarIsNumeric(Variant(true)));
  EXPECT_TRUE(VarIsOrdinal(Variant(true)));
  EXPECT_TRUE(VarIsFloat(Variant(Currency())));
  EXPECT_TRUE(VarIsStr(Variant(u"")));
}

TEST(Variant, CopiesAreDeepAndMovesLeaveEmpty) {
  Variant bytes(TBytes{1, 2, 3});
  Variant copy = bytes;
  // If the copy shared its storage, this write would show up in the source as well.
  copy.PutElement(0, 9);
  EXPECT_EQ(bytes.GetElement(0).AsInteger(), 1);
  EXPECT_EQ(copy.GetElement(0).AsInteger(), 9);
  Variant moved = std::move(copy);
  EXPECT_TRUE(VarIsEmpty(copy));  // NOLINT(bugprone-use-after-move): the documented state
  EXPECT_EQ(moved.AsBytes().Length(), 3u);
  Variant text("abc");
  Variant other = text;
  other = Variant(42);
  EXPECT_EQ(VarToStr(text), "abc");
  // Assignment over a value: an array over an array is still a copy of its own; a text over a
  // text (its storage reused) or over another kind takes the new text and kind.
  Variant array(TBytes{7});
  array = bytes;
  array.PutElement(0, 5);
  EXPECT_EQ(bytes.GetElement(0).AsInteger(), 1);
  Variant longer("a text longer than any short-string buffer");
  other = longer;
  // The short text replaces a much longer one, so a stale length or leftover tail would show in
  // the result.
  other = text;
  EXPECT_EQ(VarToStr(other), "abc");
  EXPECT_EQ(VarToStr(longer), "a text longer than any short-string buffer");
  other = Variant(u"wide");
  // Here the kind must change back from wide to narrow along with the text.
  other = text;
  EXPECT_EQ(other.VType(), varString);
  EXPECT_EQ(VarToStr(other), "abc");
  VarClear(text);
  EXPECT_TRUE(VarIsEmpty(text));
}

TEST(Variant, NullConvertsOnlyThroughVarToStr) {
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToStrDef(Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToWideStr(Null()), u"");
  EXPECT_THROW(Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Null().AsDateTime(), EVariantTypeCastError);
  // Even the string accessor refuses Null; only the VarToStr family maps it to a text.
  EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
}

TEST(Variant, ErrorsNameTheKindsAndTheValue) {
  // EXPECT_THROW would check only the type; catching the exception lets the test compare its
  // message. ADD_FAILURE is reached only if nothing was thrown.
  try {
    Variant("abc").AsDouble();
    ADD_FAILURE();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Double): 'abc'");
  }
  try {
    VarAsType(Variant(300), varByte);
    ADD_FAILURE();
  } catch (const EVariantOverflowError& e) {
    // The value appears without quotes here, unlike the string in the message above.
    EXPECT_EQ(e.Message(), "Overflow while converting variant of type (Integer) into type (Byte): 300");
  }
}

TEST(Variant, ByteArrays) {
  // Both bounds are inclusive, so 0 to 3 makes four elements and index 4 is the first one refused.
  Variant a = VarArrayCreate(0, 3, varByte);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  Byte* data = VarArrayLock(a);
  ASSERT_NE(data, nullptr);
  // The locked pointer reaches the array's own storage, so GetElement sees this byte afterwards.
  data[2] = 0x41;
  VarArrayUnlock(a);
  EXPECT_EQ(a.GetElement(2).AsInteger(), 0x41);
  EXPECT_THROW(a.GetElement(4), EVariantBadIndexError);
  EXPECT_THROW(a.PutElement(-1, 0), EVariantBadIndexError);
  // The index is valid here; it is the value that does not fit, as a byte ends at 255. Hence an
  // overflow error and not an index error.
  EXPECT_THROW(a.PutElement(0, 256), EVariantOverflowError);
  // Dimensions are counted from 1, and this array has just one.
  EXPECT_THROW(VarArrayHighBound(a, 2), EVariantBadIndexError);
  EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantInvalidOpError);
  EXPECT_THROW(VarToStr(a), EVariantTypeCastError);

  // A high bound one below the low bound means no elements, and locking then gives a null pointer.
  // A high bound of -2 goes further below and is refused.
  Variant empty = VarArrayCreate(0, -1, varByte);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  EXPECT_EQ(VarArrayLock(empty), nullptr);
  EXPECT_EQ(Variant(TBytes()).AsBytes().Length(), 0u);
  EXPECT_THROW(VarArrayCreate(0, -2, varByte), EVariantBadIndexError);
  EXPECT_THROW(VarArrayCreate(0, 1, varInteger), EVariantInvalidOpError);

  // Equal content is equal; arrays have no order.
  EXPECT_TRUE(Variant(TBytes{1, 2}) == Variant(TBytes{1, 2}));
  EXPECT_EQ(VarCompareValue(Variant(TBytes{1, 2}), Variant(TBytes{1, 3})), TVariantRelationship::vrNotEqual);
  // Comparing an array with a single value is an answer, not an error, even if the array's only
  // element matches.
  EXPECT_EQ(VarCompareValue(Variant(TBytes{1}), Variant(1)), TVariantRelationship::vrNotEqual);
  // Elements are compared as variants, so the integer 1 equals the double 1.0 inside the arrays
  // too.
  EXPECT_TRUE(VarArrayOf({1, "a"}) == VarArrayOf({1.0, "a"}));
}

TEST(Variant, ObjectsByReference) {
  TObject object;
  Variant v = VarFromObject(&object);
  EXPECT_EQ(VarToObject(v), &object);
  // Two references are equal when they hold the same address.
  EXPECT_TRUE(v == VarFromObject(&object));
  EXPECT_FALSE(v == VarFromObject(nullptr));
  EXPECT_THROW(VarToObject(Variant(1)), EVariantTypeCastError);
  EXPECT_THROW(v.AsInteger(), EVariantTypeCastError);
}

TEST(Variant, BcdAndSQLTimeStampKinds) {
  TBcd bcd = StrToBcd("-12.50", TFormatSettings());
  Variant v = VarFMTBcdCreate(bcd);
  EXPECT_TRUE(VarIsFMTBcd(v));
  TBcd back = VarToBcd(v);
  // The round trip must return the same bytes, not merely an equal number, although the text form
  // drops the trailing zero of -12.50.
  EXPECT_EQ(std::memcmp(&bcd, &back, sizeof bcd), 0);
  EXPECT_EQ(VarToStr(v), "-12.5");

  TSQLTimeStamp stamp{2024, 3, 5, 15, 4, 5, 7};
  Variant t = VarSQLTimeStampCreate(stamp);
  EXPECT_TRUE(VarIsSQLTimeStamp(t));
  EXPECT_EQ(VarToSQLTimeStamp(t), stamp);
  // Hour 15 is shown as PM 3, and the 7 in Fractions does not appear in the text.
  EXPECT_EQ(VarToStr(t), "2024. 3. 5. PM 3:04:05");
  // The trip through a date value and back must still restore every field, Fractions included.
  EXPECT_EQ(VarToSQLTimeStamp(VarFromDateTime(VarToDateTime(t))), stamp);
  // February 2024 has 29 days, so day 30 has no date value. The macro covers the whole expression,
  // so either call may raise.
  EXPECT_THROW(VarSQLTimeStampCreate(TSQLTimeStamp{2024, 2, 30, 0, 0, 0, 0}).AsDateTime(), EVariantTypeCastError);
}

TEST(Variant, WideAndAnsiTextMeetThroughTheCodePage) {
  Variant wide(Widen("plain"));
  EXPECT_EQ(VarToStr(wide), "plain");
  EXPECT_EQ(Variant("plain").AsWideString(), u"plain");
  // Narrow and wide texts compare by content although their kinds differ.
  EXPECT_TRUE(Variant("plain") == wide);
}

TEST(Variant, TextsOrderByTheLocale) {
  // Byte order would put "B" before "a". (The host approximates the system's order; these
  // cases hold for both, and this test runs under Wine too.)
  EXPECT_TRUE(Variant("a") < Variant("B"));
  EXPECT_TRUE(Variant("B") < Variant("c"));
  EXPECT_TRUE(Variant(u"a") < Variant(u"B"));
  // The same order must hold when one side is narrow and the other wide.
  EXPECT_TRUE(Variant("a") < Variant(u"B"));
  // Hangul in code page 949 and in UTF-16.
  AnsiString ga = WideToAnsi(u"가"), na = WideToAnsi(u"나");
  EXPECT_TRUE(Variant(ga) < Variant(na));
  // The first syllable decides, so the longer text still comes first.
  EXPECT_TRUE(Variant(u"가나") < Variant(u"나"));
  EXPECT_TRUE(Variant(ga) == Variant(u"가"));
  // Case matters: the same letters in another case are not equal.
  EXPECT_FALSE(Variant("abc") == Variant("ABC"));
}

}  // namespace
}  // namespace tervane
