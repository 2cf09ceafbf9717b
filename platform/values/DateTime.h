#pragma once
// Dates and times of the runtime.
//
// TDateTime is a double: the whole part counts days since 1899-12-30 and the fraction is the time
// of day. Before 1899-12-30 the whole part is the (negative) day and the fraction still counts
// forward from that day's midnight: -1.25 is 1899-12-29 06:00. Dates run from 0001-01-01
// (-693593) to 9999-12-31 (2958465).
//
// TTimeStamp holds a day number (0001-01-01 is day 1) and the milliseconds of the day;
// TSQLTimeStamp the calendar fields (16 bytes, the stored form). Conversions from TDateTime round
// the time to whole milliseconds, halves to even.
//
// Invalid arguments raise EConvertError with a message that names them.

#include "platform/core/Types.h"

namespace tervane {

using TDateTime = double;

struct TTimeStamp {
  Integer Time = 0;  // milliseconds since midnight
  Integer Date = 0;  // days; 0001-01-01 is day 1
};

struct TSQLTimeStamp {
  SmallInt Year = 0;
  Word Month = 0;
  Word Day = 0;
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  LongWord Fractions = 0;  // milliseconds

  bool operator==(const TSQLTimeStamp&) const = default;
};
static_assert(sizeof(TSQLTimeStamp) == 16, "TSQLTimeStamp is a stored 16-byte record");

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerDay = 24 * 60;
constexpr Integer SecsPerDay = 24 * 60 * 60;
constexpr Integer MSecsPerDay = SecsPerDay * 1000;
// Day number (TTimeStamp.Date) of 1899-12-30, the TDateTime epoch.
constexpr Integer DateDelta = 693594;
// The runtime's documented date-time range (0100-01-01 .. the end of 9999-12-31), to which values
// from wider calendars are clamped; encoding and decoding accept every day from 0001-01-01.
constexpr TDateTime MinDateTime = -657434.0;
constexpr TDateTime MaxDateTime = 2958465.99999;
// The first and the last day, as day numbers (TTimeStamp.Date).
constexpr Integer MinDateDay = 1;
constexpr Integer MaxDateDay = 3652059;

bool IsLeapYear(int year);
// Days in the month of the year; 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// The date with the time added (subtracted for dates before 1899-12-30).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// EConvertError for NaN or a value outside 0001-01-01 .. 9999-12-31.
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime value, Word& hour, Word& minute, Word& second, Word& msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& minute,
                    Word& second, Word& msec);
// 1 is Sunday.
int DayOfWeek(TDateTime value);

TTimeStamp DateTimeToTimeStamp(TDateTime value);
// EConvertError "'<date>.<time>' is not a valid timestamp" for a day below 1 or a time outside the
// day.
void ValidateTimeStamp(const TTimeStamp& stamp);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
double TimeStampToMSecs(const TTimeStamp& stamp);
// EConvertError for a value outside the date range.
TTimeStamp MSecsToTimeStamp(double msecs);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
// A time stamp with year, month and day all zero is a time of day alone. EConvertError for fields
// that name no date or time.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& stamp);
bool TrySQLTimeStampToDateTime(const TSQLTimeStamp& stamp, TDateTime& value);
bool IsSQLTimeStampBlank(const TSQLTimeStamp& stamp);

// The whole-day part and the time-of-day part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace tervane
