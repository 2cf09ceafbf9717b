#pragma once
// The local time zone as the system describes it: the bias of standard time, the extra bias of
// daylight time and the two yearly transition rules, in the shape of the Windows zone record.
//
// Under Windows it is read with GetTimeZoneInformation; on host it is derived from the C library's
// zone (the TZ database through localtime_r) by finding this year's two changes of daylight time
// and describing each as a rule. The process reads it once; SetLocalTimeZone replaces it (a test's
// fixed zone, a program that must not depend on the machine's), before other threads read it.

#include <optional>

#include "platform/core/Types.h"

namespace tervane {

// "The Nth weekday of the month at a time of day": Occurrence 1..4, or 5 for the last one in the
// month. A Month of 0 means no rule.
struct TTimeZoneTransition {
  Word Month = 0;      // 1..12
  Word DayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  Word Occurrence = 0;
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  Word Milliseconds = 0;

  bool operator==(const TTimeZoneTransition&) const = default;
};

struct TTimeZoneInformation {
  // Minutes west of UTC in standard time (Korea: -540).
  Integer Bias = 0;
  // Minutes added to Bias during daylight time (usually -60).
  Integer DaylightBias = 0;
  // Daylight time starts at DaylightDate (a local standard-time clock reading) and ends at
  // StandardDate (a local daylight-time reading). DaylightDate.Month == 0: no daylight time.
  TTimeZoneTransition DaylightDate;
  TTimeZoneTransition StandardDate;

  bool HasDaylightTime() const { return DaylightDate.Month != 0 && StandardDate.Month != 0; }
  bool operator==(const TTimeZoneInformation&) const = default;
};

// True when every field lies in its range (months 0..12, weekdays 0..6, occurrences 1..5, a
// clock time of a day, biases within a day).
bool IsValidTimeZoneInformation(const TTimeZoneInformation& zone);

// Reads the system's zone now. Rules the system gives that this record cannot hold (out of range
// fields, a rule for one year only) are dropped: the zone keeps its standard bias.
TTimeZoneInformation ReadSystemTimeZoneInformation();

// The process's zone: ReadSystemTimeZoneInformation() on first use, or what SetLocalTimeZone gave.
TTimeZoneInformation LocalTimeZone();
// EConvertError "Invalid time zone information" for a record that IsValidTimeZoneInformation
// refuses. std::nullopt goes back to the system's zone.
void SetLocalTimeZone(std::optional<TTimeZoneInformation> zone);

// Sets the process's zone for a scope and puts the previous one back at its end.
class TLocalTimeZoneScope {
 public:
  explicit TLocalTimeZoneScope(const TTimeZoneInformation& zone);
  ~TLocalTimeZoneScope();
  TLocalTimeZoneScope(const TLocalTimeZoneScope&) = delete;
  TLocalTimeZoneScope& operator=(const TLocalTimeZoneScope&) = delete;

 private:
  std::optional<TTimeZoneInformation> previous_;
};

}  // namespace tervane
