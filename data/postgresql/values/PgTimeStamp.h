#pragma once
// PostgreSQL dates, times and time stamps as shared value objects, with the calendar they need.
//
// A value counts days from 2000-01-01 (day 0) and microseconds from midnight ("ticks"). The calendar
// is the proleptic Gregorian one from 4714-11-24 BC to 5874897-12-31 AD, far wider than the
// platform's date-time, so these routines do their own day arithmetic; BC years are negative
// (-1 is 1 BC, there is no year 0). Ticks at the largest and the smallest 64-bit value stand for
// infinity and -infinity. Values of the with-time-zone types are always held in local time.
//
// Texts: strict parses read what the server sends (ISO "YYYY-MM-DD HH:MM:SS[.ffffff][+zz[:mm]] [BC]"),
// non-strict ones what an application gives, under the format settings (date order and separators,
// AM/PM designators, two-digit years).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"
#include "platform/text/FormatSettings.h"
#include "platform/values/DateTime.h"

namespace tervane {

class TCustomPgTimeStamp : public TSharedObject {
  TERVANE_CLASS(TCustomPgTimeStamp, TSharedObject)

 public:
  static constexpr Int64 TicksPerDay = 86'400'000'000;
  static constexpr Int64 InfinityTicks = INT64_MAX;
  static constexpr Int64 MinusInfinityTicks = INT64_MIN;
  // A date's infinity and minus infinity, as the server's date type keeps them: the day numbers
  // at either end of the 32-bit range.
  static constexpr Integer InfinityDays = INT32_MAX;
  static constexpr Integer MinusInfinityDays = INT32_MIN;
  // "infinity" or "-infinity" for those day numbers, empty for any other.
  static std::string_view DateInfinityText(Integer days) {
    return days == InfinityDays ? "infinity" : days == MinusInfinityDays ? "-infinity" : std::string_view();
  }
  // TPgTime.TimeZoneOffset and a parsed zone: no zone given.
  static constexpr Integer NoTimeZone = INT32_MAX;
  // Day number of 1899-12-30, the platform date-time's day 0.
  static constexpr Integer DateTimeDelta = 36526;

  Integer Days() const { return days_; }
  void SetDays(Integer days) { days_ = days; }
  Int64 Ticks() const { return ticks_; }
  void SetTicks(Int64 ticks) { ticks_ = ticks; }
  bool HasTimeZone() const { return hasTimeZone_; }
  void SetHasTimeZone(bool value) { hasTimeZone_ = value; }
  bool IsInfinity() const { return ticks_ == InfinityTicks || ticks_ == MinusInfinityTicks; }

  virtual AnsiString GetAsString() const = 0;
  // A failed parse leaves the value as it was.
  virtual void SetAsString(std::string_view text) = 0;
  virtual TDateTime GetAsDateTime() const = 0;
  virtual void SetAsDateTime(TDateTime value) = 0;
  virtual TSQLTimeStamp GetAsSQLTimeStamp() const = 0;
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& value) = 0;
  // Seconds east of UTC that the value's text shows: the local offset for a with-time-zone value,
  // else 0.
  virtual Integer GetTimeZoneOffset() const;
  virtual void Assign(const TCustomPgTimeStamp& source);
  // 1 when this value is later than `other`, -1 when earlier, 0 when equal.
  virtual Integer Compare(const TCustomPgTimeStamp& other) const = 0;

  // Calendar. EConvertError "Value is either too large or too small for PgTimeStamp", "Month is out
  // of range", "Day is out of range".
  static Integer DateToDays(Integer year, Integer month, Integer day);
  // EAssertionFailed for a day before 4714-11-24 BC.
  static void DaysToDate(Integer days, Integer& year, Integer& month, Integer& day);
  // EConvertError "Value is either too large or too small for PgTimeStamp" for a day number the
  // calendar does not name (a date's infinity among them).
  static void CheckCalendarDay(Integer days);
  // EConvertError "Hour/Minute/Second/Microsecond is out of range", tested in that order.
  static Int64 TimeToTicks(Int64 hour, Int64 minute, Int64 second, Int64 microsecond);
  static void TicksToTime(Int64 ticks, Integer& hour, Integer& minute, Integer& second, Integer& microsecond);
  // Day of the week, 0 Sunday .. 6 Saturday.
  static Integer DayOfWeek(Integer days);

  // Platform date-times, which hold milliseconds: microseconds are rounded to the nearest one, and
  // a rounding past the range's last day gives its last millisecond (9999-12-31 23:59:59.999).
  // Days outside the platform's range are clamped to it; infinity and -infinity give its ends (at
  // the top its last millisecond, not MaxDateTime, whose time is 23:59:59.136).
  static TDateTime PgTimeStampToDateTime(Integer days, Int64 ticks);
  // A time of day as a platform time (a fraction of a day), rounded to the millisecond; a rounding
  // never reaches the next day (23:59:59.9999 gives 23:59:59.999), nor does 24:00:00, the end of
  // the day, which gives the day's last millisecond as well.
  static TDateTime PgTimeToDateTime(Int64 ticks);
  static TDateTime LastTime();
  // The platform's last millisecond, 9999-12-31 23:59:59.999.
  static TDateTime LastDateTime();
  // Rounded to the millisecond first, as the platform's value holds no finer time. EConvertError
  // "Value is either too large or too small for PgTimeStamp" for NaN, an infinity or a day outside
  // the calendar.
  static void DateTimeToPgTimeStamp(TDateTime value, Integer& days, Int64& ticks);
  static void SQLTimeStampToPgTimeStamp(const TSQLTimeStamp& stamp, Integer& days, Int64& ticks);
  // base + delta days, where a date-time before 1899-12-30 keeps its time as a forward fraction.
  static TDateTime AddDateTimeParts(double delta, TDateTime base);
  // ticks + delta, carrying whole days into `days` so ticks end in 0 .. TicksPerDay - 1.
  static void NormalizeTicks(Integer& days, Int64& ticks, Int64 delta);

  // Texts. EConvertError "Invalid DATE string" (only the date allowed), "Invalid TIME string" (only
  // the time), "Invalid TIMESTAMP string" (both), or a calendar error. `zone` is seconds east of UTC
  // or NoTimeZone.
  static void ParseDateTimeText(std::string_view text, bool strict, bool timeAllowed, bool dateAllowed,
                                Integer& days, Integer& zone, Int64& ticks);
  static void ParseDateTimeText(std::string_view text, bool strict, bool timeAllowed, bool dateAllowed,
                                Integer& days, Integer& zone, Int64& ticks, const TFormatSettings& settings);
  // A date and time; a zone in the text moves the value into local time.
  static void ParsePgTimeStamp(std::string_view text, bool strict, Integer& days, Int64& ticks);
  static void ParsePgTimeStamp(std::string_view text, bool strict, Integer& days, Int64& ticks,
                               const TFormatSettings& settings);
  // The value under `format` (the format "C" when empty), then the zone when withZone, then " BC"
  // for a BC date that the format shows.
  static AnsiString FormatPgDateTime(Integer days, bool withZone, std::string_view format, Integer zoneOffset,
                                     Int64 ticks);
  static AnsiString FormatPgDateTime(Integer days, bool withZone, std::string_view format, Integer zoneOffset,
                                     Int64 ticks, const TFormatSettings& settings);

  // The server's own texts (the wire's, whatever the process settings): "YYYY-MM-DD",
  // "HH:NN:SS.ZZZZZZ" or both with a blank between, then the zone when withZone and " BC" after a
  // BC date. Exactly what FormatPgDateTime gives for those formats under the default settings,
  // written into `out` without the format walk, for encoding many values. Answers the length,
  // which is at most WireTextCapacity.
  enum class TWireForm { Date, Time, DateTime };
  static constexpr std::size_t WireTextCapacity = 128;
  static std::size_t FormatWireDateTime(char* out, TWireForm form, Integer days, Int64 ticks, bool withZone,
                                        Integer zoneOffset);

  // The local zone (platform/values/TimeZone.h). Offsets are seconds east of UTC.
  static Integer GetUtcOffset(TDateTime utc);
  static Integer GetLocalOffset(TDateTime local);
  static TDateTime UtcDateTimeToLocal(TDateTime utc);
  // These leave infinity and -infinity as they are.
  static void UtcToLocal(Integer& days, Int64& ticks);
  static void LocalToUtc(Integer& days, Int64& ticks);
  // From the clock of `zone` to local time; `zone` becomes the local offset applied.
  static void ZoneToLocal(Integer& days, Int64& ticks, Integer& zone);

 protected:
  TCustomPgTimeStamp() = default;

  Integer days_ = 0;
  Int64 ticks_ = 0;
  bool hasTimeZone_ = false;
};

// The wire texts of time stamps written one after another (a bulk load's): what FormatWireDateTime
// gives for TWireForm::DateTime, with the date of the last day and the last zone written kept as
// texts, since consecutive values mostly fall on one day and in one offset.
class TPgWireStampWriter {
 public:
  // Into `out`, which has room for TCustomPgTimeStamp::WireTextCapacity bytes; answers the length.
  std::size_t Write(char* out, Integer days, Int64 ticks, bool withZone, Integer zoneOffset);

 private:
  bool dateKept_ = false;
  Integer keptDays_ = 0;
  char keptDate_[11] = {};  // "YYYY-MM-DD "
  bool zoneKept_ = false;
  Integer keptOffset_ = 0;
  std::size_t keptZoneLength_ = 0;
  char keptZone_[16] = {};  // "+HH[:MM[:SS]]", copied whole
};

// A date and a time of day (timestamp, timestamp with time zone).
class TPgTimeStamp : public TCustomPgTimeStamp {
  TERVANE_CLASS(TPgTimeStamp, TCustomPgTimeStamp)

 public:
  TPgTimeStamp() = default;

  AnsiString GetAsString() const override;
  void SetAsString(std::string_view text) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  // Clamped to 0001-01-01 00:00:00.000 .. 9999-12-31 23:59:59.999.
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  Integer Compare(const TCustomPgTimeStamp& other) const override;
};

// A date: only Days is used.
class TPgDate : public TCustomPgTimeStamp {
  TERVANE_CLASS(TPgDate, TCustomPgTimeStamp)

 public:
  TPgDate() = default;

  AnsiString GetAsString() const override;
  void SetAsString(std::string_view text) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  Integer Compare(const TCustomPgTimeStamp& other) const override;
};

// A time of day: only Ticks is used, with the zone it was read in.
class TPgTime : public TCustomPgTimeStamp {
  TERVANE_CLASS(TPgTime, TCustomPgTimeStamp)

 public:
  TPgTime() = default;

  // Seconds east of UTC: the zone read from a text or the local offset applied; NoTimeZone.
  Integer TimeZoneOffset() const { return timeZoneOffset_; }
  void SetTimeZoneOffset(Integer value) { timeZoneOffset_ = value; }

  AnsiString GetAsString() const override;
  void SetAsString(std::string_view text) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  // A time of a with-time-zone type given on the clock of `zone` (seconds east of UTC): held in
  // local time on today's date, as the server's values are shown, with the local offset applied
  // as its zone (an infinity, or a time given with no zone, stays as it is).
  void SetZonedTicks(Int64 ticks, Integer zone);
  // For a with-time-zone value, the zone its clock time is in: the zone it was given or moved to,
  // else the local offset of the present moment.
  Integer GetTimeZoneOffset() const override;
  void Assign(const TCustomPgTimeStamp& source) override;
  Integer Compare(const TCustomPgTimeStamp& other) const override;

 private:
  Integer timeZoneOffset_ = NoTimeZone;
};

}  // namespace tervane
