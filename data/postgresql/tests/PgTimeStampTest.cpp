// The date, time and time-stamp value objects: their texts under the process's settings, platform
// date-times and SQL time stamps with clamping, comparison, copying and failed parses.

#include <gtest/gtest.h>

#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using TS = TCustomPgTimeStamp;
using namespace tervane::testing;
// Ticks count microseconds, so an hour is 3'600'000'000 of them, too many for 32 bits.
constexpr Int64 Hour = 3'600'000'000;
constexpr Int64 Minute = 60'000'000;

// Goes through the setters alone, so a test can build states that no text would give, such as a
// date with ticks or a time with days.
template <class T>
TSharedRef<T> Make(Integer days, Int64 ticks) {
  auto value = MakeSharedObject<T>();
  value->SetDays(days);
  value->SetTicks(ticks);
  return value;
}

TEST(PgTimeStampValues, TextsRoundTripUnderTheProcessSettings) {
  TLocalTimeZoneScope zone(KoreaZone());
  const TFormatSettings& settings = FormatSettings();
  // 13:02:03 on the day; the last 3'000'000 ticks are the three seconds.
  auto stamp = Make<TPgTimeStamp>(TS::DateToDays(2024, 3, 15), 13 * Hour + 2 * Minute + 3'000'000);
  // The expected text comes from the formatter under the same settings, so the check holds
  // whatever date and time formats the process uses.
  EXPECT_EQ(stamp->GetAsString(), TS::FormatPgDateTime(stamp->Days(), false, "C", 0, stamp->Ticks(), settings));
  auto copy = MakeSharedObject<TPgTimeStamp>();
  copy->SetAsString(stamp->GetAsString());
  EXPECT_EQ(copy->Compare(*stamp.Get()), 0);

  stamp->SetHasTimeZone(true);
  // Nobody set this offset: a time stamp takes it from the local zone, here nine hours or 32400
  // seconds.
  EXPECT_EQ(stamp->GetTimeZoneOffset(), 9 * 3600);
  EXPECT_EQ(stamp->GetAsString(), TS::FormatPgDateTime(stamp->Days(), true, "C", 9 * 3600, stamp->Ticks(), settings));
  copy->SetAsString(stamp->GetAsString());  // its zone is the local one: the clock stays
  EXPECT_EQ(copy->Compare(*stamp.Get()), 0);

  // A negative year must come out with the BC mark and be read back to the same day count.
  auto date = Make<TPgDate>(TS::DateToDays(-44, 3, 15), 0);
  EXPECT_EQ(date->GetAsString(), TS::FormatPgDateTime(date->Days(), false, settings.ShortDateFormat, 0, 0, settings));
  EXPECT_NE(date->GetAsString().find(" BC"), AnsiString::npos);
  auto date2 = MakeSharedObject<TPgDate>();
  date2->SetAsString(date->GetAsString());
  EXPECT_EQ(date2->Days(), date->Days());

  auto time = Make<TPgTime>(0, 23 * Hour + 59 * Minute);
  auto time2 = MakeSharedObject<TPgTime>();
  time2->SetAsString(time->GetAsString());
  EXPECT_EQ(time2->Ticks(), time->Ticks());
  EXPECT_EQ(time2->TimeZoneOffset(), 9 * 3600);  // no zone in the text: the present local offset
  // A zone in the text replaces the offset (19800 seconds here) but does not move the clock: the
  // ticks stay at 10:00 instead of being converted to Korean time.
  time2->SetAsString("10:00:00+05:30");
  EXPECT_EQ(time2->TimeZoneOffset(), 5 * 3600 + 1800);
  EXPECT_EQ(time2->Ticks(), 10 * Hour);

  // A time stamp holds its infinity in the ticks and a date holds it in the days, so the two are
  // checked separately.
  auto infinite = Make<TPgTimeStamp>(0, TS::MinusInfinityTicks);
  EXPECT_EQ(infinite->GetAsString(), "-infinity");
  copy->SetAsString("infinity");
  EXPECT_EQ(copy->Ticks(), TS::InfinityTicks);
  // A date's infinities read back as they are written.
  for (const Integer days : {TS::InfinityDays, TS::MinusInfinityDays}) {
    auto endless = Make<TPgDate>(days, 0);
    date2->SetAsString(endless->GetAsString());
    EXPECT_EQ(date2->Days(), days) << endless->GetAsString();
  }
}

TEST(PgTimeStampValues, FailedParsesLeaveTheValueAlone) {
  // Values other than zero show up a parse that stores its first half, or resets the object,
  // before it fails.
  auto stamp = Make<TPgTimeStamp>(123, 456);
  EXPECT_THROW(stamp->SetAsString("2024-03-15 25:00:00"), EConvertError);  // a valid date, a bad hour
  // 2024 is a leap year, so February ends on the 29th and the 30th must be refused, not carried
  // into March.
  EXPECT_THROW(stamp->SetAsString("2024-02-30"), EConvertError);
  EXPECT_THROW(stamp->SetAsString("nonsense"), EConvertError);
  EXPECT_EQ(stamp->Days(), 123);
  EXPECT_EQ(stamp->Ticks(), 456);
  auto time = Make<TPgTime>(0, 789);
  // A successful parse replaces the offset as well, so a failed one must leave all of the time's
  // state as it was.
  time->SetTimeZoneOffset(60);
  EXPECT_THROW(time->SetAsString("12:61"), EConvertError);
  EXPECT_EQ(time->Ticks(), 789);
  EXPECT_EQ(time->TimeZoneOffset(), 60);
  auto date = Make<TPgDate>(5, 0);
  EXPECT_THROW(date->SetAsString("2024-13-01"), EConvertError);
  EXPECT_EQ(date->Days(), 5);
}

TEST(PgTimeStampValues, PlatformDateTimesAndSqlTimeStamps) {
  auto stamp = MakeSharedObject<TPgTimeStamp>();
  // The whole part counts days from 1899-12-30 and the fraction is a time of day without sign: -1
  // gives 12-29 and .25 gives 06:00, not 18:00 the day before.
  stamp->SetAsDateTime(-1.25);
  EXPECT_EQ(stamp->Days(), TS::DateToDays(1899, 12, 29));
  EXPECT_EQ(stamp->Ticks(), 6 * Hour);
  EXPECT_DOUBLE_EQ(stamp->GetAsDateTime(), -1.25);

  // The first case cuts 12:30:45.500999 to 500 milliseconds. The others lie outside years 1 to
  // 9999 or are infinite and stop at the first or last moment of that range.
  struct Case {
    Integer days;
    Int64 ticks;
    TSQLTimeStamp expected;
  } cases[] = {
      {TS::DateToDays(2024, 3, 15), 45'045'500'999, {2024, 3, 15, 12, 30, 45, 500}},
      {TS::DateToDays(-44, 3, 15), Hour, {1, 1, 1, 0, 0, 0, 0}},
      {TS::DateToDays(10000, 1, 1), Hour, {9999, 12, 31, 23, 59, 59, 999}},
      {0, TS::MinusInfinityTicks, {1, 1, 1, 0, 0, 0, 0}},
      {0, TS::InfinityTicks, {9999, 12, 31, 23, 59, 59, 999}},
  };
  for (const Case& c : cases) EXPECT_EQ(Make<TPgTimeStamp>(c.days, c.ticks)->GetAsSQLTimeStamp(), c.expected);
  stamp->SetAsSQLTimeStamp({2024, 3, 15, 12, 30, 45, 500});
  // Day 0 is 2000-01-01: 24 years with 6 leap days make 8766, and 74 more days reach 15 March.
  EXPECT_EQ(stamp->Days(), 8840);
  EXPECT_EQ(stamp->Ticks(), 45'045'500'000);

  auto date = MakeSharedObject<TPgDate>();
  // 36526 is 2000-01-01; a date drops the .75, so reading it back gives the whole number.
  date->SetAsDateTime(36526.75);
  EXPECT_EQ(date->Days(), 0);
  EXPECT_DOUBLE_EQ(date->GetAsDateTime(), 36526.0);
  date->SetDays(TS::DateToDays(-100, 1, 1));
  EXPECT_DOUBLE_EQ(date->GetAsDateTime(), MinDateTime);
  EXPECT_EQ(date->GetAsSQLTimeStamp(), (TSQLTimeStamp{1, 1, 1, 0, 0, 0, 0}));
  date->SetDays(TS::DateToDays(12000, 1, 1));
  // A date's upper limit stays at midnight, unlike the time stamp's 23:59:59.999.
  EXPECT_EQ(date->GetAsSQLTimeStamp(), (TSQLTimeStamp{9999, 12, 31, 0, 0, 0, 0}));
  date->SetAsSQLTimeStamp({2024, 2, 29, 23, 0, 0, 0});
  EXPECT_EQ(date->Days(), 8825);

  auto time = MakeSharedObject<TPgTime>();
  time->SetAsDateTime(-1.25);
  EXPECT_EQ(time->Ticks(), 6 * Hour);
  // Multiplied by 86'400'000'000 this falls less than a hundred-thousandth of a tick short of a
  // full day, so plain rounding would give TicksPerDay.
  time->SetAsDateTime(0.9999999999999999);  // rounds to the last microsecond, not to 24:00
  EXPECT_EQ(time->Ticks(), TS::TicksPerDay - 1);
  EXPECT_DOUBLE_EQ(Make<TPgTime>(0, 18 * Hour)->GetAsDateTime(), 0.75);
  EXPECT_EQ(Make<TPgTime>(0, 45'045'500'000)->GetAsSQLTimeStamp(), (TSQLTimeStamp{0, 0, 0, 12, 30, 45, 500}));
  time->SetAsSQLTimeStamp({0, 0, 0, 12, 30, 45, 500});
  EXPECT_EQ(time->Ticks(), 45'045'500'000);
  // NaN is neither below nor above any limit, so it has no nearest valid time and must throw.
  EXPECT_THROW(time->SetAsDateTime(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(PgTimeStampValues, CompareAndAssign) {
  auto infinity = Make<TPgTimeStamp>(0, TS::InfinityTicks);
  // Days mean nothing beside infinite ticks: this must still sort below day -2'000'000, and two
  // infinities with days 0 and 7 are equal.
  auto minusInfinity = Make<TPgTimeStamp>(99, TS::MinusInfinityTicks);
  auto late = Make<TPgTimeStamp>(2'000'000, 5);
  auto early = Make<TPgTimeStamp>(-2'000'000, 5);
  auto earlier = Make<TPgTimeStamp>(-2'000'000, 4);
  EXPECT_EQ(infinity->Compare(*late.Get()), 1);
  EXPECT_EQ(late->Compare(*infinity.Get()), -1);
  EXPECT_EQ(infinity->Compare(*Make<TPgTimeStamp>(7, TS::InfinityTicks).Get()), 0);
  EXPECT_EQ(minusInfinity->Compare(*earlier.Get()), -1);
  EXPECT_EQ(earlier->Compare(*minusInfinity.Get()), 1);
  EXPECT_EQ(minusInfinity->Compare(*infinity.Get()), -1);
  EXPECT_EQ(early->Compare(*earlier.Get()), 1);
  EXPECT_EQ(early->Compare(*late.Get()), -1);
  // A date compares days only, so ticks 1 and 2 are equal; a time compares ticks only, so day 3
  // with tick 1 sorts before day 2 with tick 2.
  EXPECT_EQ(Make<TPgDate>(3, 1)->Compare(*Make<TPgDate>(3, 2).Get()), 0);
  EXPECT_EQ(Make<TPgTime>(3, 1)->Compare(*Make<TPgTime>(2, 2).Get()), -1);

  auto source = Make<TPgTime>(1, 2);
  source->SetHasTimeZone(true);
  source->SetTimeZoneOffset(3600);
  auto target = MakeSharedObject<TPgTime>();
  target->Assign(*source.Get());
  EXPECT_EQ(target->Days(), 1);
  EXPECT_EQ(target->Ticks(), 2);
  EXPECT_TRUE(target->HasTimeZone());
  EXPECT_EQ(target->TimeZoneOffset(), 3600);
  // Assigning from a time stamp overwrites the ticks and the zone flag, while the 3600 from the
  // earlier assignment remains.
  target->Assign(*late.Get());
  EXPECT_EQ(target->Ticks(), 5);
  EXPECT_FALSE(target->HasTimeZone());
  EXPECT_EQ(target->TimeZoneOffset(), 3600);  // only a time carries a zone offset
}

}  // namespace
}  // namespace tervane
