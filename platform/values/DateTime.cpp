/*
 * Converts date-times between the double day count, the day-number stamp, the millisecond count
 * and calendar fields. Decoding goes through DateTimeToTimeStamp, which checks the range and
 * rounds to milliseconds once; integer arithmetic then splits the day number and the time.
 * Encoding checks the fields, counts the days before the year and the month, and shifts the sum by
 * DateDelta. Where a day and a time are joined, the time is subtracted from a negative day. The
 * Try functions leave their output untouched when they return false.
 */
#include "platform/values/DateTime.h"

#include <cmath>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/numbers/DecimalDigits.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <ctime>
#include <sys/time.h>
#endif

namespace tervane {

namespace {

// Days before January 1st of `year` counted from 0001-01-01.
long long DaysBeforeYear(long long year) {
  long long y = year - 1;
  // Adds a leap day for every fourth year, less the centuries, plus those divisible by 400. For
  // 2000, y is 1999 and the sum is 729635 + 499 - 19 + 4 = 730119.
  return y * 365 + y / 4 - y / 100 + y / 400;
}

int DaysBeforeMonth(int year, int month) {
  static constexpr int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // The leap day counts from March on: March 1st has 60 days before it in a leap year and 59
  // otherwise.
  return cumulative[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// Day number (0001-01-01 is 1) to the calendar date.
void DayNumberToDate(Integer dayNumber, Word& year, Word& month, Word& day) {
  // Peels off cycles of 400, 100, 4 and 1 years. Day 730179 gives n = 730178, then 4, 3, 24 and 3
  // cycles with 59 days left, so the year is 2000; 31 days precede February and 60 precede March,
  // which makes it February 29th.
  int n = dayNumber - 1;  // days since 0001-01-01
  int y = 1;
  int cycles400 = n / 146097;
  n %= 146097;
  y += cycles400 * 400;
  int cycles100 = n / 36524;
  // Day 146096 of the cycle divided by 36524 is 4, since the fourth century is one day longer;
  // without the cap the date would slip into the next year.
  if (cycles100 == 4) cycles100 = 3;  // the last day of a 400-year cycle
  n -= cycles100 * 36524;
  y += cycles100 * 100;
  int cycles4 = n / 1461;
  n %= 1461;
  y += cycles4 * 4;
  int years = n / 365;
  if (years == 4) years = 3;  // the last day of a leap cycle
  n -= years * 365;
  y += years;
  int m = 1;
  while (m < 12 && n >= DaysBeforeMonth(y, m + 1)) ++m;
  year = static_cast<Word>(y);
  month = static_cast<Word>(m);
  day = static_cast<Word>(n - DaysBeforeMonth(y, m) + 1);
}

[[noreturn]] void RaiseInvalidDateTime(double value) {
  throw EConvertError("'" + DoubleForMessage(value) + "' is not a valid date and time");
}

std::string SQLTimeStampText(const TSQLTimeStamp& s) {
  return std::to_string(s.Year) + "-" + std::to_string(s.Month) + "-" + std::to_string(s.Day) + " " +
         std::to_string(s.Hour) + ":" + std::to_string(s.Minute) + ":" + std::to_string(s.Second) + "." +
         std::to_string(s.Fractions);
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Comes before the lookup to keep the table index within 0..11.
  if (month < 1 || month > 12) return 0;
  return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  // For 2000-01-01 this is 730119 + 0 + 1 = 730120, and less DateDelta it becomes 36526.
  long long dayNumber = DaysBeforeYear(year) + DaysBeforeMonth(year, month) + day;
  date = static_cast<double>(dayNumber - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  // 18:00 is 64800000 / 86400000 = 0.75; the result stays below 1, so it cannot spill into the
  // day.
  time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode: year " + std::to_string(year) + ", month " +
                        std::to_string(month) + ", day " + std::to_string(day));
  return date;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, minute, second, msec, time))
    throw EConvertError("Invalid argument to time encode: " + std::to_string(hour) + ":" +
                        std::to_string(minute) + ":" + std::to_string(second) + "." + std::to_string(msec));
  return time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, minute, second, msec);
  // 06:00 on 1899-12-29 is -1 - 0.25 = -1.25. Adding would give -0.75, which reads back as 18:00
  // on 1899-12-30.
  return date < 0 ? date - time : date + time;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // NaN compares false with both limits below and would pass them, so it is caught here, before
  // the casts to Integer.
  if (!std::isfinite(value)) RaiseInvalidDateTime(value);
  double whole = std::trunc(value);
  if (whole < MinDateDay - DateDelta || whole > MaxDateDay - DateDelta) RaiseInvalidDateTime(value);
  // Halves to even: the default rounding of nearbyint.
  double msecs = std::nearbyint(std::fabs(value - whole) * MSecsPerDay);
  TTimeStamp stamp;
  stamp.Date = static_cast<Integer>(whole) + DateDelta;
  stamp.Time = static_cast<Integer>(msecs);
  if (stamp.Time >= MSecsPerDay) {
    // Rounded up to the next midnight, which lies later in time for either sign.
    if (stamp.Date >= MaxDateDay) RaiseInvalidDateTime(value);
    // For -1.9999999999 the day is -1 and the time rounds to 86400000, so the carry gives midnight
    // of 1899-12-30.
    stamp.Time -= MSecsPerDay;
    ++stamp.Date;
  }
  return stamp;
}

void ValidateTimeStamp(const TTimeStamp& stamp) {
  if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || stamp.Date < MinDateDay || stamp.Date > MaxDateDay)
    throw EConvertError("'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) +
                        "' is not a valid timestamp");
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  ValidateTimeStamp(stamp);
  double days = static_cast<double>(stamp.Date - DateDelta);
  double time = static_cast<double>(stamp.Time) / MSecsPerDay;
  return days < 0 ? days - time : days + time;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  ValidateTimeStamp(stamp);
  // Counts from day 0, so midnight of day 1 is 86400000. The largest result, about 3.2e14, is
  // still exact in a double.
  return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  if (!std::isfinite(msecs) || msecs < 0)
    throw EConvertError("'" + DoubleForMessage(msecs) + "' is not a valid timestamp");
  double days = std::floor(msecs / MSecsPerDay);
  TTimeStamp stamp;
  // The upper limit is tested before the cast, which a huge value would overflow. Day 0, from an
  // input below 86400000, is left for ValidateTimeStamp to reject.
  if (days > MaxDateDay) throw EConvertError("'" + DoubleForMessage(msecs) + "' is not a valid timestamp");
  stamp.Date = static_cast<Integer>(days);
  // A fraction of a millisecond is cut here, not rounded as in DateTimeToTimeStamp.
  stamp.Time = static_cast<Integer>(msecs - days * MSecsPerDay);
  ValidateTimeStamp(stamp);
  return stamp;
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  DayNumberToDate(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, Word& hour, Word& minute, Word& second, Word& msec) {
  Integer time = DateTimeToTimeStamp(value).Time;
  hour = static_cast<Word>(time / 3600000);
  minute = static_cast<Word>(time / 60000 % 60);
  second = static_cast<Word>(time / 1000 % 60);
  msec = static_cast<Word>(time % 1000);
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& minute,
                    Word& second, Word& msec) {
  // One rounded stamp serves both halves, so a time that rounds up to midnight comes out as 00:00
  // together with the next day's date.
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  DayNumberToDate(stamp.Date, year, month, day);
  hour = static_cast<Word>(stamp.Time / 3600000);
  minute = static_cast<Word>(stamp.Time / 60000 % 60);
  second = static_cast<Word>(stamp.Time / 1000 % 60);
  msec = static_cast<Word>(stamp.Time % 1000);
}

// Day 1 is a Monday, so a remainder of 0 is Sunday. 1899-12-30 gives 693594 % 7 + 1 = 7, a
// Saturday.
int DayOfWeek(TDateTime value) { return DateTimeToTimeStamp(value).Date % 7 + 1; }

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) {
  Word year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  TSQLTimeStamp stamp;
  stamp.Year = static_cast<SmallInt>(year);
  stamp.Month = month;
  stamp.Day = day;
  stamp.Hour = hour;
  stamp.Minute = minute;
  stamp.Second = second;
  stamp.Fractions = msec;
  return stamp;
}

// The time fields count too: a stamp that holds just a time of day is not blank.
bool IsSQLTimeStampBlank(const TSQLTimeStamp& stamp) { return stamp == TSQLTimeStamp(); }

bool TrySQLTimeStampToDateTime(const TSQLTimeStamp& stamp, TDateTime& value) {
  TDateTime time = 0;
  if (stamp.Fractions > 999 || !TryEncodeTime(stamp.Hour, stamp.Minute, stamp.Second,
                                              static_cast<int>(stamp.Fractions), time))
    return false;
  // The time has been checked by now, so a bad time fails even without a date. A date with only
  // some fields zero goes on to TryEncodeDate and fails there.
  if (stamp.Year == 0 && stamp.Month == 0 && stamp.Day == 0) {
    value = time;
    return true;
  }
  TDateTime date = 0;
  if (!TryEncodeDate(stamp.Year, stamp.Month, stamp.Day, date)) return false;
  value = date < 0 ? date - time : date + time;
  return true;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& stamp) {
  TDateTime value = 0;
  if (!TrySQLTimeStampToDateTime(stamp, value))
    throw EConvertError("'" + SQLTimeStampText(stamp) + "' is not a valid SQL time stamp");
  return value;
}

// Truncates without rounding to milliseconds: a value less than half a millisecond before midnight
// keeps its day here, while DecodeDate reports the next one.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime Now() {
#ifdef _WIN32
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
#else
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // The tm fields count years from 1900 and months from 0. A leap second, 60, is lowered to 59
  // because TryEncodeTime would reject it.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(now.tv_usec / 1000));
#endif
}

// Date and Time read the clock anew on each call, so a pair of calls can straddle midnight; code
// that needs both halves of one moment takes a single Now.
TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

}  // namespace tervane
