#pragma once
// TPgInterval: a PostgreSQL interval as a shared value object. Months, days and seconds stay
// separate, as the server keeps them: one month and 30 days are different intervals.
//
// Text: the server's "postgres" style ("1 years 2 mons 3 days 04:05:06.5", "-1 days +02:00:00");
// the parser also reads the unit words an application writes ("3 weeks", "2 hours", "1 day 2:30",
// "500 ms"), as the server reads them (its abbreviations, a fraction of a unit, "ago"), and a bare
// number of seconds. A unit word the server does not know is refused.

#include <string_view>

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane {

class TPgInterval : public TSharedObject {
  TERVANE_CLASS(TPgInterval, TSharedObject)

 public:
  TPgInterval() = default;

  Integer Months() const { return months_; }
  void SetMonths(Integer value) { months_ = value; }
  Integer Days() const { return days_; }
  void SetDays(Integer value) { days_ = value; }
  double Seconds() const { return seconds_; }
  void SetSeconds(double value) { seconds_ = value; }

  AnsiString GetAsString() const { return FormatInterval(months_, days_, seconds_); }
  // A failed parse leaves the interval as it was.
  void SetAsString(std::string_view text) { ParseInterval(text, months_, days_, seconds_); }
  void Assign(const TPgInterval& source);
  // By months, then days, then seconds: 1 when this interval is the larger.
  Integer Compare(const TPgInterval& other) const;

  // The time part to the microsecond; a zero interval is "00:00:00", which the server reads back.
  // EConvertError "Invalid interval value" for seconds that are not a number or infinite.
  static AnsiString FormatInterval(Integer months, Integer days, double seconds);
  // EConvertError "Invalid interval string", or the integer conversion's error for a number too
  // long; months and days that leave the 32-bit range are invalid too.
  static void ParseInterval(std::string_view text, Integer& months, Integer& days, double& seconds);

 private:
  Integer months_ = 0;
  Integer days_ = 0;
  double seconds_ = 0;
};

}  // namespace tervane
