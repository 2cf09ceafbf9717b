/*
 * Converts time stamps, dates and times of day to and from text, platform date-times and SQL time
 * stamps, and compares them. The three value classes are thin: they hand parsing, formatting and
 * day arithmetic to the static routines of TCustomPgTimeStamp and choose which of the shared day
 * and tick fields take part. Local helpers clamp values to what an SQL time stamp can hold. A time
 * of day also keeps its own zone offset, while the base class works the offset out from the value
 * itself.
 */
#include "data/postgresql/values/PgTimeStamp.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

// 0001-01-01 and 9999-12-31: the years a platform SQL time stamp holds.
constexpr Integer FirstSQLDay = -730119;
constexpr Integer LastSQLDay = 2921939;

// Takes a 64-bit difference so that day numbers at both ends of the 32-bit range can be subtracted
// without overflow.
Integer Sign(Int64 difference) { return difference > 0 ? 1 : difference < 0 ? -1 : 0; }

// Clamping first keeps the year within 1 to 9999, and sends a date's infinities to the two ends.
TSQLTimeStamp SQLDate(Integer days) {
  TSQLTimeStamp stamp;
  Integer year = 0, month = 0, day = 0;
  TCustomPgTimeStamp::DaysToDate(std::clamp(days, FirstSQLDay, LastSQLDay), year, month, day);
  stamp.Year = static_cast<SmallInt>(year);
  stamp.Month = static_cast<Word>(month);
  stamp.Day = static_cast<Word>(day);
  return stamp;
}

void SetSQLTime(TSQLTimeStamp& stamp, Int64 ticks) {
  Integer hour = 0, minute = 0, second = 0, microsecond = 0;
  // The end of the day, 24:00:00, and infinity both become the day's last microsecond.
  TCustomPgTimeStamp::TicksToTime(std::clamp<Int64>(ticks, 0, TCustomPgTimeStamp::TicksPerDay - 1), hour, minute,
                                  second, microsecond);
  stamp.Hour = static_cast<Word>(hour);
  stamp.Minute = static_cast<Word>(minute);
  stamp.Second = static_cast<Word>(second);
  // Cut to milliseconds, not rounded: 999,999 microseconds gives 999, so nothing carries into the
  // seconds.
  stamp.Fractions = static_cast<LongWord>(microsecond / 1000);
}

// The fraction of a platform date-time as ticks, the last microsecond of the day at most.
Int64 TimeOfDayTicks(TDateTime value) {
  if (!std::isfinite(value)) throw EConvertError("Value is either too large or too small for PgTimeStamp");
  // A date-time before day 0 keeps its time as the size of its fraction: -1.25 is 06:00, or
  // 21,600,000,000 ticks.
  Int64 ticks = std::llround(std::fabs(value - std::trunc(value)) *
                             static_cast<double>(TCustomPgTimeStamp::TicksPerDay));
  return std::min(ticks, TCustomPgTimeStamp::TicksPerDay - 1);
}

}  // namespace

Integer TCustomPgTimeStamp::GetTimeZoneOffset() const {
  // The offset is looked up for the value's own date and time, so it can differ between summer and
  // winter values.
  return hasTimeZone_ ? GetLocalOffset(GetAsDateTime()) : 0;
}

void TCustomPgTimeStamp::Assign(const TCustomPgTimeStamp& source) {
  days_ = source.days_;
  ticks_ = source.ticks_;
  hasTimeZone_ = source.hasTimeZone_;
}

// TPgTimeStamp

AnsiString TPgTimeStamp::GetAsString() const {
  return FormatPgDateTime(days_, hasTimeZone_, {}, GetTimeZoneOffset(), ticks_);
}

void TPgTimeStamp::SetAsString(std::string_view text) { ParsePgTimeStamp(text, false, days_, ticks_); }

TDateTime TPgTimeStamp::GetAsDateTime() const { return PgTimeStampToDateTime(days_, ticks_); }

void TPgTimeStamp::SetAsDateTime(TDateTime value) { DateTimeToPgTimeStamp(value, days_, ticks_); }

TSQLTimeStamp TPgTimeStamp::GetAsSQLTimeStamp() const {
  // Infinity is told by the ticks, whatever the days hold, so a plus infinity with a low day
  // number must not match here.
  if (ticks_ == MinusInfinityTicks || (ticks_ != InfinityTicks && days_ < FirstSQLDay)) return SQLDate(FirstSQLDay);
  if (ticks_ == InfinityTicks || days_ > LastSQLDay) {
    TSQLTimeStamp last = SQLDate(LastSQLDay);
    last.Hour = 23;
    last.Minute = 59;
    last.Second = 59;
    last.Fractions = 999;
    return last;
  }
  TSQLTimeStamp stamp = SQLDate(days_);
  SetSQLTime(stamp, ticks_);
  return stamp;
}

void TPgTimeStamp::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { SQLTimeStampToPgTimeStamp(value, days_, ticks_); }

Integer TPgTimeStamp::Compare(const TCustomPgTimeStamp& other) const {
  auto rank = [](Int64 ticks) { return ticks == InfinityTicks ? 1 : ticks == MinusInfinityTicks ? -1 : 0; };
  Integer mine = rank(ticks_), theirs = rank(other.Ticks());
  // If either side is infinite, days are ignored: minus infinity against an ordinary value gives
  // -1, and two equal infinities give 0.
  if (mine != 0 || theirs != 0) return Sign(Int64{mine} - theirs);
  if (days_ != other.Days()) return Sign(Int64{days_} - other.Days());
  return Sign(ticks_ > other.Ticks() ? 1 : ticks_ < other.Ticks() ? -1 : 0);
}

// TPgDate

AnsiString TPgDate::GetAsString() const {
  // Must come before formatting, as an infinite day number names no calendar date.
  if (const std::string_view infinity = DateInfinityText(days_); !infinity.empty()) return AnsiString(infinity);
  return FormatPgDateTime(days_, false, FormatSettings().ShortDateFormat, 0, 0);
}

void TPgDate::SetAsString(std::string_view text) {
  Integer zone = NoTimeZone;
  Int64 ticks = 0;
  ParseDateTimeText(text, false, false, true, days_, zone, ticks);
}

TDateTime TPgDate::GetAsDateTime() const {
  // The upper limit loses its time of day, since a date stands for midnight. Day 0 gives 36526,
  // which is 2000-01-01.
  return std::clamp(static_cast<double>(days_) + DateTimeDelta, MinDateTime, std::trunc(MaxDateTime));
}

void TPgDate::SetAsDateTime(TDateTime value) {
  Integer days = 0;
  Int64 ticks = 0;
  // Truncating first keeps the rounding to milliseconds from moving a time just before midnight to
  // the next day.
  DateTimeToPgTimeStamp(std::trunc(value), days, ticks);
  days_ = days;
}

TSQLTimeStamp TPgDate::GetAsSQLTimeStamp() const { return SQLDate(days_); }

void TPgDate::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { days_ = DateToDays(value.Year, value.Month, value.Day); }

Integer TPgDate::Compare(const TCustomPgTimeStamp& other) const { return Sign(Int64{days_} - other.Days()); }

// TPgTime

AnsiString TPgTime::GetAsString() const {
  return FormatPgDateTime(0, hasTimeZone_, FormatSettings().LongTimeFormat, GetTimeZoneOffset(), ticks_);
}

void TPgTime::SetAsString(std::string_view text) {
  Integer days = 0, zone = NoTimeZone;
  Int64 ticks = 0;
  // Parsed into locals, so a failure leaves both the ticks and the zone untouched.
  ParseDateTimeText(text, false, true, false, days, zone, ticks);
  ticks_ = ticks;
  // A time has no date of its own, so the present moment picks the local offset when the text
  // names no zone.
  timeZoneOffset_ = zone != NoTimeZone ? zone : GetLocalOffset(Now());
}

TDateTime TPgTime::GetAsDateTime() const { return static_cast<double>(ticks_) / static_cast<double>(TicksPerDay); }

void TPgTime::SetAsDateTime(TDateTime value) { ticks_ = TimeOfDayTicks(value); }

TSQLTimeStamp TPgTime::GetAsSQLTimeStamp() const {
  TSQLTimeStamp stamp;
  SetSQLTime(stamp, ticks_);
  return stamp;
}

void TPgTime::SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
  // Fractions are milliseconds, and ticks need microseconds.
  ticks_ = TimeToTicks(value.Hour, value.Minute, value.Second, Int64{value.Fractions} * 1000);
}

void TPgTime::SetZonedTicks(Int64 ticks, Integer zone) {
  hasTimeZone_ = true;
  if (zone != NoTimeZone && ticks != InfinityTicks && ticks != MinusInfinityTicks) {
    Integer days = 0;
    Int64 nowTicks = 0;
    DateTimeToPgTimeStamp(Now(), days, nowTicks);
    // Today's date is needed to choose the local offset; the resulting day is dropped. With a
    // local offset of 7200, 10:00 at zone 0 becomes 12:00, and zone comes back as 7200 to be
    // stored below.
    ZoneToLocal(days, ticks, zone);
  }
  ticks_ = ticks;
  timeZoneOffset_ = zone;
}

Integer TPgTime::GetTimeZoneOffset() const {
  if (!hasTimeZone_) return 0;
  // A value whose zone is known names one instant; the local offset stands in for none.
  return timeZoneOffset_ != NoTimeZone ? timeZoneOffset_ : GetLocalOffset(Now());
}

void TPgTime::Assign(const TCustomPgTimeStamp& source) {
  TCustomPgTimeStamp::Assign(source);
  // Other classes carry no stored zone, so this value then keeps the one it had.
  if (auto time = dynamic_cast<const TPgTime*>(&source)) timeZoneOffset_ = time->timeZoneOffset_;
}

Integer TPgTime::Compare(const TCustomPgTimeStamp& other) const {
  // Compared directly because subtracting the infinities would overflow; the zone takes no part.
  return ticks_ > other.Ticks() ? 1 : ticks_ < other.Ticks() ? -1 : 0;
}

}  // namespace tervane
