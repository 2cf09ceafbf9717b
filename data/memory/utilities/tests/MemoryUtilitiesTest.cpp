/*
 * Pins down the results of small helpers for dates, time stamps, character buffers, locale
 * comparison and variant equality. Dates are day numbers counted from 30 December 1899 with the
 * time of day as a fraction, and the encoding tests and the time stamp tests rely on the same
 * scale. The Checked functions answer false for bad input, while EncodeDateTime and the time stamp
 * functions raise EConvertError with a fixed text. Several of the buffer helpers change the
 * caller's memory in place, so the buffer tests run as sequences in which each step starts from
 * the bytes the previous one left.
 */
#include "data/memory/utilities/MemoryUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/values/Variant.h"

namespace tervane {
namespace {

TEST(MemoryUtilities, EncodesCheckedDates) {
  struct Case {
    int year, month, day;
    bool valid;
    TDateTime value;
  };
  // Years run from 1 to 9999. 2000 is a leap year and 1900 is not, so 29 February is valid in the
  // first and refused in the second.
  const Case cases[] = {
      {2000, 2, 29, true, 36585},  {1900, 2, 29, false, 0}, {1, 1, 1, true, -693593},
      {1899, 12, 30, true, 0},     {9999, 12, 31, true, 2958465}, {2023, 4, 31, false, 0},
      {0, 1, 1, false, 0},         {10000, 1, 1, false, 0}, {2023, 13, 1, false, 0},
      {2023, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 because 0 is a real result, that of 30 December 1899; a value left unset would
    // otherwise pass there.
    TDateTime value = -1;
    EXPECT_EQ(memutils::EncodeDateChecked(c.year, c.month, c.day, value), c.valid) << c.year << "-" << c.month;
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(MemoryUtilities, EncodesCheckedTimesAndDateTimes) {
  TDateTime value = 0;
  EXPECT_TRUE(memutils::EncodeTimeChecked(23, 59, 59, 999, value));
  // The fraction is the milliseconds since midnight over those of a full day.
  EXPECT_EQ(value, 86399999.0 / 86400000);
  EXPECT_FALSE(memutils::EncodeTimeChecked(24, 0, 0, 0, value));
  EXPECT_FALSE(memutils::EncodeTimeChecked(0, 60, 0, 0, value));
  EXPECT_FALSE(memutils::EncodeTimeChecked(0, 0, 0, 1000, value));
  EXPECT_FALSE(memutils::EncodeTimeChecked(-1, 0, 0, 0, value));

  EXPECT_EQ(memutils::EncodeDateTime(1900, 1, 1, 12, 0, 0, 0), 2.5);
  // 29 December 1899 is day -1, and 6:00 adds a quarter to the size of the number, not to its
  // value: -1.25, not -0.75.
  EXPECT_EQ(memutils::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // the time counts away from 0
  try {
    memutils::EncodeDateTime(2023, 2, 29, 0, 0, 0, 0);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
}

TEST(MemoryUtilities, TimeStamps) {
  // The time in milliseconds comes first, then the day. Day 693594 is date 0, so half a day of
  // milliseconds gives 0.5, and day 1 gives 1 - 693594 = -693593.
  EXPECT_EQ(memutils::TimeStampToDateTime(TTimeStamp{43200000, 693594}), 0.5);
  EXPECT_EQ(memutils::TimeStampToDateTime(TTimeStamp{21600000, 693593}), -1.25);
  EXPECT_EQ(memutils::TimeStampToDateTime(TTimeStamp{0, 1}), -693593);
  struct Case {
    Integer date, time;
    const char* message;
  };
  // A day must be at least 1 and a time must not be negative. The message shows the day before the
  // time, the reverse of the order in which the record is filled.
  const Case bad[] = {{0, 0, "'0.0' is not a valid timestamp"}, {5, -1, "'5.-1' is not a valid timestamp"},
                      {-3, 7, "'-3.7' is not a valid timestamp"}};
  for (const Case& c : bad) {
    try {
      memutils::TimeStampToDateTime(TTimeStamp{c.time, c.date});
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  memutils::ValidateTimeStamp(TTimeStamp{MSecsPerDay, 1});  // a whole day of time is not refused here
}

TEST(MemoryUtilities, MovesAndTrims) {
  char text[] = "ab  ";
  // The result is the index of the last character kept, not a length, and the trimmed blanks are
  // overwritten with zeros.
  EXPECT_EQ(RightTrimBufA(text, 4), 1);
  EXPECT_EQ(std::memcmp(text, "ab\0\0", 4), 0);
  char blanks[] = "  \0 ";
  // Zero bytes are trimmed like blanks, so nothing is left and the result is -1.
  EXPECT_EQ(RightTrimBufA(blanks, 4), -1);
  char terminated[] = "x y ";
  // A length of -1 means the text runs to its terminator; the blank inside it stays.
  EXPECT_EQ(RightTrimBufA(terminated, -1), 2);
  WideChar wide[] = u"\uAC00 \0";
  EXPECT_EQ(RightTrimBufW(wide, 3), 0);
  EXPECT_EQ(wide[1], 0);

  EXPECT_EQ(StrLenW(u"abc"), 3);
  EXPECT_EQ(StrLenW(u""), 0);
  WideChar copy[8];
  // The limit does not include the terminator, which is added as well, so the target needs one
  // character more than the limit.
  EXPECT_EQ(std::u16string(StrLCopyW(copy, u"abcdef", 3)), u"abc");
  EXPECT_EQ(std::u16string(StrLCopyW(copy, u"ab", 5)), u"ab");

  char buffer[8] = "abcdefg";
  // The ranges overlap: "abc" lands one place further on, before the untouched "efg".
  CRMove(buffer, buffer + 1, 3);
  EXPECT_STREQ(buffer, "aabcefg");
  CRFillChar(buffer + 4, 2, '-');
  EXPECT_STREQ(buffer, "aabc--g");
  MoveFromString("XY", buffer, 2);
  // The count is in bytes, so 2 copies one wide character, low byte first: 0x42 'B', then 0x41
  // 'A'.
  MoveFromWideString(u"\u4142", buffer + 2, 2);
  EXPECT_STREQ(buffer, "XYBA--g");
  int object = 0;
  EXPECT_EQ(CreateGCHandle(&object), &object);
}

TEST(MemoryUtilities, LocaleComparisons) {
  // The results are exactly -1, 0 or 1, not just a number with the right sign.
  EXPECT_EQ(LocaleCompareStrA("abc", "abd"), -1);
  EXPECT_EQ(LocaleCompareStrA("abd", "abc"), 1);
  EXPECT_EQ(LocaleCompareStrA("abc", "abc"), 0);
  EXPECT_NE(LocaleCompareStrA("abc", "ABC"), 0);
  EXPECT_EQ(CompareTextA("abc", "ABC"), 0);
  EXPECT_EQ(CompareTextA("abc", "ABD"), -1);
  EXPECT_EQ(LocaleCompareStrA("\xB0\xA1", "\xB3\xAA"), -1);  // 가 before 나
  EXPECT_EQ(LocaleCompareStrZ("a", "b"), -1);
  EXPECT_EQ(LocaleCompareTextZ("A", "a"), 0);
  EXPECT_EQ(LocaleCompareStrW(u"\uAC00", u"\uB098"), -1);
  EXPECT_EQ(CompareTextW(u"Shop", u"SHOP"), 0);
  EXPECT_EQ(LocaleCompareStrWN(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(LocaleCompareStrWN(u"abcX", u"abcY", 4), -1);
  EXPECT_EQ(LocaleCompareTextWN(u"ab", u"AB\0z", 4), 0);  // stops at the terminator
  EXPECT_FALSE(IsWin9xPlatform());
}

TEST(MemoryUtilities, VarEqual) {
  TBytes oneTwo{1, 2};
  struct Case {
    const char* name;
    Variant a, b;
    bool equal;
  };
  // Text is compared across 8-bit and wide strings, and numbers across kinds. Byte arrays match by
  // length and content, and only with other byte arrays. An empty string equals neither null nor
  // unassigned.
  const Case cases[] = {
      {"null, null", Null(), Null(), true},
      {"empty string, null", Variant(""), Null(), false},
      {"null, empty string", Null(), Variant(""), false},
      {"empty strings of both kinds", Variant(""), Variant(u""), true},
      {"empty string, unassigned", Variant(""), Unassigned(), false},
      {"unassigned, empty string", Unassigned(), Variant(""), false},
      {"wide and 8-bit text", Variant(u"\uAC00"), Variant("\xB0\xA1"), true},
      {"different texts", Variant("a"), Variant(u"b"), false},
      {"empty byte arrays", Variant(TBytes()), Variant(TBytes()), true},
      {"same bytes", Variant(oneTwo), Variant(TBytes{1, 2}), true},
      {"different bytes", Variant(oneTwo), Variant(TBytes{1, 3}), false},
      {"different lengths", Variant(oneTwo), Variant(TBytes{1}), false},
      {"bytes and text", Variant(oneTwo), Variant("\x01\x02"), false},
      {"bytes and null", Variant(oneTwo), Null(), false},
      {"numbers across kinds", Variant(1), Variant(1.0), true},
      {"different numbers", Variant(1), Variant(2), false},
  };
  for (const Case& c : cases) EXPECT_EQ(VarEqual(c.a, c.b), c.equal) << c.name;
}

}  // namespace
}  // namespace tervane
