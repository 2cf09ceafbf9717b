// Date and time texts: the server's strict forms, an application's texts under its settings, and
// the format language with BC years, microseconds and zones.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using TS = TCustomPgTimeStamp;
// Ticks are microseconds and count from midnight, so 12:30:45.5 is 45045.5 seconds, or
// 45'045'500'000 ticks. The expected values below are all in this unit.
constexpr Int64 kSecond = 1'000'000;
constexpr Int64 kHour = 3600 * kSecond;

// The three values a parsed text comes down to. Days count from 2000-01-01 as day 0, ticks are the
// time within that day, and zone is an offset in seconds east of UTC, or NoTimeZone where the text
// names none.
struct Parsed {
  Integer days = 0, zone = TS::NoTimeZone;
  Int64 ticks = 0;
};

// The three flags stand next to each other as plain bools, so a swapped pair still compiles; the
// order is strict, time, date. Both time and date set means a time stamp. An EConvertError passes
// straight through to the caller, which ErrorOf relies on.
Parsed Parse(std::string_view text, bool strict, bool time, bool date,
             const TFormatSettings& settings = TFormatSettings()) {
  Parsed p;
  TS::ParseDateTimeText(text, strict, time, date, p.days, p.zone, p.ticks, settings);
  return p;
}

// 2024-03-15 13:02:03 in the Korean short date and long time.
std::string KoreanAfternoon(const TFormatSettings& korean) {
  std::string text = "2024. 3. 15. ";
  // The designator is taken from the settings, so one text serves both as input, where it must
  // give 13 hours and 123 seconds, and as the output expected of an empty format.
  text += korean.TimePMString;
  text += " 1:02:03";
  return text;
}

// Turns a failed parse into its message. A text that parses gives "no error", which matches no
// expected message, so wrongly accepted input fails the comparison. Exceptions of other types are
// not caught and fail the test by themselves.
std::string ErrorOf(std::string_view text, bool strict, bool time, bool date,
                    const TFormatSettings& settings = TFormatSettings()) {
  try {
    Parse(text, strict, time, date, settings);
  } catch (const EConvertError& e) {
    return e.what();
  }
  return "no error";
}

// 2024-03-15 is day 8840: 24 years of 365 days plus 6 leap days make 8766, and January, February
// and 14 days of March add 74. The zone is kept beside the time and never applied to it, so
// 12:30:45+09 still has the ticks of 12:30:45. A seventh fraction digit is cut, not rounded:
// .1234567 gives 123456 microseconds, not 123457. A minus sign covers the whole offset, minutes
// and seconds included.
TEST(PgDateTimeText, StrictServerTexts) {
  struct Case {
    const char* text;
    bool time, date;
    Integer days;
    Int64 ticks;
    Integer zone;
  } cases[] = {
      {"2024-03-15 12:30:45.5", true, true, 8840, 45'045'500'000, TS::NoTimeZone},
      {"2024-03-15 12:30:45.1234567", true, true, 8840, 45'045'123'456, TS::NoTimeZone},
      {"2024-03-15 12:30:45.000001", true, true, 8840, 45'045'000'001, TS::NoTimeZone},
      {"  2024-03-15   12:30  ", true, true, 8840, 45'000'000'000, TS::NoTimeZone},
      {"2024-03-15 12:30:45+09", true, true, 8840, 45'045'000'000, 9 * 3600},
      {"2024-03-15 12:30:45.25-03:30", true, true, 8840, 45'045'250'000, -(3 * 3600 + 1800)},
      {"1883-11-18 12:00:00-04:56:02", true, true, -42412, 12 * kHour, -(4 * 3600 + 56 * 60 + 2)},
      {"0044-03-15 BC", true, true, -746117, 0, TS::NoTimeZone},
      {"0044-03-15 01:02:03+01 bc", true, true, -746117, 3723 * kSecond, 3600},
      {"2024-03-15 AD", true, true, 8840, 0, TS::NoTimeZone},
      {"10000-01-01 00:00:00", true, true, 2921940, 0, TS::NoTimeZone},
      {"2024-03-15", false, true, 8840, 0, TS::NoTimeZone},
      {"4714-11-24 BC", false, true, -2451545, 0, TS::NoTimeZone},
      {"12:30:45.5", true, false, 0, 45'045'500'000, TS::NoTimeZone},
      {"23:59:59.999999+14", true, false, 0, TS::TicksPerDay - 1, 14 * 3600},
      {"12:30", true, true, 0, 45'000'000'000, TS::NoTimeZone},  // a time alone lands on 2000-01-01
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, true, c.time, c.date);
    EXPECT_EQ(p.days, c.days) << c.text;
    EXPECT_EQ(p.ticks, c.ticks) << c.text;
    EXPECT_EQ(p.zone, c.zone) << c.text;
  }
}

// A time stamp's infinity lies in its ticks, a date's in its day number; a time has none.
TEST(PgDateTimeText, InfinityIsATimeStampAndADateWord) {
  EXPECT_EQ(Parse("infinity", true, true, true).ticks, TS::InfinityTicks);
  EXPECT_EQ(Parse(" -INFINITY ", true, true, true).ticks, TS::MinusInfinityTicks);
  EXPECT_EQ(Parse("+Infinity", false, true, true).ticks, TS::InfinityTicks);
  EXPECT_EQ(Parse("infinity", true, false, true).days, TS::InfinityDays);
  EXPECT_EQ(Parse("-infinity", true, false, true).days, TS::MinusInfinityDays);
  // The infinity of a date leaves the ticks at zero, so code that looks only at the ticks would
  // take this value for a finite midnight.
  EXPECT_EQ(Parse("-infinity", true, false, true).ticks, 0);
  EXPECT_EQ(ErrorOf("infinity x", true, true, true), "Invalid TIMESTAMP string");
  // The word has to end where infinity ends: a letter joined to it is refused just as a separate
  // trailing word is.
  EXPECT_EQ(ErrorOf("infinityx", true, true, true), "Invalid TIMESTAMP string");
  EXPECT_EQ(ErrorOf("infinity x", true, false, true), "Invalid DATE string");
  EXPECT_EQ(ErrorOf("infinity", true, true, false), "Invalid TIME string");
}

// Two kinds of failure are told apart. A text of the wrong shape is reported under the type the
// flags ask for, so the same defect reads TIMESTAMP, DATE or TIME. A well-shaped text with an
// impossible value names the field instead, as 2023-02-29 does for the day. A year too long for an
// integer must give the range message rather than wrap round, and 4714-11-23 BC is one day before
// the earliest date accepted above.
TEST(PgDateTimeText, MalformedTextsNameTheirType) {
  struct Case {
    const char* text;
    bool time, date;
    const char* error;
  } cases[] = {
      {"", true, true, "Invalid TIMESTAMP string"},
      {"   ", true, false, "Invalid TIME string"},
      {"2024-03-15 10:00", false, true, "Invalid DATE string"},
      {"2024-03", false, true, "Invalid DATE string"},
      {"2024-03-15 12:30:45 xyz", true, true, "Invalid TIMESTAMP string"},
      {"12:30:45 BC", true, false, "Invalid TIME string"},
      {"2024-03-15 12:30:45+", true, true, "Invalid TIMESTAMP string"},
      {"2024-03-15 12:00+24", true, true, "Invalid TIMESTAMP string"},  // a zone of a day
      {"2024/03/15", false, true, "Invalid DATE string"},
      {"2023-02-29", false, true, "Day is out of range"},
      {"2023-13-01", false, true, "Month is out of range"},
      {"99999999999999999999-01-01", false, true, "Value is either too large or too small for PgTimeStamp"},
      {"4714-11-23 BC", false, true, "Value is either too large or too small for PgTimeStamp"},
      {"24:00:01", true, false, "Hour is out of range"},
      {"12:60", true, false, "Minute is out of range"},
      {"12:30:60", true, false, "Second is out of range"},
      {"2024-03-15 12 PM", true, true, "Invalid TIMESTAMP string"},  // no designators when strict
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text, true, c.time, c.date), c.error) << c.text;
}

// Here strict is false, so the order of day and month, the separators and the designators come
// from the settings. A decimal point is still taken where the settings say comma. 12 AM is tick 0
// and 12 PM is noon; any other PM hour gains 12, so 1:02:03 PM is 13 hours plus 123 seconds.
TEST(PgDateTimeText, ApplicationTextsFollowTheSettings) {
  TFormatSettings us;  // M/d/yyyy, "/", h:mm:ss AMPM
  TFormatSettings european;
  european.ShortDateFormat = AnsiString("dd.MM.yyyy");
  european.DateSeparator = AnsiString(".");
  european.DecimalSeparator = ',';
  TFormatSettings korean = KoreanFormatSettings();
  std::string koreanText = KoreanAfternoon(korean);

  struct Case {
    std::string text;
    const TFormatSettings* settings;
    bool time, date;
    Integer days;
    Int64 ticks;
  } cases[] = {
      {"3/15/2024 1:02:03 PM", &us, true, true, 8840, 13 * kHour + 123 * kSecond},
      {"3/15/2024 PM 1:02:03", &us, true, true, 8840, 13 * kHour + 123 * kSecond},
      {"3/15/2024/", &us, true, true, 8840, 0},  // a trailing date separator
      {"2024-03-15 08:00", &us, true, true, 8840, 8 * kHour},  // four digits and '-': ISO order
      {"15.03.2024 12:30:45,5", &european, true, true, 8840, 45'045'500'000},
      {"15.03.2024 12:30:45.5", &european, true, true, 8840, 45'045'500'000},
      {koreanText, &korean, true, true, 8840, 13 * kHour + 123 * kSecond},
      {"12:00 PM", &us, true, false, 0, 12 * kHour},
      {"12:00 AM", &us, true, false, 0, 0},
      {"12:00:00 am", &us, true, false, 0, 0},
      {"pm 3:04", &us, true, false, 0, 15 * kHour + 4 * 60 * kSecond},
      {"11 PM", &us, true, false, 0, 23 * kHour},
      {"1:02 PM +09", &us, true, false, 0, 13 * kHour + 120 * kSecond},
      {"1:02 +09 PM", &us, true, false, 0, 13 * kHour + 120 * kSecond},
  };
  // The zone is parsed but not compared here; the two +09 cases show that it leaves the ticks
  // alone and may stand on either side of the designator.
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, false, c.time, c.date, *c.settings);
    EXPECT_EQ(p.days, c.days) << c.text;
    EXPECT_EQ(p.ticks, c.ticks) << c.text;
  }
  // With a designator the hour runs from 1 to 12, so both 13 PM and 0 AM are refused, though 0 and
  // 13 are good hours without one.
  EXPECT_EQ(ErrorOf("13:00 PM", false, true, false, us), "Invalid TIME string");
  EXPECT_EQ(ErrorOf("0:30 AM", false, true, false, us), "Invalid TIME string");
  EXPECT_EQ(ErrorOf("3/15/2024", false, true, true, european), "Invalid TIMESTAMP string");
}

TEST(PgDateTimeText, TwoDigitYearsLandInTheSettingsWindow) {
  TFormatSettings us;
  Word year = 0, month = 0, day = 0;
  // The window moves with the current year, so the expected range is worked out from today's date
  // and not written as fixed years. In 2026 it would be 1976 to 2075: 76 gives 1976, 99 gives 1999
  // and 24 gives 2024. Zero is written as the single digit "0" and must still land on a century
  // year.
  DecodeDate(Date(), year, month, day);
  // With a window of 50 a two-digit year is at most 50 years back and less than 50 ahead.
  for (int written : {0, 24, 76, 99}) {
    Parsed p = Parse("1/1/" + std::to_string(written), false, false, true, us);
    Integer y = 0, m = 0, d = 0;
    TS::DaysToDate(p.days, y, m, d);
    EXPECT_EQ(y % 100, written);
    EXPECT_GE(y, year - 50) << written;
    EXPECT_LT(y, year + 50) << written;
  }
  // A window of 0 turns the sliding off and puts the year in the current century, even if far
  // ahead: in 2026, 99 becomes 2099. The integer division drops the year's last two digits.
  us.TwoDigitYearCenturyWindow = 0;
  Parsed p = Parse("1/1/99", false, false, true, us);
  Integer y = 0, m = 0, d = 0;
  TS::DaysToDate(p.days, y, m, d);
  EXPECT_EQ(y, year / 100 * 100 + 99);
}

// The meaning of m depends on what comes before it: right after hours it is minutes, otherwise the
// month, so "hh:mm m" gives 13:02 and then 3 for March. One to three z print milliseconds with
// that minimum width, while four or more print all six microsecond digits: 5000 ticks give 5, 05,
// 005 and then 005000. An a/p element anywhere in the format switches the hours to the 12-hour
// clock. Letters with no meaning are copied as they stand.
TEST(PgDateTimeText, FormatElements) {
  TFormatSettings us;
  Integer friday = TS::DateToDays(2024, 3, 15);
  Int64 afternoon = TS::TimeToTicks(13, 2, 3, 123456);
  Int64 morning = TS::TimeToTicks(0, 5, 9, 5000);
  struct Case {
    const char* format;
    Int64 ticks;
    const char* expected;
  } cases[] = {
      {"YYYY-MM-DD HH:NN:SS.ZZZZZZ", afternoon, "2024-03-15 13:02:03.123456"},
      {"yy/m/d", afternoon, "24/3/15"},
      {"dddd, mmmm d", afternoon, "Friday, March 15"},
      {"ddd mmm dd", afternoon, "Fri Mar 15"},
      {"aaaa aaa", afternoon, "Friday Fri"},
      {"h:mm AM/PM", afternoon, "1:02 PM"},
      {"h:mm am/pm", morning, "12:05 am"},
      {"h a/p", afternoon, "1 p"},
      {"hh AMPM", afternoon, "01 PM"},
      {"hhh:nnn:sss", morning, "00:05:09"},
      {"hh:mm m", afternoon, "13:02 3"},
      {"z zz zzz zzzz", morning, "5 05 005 005000"},
      {"z zz zzz zzzzz", afternoon, "123 123 123 123456"},
      {"'h' \"dd\" y", afternoon, "h dd 24"},
      {"c", afternoon, "3/15/2024 1:02:03 PM"},
      {"c", 0, "3/15/2024 12:00:00 AM"},
      {"t | tt", afternoon, "1:02 PM | 1:02:03 PM"},
      {"ddddd | dddddd", afternoon, "3/15/2024 | Friday, March 15, 2024"},
      {"", afternoon, "3/15/2024 1:02:03 PM"},
      {"e g x!", afternoon, "e g x!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TS::FormatPgDateTime(friday, false, c.format, 0, c.ticks, us), c.expected) << c.format;

  // A slash or colon in a format stands for the separator of the settings, not for itself, so
  // "yyyy/mm/dd hh:nn" comes out with dashes and a point.
  TFormatSettings dashes = us;
  dashes.DateSeparator = AnsiString("-");
  dashes.TimeSeparator = AnsiString(".");
  EXPECT_EQ(TS::FormatPgDateTime(friday, false, "yyyy/mm/dd hh:nn", 0, afternoon, dashes), "2024-03-15 13.02");
  // The short date format names itself here, so expanding it must stop at some depth instead of
  // recursing for ever. The first ddddd gives one pair of brackets, the one inside it a second
  // pair, and the third expands to nothing, which leaves "[[]]".
  TFormatSettings looping = us;
  looping.ShortDateFormat = AnsiString("[ddddd]");
  EXPECT_EQ(TS::FormatPgDateTime(friday, false, "ddddd", 0, 0, looping), "[[]]");

  TFormatSettings korean = KoreanFormatSettings();
  EXPECT_EQ(TS::FormatPgDateTime(friday, false, "", 0, afternoon, korean), KoreanAfternoon(korean));
}

TEST(PgDateTimeText, ZonesBCYearsAndInfinities) {
  TFormatSettings us;
  Integer ides = TS::DateToDays(-44, 3, 15);
  const char* iso = "YYYY-MM-DD HH:NN:SS";
  struct Case {
    Integer days;
    bool withZone;
    const char* format;
    Integer zone;
    Int64 ticks;
    const char* expected;
  } cases[] = {
      {ides, false, "YYYY-MM-DD", 0, 0, "0044-03-15 BC"},
      {ides, false, "HH:NN", 0, 0, "00:00"},
      {ides, false, "c", 0, 0, "3/15/0044 12:00:00 AM BC"},
      {ides, false, "yy mmm", 0, 0, "44 Mar BC"},
      {ides, true, iso, 9 * 3600, 0, "0044-03-15 00:00:00+09 BC"},
      {0, true, iso, 5 * 3600 + 1800, 0, "2000-01-01 00:00:00+05:30"},
      {0, true, iso, -(4 * 3600 + 56 * 60 + 2), 0, "2000-01-01 00:00:00-04:56:02"},
      {0, true, iso, 0, 0, "2000-01-01 00:00:00+00"},
      {TS::DateToDays(20000, 1, 1), false, "YYYY-MM-DD", 0, 0, "20000-01-01"},
      {TS::DateToDays(5, 6, 7), false, "YYYY-M-D", 0, 0, "0005-6-7"},
      {0, true, iso, 0, TS::InfinityTicks, "infinity"},
      {0, false, iso, 0, TS::MinusInfinityTicks, "-infinity"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TS::FormatPgDateTime(c.days, c.withZone, c.format, c.zone, c.ticks, us), c.expected) << c.expected;
}

// The wire texts written without the format walk are the format writer's, byte for byte, over
// the calendar's ends, BC years, years of fewer and more than four digits, infinities, fractions,
// zones and ticks outside a day (which only an object set by hand holds).
TEST(PgDateTimeText, WireFormsAreTheFormatWritersTexts) {
  const Integer days[] = {TS::DateToDays(-4713, 11, 24), TS::DateToDays(-44, 3, 15), TS::DateToDays(-1, 12, 31),
                          TS::DateToDays(1, 1, 1),       TS::DateToDays(999, 2, 3),  -1,
                          0,                             TS::DateToDays(2024, 2, 29), TS::DateToDays(9999, 12, 31),
                          TS::DateToDays(10000, 1, 1),  TS::DateToDays(5874897, 12, 31), TS::DateToDays(1000, 1, 1),
                          TS::DateToDays(1999, 12, 31)};
  const Int64 ticks[] = {0,
                         1,
                         999'999,
                         12 * kHour + 34 * 60 * kSecond + 56 * kSecond + 789,
                         TS::TicksPerDay - 1,
                         TS::TicksPerDay,
                         -1,
                         -(25 * kHour) - 7,
                         TS::InfinityTicks,
                         TS::MinusInfinityTicks};
  // Beyond ordinary offsets these include one of seconds only, negative, and one whose hours need
  // three digits, so sign, padding and width are each put to the test.
  const Integer zones[] = {0, 9 * 3600, 5 * 3600 + 1800, -(4 * 3600 + 56 * 60 + 2), -30, -12 * 3600, 100 * 3600 + 1};
  const struct {
    TS::TWireForm form;
    const char* format;
  } forms[] = {{TS::TWireForm::Date, "YYYY-MM-DD"},
               {TS::TWireForm::Time, "HH:NN:SS.ZZZZZZ"},
               {TS::TWireForm::DateTime, "YYYY-MM-DD HH:NN:SS.ZZZZZZ"}};
  // Default settings are needed: the colons in the formats below are replaced by the time
  // separator, so other settings would change the format writer's side of the comparison.
  const TFormatSettings wire;
  int compared = 0;
  for (const auto& form : forms)
    for (Integer day : days)
      for (Int64 tick : ticks)
        for (bool withZone : {false, true})
          for (Integer zone : zones) {
            char out[TS::WireTextCapacity];
            // The text's length is the return value, and the buffer is not read as a terminated
            // string. The buffer must hold the longest text: a seven-digit year, microseconds, the
            // zone and BC.
            const std::size_t length = TS::FormatWireDateTime(out, form.form, day, tick, withZone, zone);
            ASSERT_LE(length, TS::WireTextCapacity);
            ASSERT_EQ(std::string(out, length), TS::FormatPgDateTime(day, withZone, form.format, zone, tick, wire))
                << form.format << " days " << day << " ticks " << tick << " zone " << zone;
            ++compared;
          }
  // 5460 combinations in all. The factors are the sizes of the arrays above, so adding a day, tick
  // or zone means changing the matching number here.
  EXPECT_EQ(compared, 3 * 13 * 10 * 2 * 7);

  // Spot checks of what the comparison stands on.
  char out[TS::WireTextCapacity];
  // The buffer is shared by all calls, which works because each result is copied into its own
  // string. The copy is made only after the writer has filled the buffer, since both constructor
  // arguments are evaluated first.
  auto text = [&](TS::TWireForm form, Integer day, Int64 tick, bool withZone, Integer zone) {
    return std::string(out, TS::FormatWireDateTime(out, form, day, tick, withZone, zone));
  };
  EXPECT_EQ(text(TS::TWireForm::DateTime, TS::DateToDays(-44, 3, 15), 1, true, 9 * 3600),
            "0044-03-15 00:00:00.000001+09 BC");
  EXPECT_EQ(text(TS::TWireForm::Date, TS::DateToDays(5874897, 12, 31), 0, false, 0), "5874897-12-31");
  EXPECT_EQ(text(TS::TWireForm::Time, 0, TS::TicksPerDay - 1, true, -(4 * 3600 + 56 * 60 + 2)),
            "23:59:59.999999-04:56:02");
  // In the wire forms infinite ticks win even for a date, whose day number is then ignored,
  // whereas parsing a date puts its infinity in the days.
  EXPECT_EQ(text(TS::TWireForm::Date, 0, TS::MinusInfinityTicks, false, 0), "-infinity");
}

// A writer of one stamp after another keeps the last date's and zone's texts: whatever came before,
// over runs of one day, changes of day (back to an earlier one too) and of zone (to the longest),
// and days it does not keep (BC years, years of other widths, ticks outside a day or infinite), it
// writes the wire's date-time texts.
TEST(PgDateTimeText, AStampWriterKeepingItsLastDateWritesTheWireTexts) {
  const Integer days[] = {TS::DateToDays(2026, 1, 1), TS::DateToDays(2026, 1, 2),  TS::DateToDays(-44, 3, 15),
                          TS::DateToDays(2026, 1, 1), TS::DateToDays(10000, 1, 1), TS::DateToDays(999, 2, 3),
                          TS::DateToDays(1, 1, 1),    TS::DateToDays(9999, 12, 31), -1};
  const Int64 ticks[] = {0, 12 * kHour + 789, TS::TicksPerDay - 1, TS::TicksPerDay, -1, TS::InfinityTicks};
  // INT32_MIN has no positive counterpart in 32 bits, so a writer that simply negates the offset
  // to print its size would overflow.
  const Integer zones[] = {0, -(4 * 3600 + 56 * 60 + 2), 9 * 3600, INT32_MIN};
  // One writer lives through both passes, because the texts it keeps from earlier stamps are what
  // is being tested; a new one for each stamp would have nothing stale to write.
  TPgWireStampWriter writer;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t d = 0; d < std::size(days); ++d) {
      // The second pass walks the days backwards, so each change of day is also met in the
      // opposite direction, and the last day of the first pass is repeated at once.
      const Integer day = days[pass == 0 ? d : std::size(days) - 1 - d];
      for (Int64 tick : ticks)
        for (bool withZone : {false, true})
          for (Integer zone : zones) {
            // Two buffers keep the outputs apart, so text left over from one writer cannot pass
            // for the other's.
            char kept[TS::WireTextCapacity], plain[TS::WireTextCapacity];
            const std::string written(kept, writer.Write(kept, day, tick, withZone, zone));
            ASSERT_EQ(written, std::string(plain, TS::FormatWireDateTime(plain, TS::TWireForm::DateTime, day, tick,
                                                                         withZone, zone)))
                << "days " << day << " ticks " << tick << " zone " << zone;
          }
    }
}

// Values are compared, not texts, because the rewritten text may differ from the source: .5 comes
// back as .500000. What must hold is that the strict parser reads the writer's output to the same
// days, ticks and zone, at both ends of the range and with BC.
TEST(PgDateTimeText, StrictFormOfEveryParsedValueReadsBack) {
  const char* iso = "YYYY-MM-DD HH:NN:SS.ZZZZZZ";
  for (const char* text : {"0001-01-01 00:00:00", "0044-03-15 23:59:59.999999 BC", "4714-11-24 00:00:00 BC",
                           "294276-12-31 23:59:59.999999", "1999-12-31 12:00:00.5+09:30"}) {
    Parsed p = Parse(text, true, true, true);
    bool withZone = p.zone != TS::NoTimeZone;
    // The format has no element for the zone; the flag alone appends it. NoTimeZone is a marker
    // and not an offset, so 0 is passed in its place when the text had no zone.
    AnsiString again = TS::FormatPgDateTime(p.days, withZone, iso, withZone ? p.zone : 0, p.ticks, TFormatSettings());
    Parsed q = Parse(again, true, true, true);
    EXPECT_EQ(q.days, p.days) << again;
    EXPECT_EQ(q.ticks, p.ticks) << again;
    EXPECT_EQ(q.zone, p.zone) << again;
  }
}

}  // namespace
}  // namespace tervane
