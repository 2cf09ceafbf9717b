/*
 * Tests thin string helpers for case, quoting, formatting and GUID parsing, the copying of string
 * lists, and a class test that can go by name. IsClassByName depends on a process-wide flag that
 * says whether the code runs as a library. The classes declared here imitate two modules that each
 * carry their own TCipher, so that identity and name give different answers.
 */
#include "data/memory/utilities/StringFunctions.h"

#include <gtest/gtest.h>

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Variant.h"

namespace tervane {

// Two copies of one class, as two modules would each have: same name, different class records.
namespace first_module {
class TCipher : public TObject {
  TERVANE_CLASS(TCipher, TObject)
};
}  // namespace first_module
namespace second_module {
class TCipher : public TObject {
  TERVANE_CLASS(TCipher, TObject)
};
class TBlowfish : public TCipher {
  TERVANE_CLASS(TBlowfish, TCipher)
};
}  // namespace second_module

namespace {

TEST(StringFunctions, WrapTheLocaleRoutines) {
  EXPECT_EQ(CRUpperCase("abc\xB0\xA1z"), "ABC\xB0\xA1Z");  // Hangul has no case
  EXPECT_EQ(CRLowerCase("ABC"), "abc");
  EXPECT_EQ(CRCompareText("abc", "ABC"), 0);
  EXPECT_LT(CRCompareText("abc", "ABD"), 0);
  EXPECT_TRUE(CRSameText("Shop", "SHOP"));
  EXPECT_FALSE(CRSameText("Shop", "Shops"));
  EXPECT_EQ(CRQuotedStr("it's", '\''), "'it''s'");
  EXPECT_EQ(CRDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(CRDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(CRVarToStr(Null()), "");
  EXPECT_EQ(CRVarToStr(Variant(42)), "42");
  EXPECT_EQ(CRFormat("%d-%s", {7, "x"}), "7-x");
  // A text given for a number placeholder is an error, not converted.
  EXPECT_THROW(CRFormat("%d", {"x"}), EConvertError);
}

TEST(StringFunctions, TryStrToGuidLeavesTheOutputOnFailure) {
  TGUID guid{};
  guid.D1 = 0x12345678;
  // The D1 value set beforehand must survive the failed parse.
  EXPECT_FALSE(CRTryStrToGUID("abc", guid));
  EXPECT_EQ(guid.D1, 0x12345678u);
  EXPECT_TRUE(CRTryStrToGUID("{0A1B2C3D-0001-0002-0304-05060708090A}", guid));
  EXPECT_EQ(guid.D1, 0x0A1B2C3Du);
  EXPECT_EQ(guid.D4[7], 0x0A);
}

TEST(StringFunctions, AssignStringsLetsTheDestinationCopy) {
  TStringList source;
  source.Add("a");
  source.Add("b");
  TStringList destination;
  destination.Add("old");
  // The source comes first; the destination's old line is replaced, not added to.
  AssignStrings(source, destination);
  EXPECT_EQ(destination.Text(), "a\r\nb\r\n");
}

TEST(StringFunctions, IsClassByNameGoesByNamesInALibrary) {
  EXPECT_FALSE(IsClassByName(nullptr, TObject::StaticClass()));
  second_module::TBlowfish cipher;
  // The flag is kept and put back at the end, as later tests in the process share it.
  bool wasLibrary = IsLibraryModule();
  EXPECT_FALSE(wasLibrary);  // the tests are a program

  // In a program the class records decide, so the TCipher of the other module does not match.
  EXPECT_TRUE(IsClassByName(&cipher, second_module::TCipher::StaticClass()));
  EXPECT_FALSE(IsClassByName(&cipher, first_module::TCipher::StaticClass()));

  SetLibraryModule(true);
  // In a library the names of the ancestors count too: TBlowfish descends from a class named
  // TCipher, which is enough.
  EXPECT_TRUE(IsClassByName(&cipher, first_module::TCipher::StaticClass()));
  EXPECT_TRUE(IsClassByName(&cipher, TObject::StaticClass()));
  EXPECT_FALSE(IsClassByName(&cipher, TStringList::StaticClass()));
  SetLibraryModule(wasLibrary);
}

}  // namespace
}  // namespace tervane
