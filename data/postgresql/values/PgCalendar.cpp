// Day and tick arithmetic of the PostgreSQL time-stamp values.

#include <algorithm>
#include <cmath>

#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr Int64 JulianDayOf2000 = 2451545;
// 5874897-12-31, the calendar's last day.
constexpr Int64 LastDay = 2145031948;

[[noreturn]] void RaiseOutOfRange() {
  throw EConvertError("Value is either too large or too small for PgTimeStamp");
}

bool IsLeapAstronomicalYear(Int64 year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Int64 DaysInMonth(Int64 year, Integer month) {
  static constexpr Int64 lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapAstronomicalYear(year) ? 29 : lengths[month - 1];
}

}  // namespace

Integer TCustomPgTimeStamp::DateToDays(Integer year, Integer month, Integer day) {
  Int64 astronomical = year < 0 ? Int64{year} + 1 : year;
  bool inRange = (astronomical >= -4712 || (astronomical == -4713 && (month == 12 || (month == 11 && day >= 24)))) &&
                 astronomical < 5874898;
  if (!inRange) RaiseOutOfRange();
  if (month < 1 || month > 12) throw EConvertError("Month is out of range");
  if (day < 1 || day > DaysInMonth(astronomical, month)) throw EConvertError("Day is out of range");
  Int64 y = astronomical - (month < 3 ? 1 : 0) + 4800;
  Int64 m = month < 3 ? month + 13 : month + 1;
  Int64 days = day + y * 365 - 32167 + y / 4 - y / 100 + y / 400 + (m * 7834) / 256 - JulianDayOf2000;
  return static_cast<Integer>(days);
}

void TCustomPgTimeStamp::CheckCalendarDay(Integer days) {
  if (days < -JulianDayOf2000 || days > LastDay) RaiseOutOfRange();
}

void TCustomPgTimeStamp::DaysToDate(Integer days, Integer& year, Integer& month, Integer& day) {
  Assert(days >= -JulianDayOf2000, "PgCalendar", __LINE__, "Day before the calendar's first");
  UInt64 j = static_cast<UInt64>(Int64{days} + JulianDayOf2000);
  j += 32044;
  UInt64 quad = j / 146097;
  UInt64 extra = (j - quad * 146097) * 4 + 3;
  j += 60 + quad * 3 + extra / 146097;
  quad = j / 1461;
  j -= quad * 1461;
  UInt64 y = j * 4 / 1461;
  j = (y != 0 ? (j + 305) % 365 : (j + 306) % 366) + 123;
  y += quad * 4;
  Int64 fullYear = static_cast<Int64>(y) - 4800;
  UInt64 q = j * 2141 / 65536;
  day = static_cast<Integer>(j - 7834 * q / 256);
  month = static_cast<Integer>((q + 10) % 12 + 1);
  if (fullYear < 1) --fullYear;
  year = static_cast<Integer>(fullYear);
}

Int64 TCustomPgTimeStamp::TimeToTicks(Int64 hour, Int64 minute, Int64 second, Int64 microsecond) {
  // 24:00:00, the end of a day, is a time the server gives.
  if (hour == 24 && minute == 0 && second == 0 && microsecond == 0) return TicksPerDay;
  if (hour < 0 || hour > 23) throw EConvertError("Hour is out of range");
  if (minute < 0 || minute > 59) throw EConvertError("Minute is out of range");
  if (second < 0 || second > 59) throw EConvertError("Second is out of range");
  if (microsecond < 0 || microsecond > 999999) throw EConvertError("Microsecond is out of range");
  return (hour * 3600 + minute * 60 + second) * 1'000'000 + microsecond;
}

void TCustomPgTimeStamp::TicksToTime(Int64 ticks, Integer& hour, Integer& minute, Integer& second,
                                     Integer& microsecond) {
  hour = static_cast<Integer>(ticks / 3'600'000'000);
  minute = static_cast<Integer>(ticks % 3'600'000'000 / 60'000'000);
  second = static_cast<Integer>(ticks % 60'000'000 / 1'000'000);
  microsecond = static_cast<Integer>(ticks % 1'000'000);
}

Integer TCustomPgTimeStamp::DayOfWeek(Integer days) {
  // 2000-01-01 was a Saturday.
  return static_cast<Integer>(((Int64{days} + 6) % 7 + 7) % 7);
}

TDateTime TCustomPgTimeStamp::AddDateTimeParts(double delta, TDateTime base) {
  double whole = std::trunc(base) + std::trunc(delta);
  double fraction = std::fabs(base - std::trunc(base)) + (delta - std::trunc(delta));
  if (fraction < 0) {
    fraction += 1;
    whole -= 1;
  } else if (fraction >= 1) {
    fraction -= 1;
    whole += 1;
  }
  return whole >= 0 ? whole + fraction : whole - fraction;
}

namespace {

constexpr Int64 kTicksPerMillisecond = 1000;
constexpr Int64 kMillisecondsPerDay = 86'400'000;

// A day's ticks as milliseconds, rounded half up.
Int64 RoundedMilliseconds(Int64 ticks) { return (ticks + kTicksPerMillisecond / 2) / kTicksPerMillisecond; }

}  // namespace

TDateTime TCustomPgTimeStamp::LastTime() {
  return static_cast<double>(kMillisecondsPerDay - 1) / static_cast<double>(kMillisecondsPerDay);
}

TDateTime TCustomPgTimeStamp::LastDateTime() {
  return 2958465.0 + static_cast<double>(kMillisecondsPerDay - 1) / static_cast<double>(kMillisecondsPerDay);
}

TDateTime TCustomPgTimeStamp::PgTimeStampToDateTime(Integer days, Int64 ticks) {
  if (ticks == InfinityTicks) return LastDateTime();
  if (ticks == MinusInfinityTicks) return MinDateTime;
  if (ticks < 0 || ticks >= TicksPerDay) NormalizeTicks(days, ticks, 0);
  double whole = static_cast<double>(days) + DateTimeDelta;
  const double lastDay = std::trunc(MaxDateTime);
  if (whole > lastDay) return LastDateTime();
  if (whole < MinDateTime) return MinDateTime;
  Int64 milliseconds = RoundedMilliseconds(ticks);
  if (milliseconds >= kMillisecondsPerDay) {
    // Rounded up to the next midnight; on the range's last day, its last millisecond.
    if (whole == lastDay) return LastDateTime();
    milliseconds -= kMillisecondsPerDay;
    whole += 1;
  }
  const double fraction = static_cast<double>(milliseconds) / static_cast<double>(kMillisecondsPerDay);
  // Before 1899-12-30 the time is still a forward fraction of the day.
  return whole >= 0 ? whole + fraction : whole - fraction;
}

TDateTime TCustomPgTimeStamp::PgTimeToDateTime(Int64 ticks) {
  // 24:00:00 too: a time of day ends at its last millisecond.
  if (ticks >= TicksPerDay) return LastTime();
  const Int64 milliseconds = std::min(RoundedMilliseconds(std::max<Int64>(ticks, 0)), kMillisecondsPerDay - 1);
  return static_cast<double>(milliseconds) / static_cast<double>(kMillisecondsPerDay);
}

void TCustomPgTimeStamp::DateTimeToPgTimeStamp(TDateTime value, Integer& days, Int64& ticks) {
  if (!std::isfinite(value)) RaiseOutOfRange();
  double whole = std::trunc(value) - DateTimeDelta;
  if (whole < -JulianDayOf2000 || whole > LastDay) RaiseOutOfRange();
  Integer newDays = static_cast<Integer>(whole);
  // The nearest millisecond, halves away from zero: a date-time near the end of the range is no
  // finer than ~60 µs. Rounded here rather than by the library call, as a bulk load converts every
  // value: the milliseconds are below 2^27, so taking off their whole part is exact.
  const double milliseconds = std::fabs(value - std::trunc(value)) * static_cast<double>(kMillisecondsPerDay);
  auto wholeMilliseconds = static_cast<Int64>(milliseconds);
  if (milliseconds - static_cast<double>(wholeMilliseconds) >= 0.5) ++wholeMilliseconds;
  Int64 newTicks = wholeMilliseconds * kTicksPerMillisecond;
  // A fraction within half a millisecond of the next midnight is that midnight.
  if (newTicks >= TicksPerDay) NormalizeTicks(newDays, newTicks, 0);
  days = newDays;
  ticks = newTicks;
}

void TCustomPgTimeStamp::SQLTimeStampToPgTimeStamp(const TSQLTimeStamp& stamp, Integer& days, Int64& ticks) {
  Integer newDays = DateToDays(stamp.Year, stamp.Month, stamp.Day);
  ticks = TimeToTicks(stamp.Hour, stamp.Minute, stamp.Second, Int64{stamp.Fractions} * 1000);
  days = newDays;
}

void TCustomPgTimeStamp::NormalizeTicks(Integer& days, Int64& ticks, Int64 delta) {
  // Ticks and the delta are both far below half the 64-bit range for any real value; saturate
  // rather than overflow for the rest.
  Int64 sum = 0;
  if (__builtin_add_overflow(ticks, delta, &sum)) sum = delta < 0 ? INT64_MIN : INT64_MAX;
  Int64 carry = sum / TicksPerDay;
  Int64 rest = sum % TicksPerDay;
  if (rest < 0) {
    rest += TicksPerDay;
    --carry;
  }
  days = static_cast<Integer>(std::clamp<Int64>(Int64{days} + carry, INT32_MIN, INT32_MAX));
  ticks = rest;
}

}  // namespace tervane
