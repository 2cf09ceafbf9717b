#include "data/postgresql/values/PgTimeZone.h"

#include <algorithm>
#include <cmath>

#include "data/postgresql/values/PgTimeStamp.h"

namespace tervane {

namespace {

constexpr Int64 MSecsPerMinute = 60'000;
constexpr Int64 MSecsPerDayLong = 86'400'000;

Int64 FloorDiv(Int64 value, Int64 divisor) {
  Int64 quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

// A platform date-time as days and ticks, clamped to the calendar; it names a clock reading, never
// fails.
void ClockReading(TDateTime value, Integer& days, Int64& ticks) {
  if (!std::isfinite(value)) value = 0;
  double whole = std::clamp(std::trunc(value) - TCustomPgTimeStamp::DateTimeDelta, -2451545.0, 2145031948.0);
  days = static_cast<Integer>(whole);
  ticks = std::llround(std::fabs(value - std::trunc(value)) * static_cast<double>(TCustomPgTimeStamp::TicksPerDay));
  ticks = std::min(ticks, TCustomPgTimeStamp::TicksPerDay - 1);
}

TPgTimeZoneRules LocalRules() { return TPgTimeZoneRules(LocalTimeZone()); }

}  // namespace

Int64 TPgTimeZoneRules::TransitionMoment(Integer year, const TTimeZoneTransition& rule) {
  Integer day = 0;
  if (rule.Occurrence >= 5) {
    static constexpr Integer lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Integer first = TCustomPgTimeStamp::DateToDays(year, rule.Month, 1);
    Integer nextMonth = first + lengths[rule.Month - 1];
    if (rule.Month == 2) {
      Integer astronomical = year < 0 ? year + 1 : year;
      bool leap = astronomical % 4 == 0 && (astronomical % 100 != 0 || astronomical % 400 == 0);
      nextMonth += leap ? 1 : 0;
    }
    day = nextMonth - 1;
    day -= (TCustomPgTimeStamp::DayOfWeek(day) - rule.DayOfWeek + 7) % 7;
  } else {
    day = TCustomPgTimeStamp::DateToDays(year, rule.Month, 1);
    day += (rule.DayOfWeek - TCustomPgTimeStamp::DayOfWeek(day) + 7) % 7;
    day += (rule.Occurrence - 1) * 7;
  }
  Int64 time = ((Int64{rule.Hour} * 60 + rule.Minute) * 60 + rule.Second) * 1000 + rule.Milliseconds;
  return Int64{day} * MSecsPerDayLong + time;
}

Integer TPgTimeZoneRules::Offset(Integer days, Int64 ticks, Int64 startShift, Int64 endShift) const {
  Integer standard = -zone_.Bias * 60;
  if (!zone_.HasDaylightTime()) return standard;
  Int64 moment = Int64{days} * MSecsPerDayLong + FloorDiv(ticks, 1000);
  // Rules hold from 4713 BC on (the calendar's first whole year) to the calendar's last year.
  Integer year = 0, month = 0, day = 0;
  Integer dayOfMoment = static_cast<Integer>(std::clamp<Int64>(FloorDiv(moment, MSecsPerDayLong), -2451545, 2145031948));
  TCustomPgTimeStamp::DaysToDate(dayOfMoment, year, month, day);
  if (year <= -4714 || year >= 5874897) return standard;
  Int64 start = TransitionMoment(year, zone_.DaylightDate) + startShift;
  Int64 end = TransitionMoment(year, zone_.StandardDate) + endShift;
  bool daylight = start < end ? start <= moment && moment < end : moment >= start || moment < end;
  return daylight ? -(zone_.Bias + zone_.DaylightBias) * 60 : standard;
}

Integer TPgTimeZoneRules::UtcOffset(Integer days, Int64 ticks) const {
  // The transitions are local clock readings: the start one of standard time, the end one of
  // daylight time.
  Int64 standardBias = zone_.Bias * MSecsPerMinute;
  Int64 daylightBias = (zone_.Bias + zone_.DaylightBias) * MSecsPerMinute;
  return Offset(days, ticks, standardBias, daylightBias);
}

Integer TPgTimeZoneRules::LocalOffset(Integer days, Int64 ticks) const {
  // Daylight time begins on the local clock at the transition moved on by the daylight bias (02:00
  // standard is 03:00 daylight).
  return Offset(days, ticks, -zone_.DaylightBias * MSecsPerMinute, 0);
}

Integer TPgTimeZoneRules::LocalOffsetOfStamp(Integer days, Int64 ticks) const {
  if (!zone_.HasDaylightTime()) return -zone_.Bias * 60;
  Integer readingDays = 0;
  Int64 readingTicks = 0;
  ClockReading(TCustomPgTimeStamp::PgTimeStampToDateTime(days, ticks), readingDays, readingTicks);
  return LocalOffset(readingDays, readingTicks);
}

Integer TCustomPgTimeStamp::GetUtcOffset(TDateTime utc) {
  Integer days = 0;
  Int64 ticks = 0;
  ClockReading(utc, days, ticks);
  return LocalRules().UtcOffset(days, ticks);
}

Integer TCustomPgTimeStamp::GetLocalOffset(TDateTime local) {
  Integer days = 0;
  Int64 ticks = 0;
  ClockReading(local, days, ticks);
  return LocalRules().LocalOffset(days, ticks);
}

TDateTime TCustomPgTimeStamp::UtcDateTimeToLocal(TDateTime utc) {
  TDateTime local = AddDateTimeParts(GetUtcOffset(utc) / 86400.0, utc);
  return std::clamp(local, MinDateTime, LastDateTime());
}

void TCustomPgTimeStamp::UtcToLocal(Integer& days, Int64& ticks) {
  if (ticks == InfinityTicks || ticks == MinusInfinityTicks) return;
  NormalizeTicks(days, ticks, Int64{LocalRules().UtcOffset(days, ticks)} * 1'000'000);
}

void TCustomPgTimeStamp::LocalToUtc(Integer& days, Int64& ticks) {
  if (ticks == InfinityTicks || ticks == MinusInfinityTicks) return;
  // The offset of the local clock reading: the offset of that reading taken as a UTC instant is
  // wrong for the hours between a transition on one clock and on the other.
  NormalizeTicks(days, ticks, -Int64{LocalRules().LocalOffset(days, ticks)} * 1'000'000);
}

void TCustomPgTimeStamp::ZoneToLocal(Integer& days, Int64& ticks, Integer& zone) {
  if (ticks == InfinityTicks || ticks == MinusInfinityTicks) return;
  TPgTimeZoneRules rules = LocalRules();
  NormalizeTicks(days, ticks, -Int64{zone} * 1'000'000);
  Integer offset = rules.UtcOffset(days, ticks);
  NormalizeTicks(days, ticks, Int64{offset} * 1'000'000);
  zone = offset;
}

}  // namespace tervane
