#include "platform/text/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/text/CodePage.h"

namespace tervane {
namespace {

// Code page 949 bytes.
const AnsiString kGa = "\xB0\xA1";              // 가
const AnsiString kNa = "\xB3\xAA";              // 나
const AnsiString kGreekUpper = "\xA5\xC1\xA5\xC2\xA5\xC3";  // ΑΒΓ
const AnsiString kGreekLower = "\xA5\xE1\xA5\xE2\xA5\xE3";  // αβγ
// Two Hangul syllables whose trail bytes are the ASCII letters 'a' and 'A'.
const AnsiString kTrailLowerA = "\x81\x61";
const AnsiString kTrailUpperA = "\x81\x41";

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Locale, CaseRulesOfTheLocaleCompare) {
  struct Case {
    AnsiString a, b;
    int str, text;  // signs of AnsiCompareStr and AnsiCompareText
  };
  const Case cases[] = {
      {"abc", "ABC", -1, 0},  // lower case first, equal without case
      {"ABC", "abd", -1, -1},  // case only breaks ties
      {"a", "B", -1, -1},      // not byte order
      {"apple", "Banana", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "a", -1, -1},
      {"1", "a", -1, -1},  // digits before letters
      {"same", "same", 0, 0},
      {kGa, kNa, -1, -1},
      {"z", kGa, -1, -1},  // Latin before Hangul
      {kGreekUpper, kGreekLower, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(Sign(AnsiCompareStr(c.a, c.b)), c.str);
    EXPECT_EQ(Sign(AnsiCompareStr(c.b, c.a)), -c.str);
    EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.text);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(AnsiSameStr(c.a, c.b), c.str == 0);
    EXPECT_EQ(Sign(WideCompareStr(AnsiToWide(c.a), AnsiToWide(c.b))), c.str);
    EXPECT_EQ(Sign(WideCompareText(AnsiToWide(c.a), AnsiToWide(c.b))), c.text);
  }
}

TEST(Locale, CompareStringAnswersOneTwoThreeAndHonoursStringSort) {
  EXPECT_EQ(CompareStringAnsi(0, "a", "b"), compare_result::LessThan);
  EXPECT_EQ(CompareStringAnsi(compare_flags::IgnoreCase, "A", "a"), compare_result::Equal);
  EXPECT_EQ(CompareStringWide(0, u"b", u"a"), compare_result::GreaterThan);
  // Word sort gives the hyphen no primary weight; string sort orders it as a symbol.
  EXPECT_EQ(CompareStringAnsi(0, "a-c", "ab"), compare_result::GreaterThan);
  EXPECT_EQ(CompareStringAnsi(compare_flags::StringSort, "a-c", "ab"), compare_result::LessThan);
  EXPECT_EQ(CompareStringAnsi(compare_flags::StringSort | compare_flags::IgnoreCase, "A-C", "ab"),
            compare_result::LessThan);
}

// Sorting needs a total order: antisymmetric, transitive, and equal only for equal texts (or,
// without case, texts that differ in case alone).
TEST(Locale, CompareIsATotalOrder) {
  const std::vector<AnsiString> texts = {"",  "a",  "A",   "b",   "B",   "ab",  "aB",  "Ab",  "AB",
                                         "a-b", "ab-", "a'b", "-",  "_",   "1",   "10",  "9",   " ",
                                         kGa, kNa, kGreekUpper, kGreekLower, kTrailLowerA, kTrailUpperA};
  for (unsigned flags : {0u, compare_flags::IgnoreCase, compare_flags::StringSort,
                         compare_flags::StringSort | compare_flags::IgnoreCase}) {
    SCOPED_TRACE(flags);
    auto cmp = [&](const AnsiString& a, const AnsiString& b) { return CompareStringAnsi(flags, a, b) - 2; };
    for (const auto& a : texts) {
      EXPECT_EQ(cmp(a, a), 0);
      for (const auto& b : texts) {
        ASSERT_EQ(cmp(a, b), -cmp(b, a)) << a << " / " << b;
        if (cmp(a, b) == 0 && a != b) {
          EXPECT_TRUE(flags & compare_flags::IgnoreCase) << a << " / " << b;
          EXPECT_EQ(AnsiUpperCase(a), AnsiUpperCase(b));
        }
        for (const auto& c : texts) {
          if (cmp(a, b) <= 0 && cmp(b, c) <= 0) {
            ASSERT_LE(cmp(a, c), 0) << a << " / " << b << " / " << c;
          }
        }
      }
    }
  }
}

// A sort converts each 8-bit key once and compares the UTF-16 forms: every pair, under every
// flag, must compare as the 8-bit comparison does, bytes that are no character included.
TEST(Locale, TextsConvertedOnceCompareAsThe8BitComparison) {
  const std::vector<AnsiString> texts = {
      "", "a", "A", "ab", "aB", "a-b", "a'b", " ", "1", "z", kGa, kNa, kGa + "a", kGreekUpper, kGreekLower,
      kTrailLowerA, kTrailUpperA,
      "\xB0",   // a lead byte without its trail
      "\xB0 ",  // a lead byte before a blank
      "a\xFF", "\x80", "\xC9\xA1"};
  const unsigned codePage = AnsiCompareCodePage();
  for (unsigned flags : {0u, compare_flags::IgnoreCase, compare_flags::StringSort,
                         compare_flags::StringSort | compare_flags::IgnoreCase}) {
    SCOPED_TRACE(flags);
    for (const auto& a : texts)
      for (const auto& b : texts)
        EXPECT_EQ(CompareStringWide(flags, AnsiToWide(a, codePage), AnsiToWide(b, codePage)),
                  CompareStringAnsi(flags, a, b))
            << a << " / " << b;
  }
}

TEST(Locale, AnsiCaseMappingWorksByCharacter) {
  EXPECT_EQ(AnsiUpperCase("abc" + kGa + "xyz"), "ABC" + kGa + "XYZ");
  EXPECT_EQ(AnsiLowerCase("ABC" + kGa + "XYZ"), "abc" + kGa + "xyz");
  EXPECT_EQ(AnsiUpperCase(kGreekLower), kGreekUpper);
  EXPECT_EQ(AnsiLowerCase(kGreekUpper), kGreekLower);
  EXPECT_EQ(AnsiUpperCase("\xA3\xE1"), "\xA3\xC1");  // full-width a
  // A trail byte that looks like a letter belongs to its Hangul syllable.
  EXPECT_EQ(AnsiUpperCase(kTrailLowerA), kTrailLowerA);
  EXPECT_EQ(AnsiLowerCase(kTrailUpperA), kTrailUpperA);
  EXPECT_EQ(AnsiUpperCase(""), "");
}

TEST(Locale, WideCaseMappingCoversLatinGreekAndCyrillic) {
  EXPECT_EQ(WideUpperCase(u"abc \u00E0\u00E9\u00FC\u00FF \u03B1\u03C9\u03AC \u0430\u044F\u0451 \u0101 \uAC00"),
            u"ABC \u00C0\u00C9\u00DC\u0178 \u0391\u03A9\u0386 \u0410\u042F\u0401 \u0100 \uAC00");
  EXPECT_EQ(WideLowerCase(u"ABC \u00C0\u00C9\u00DC\u0178 \u0391\u03A9\u0386 \u0410\u042F\u0401 \u0100 \uAC00"),
            u"abc \u00E0\u00E9\u00FC\u00FF \u03B1\u03C9\u03AC \u0430\u044F\u0451 \u0101 \uAC00");
  EXPECT_EQ(WideLowerCase(u"\u03A3"), u"\u03C3");  // sigma lowers to the medial form
}

TEST(Locale, AsciiFunctionsFoldOnlyAsciiLettersAndKeepTrailBytes) {
  EXPECT_LT(CompareStr("B", "a"), 0);  // byte order
  EXPECT_GT(CompareStr("abc", "ab"), 0);
  EXPECT_EQ(CompareStr("x", "x"), 0);
  EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
  EXPECT_LT(CompareText("a", "_"), 0);  // folded to upper case, as the runtime does
  EXPECT_TRUE(SameText("ABC", "abc"));
  EXPECT_FALSE(SameText("\xE0", "\xC0"));  // no folding beyond ASCII
  EXPECT_FALSE(SameText(kTrailLowerA, kTrailUpperA));
  EXPECT_EQ(UpperCase("abc" + kTrailLowerA + "z"), "ABC" + kTrailLowerA + "Z");
  EXPECT_EQ(LowerCase("ABC" + kTrailUpperA + "Z"), "abc" + kTrailUpperA + "z");
  EXPECT_EQ(UpperCase(kGreekLower), kGreekLower);
}

}  // namespace
}  // namespace tervane
