/*
 * Checks the conversions between calendar fields, TDateTime serials, TTimeStamp and TSQLTimeStamp,
 * mostly by taking a value out and back and comparing it with fixture tables. A serial holds the
 * day in its whole part and the time of day in its fraction. Results are compared with exact
 * equality, so the arithmetic has to reach the very double in the table. TryEncodeDate and
 * TrySQLTimeStampToDateTime must return false and leave their output alone on bad fields, while
 * the throwing forms raise EConvertError.
 */
#include "platform/values/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/core/Exceptions.h"
#include "platform/tests/fixtures/DateFixtures.h"

namespace tervane {
namespace {

using testing::kDateCases;

TEST(DateTime, EncodeAndDecodeAcrossLeapYearsAndBothEnds) {
  for (const auto& c : kDateCases) {
    SCOPED_TRACE(c.shortDate);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
    Word y = 0, m = 0, d = 0;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek);
    // Any time of that day decodes to the same date, before the epoch too.
    DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d);
    // Serial -1 is decoded here as -1.75: the fraction counts away from zero, so the day is the
    // value cut toward zero. Rounding down would give -2, the day before.
    EXPECT_EQ(d, c.day);
  }
}

struct InvalidDateCase {
  int year, month, day;
};

const InvalidDateCase kInvalidDates[] = {
#include "platform/tests/fixtures/InvalidDateCases.inc"
};

TEST(DateTime, InvalidDatesRaiseNamingTheArguments) {
  for (const auto& c : kInvalidDates) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    // An arbitrary marker: a failed call must not store a partial result in it.
    TDateTime untouched = 123;
    EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, untouched));
    EXPECT_EQ(untouched, 123);
    try {
      EncodeDate(c.year, c.month, c.day);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode: year " + std::to_string(c.year) + ", month " +
                                 std::to_string(c.month) + ", day " + std::to_string(c.day));
    }
  }
}

TEST(DateTime, TimesEncodeWithinTheDayOnly) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // The last millisecond is 23 * 3600000 + 59 * 60000 + 59 * 1000 + 999 = 86399999. The comparison
  // is exact, so adding separately rounded fractions for hours, minutes and seconds could miss it
  // in the last bit.
  EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  // Each case puts one field a single step outside its range. Hour 24 is refused too, so the end
  // of a day has to be written as 0:00 of the next.
  for (auto [h, n, s, ms] : {std::array{24, 0, 0, 0}, std::array{0, 60, 0, 0}, std::array{0, 0, 60, 0},
                             std::array{0, 0, 0, 1000}, std::array{-1, 0, 0, 0}}) {
    TDateTime t = 0;
    EXPECT_FALSE(TryEncodeTime(h, n, s, ms, t));
    EXPECT_THROW(EncodeTime(h, n, s, ms), EConvertError);
  }
}

using testing::kDateTimeCases;

TEST(DateTime, DateTimesAndTimeStampsConvertBothWays) {
  for (const auto& c : kDateTimeCases) {
    SCOPED_TRACE(c.text);
    TDateTime value = EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms);
    EXPECT_EQ(value, c.value);
    TTimeStamp stamp = DateTimeToTimeStamp(value);
    EXPECT_EQ(stamp.Date, c.stampDate);
    EXPECT_EQ(stamp.Time, c.stampTime);
    EXPECT_EQ(TimeStampToDateTime(stamp), c.value);
    EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(stamp)).Time, c.stampTime);

    TSQLTimeStamp sql = DateTimeToSQLTimeStamp(value);
    EXPECT_EQ(sql.Year, c.y);
    EXPECT_EQ(sql.Month, c.m);
    EXPECT_EQ(sql.Day, c.d);
    EXPECT_EQ(sql.Hour, c.h);
    EXPECT_EQ(sql.Minute, c.n);
    EXPECT_EQ(sql.Second, c.s);
    EXPECT_EQ(sql.Fractions, static_cast<LongWord>(c.ms));
    EXPECT_EQ(SQLTimeStampToDateTime(sql), c.value);

    Word h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    // Joins the fields to milliseconds since midnight, so one comparison covers all four;
    // 15:04:05.007 would give 54245007.
    EXPECT_EQ(h * 3600000 + n * 60000 + s * 1000 + ms, c.stampTime);
  }
}

struct RoundingCase {
  double value;
  int date;
  int time;
};

const RoundingCase kRoundingCases[] = {
#include "platform/tests/fixtures/TimeStampRoundingCases.inc"
};

TEST(DateTime, TimeStampsRoundToWholeMillisecondsHalvesToEven) {
  for (const auto& c : kRoundingCases) {
    SCOPED_TRACE(c.value);
    TTimeStamp stamp = DateTimeToTimeStamp(c.value);
    EXPECT_EQ(stamp.Date, c.date);
    EXPECT_EQ(stamp.Time, c.time);
  }
}

TEST(DateTime, InvalidTimeStampsAndValuesRaise) {
  try {
    // TTimeStamp lists the time first, then the date. Day numbers start at 1, so the all-zero
    // stamp names no day.
    TimeStampToDateTime(TTimeStamp{0, 0});
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'0.0' is not a valid timestamp");
  }
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
  // A day has 86400000 milliseconds, so 86399999 is the last valid time.
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{86400000, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, MaxDateDay + 1}), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(std::nan("")), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(-693594.0), EConvertError);  // 0000-12-31
  EXPECT_THROW(DateTimeToTimeStamp(2958466.0), EConvertError);  // 10000-01-01
  EXPECT_THROW(DateTimeToTimeStamp(2958465.9999999999), EConvertError);  // rounds into 10000-01-01
  Word y = 0, m = 0, d = 0;
  EXPECT_THROW(DecodeDate(1e12, y, m, d), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
}

TEST(DateTime, SQLTimeStampsValidateTheirFields) {
  TSQLTimeStamp bad{2023, 2, 29, 0, 0, 0, 0};
  TDateTime untouched = 9;
  EXPECT_FALSE(TrySQLTimeStampToDateTime(bad, untouched));
  EXPECT_EQ(untouched, 9);
  try {
    SQLTimeStampToDateTime(bad);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2023-2-29 0:0:0.0' is not a valid SQL time stamp");
  }
  EXPECT_THROW(SQLTimeStampToDateTime(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 1000}), EConvertError);
  EXPECT_THROW(SQLTimeStampToDateTime(TSQLTimeStamp{2024, 1, 1, 24, 0, 0, 0}), EConvertError);
  // The date fields all zero: a time of day alone.
  EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{0, 0, 0, 18, 0, 0, 0}), 0.75);
  EXPECT_TRUE(IsSQLTimeStampBlank(TSQLTimeStamp{}));
  // A blank stamp converts to 0.0, the same value as midnight of day zero, so code that must tell
  // the two apart has to ask IsSQLTimeStampBlank first.
  EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{}), 0.0);
}

TEST(DateTime, LeapYearRule) {
  // 2000 is a leap year as a multiple of 400; 1900 and 2100 are multiples of 100 only and are not.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  // Month 13 yields 0 days, not an exception.
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST(DateTime, NowIsTheLocalClock) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  Word y = 0, m = 0, d = 0;
  DecodeDate(Now(), y, m, d);
  EXPECT_EQ(y, local.tm_year + 1900);
  EXPECT_EQ(Date(), std::trunc(Now()));
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
}  // namespace tervane
