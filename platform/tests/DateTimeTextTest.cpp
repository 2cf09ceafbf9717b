/*
 * Checks that dates and times turn into text and back under a given TFormatSettings, which
 * supplies field order, separators, designators and the formats that short elements expand to.
 * Failed Try calls return false, and their throwing counterparts name the text and the kind of
 * value expected. Some tests use TestSettings, others the defaults or Korean settings in code page
 * 949, where a character can take two bytes and must not be scanned byte by byte.
 */
#include "platform/values/DateTimeText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "platform/core/Exceptions.h"
#include "platform/tests/ValueTestSupport.h"
#include "platform/tests/fixtures/DateFixtures.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using testing::TestSettings;

using testing::kDateCases;

using testing::kDateTimeCases;

TEST(DateTimeText, ShortDatesOfTheWholeRange) {
  for (const auto& c : kDateCases) {
    EXPECT_EQ(DateToStr(c.serial, TestSettings()), c.shortDate);
    TDateTime parsed = 0;
    ASSERT_TRUE(TryStrToDate(c.shortDate, parsed, TestSettings())) << c.shortDate;
    EXPECT_EQ(parsed, c.serial) << c.shortDate;
  }
}

TEST(DateTimeText, DateTimeToStrOmitsMidnight) {
  for (const auto& c : kDateTimeCases) EXPECT_EQ(DateTimeToStr(c.value, TestSettings()), c.text);
}

// The parser field picks the function: "date", "time", or anything else for date and time. The
// value counts only when valid is true.
struct ParseCase {
  const char* text;
  const char* parser;
  bool valid;
  double value;
};

const ParseCase kParseCases[] = {
#include "platform/tests/fixtures/DateTextParseCases.inc"
};

TEST(DateTimeText, ParsesTheSettingsFormsAndNamesBadText) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(std::string(c.parser) + ": " + c.text);
    TDateTime value = 42;
    bool ok = false;
    std::string kind;
    if (std::strcmp(c.parser, "date") == 0) {
      ok = TryStrToDate(c.text, value, TestSettings());
      kind = "date";
    } else if (std::strcmp(c.parser, "time") == 0) {
      ok = TryStrToTime(c.text, value, TestSettings());
      kind = "time";
    } else {
      ok = TryStrToDateTime(c.text, value, TestSettings());
      kind = "date and time";
    }
    // Stops the test on a mismatch, because the rest relies on valid: text wrongly accepted would
    // otherwise go on to the exception checks.
    ASSERT_EQ(ok, c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
      continue;
    }
    EXPECT_EQ(value, 42);
    try {
      if (kind == "date")
        StrToDate(c.text, TestSettings());
      else if (kind == "time")
        StrToTime(c.text, TestSettings());
      else
        StrToDateTime(c.text, TestSettings());
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid " + kind);
    }
  }
}

TEST(DateTimeText, TwoDigitYearsLandInTheCenturyWindow) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  int currentYear = local.tm_year + 1900;
  TFormatSettings s = TestSettings();
  s.TwoDigitYearCenturyWindow = 50;
  // Within the 50 years before the current year, or the rest of the century after it.
  int twoDigits = (currentYear - 10) % 100;
  // In 2030, for instance, 20 has to be read as 2020 and 40 as 2040. The years are derived from
  // the clock because the window moves with it.
  TDateTime value = StrToDate(std::to_string(twoDigits) + ". 6. 1.", s);
  EXPECT_EQ(value, EncodeDate(currentYear - 10, 6, 1));
  twoDigits = (currentYear + 10) % 100;
  value = StrToDate(std::to_string(twoDigits) + ". 6. 1.", s);
  EXPECT_EQ(value, EncodeDate(currentYear + 10, 6, 1));
  // Four digits are taken as written.
  EXPECT_EQ(StrToDate("0024. 6. 1.", s), EncodeDate(24, 6, 1));
  // Two numbers are month and day of the current year.
  EXPECT_EQ(StrToDate("6. 1.", s), EncodeDate(currentYear, 6, 1));
}

TEST(DateTimeText, OrderFollowsTheShortDateFormat) {
  TFormatSettings s;  // the defaults: month first, "/"
  // The format decides which number is the month, so 3/5 here and 05.03 below both mean March 5.
  EXPECT_EQ(StrToDate("3/5/2024", s), EncodeDate(2024, 3, 5));
  s.ShortDateFormat = AnsiString("dd.MM.yyyy");  // moved in: a literal assignment trips a false -Wrestrict of GCC 12 (i686, -O3)
  s.DateSeparator = AnsiString(".");
  EXPECT_EQ(StrToDate("05.03.2024", s), EncodeDate(2024, 3, 5));
  TDateTime untouched = 0;
  // The separator is "." at this point, so text split by "-" is refused.
  EXPECT_FALSE(TryStrToDate("2024-03-05", untouched, s));
  s.ShortDateFormat = AnsiString("yyyy-MM-dd");
  s.DateSeparator = AnsiString("-");
  EXPECT_EQ(StrToDate("2024-03-05", s), EncodeDate(2024, 3, 5));
}

TEST(FormatDateTime, Elements) {
  TFormatSettings s;  // English names, "/" and ":"
  TDateTime value = EncodeDateTime(2024, 3, 5, 15, 4, 5, 7);  // a Tuesday
  // Some elements depend on their context. mm means minutes after an hour element and the month
  // otherwise, as "yyyy mm hh mm" shows with 03 and 04. A 12-hour designator turns 15 into 3 even
  // when it follows the hour, so it must be known before the hour is written. am/pm and A/P keep
  // the letter case of the format, while AMPM takes the text of the settings.
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 15:04:05.007"},
      {"d/m/yy", "5/3/24"},
      {"dd mmm yyyy", "05 Mar 2024"},
      {"dddd, mmmm d", "Tuesday, March 5"},
      {"ddd", "Tue"},
      {"h:mm", "15:04"},
      {"hh:mm am/pm", "03:04 pm"},
      {"h:nn A/P", "3:04 P"},
      {"AMPM h:mm:ss", "PM 3:04:05"},
      {"h AMPM", "3 PM"},
      {"z", "7"},
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"c", "3/5/2024 3:04:05 PM"},
      {"ddddd", "3/5/2024"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "3:04 PM"},
      {"tt", "3:04:05 PM"},
      {"", "3/5/2024 3:04:05 PM"},
      {"[x]", "[x]"},
      {"yyyy mm hh mm", "2024 03 15 04"},
      {"e ee eeeee g|gg", "2024 2024 2024 |"},  // era years; no era names in this calendar
      {"zz zzz", "007 007"},
      {"aaa a", "aaa a"},  // no day names by "a" here
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, value, s), c.text) << c.format;

  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), s), "3/5/2024");
  // Hour 0 and hour 12 both show as 12; only the designator tells them apart.
  EXPECT_EQ(FormatDateTime("h AMPM", EncodeTime(0, 30, 0, 0), s), "12 AM");
  EXPECT_EQ(FormatDateTime("h AMPM", EncodeTime(12, 30, 0, 0), s), "12 PM");
  EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(1, 1, 1), s), "0001");
  EXPECT_THROW(FormatDateTime("yyyy", 1e9, s), EConvertError);
}

TEST(FormatDateTime, SeparatorsAndNestedFormatsComeFromTheSettings) {
  TDateTime value = EncodeDateTime(2024, 3, 5, 9, 8, 7, 0);
  const TFormatSettings& s = TestSettings();
  // The "/" stands for the date separator, here a point and a space, and is not copied as a slash.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", value, s), "2024. 03. 05 09:08");
  // ddddd and tt expand to the short date and long time formats of the settings, which here put
  // the designator before the hour.
  EXPECT_EQ(FormatDateTime("ddddd tt", value, s), "2024. 3. 5. AM 9:08:07");
  EXPECT_EQ(FormatDateTime("t", value, s), "AM 9:08");
}

TEST(FormatDateTime, DoubleByteTextIsNeverReadAsElements) {
  TFormatSettings s = KoreanFormatSettings();
  TDateTime value = EncodeDate(2024, 3, 5);
  // The long date holds Hangul between the elements; its day name is Tuesday's.
  EXPECT_EQ(AnsiToUtf8(FormatDateTime("dddddd", value, s)), "2024년 3월 5일 화요일");
  // A double-byte character whose trail byte is 'd' (0x64) stays text: 0xB0 0x64 in code page 949.
  std::string format = "\xB0\x64 d";
  // Only the lone d becomes the day 5. A scan byte by byte would also replace 0x64 and split the
  // character.
  EXPECT_EQ(FormatDateTime(format, value, s), "\xB0\x64 5");
}

TEST(DateTimeText, DesignatorsInTheCodePage) {
  TFormatSettings s = KoreanFormatSettings();
  s.TimeAMString = WideToAnsi(u"오전", code_page::Korean);
  s.TimePMString = WideToAnsi(u"오후", code_page::Korean);
  TDateTime value = EncodeTime(15, 4, 5, 0);
  EXPECT_EQ(AnsiToUtf8(TimeToStr(value, s)), "오후 3:04:05");
  EXPECT_EQ(StrToTime(WideToAnsi(u"오후 3:04:05", code_page::Korean), s), value);
  EXPECT_EQ(StrToTime(WideToAnsi(u"3:04 오전", code_page::Korean), s), EncodeTime(3, 4, 0, 0));
  EXPECT_EQ(StrToTime("PM 3:04:05", s), value);  // the English designators are always understood
  // A character that differs only in the case of its trail byte is another character.
  s.TimePMString = AnsiString("\x81\x61");
  TDateTime untouched = 0;
  // Read as single bytes, 0x41 and 0x61 are A and a, so ignoring case byte by byte would accept
  // this text as PM.
  EXPECT_FALSE(TryStrToTime("\x81\x41 3:04", untouched, s));
}

TEST(SQLTimeStampText, DefaultFormatAndParse) {
  TSQLTimeStamp stamp{2024, 3, 5, 15, 4, 5, 7};
  EXPECT_EQ(SQLTimeStampToStr("", stamp, TestSettings()), "2024. 3. 5. PM 3:04:05");
  EXPECT_EQ(SQLTimeStampToStr("yyyy-mm-dd hh:nn:ss.zzz", stamp, TestSettings()), "2024-03-05 15:04:05.007");
  TSQLTimeStamp parsed = StrToSQLTimeStamp("2024. 3. 5. PM 3:04:05", TestSettings());
  // The text carries no milliseconds, so the 7 of the first stamp comes back as 0. The extra
  // parentheses keep the commas in the braces from splitting the macro arguments.
  EXPECT_EQ(parsed, (TSQLTimeStamp{2024, 3, 5, 15, 4, 5, 0}));
  try {
    StrToSQLTimeStamp("2024. 2. 30.", TestSettings());
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2024. 2. 30.' is not a valid SQL time stamp");
  }
  // Formatting checks the fields as well: February 30 raises instead of being printed or carried
  // into March.
  EXPECT_THROW(SQLTimeStampToStr("", TSQLTimeStamp{2024, 2, 30, 0, 0, 0, 0}, TestSettings()), EConvertError);
}

}  // namespace
}  // namespace tervane
