#pragma once
// The local zone's rules applied to PostgreSQL values: the offset in force at an instant given on
// the UTC clock or on the local clock, from a standard bias, a daylight bias and the two yearly
// transitions (platform/values/TimeZone.h).
//
// Moments are whole milliseconds since 2000-01-01 00:00 on one clock, so comparisons with the
// transitions are exact. On the local clock, the hour skipped at the start of daylight time counts
// as standard time, and the hour repeated at its end as daylight time (its first pass).

#include "platform/core/Types.h"
#include "platform/values/TimeZone.h"

namespace tervane {

class TPgTimeZoneRules {
 public:
  explicit TPgTimeZoneRules(const TTimeZoneInformation& zone) : zone_(zone) {}

  // The clock reading at which a rule's transition happens in a year (negative for BC), in
  // milliseconds since 2000-01-01.
  static Int64 TransitionMoment(Integer year, const TTimeZoneTransition& rule);

  // Seconds east of UTC in force at a moment of the UTC clock, and at a reading of the local clock
  // (days since 2000-01-01 and microseconds of the day).
  Integer UtcOffset(Integer days, Int64 ticks) const;
  Integer LocalOffset(Integer days, Int64 ticks) const;
  // What TCustomPgTimeStamp::GetLocalOffset answers for the platform date-time of a time stamp
  // (days and ticks as above); a zone without daylight time answers its standard offset without
  // the conversion, which a bulk load would otherwise pay for every value.
  Integer LocalOffsetOfStamp(Integer days, Int64 ticks) const;

 private:
  Integer Offset(Integer days, Int64 ticks, Int64 startShift, Int64 endShift) const;

  TTimeZoneInformation zone_;
};

}  // namespace tervane
